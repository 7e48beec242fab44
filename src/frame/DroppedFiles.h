#pragma once
// What a file dropped on the main window opens.
#include <filesystem>
#include <string>

namespace ravelo {

// The text to open for a dropped file: the URL inside a ".url" shortcut (any case), the target
// of a symbolic link or the URL of a ".desktop" link entry (the counterparts of a shell link),
// else the path itself. A shortcut without a readable URL yields the path, as a link that
// cannot be resolved does.
std::string DroppedFileText(const std::filesystem::path& file);

} // namespace ravelo
