#include "app/DefaultFiles.h"

#include "base/AtomicFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// Default files are small text files; anything larger is not ours to copy.
constexpr std::size_t kMaxDefaultFileSize = 16 * 1024 * 1024;

bool ReadWholeFile(const fs::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAllFrom(fd, out, kMaxDefaultFileSize);
    ::close(fd);
    return ok;
}

std::vector<std::string> CopyMissing(const ProgramPaths& paths,
                                     const std::array<const char*, 3>& names) {
    std::vector<std::string> copied;
    for (const char* name : names)
        if (CopyDefaultFile(paths.resourceFolder, paths.userFolder, name)) copied.push_back(name);
    return copied;
}

} // namespace

bool EnsureUserFolder(const ProgramPaths& paths) {
    std::error_code ec;
    fs::create_directories(paths.userFolder, ec);
    return fs::is_directory(paths.userFolder, ec);
}

bool CanOpenForReading(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return regular;
}

bool IsMissingFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

bool CopyDefaultFile(const fs::path& resourceFolder, const fs::path& userFolder,
                     const std::string& name) {
    fs::path target = userFolder / name;
    if (!IsMissingFile(target)) return false;
    std::string data;
    if (!ReadWholeFile(resourceFolder / (name + ".default"), data)) return false;
    return WriteFileAtomically(target, data);
}

std::vector<std::string> CopyEarlyDefaultFiles(const ProgramPaths& paths) {
    return CopyMissing(paths, {"Ravelo.ini", "SearchEngine.ini", "Filter.ini"});
}

std::vector<std::string> CopyDeferredDefaultFiles(const ProgramPaths& paths) {
    return CopyMissing(paths, {"DownManager.ini", "CollectorScript.txt", "Proxy.ini"});
}

} // namespace ravelo
