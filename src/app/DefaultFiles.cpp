/*
 * Creates the user folder and fills it in an early and a deferred batch, both through CopyMissing,
 * which tries each name with CopyDefaultFile and lists those copied.
 */
#include "app/DefaultFiles.h"

#include "base/AtomicFile.h"

#include <array>
#include <system_error>

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// Default files are small text files; anything larger is not ours to copy.
constexpr std::size_t kMaxDefaultFileSize = 16 * 1024 * 1024;

std::vector<std::string> CopyMissing(const ProgramPaths& paths,
                                     const std::array<const char*, 3>& names) {
    std::vector<std::string> copied;
    // One failed copy does not stop the rest.
    for (const char* name : names)
        if (CopyDefaultFile(paths.resourceFolder, paths.userFolder, name)) copied.push_back(name);
    return copied;
}

} // namespace

bool EnsureUserFolder(const ProgramPaths& paths) {
    std::error_code ec;
    fs::create_directories(paths.userFolder, ec);
    // This check alone decides: a folder that was already there counts as success, and a plain
    // file at that path does not.
    return fs::is_directory(paths.userFolder, ec);
}

// False has three causes: the target is not missing, the default could not be read, or the write
// failed.
bool CopyDefaultFile(const fs::path& resourceFolder, const fs::path& userFolder,
                     const std::string& name) {
    fs::path target = userFolder / name;
    if (!IsMissingFile(target)) return false;
    std::string data;
    if (!ReadRegularFile(resourceFolder / (name + ".default"), data, kMaxDefaultFileSize))
        return false;
    return WriteFileAtomically(target, data);
}

std::vector<std::string> CopyEarlyDefaultFiles(const ProgramPaths& paths) {
    return CopyMissing(paths, {"Ravelo.ini", "SearchEngine.ini", "Filter.ini"});
}

std::vector<std::string> CopyDeferredDefaultFiles(const ProgramPaths& paths) {
    return CopyMissing(paths, {"DownManager.ini", "CollectorScript.txt", "Proxy.ini"});
}

} // namespace ravelo
