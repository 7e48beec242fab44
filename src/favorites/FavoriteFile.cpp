/*
 * Turns a favorite file into the address it opens and writes Internet shortcuts back.
 * ReadFavoriteTarget picks the reader by file name: IniFile for a ".url", the binary parser behind
 * LinkFavoriteAddress for a ".lnk". ShellLinkTarget works on bytes alone, so ShellLinkTargetOfFile
 * loads the file for it, and LinkFavoriteAddress turns a failed or empty result into a substitute
 * address.
 */
#include "favorites/FavoriteFile.h"

#include <fstream>
#include <system_error>

#include "base/AsciiText.h"
#include "base/IniFile.h"
#include "favorites/Utf16Text.h"

namespace ravelo {

namespace fs = std::filesystem;

FavoriteKind FavoriteKindOf(std::string_view fileName) {
    if (EndsWithNoCase(fileName, ".url")) return FavoriteKind::Url;
    if (fileName.ends_with(".lnk")) return FavoriteKind::Link;
    return FavoriteKind::None;
}

InternetShortcut ReadInternetShortcut(const fs::path& file) {
    const IniFile ini(file);
    InternetShortcut s;
    s.url = ini.GetString(kShortcutSection, "URL", "", 2048);
    // A missing or empty Property gives -1, while text that does not begin with a number gives 0.
    s.property = ini.GetInt(kShortcutSection, "Property", -1);
    s.autoRunCmd = ini.GetInt(kShortcutSection, "AutoRunCmd", 0);
    return s;
}

bool WriteInternetShortcut(const fs::path& file, std::string_view url, std::optional<int> property,
                           std::optional<int> autoRunCmd) {
    // Only a plain file (or none) is rewritten: a link or folder of that name stays as it is.
    std::error_code ec;
    // symlink_status examines the name itself, without following a link. The test must come before
    // the write because IniFile writes through links.
    const fs::file_status st = fs::symlink_status(file, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) return false;
    IniEntries entries{{"URL", std::string(url)}};
    // WriteSection replaces the whole section, so an option that is not given also removes the
    // value the file had before.
    if (property) entries.emplace_back("Property", std::to_string(*property));
    if (autoRunCmd) entries.emplace_back("AutoRunCmd", std::to_string(*autoRunCmd));
    IniFile ini(file);
    return ini.WriteSection(kShortcutSection, entries) && !ini.LastWriteFailed();
}

namespace {

// Lowest byte first: 4C 00 00 00 gives 76. Nothing is bounds-checked here, so the caller must know
// that at + 3 is inside the span.
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

// A zero-terminated string at `at` inside `block`; nullopt when it runs past the block.
std::optional<std::string> Ansi(std::span<const std::uint8_t> block, std::size_t at) {
    if (at >= block.size()) return std::nullopt;
    for (std::size_t i = at; i < block.size(); ++i)
        if (block[i] == 0) return std::string(block.begin() + at, block.begin() + i);
    return std::nullopt;
}
std::optional<std::string> Wide(std::span<const std::uint8_t> block, std::size_t at) {
    if (at >= block.size()) return std::nullopt;
    // Steps by whole 16-bit units, so two zero bytes from neighbouring characters do not end the
    // string: in 41 00 00 01 bytes 1 and 2 are zero, but neither pair is.
    for (std::size_t i = at; i + 1 < block.size(); i += 2)
        if (block[i] == 0 && block[i + 1] == 0) return Utf16LeToUtf8(block.subspan(at, i - at));
    return std::nullopt;
}

constexpr std::uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::size_t kHeaderSize = 0x4C;
constexpr std::uint32_t kHasTargetIdList = 0x1, kHasLinkInfo = 0x2;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;

} // namespace

std::optional<std::string> ShellLinkTarget(std::span<const std::uint8_t> d) {
    if (d.size() < kHeaderSize || U32(d, 0) != kHeaderSize) return std::nullopt;
    for (std::size_t i = 0; i < 16; ++i)
        if (d[4 + i] != kLinkClsid[i]) return std::nullopt;
    const std::uint32_t flags = U32(d, 0x14);
    std::size_t pos = kHeaderSize;
    if (flags & kHasTargetIdList) {
        if (pos + 2 > d.size()) return std::nullopt;
        // The size field does not count its own two bytes: with a list of 20 bytes, pos goes from
        // 76 to 98.
        pos += 2 + U16(d, pos); // the item list is skipped by its size
        if (pos > d.size()) return std::nullopt;
    }
    if (!(flags & kHasLinkInfo)) return std::string();
    // The fixed fields read below end at byte 27, the last being the offset at 24. Passing this
    // test also keeps d.size() - pos from wrapping in the next size check.
    if (pos + 28 > d.size()) return std::nullopt;
    const std::uint32_t infoSize = U32(d, pos);
    if (infoSize < 28 || infoSize > d.size() - pos) return std::nullopt;
    const std::span<const std::uint8_t> info = d.subspan(pos, infoSize);
    const std::uint32_t infoHeaderSize = U32(info, 4);
    const std::uint32_t infoFlags = U32(info, 8);
    if (!(infoFlags & kVolumeIdAndLocalBasePath)) return std::string();
    std::optional<std::string> base, suffix;
    // The wide offsets at 28 and 32 end at byte 36 (0x24), so both the declared header and the
    // block must reach that far. A zero offset means no wide string, and the narrow one is tried
    // instead.
    if (infoHeaderSize >= 0x24 && infoSize >= 0x24) {
        if (const std::uint32_t at = U32(info, 28)) base = Wide(info, at);
        if (const std::uint32_t at = U32(info, 32)) suffix = Wide(info, at);
    }
    if (!base) base = Ansi(info, U32(info, 16));
    if (!base) return std::nullopt;
    // The base path is required, but a suffix that cannot be read is simply left off.
    if (!suffix) suffix = Ansi(info, U32(info, 24));
    return *base + suffix.value_or("");
}

std::optional<std::string> ShellLinkTargetOfFile(const fs::path& file) {
    constexpr std::size_t kMax = std::size_t{1} << 20;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> data(kMax);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(kMax));
    // A file shorter than the buffer ends the read early, so gcount gives the real length and the
    // unused zeros are dropped before parsing.
    data.resize(static_cast<std::size_t>(in.gcount()));
    return ShellLinkTarget(data);
}

std::string LinkFavoriteAddress(const fs::path& file) {
    const std::optional<std::string> target = ShellLinkTargetOfFile(file);
    if (!target) return "about:blank";
    if (!target->empty()) return *target;
    // The base name: the text between the last separator and the last ".".
    std::string name = file.filename().string();
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return "\\\\" + name;
}

std::optional<FavoriteTarget> ReadFavoriteTarget(const fs::path& file) {
    switch (FavoriteKindOf(file.filename().string())) {
    case FavoriteKind::Url: {
        const InternetShortcut s = ReadInternetShortcut(file);
        return FavoriteTarget{s.url, s.property, s.autoRunCmd};
    }
    case FavoriteKind::Link:
        return FavoriteTarget{LinkFavoriteAddress(file), -1, 0};
    case FavoriteKind::None:
        break;
    }
    return std::nullopt;
}

} // namespace ravelo
