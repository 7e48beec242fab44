/*
 * Replaces files so that a reader finds either the old content or the complete new one, and offers
 * a few careful ways to read and probe files. WriteFileAtomically follows links to the real
 * target, lets PreparedFile write and sync a temporary file beside it, renames that over the
 * target and syncs the folder. PreparedFile owns the temporary file from Prepare until Commit, and
 * a non-empty temp_ is the sign that one still has to be removed. RemoveStaleTempFiles clears up
 * what interrupted writers left, recognising the files by the name Prepare gives them.
 */
#include "base/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelo {

namespace {

constexpr std::string_view kTempMarker = ".rvtmp.";
// The process id keeps names of different processes apart, this counter those of writers within
// one process.
std::atomic<unsigned> g_tempCounter{0};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the data, so the loop goes on with the remainder.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

// Appends to out without clearing it, and maxBytes limits only what this call reads. On failure
// out may keep a part: with a limit of 100000, a first read of 65536 bytes stays there even if the
// second exceeds the limit.
bool ReadAllFrom(int fd, std::string& out, std::size_t maxBytes) {
    char buf[65536];
    std::size_t got = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        got += static_cast<std::size_t>(n);
        if (got > maxBytes) return false;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// Renaming onto a link would replace the link itself, so the file behind it is looked up first. A
// path that does not exist yet is returned as it is, which allows new files; a circle of links
// gives nothing.
std::optional<std::filesystem::path> ResolveWriteTarget(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    // The kernel's own limit on links followed in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec || to.empty()) return std::nullopt;
        // A relative link counts from the folder it lies in: /a/x pointing to ../b/y becomes
        // /a/../b/y.
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return std::nullopt;
}

PreparedFile::~PreparedFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)) {
    // A moved-from path has no guaranteed value; without the clear, both objects could unlink the
    // same file.
    other.temp_.clear();
}

PreparedFile& PreparedFile::operator=(PreparedFile&& other) noexcept {
    if (this != &other) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        other.temp_.clear();
    }
    return *this;
}

bool PreparedFile::Prepare(const std::filesystem::path& target, std::string_view data,
                           mode_t mode) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    target_ = target;
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // The temporary file must share the target's folder, because rename cannot cross file systems.
    std::filesystem::path temp =
        dir / (target.filename().string() + std::string(kTempMarker) + std::to_string(::getpid()) +
               "." + std::to_string(g_tempCounter.fetch_add(1)));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // The data must be on disk before the rename, or a crash could leave the target name on
    // incomplete content.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    struct stat st {};
    ok = ok && ::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == data.size();
    // The close comes first in the expression so that it also runs after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    temp_ = std::move(temp);
    return true;
}

// Needs a successful Prepare and works once: temp_ is cleared on either outcome, so a second call
// returns false.
bool PreparedFile::Commit() {
    if (temp_.empty()) return false;
    const bool ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

// Makes a rename in the folder survive a crash. This is best effort, and failures are not
// reported.
void SyncFolder(const std::filesystem::path& folder) {
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, mode_t mode) {
    auto target = ResolveWriteTarget(path);
    if (!target) return false;
    PreparedFile file;
    if (!file.Prepare(*target, data, mode) || !file.Commit()) return false;
    SyncFolder(target->parent_path());
    return true;
}

bool ReadRegularFile(const std::filesystem::path& file, std::string& out, std::size_t maxBytes) {
    // Non-blocking, so a pipe of that name cannot hang the open.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // The type is checked on the open descriptor, so the file examined is the one read even if the
    // path changes meanwhile.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAllFrom(fd, out, maxBytes);
    ::close(fd);
    return ok;
}

bool CanOpenForReading(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Opening a folder for reading succeeds, hence this check; devices and pipes are accepted.
    bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return regular;
}

// False does not prove that the file exists, since a lack of permission also gives false. A link
// whose target is gone counts as missing.
bool IsMissingFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

void RemoveStaleTempFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The last marker is taken, so a target whose own name contains the marker is still split
        // correctly.
        std::size_t mark = name.rfind(kTempMarker);
        if (mark == std::string::npos || mark == 0) continue;
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        // name.rvtmp.<pid>.<n>: a temp file of a live writer other than us is left alone,
        // unless it is old enough to be a leftover of a process whose id was reused.
        std::string rest = name.substr(mark + kTempMarker.size());
        std::size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 ||
            rest.find_first_not_of("0123456789.") != std::string::npos)
            continue;
        long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        // Signal 0 only tests whether the process exists; EPERM means that it does, under another
        // user.
        bool writerAlive = pid > 0 && pid != ::getpid() &&
                           (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        auto age = now - it->last_write_time(fec);
        if (writerAlive && !fec && age < std::chrono::hours(1)) continue;
        // Our own recent files may belong to a write still in progress; older ones can stem from
        // an earlier process with the same id.
        if (pid == ::getpid() && age < std::chrono::minutes(10)) continue;
        std::filesystem::remove(it->path(), fec);
    }
}

} // namespace ravelo
