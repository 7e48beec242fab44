#pragma once
// The user's documents folder, the base of the default save folders.
#include <filesystem>

namespace ravelo {

// The documents folder without a trailing "/"; empty when the system names none or it does not
// exist (callers then fall back to the program folder).
std::filesystem::path DocumentsFolder();

} // namespace ravelo
