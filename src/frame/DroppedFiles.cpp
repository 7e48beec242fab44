/*
 * Turns a dropped file into the text to open, trying URL shortcut, symbolic link and desktop entry
 * in that order and falling back to the path.
 */
#include "frame/DroppedFiles.h"

#include <system_error>

#include "app/Startup.h"
#include "base/AsciiText.h"
#include "base/IniFile.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kUrlBuffer = 2048;

} // namespace

std::string DroppedFileText(const fs::path& file) {
    const std::string path = file.string();
    if (IsUrlShortcut(path)) {
        if (auto url = ReadShortcutUrl(file); url && !url->empty()) return *url;
        return path;
    }
    std::error_code ec;
    // This precedes the ".desktop" test, so a link to a desktop entry yields the entry's path, not
    // its URL. An error here counts as no link.
    if (fs::is_symlink(file, ec)) {
        // A link is resolved to what it names; one that names nothing stays as dropped.
        const fs::path target = fs::canonical(file, ec);
        return ec ? path : target.string();
    }
    if (EndsWithNoCase(path, ".desktop")) {
        const IniFile entry(file);
        if (EqualNoCase(entry.GetString("Desktop Entry", "Type", "", kUrlBuffer), "Link")) {
            std::string url = entry.GetString("Desktop Entry", "URL", "", kUrlBuffer);
            if (!url.empty()) return url;
        }
    }
    return path;
}

} // namespace ravelo
