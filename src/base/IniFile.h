#pragma once
// INI text with the profile-function semantics the whole program relies on: case-insensitive
// section and key names, leading-decimal integers, values cut at the caller's buffer size,
// in-place key replacement, empty-section deletion, and atomic rewrites of the file.
//
// Every IniFile on the same path in this process shares one parsed copy of the file, guarded
// by one mutex, so reads never re-parse an unchanged file and always see writes made through
// any other object. Changes by other processes are noticed through the file's identity
// (device, inode, size, modification and change times). Reads and single writes are safe
// from any thread; a batch belongs to the object (and thread) that began it.
//
// A rewrite builds the new text under the mutex, writes and flushes it with no lock held, then
// takes the folder lock (shared by every program instance on the folder) and the mutex again
// and renames it into place only when the file is still the one the text was built from;
// otherwise it starts again from the file as it now is. Readers never wait for a disk flush.
// A file larger than kMaxFileSize, or one that cannot be read, reads as empty and is never
// rewritten. A path that is a symbolic link is written through: the target is replaced.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravelo {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

class IniFile {
  public:
    explicit IniFile(std::filesystem::path path);
    ~IniFile();
    IniFile(const IniFile& other);            // shares the file; a pending batch is not copied
    IniFile& operator=(const IniFile& other); // likewise
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    // Files larger than this are not read (a settings or list file is far smaller).
    static constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

    const std::filesystem::path& Path() const { return path_; }

    // Whether the file can be kept: read now and rewritten later.
    enum class Health {
        Ok,          // a readable file in a folder where it can be replaced
        Missing,     // no file yet (or a link to nothing); a write will create it
        Unreadable,  // a folder, a device, a loop of links, or a read that fails
        TooLarge,    // larger than kMaxFileSize
        NotWritable, // the file or its folder refuses writes
    };
    // A fresh check of the file and its folder (a few system calls; nothing is parsed).
    Health Probe() const;
    // True when the last change attempted on this file by any IniFile of this process could not
    // be stored (unreadable or too large file, failed or refused disk write). A write of a name
    // that is refused, and a write that changes nothing, leave it as it was.
    bool LastWriteFailed() const;

    // A missing key yields `def` (trailing blanks dropped). The result is cut to size - 1 bytes,
    // like a buffer of `size` characters with its terminating zero. Blanks around the value and
    // one pair of matching quotes around it are removed.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def = {},
                          std::size_t size = 4096) const;
    // Leading signed decimal number of the value, clamped to the int range; a value that does not
    // begin with a number reads 0; a missing or empty value yields `def`.
    int GetInt(std::string_view section, std::string_view key, int def) const;

    // Writes one key in place, or appends it to its section (created when missing).
    // CR, LF and NUL are removed from names and values; a key name that is empty, contains '='
    // or begins with '[' or ';', and a section name that is empty or contains ']', are refused.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool DeleteKey(std::string_view section, std::string_view key);

    // Replaces the whole section by `entries`; no entries deletes the section. An entry whose key
    // name is refused is left out and the others are written; when every one is refused nothing
    // changes and the result is false.
    bool WriteSection(std::string_view section, const IniEntries& entries);
    // Removes every section of that name.
    bool DeleteSection(std::string_view section);
    // Every key=value line of the section, in file order; the total is cut at `size` bytes
    // (only whole entries are returned). Values are trimmed but keep their quotes.
    IniEntries GetSection(std::string_view section, std::size_t size = 32767) const;
    // Names of the sections, first occurrence of each; a header with an empty name ("[]") is not
    // a section that can be read or written, so it is not listed.
    std::vector<std::string> SectionNames() const;

    // Inside a batch, writes are collected in memory and the file is rewritten once at Commit.
    // Reads through this object see the pending writes. Commit replays them on the file as it is
    // then, so keys written meanwhile by others survive. Commit is false when the rewrite failed
    // or a write of the batch was refused because the file cannot be rewritten.
    void BeginBatch();
    bool Commit();

    // Number of times this object replaced the file on disk (for tests and benchmarks).
    std::uint64_t RewriteCount() const { return rewrites_; }

  private:
    std::filesystem::path path_;
    struct Impl;  // state shared by every object on this path
    struct Batch; // writes pending in this object
    std::shared_ptr<Impl> impl_;
    std::unique_ptr<Batch> batch_;
    std::uint64_t rewrites_ = 0;

    struct Op;
    bool Apply(Op op);
    // Applies `ops` to the file as it is now and rewrites it once (nothing when none changes it).
    // A batch's own view is used as it is when the file has not changed since it was taken.
    bool Rewrite(std::span<const Op> ops, Batch* batch = nullptr);
    // Runs `take` on what a read sees: the batch's own view while one is open, else the file.
    template <class Take> void Read(Take&& take) const;
    static std::shared_ptr<Impl> SharedState(const std::filesystem::path& path);
};

} // namespace ravelo
