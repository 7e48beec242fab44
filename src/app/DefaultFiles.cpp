#include "app/DefaultFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// Default files are small text files; anything larger is not ours to copy.
constexpr off_t kMaxDefaultFileSize = 16 * 1024 * 1024;

bool ReadWholeFile(const fs::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDefaultFileSize) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > kMaxDefaultFileSize) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `data` to `target` through a temporary file in the same folder and a rename. The
// temporary name "<name>.rvtmp.<pid>.<n>" is the one start-up's stale-file sweep knows.
bool WriteFileAtomically(const fs::path& target, const std::string& data) {
    static std::atomic<unsigned> counter{0};
    const fs::path temp = target.parent_path() /
                          (target.filename().string() + ".rvtmp." + std::to_string(::getpid()) +
                           "." + std::to_string(counter.fetch_add(1)));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    int dfd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd); // make the rename itself durable
        ::close(dfd);
    }
    return true;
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

bool CopyDefaultFile(const fs::path& resourceFolder, const fs::path& userFolder,
                     const std::string& name) {
    fs::path target = userFolder / name;
    if (CanOpenForReading(target)) return false;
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
