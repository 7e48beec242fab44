#pragma once
// INI text with the profile-function semantics the whole program relies on: case-insensitive
// section and key names, leading-decimal integers, values cut at the caller's buffer size,
// in-place key replacement, empty-section deletion, and atomic rewrites of the file.
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ravelo {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    // A missing key yields `def` (trailing blanks dropped). The result is cut to size - 1 bytes,
    // like a buffer of `size` characters with its terminating zero.
    std::string GetString(std::string_view section, std::string_view key, std::string_view def = {},
                          std::size_t size = 4096) const;
    int GetInt(std::string_view section, std::string_view key, int def) const;

    // Writes one key in place, or appends it to its section (created when missing).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool DeleteKey(std::string_view section, std::string_view key);

    // Replaces the whole section by `entries`; no entries deletes the section.
    bool WriteSection(std::string_view section, const IniEntries& entries);
    bool DeleteSection(std::string_view section);
    // Every key=value line of the section, in file order; the total is cut at `size` bytes.
    IniEntries GetSection(std::string_view section, std::size_t size = 32767) const;
    std::vector<std::string> SectionNames() const;

    // Inside a batch, writes are collected in memory and the file is rewritten once at Commit.
    void BeginBatch();
    bool Commit();

private:
    std::filesystem::path path_;
    // implementation detail chosen by the implementer
    struct Impl;
    // ...
};

// Removes leftover temporary files of interrupted rewrites in `folder`.
void RemoveStaleTempFiles(const std::filesystem::path& folder);

} // namespace ravelo
