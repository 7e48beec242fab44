/*
 * Stores typed values as text in one ini file and turns them back. The readers all fetch through
 * Raw, which tells a missing entry from an empty one, and then parse strictly: text that does not
 * fit the type gives nullopt, not a partial value. The writers encode first and return the ini
 * layer's result. Deleting a tree collects the matching sections before it touches the file.
 */
#include "platform/RegistryStore.h"

#include <limits>

#include "base/AsciiText.h"

namespace ravelo {

namespace {

// Large enough for the biggest binary records the program keeps (favorites order).
constexpr std::size_t kRawLimit = std::size_t(1) << 24;
// A value that cannot be absent: GetString has no way to tell "missing" from "empty".
constexpr std::string_view kAbsent = "\x01\x02rv-absent\x02\x01";

// Accepts both letter cases. The -1 must be checked before two digits are combined.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> IniRegistryStore::Raw(std::string_view key,
                                                 std::string_view name) const {
    // The sentinel is passed as the default, so getting it back means the entry does not exist,
    // while an empty string is a real value.
    std::string v = ini_.GetString(key, name, kAbsent, kRawLimit);
    if (v == kAbsent) return std::nullopt;
    return v;
}

std::optional<std::string> IniRegistryStore::GetString(std::string_view key,
                                                       std::string_view name) const {
    return Raw(key, name);
}

bool IniRegistryStore::SetString(std::string_view key, std::string_view name,
                                 std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    quoted += value;
    quoted += '"';
    return ini_.WriteString(key, name, quoted);
}

std::optional<std::uint32_t> IniRegistryStore::GetDword(std::string_view key,
                                                        std::string_view name) const {
    auto raw = Raw(key, name);
    // The largest 32-bit number, 4294967295, has ten digits. Longer text is refused even when the
    // excess is leading zeros, which also keeps the 64-bit sum from overflowing.
    if (!raw || raw->empty() || raw->size() > 10) return std::nullopt;
    std::uint64_t acc = 0;
    for (char c : *raw) {
        // Signs, blanks and hex prefixes are refused too, since digits alone pass.
        if (c < '0' || c > '9') return std::nullopt;
        acc = acc * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Ten digits can still be too large: 4294967296 passes the length check and stops here.
    if (acc > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(acc);
}

bool IniRegistryStore::SetDword(std::string_view key, std::string_view name, std::uint32_t value) {
    return ini_.WriteString(key, name, std::to_string(value));
}

std::optional<std::vector<std::uint8_t>> IniRegistryStore::GetBinary(std::string_view key,
                                                                     std::string_view name) const {
    auto raw = Raw(key, name);
    // Each byte takes two digits, so an odd length is malformed. Empty text passes and gives an
    // empty vector, distinct from the nullopt of a missing value.
    if (!raw || raw->size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(raw->size() / 2);
    for (std::size_t i = 0; i < raw->size(); i += 2) {
        int hi = HexDigit((*raw)[i]), lo = HexDigit((*raw)[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For example "3f" gives 3 * 16 + 15 = 63.
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

bool IniRegistryStore::SetBinary(std::string_view key, std::string_view name,
                                 const std::vector<std::uint8_t>& value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(value.size() * 2);
    for (std::uint8_t b : value) {
        // High half first, the order GetBinary reads: 63 becomes "3f".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return ini_.WriteString(key, name, hex);
}

bool IniRegistryStore::DeleteValue(std::string_view key, std::string_view name) {
    return ini_.DeleteKey(key, name);
}

// Quotes each value as SetString does, so GetString reads both kinds alike.
bool IniRegistryStore::ReplaceStrings(
    std::string_view key, const std::vector<std::pair<std::string, std::string>>& values) {
    IniEntries entries;
    entries.reserve(values.size());
    for (const auto& [name, value] : values)
        entries.emplace_back(name, '"' + value + '"');
    return ini_.WriteSection(key, entries);
}

bool IniRegistryStore::DeleteKeyTree(std::string_view key) {
    std::string prefix(key);
    // With trailing separators gone, "A\B\" and "A\B" name the same key.
    while (!prefix.empty() && prefix.back() == '\\')
        prefix.pop_back();
    // The added separator limits the prefix match to real subkeys: deleting "A\B" takes "A\B\C"
    // but leaves "A\Bc".
    const std::string below = prefix + "\\";
    std::vector<std::string> doomed;
    for (const std::string& section : ini_.SectionNames())
        if (EqualNoCase(section, prefix) || StartsWithNoCase(section, below))
            doomed.push_back(section);
    // A key that is not there counts as deleted, and no batch is started for it.
    if (doomed.empty()) return true;
    // One rewrite for the whole tree.
    ini_.BeginBatch();
    for (const std::string& section : doomed)
        ini_.DeleteSection(section);
    return ini_.Commit();
}

// Each name is tested separately, so a partly filled store gets just the values it lacks. A stored
// empty string counts as present.
void SeedEngineDefaults(RegistryStore& registry) {
    for (const char* name :
         {"Display Inline Images", "Display Inline Videos", "Play_Background_Sounds"}) {
        if (!registry.GetString(kEngineMainKey, name))
            registry.SetString(kEngineMainKey, name, "yes");
    }
}

} // namespace ravelo
