/*
 * Reads and writes page groups as numbered keys (name0, url0, state0, download0, then 1 and so on)
 * in one INI section. No count is stored: readers walk up from 0 until a required value is empty,
 * so the numbering must stay without gaps. The writers either replace the whole section or add
 * numbers behind the existing ones in a single batch. Defaults are left out of the file, and
 * absent keys read back as checked and as download -1.
 */
#include "groups/GroupFile.h"

#include <string>

#include "base/AtomicFile.h"
#include "base/IniFile.h"

namespace ravelo {

namespace {

std::string Key(const char* prefix, std::size_t i) {
    return prefix + std::to_string(i);
}

std::string Value(const IniFile& ini, const char* prefix, std::size_t i) {
    return ini.GetString(kGroupSection, Key(prefix, i), {}, kGroupValueBuffer);
}

int Download(const IniFile& ini, std::size_t i) {
    return ini.GetInt(kGroupSection, Key("download", i), -1);
}

// A missing key counts as checked. ReadGroupEntriesToOpen needs this to end: past the last entry
// it sees a checked number with an empty address and stops.
bool Checked(const IniFile& ini, std::size_t i) {
    return ini.GetInt(kGroupSection, Key("state", i), 1) != 0;
}

// Adds at least the name and url keys, so the result is empty only when there were no entries.
void AddEntryKeys(IniEntries& out, std::size_t i, const PageEntry& entry, bool withState) {
    out.emplace_back(Key("name", i), entry.name);
    out.emplace_back(Key("url", i), entry.url);
    if (withState && !entry.state) out.emplace_back(Key("state", i), "0");
    if (entry.download != -1) out.emplace_back(Key("download", i), std::to_string(entry.download));
}

} // namespace

// Stops at the first number lacking a name or an address; entries after such a gap are not
// returned.
std::vector<PageEntry> ReadGroupEntries(const std::filesystem::path& file) {
    const IniFile ini(file);
    std::vector<PageEntry> entries;
    for (std::size_t i = 0;; ++i) {
        PageEntry entry;
        entry.name = Value(ini, "name", i);
        if (entry.name.empty()) break;
        entry.url = Value(ini, "url", i);
        if (entry.url.empty()) break;
        entry.state = Checked(ini, i);
        entry.download = Download(ini, i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Needs only addresses, so an entry without a name is still returned. With 0 and 2 checked and 1
// unchecked, it returns 0 and 2. The state field of the results keeps its default.
std::vector<PageEntry> ReadGroupEntriesToOpen(const std::filesystem::path& file) {
    const IniFile ini(file);
    std::vector<PageEntry> entries;
    for (std::size_t i = 0;; ++i) {
        if (!Checked(ini, i)) continue; // unchecked: its address is never looked at
        PageEntry entry;
        entry.url = Value(ini, "url", i);
        if (entry.url.empty()) break;
        entry.name = Value(ini, "name", i);
        entry.download = Download(ini, i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Looks at names alone, so an entry with a name but no address is counted too.
std::size_t CountGroupNames(const std::filesystem::path& file) {
    const IniFile ini(file);
    std::size_t n = 0;
    while (!Value(ini, "name", n).empty())
        ++n;
    return n;
}

// Writes to the first number lacking a name or an address, which may overwrite a half-filled
// entry.
AddResult AddToGroupFile(const std::filesystem::path& file, const PageEntry& entry) {
    IniFile ini(file);
    std::size_t n = 0;
    for (;; ++n) {
        const std::string name = Value(ini, "name", n);
        const std::string url = Value(ini, "url", n);
        if (name.empty() || url.empty()) break;
        // The state is not compared: an entry that differs only in being checked or not is a
        // duplicate and leaves the file unchanged.
        if (name == entry.name && url == entry.url && Download(ini, n) == entry.download)
            return AddResult::Duplicate;
    }
    // One rewrite; keys a damaged file left under the new number must not change the entry.
    ini.BeginBatch();
    ini.WriteString(kGroupSection, Key("name", n), entry.name);
    ini.WriteString(kGroupSection, Key("url", n), entry.url);
    if (!entry.state)
        ini.WriteString(kGroupSection, Key("state", n), "0");
    else
        ini.DeleteKey(kGroupSection, Key("state", n));
    if (entry.download != -1)
        ini.WriteInt(kGroupSection, Key("download", n), entry.download);
    else
        ini.DeleteKey(kGroupSection, Key("download", n));
    return ini.Commit() ? AddResult::Added : AddResult::WriteFailed;
}

bool WriteGroupFile(const std::filesystem::path& file, const std::vector<PageEntry>& entries) {
    IniEntries keys;
    for (std::size_t i = 0; i < entries.size(); ++i)
        AddEntryKeys(keys, i, entries[i], true);
    IniFile ini(file);
    if (keys.empty()) {
        // An emptied group keeps its file.
        if (IsMissingFile(file)) return CreateEmptyGroupFile(file);
        // A false from DeleteSection is an error only when a write has actually failed.
        return ini.DeleteSection(kGroupSection) || !ini.LastWriteFailed();
    }
    return ini.WriteSection(kGroupSection, keys);
}

// Appended entries always read back as checked, whatever their state field says, because no state
// key is written for them. With 3 names present, two new entries get the numbers 3 and 4.
bool AppendGroupEntries(const std::filesystem::path& file, const std::vector<PageEntry>& entries) {
    const std::size_t n = CountGroupNames(file);
    if (entries.empty()) {
        // Appending nothing still creates a file that is missing.
        if (n == 0 && IsMissingFile(file)) return CreateEmptyGroupFile(file);
        return true;
    }
    IniFile ini(file);
    if (n == 0) {
        // No entries yet: a fresh section, so nothing left in it can join the new ones.
        IniEntries keys;
        for (std::size_t i = 0; i < entries.size(); ++i)
            AddEntryKeys(keys, i, entries[i], false);
        return ini.WriteSection(kGroupSection, keys);
    }
    ini.BeginBatch();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = n + i;
        ini.WriteString(kGroupSection, Key("name", at), entries[i].name);
        ini.WriteString(kGroupSection, Key("url", at), entries[i].url);
        // A leftover state key under this number would make the new entry unchecked.
        ini.DeleteKey(kGroupSection, Key("state", at));
        if (entries[i].download != -1)
            ini.WriteInt(kGroupSection, Key("download", at), entries[i].download);
        else
            ini.DeleteKey(kGroupSection, Key("download", at));
    }
    return ini.Commit();
}

bool CreateEmptyGroupFile(const std::filesystem::path& file) {
    // An existing file is refused with false, so its entries cannot be overwritten here.
    if (!IsMissingFile(file)) return false;
    return WriteFileAtomically(file, std::string("[") + std::string(kGroupSection) + "]\r\n", 0644);
}

} // namespace ravelo
