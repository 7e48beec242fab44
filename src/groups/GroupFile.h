#pragma once
// Group files: one INI section "Group" holding name<i>, url<i>, state<i> ("0" only when
// unchecked) and download<i> (only when not -1), numbered from 0 without gaps. Readers stop at
// the first number that is incomplete, so a damaged file is read as far as it is sound. Every
// operation rewrites the file once, atomically.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "groups/PageEntry.h"

namespace ravelo {

inline constexpr std::string_view kGroupSection = "Group";
// Values are read as into a buffer of this many bytes.
inline constexpr std::size_t kGroupValueBuffer = 2048;

// The entries the menu, the dialogs and the duplicate check see: while name<i> and url<i> are
// both present and not empty.
std::vector<PageEntry> ReadGroupEntries(const std::filesystem::path& file);

// The entries a group opens, in file order: state<i> is read first and an unchecked entry is
// passed over without looking at its address; otherwise an empty or missing url<i> ends the
// reading.
std::vector<PageEntry> ReadGroupEntriesToOpen(const std::filesystem::path& file);

// Number of entries counted by name<i> alone (i = 0 .. n-1 present).
std::size_t CountGroupNames(const std::filesystem::path& file);

enum class AddResult { Added, Duplicate, WriteFailed };

// Appends one entry after the last complete one unless an entry with the same name, URL (both
// byte-equal) and download bits is there already.
AddResult AddToGroupFile(const std::filesystem::path& file, const PageEntry& entry);

// Replaces the section by `entries` in their order (the "Set Groups" dialog's member list).
bool WriteGroupFile(const std::filesystem::path& file, const std::vector<PageEntry>& entries);

// Appends `entries` as checked entries after the n counted by CountGroupNames; a file without
// entries gets a fresh section (and is created). False when the file could not be written.
bool AppendGroupEntries(const std::filesystem::path& file, const std::vector<PageEntry>& entries);

// Creates an empty group file; false when it exists already or cannot be made.
bool CreateEmptyGroupFile(const std::filesystem::path& file);

} // namespace ravelo
