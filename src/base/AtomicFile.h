#pragma once
// Whole-file reads and crash-safe whole-file writes. A write goes to "<name>.rvtmp.<pid>.<n>" in
// the same folder, is flushed and size-checked, and is renamed over the target, so a crash or a
// full disk never leaves half a file; RemoveStaleTempFiles sweeps what interrupted writes left.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace ravelo {

// Reads all of `fd` into `out` (appending); false on a read error or when more than maxBytes
// would be read.
bool ReadAllFrom(int fd, std::string& out,
                 std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Replaces `target` with `data`. A new file gets `mode`. False when anything failed; the old
// file is then untouched and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view data,
                         mode_t mode = 0600);

// Removes leftover temporary files of interrupted writes in `folder`.
void RemoveStaleTempFiles(const std::filesystem::path& folder);

} // namespace ravelo
