#pragma once
// The two kinds of favorite file: Internet shortcuts (".url", an INI file) and shell links
// (".lnk", the binary shell link format, of which only the target's local path is read).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ravelo {

enum class FavoriteKind { None, Url, Link };

// ".url" in any case, ".lnk" exactly; anything else is not a favorite.
FavoriteKind FavoriteKindOf(std::string_view fileName);

// The [InternetShortcut] keys of a ".url" file.
struct InternetShortcut {
    std::string url;    // at most 2047 bytes
    int property = -1;  // download-control bits, -1 none
    int autoRunCmd = 0; // command to run once the page completed, 0 none
};
inline constexpr std::string_view kShortcutSection = "InternetShortcut";

// A missing or unreadable file reads as the defaults.
InternetShortcut ReadInternetShortcut(const std::filesystem::path& file);

// Rewrites the file with an emptied [InternetShortcut] section holding URL, and Property /
// AutoRunCmd when given (atomic rewrite). False when it could not be written.
bool WriteInternetShortcut(const std::filesystem::path& file, std::string_view url,
                           std::optional<int> property, std::optional<int> autoRunCmd);

// The local path a shell link points at (LinkInfo's LocalBasePath followed by its
// CommonPathSuffix; the Unicode forms when present). nullopt when the data is not a shell link
// or the path cannot be read within the data; "" when the link holds no local path.
std::optional<std::string> ShellLinkTarget(std::span<const std::uint8_t> data);
// The same for a file (at most 1 MiB is read).
std::optional<std::string> ShellLinkTargetOfFile(const std::filesystem::path& file);

// The address a ".lnk" favorite opens: its target path; "\\" + the link's base name when the
// target is empty; "about:blank" when the link cannot be read.
std::string LinkFavoriteAddress(const std::filesystem::path& file);

// What opening a favorite file needs: address, download bits (-1 none) and queued command.
struct FavoriteTarget {
    std::string address;
    int downloadBits = -1;
    int command = 0;
};
// ".url": URL, Property, AutoRunCmd; ".lnk": the link's address; anything else: nullopt.
std::optional<FavoriteTarget> ReadFavoriteTarget(const std::filesystem::path& file);

} // namespace ravelo
