#pragma once
// Whole-file reads and crash-safe whole-file writes. A write goes to "<name>.rvtmp.<pid>.<n>" in
// the folder of the file it replaces, is flushed and size-checked, and is renamed over it, so a
// crash or a full disk never leaves half a file; RemoveStaleTempFiles sweeps what interrupted
// writes left. A symbolic link is written through: its target is replaced and the link stays.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace ravelo {

// Reads all of `fd` into `out` (appending); false on a read error or when more than maxBytes
// would be read.
bool ReadAllFrom(int fd, std::string& out,
                 std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// The file a write to `path` replaces: `path` with every symbolic link followed (a relative
// link is taken from the link's folder). A link to nothing yields the path it names, so the
// write creates that file, as an editor would. Nothing for a loop of links.
std::optional<std::filesystem::path> ResolveWriteTarget(const std::filesystem::path& path);

// A replacement written and flushed beside its target but not yet renamed over it.
class PreparedFile {
  public:
    PreparedFile() = default;
    ~PreparedFile(); // removes the temporary file unless it was committed
    PreparedFile(PreparedFile&& other) noexcept;
    PreparedFile& operator=(PreparedFile&& other) noexcept;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;

    // Writes `data` to a new temporary file in the folder of `target` (no links are followed
    // here), flushes it and checks its size. False when anything failed; nothing is left then.
    bool Prepare(const std::filesystem::path& target, std::string_view data, mode_t mode);
    // Renames the temporary file over the target. The folder is not flushed: see SyncFolder.
    bool Commit();
    const std::filesystem::path& Target() const { return target_; }

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
};

// Flushes a folder so that a rename in it survives a power loss.
void SyncFolder(const std::filesystem::path& folder);

// Replaces `path` (through its links) with `data`. A new file gets `mode`. False when anything
// failed; the old file is then untouched and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         mode_t mode = 0600);

// Reads a whole regular file (not a folder, pipe or device) of at most maxBytes into `out`.
bool ReadRegularFile(const std::filesystem::path& file, std::string& out,
                     std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// True when `file` can be opened for reading and is not a folder.
bool CanOpenForReading(const std::filesystem::path& file);

// True only when nothing is there: no such name (or a folder on the way is missing or a file),
// or a symbolic link to nothing. Any other failure to look at it means it exists.
bool IsMissingFile(const std::filesystem::path& file);

// Removes leftover temporary files of interrupted writes in `folder`.
void RemoveStaleTempFiles(const std::filesystem::path& folder);

} // namespace ravelo
