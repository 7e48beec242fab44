#pragma once
// Where the favorites live: the favorites folder and, inside it, the links folder of the links
// bar. Folder paths are text with "/" separators and exactly one trailing "/".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ravelo {

class RegistryStore;

// The registry key whose "LinksFolderName" value names the links folder.
inline constexpr std::string_view kToolbarKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Toolbar";

struct FavoritesFolderResult {
    std::string folder;  // "/"-terminated; empty when none could be had
    bool failed = false; // the default folder could not be created: the caller says so
};

// useDefault: a "Favorites" folder inside the user folder, created when missing. Otherwise
// favPath with the relative-path rule (".\" or "./" means the program folder), "/"-terminated;
// an empty favPath gives an empty folder. Both folder arguments end with "/".
FavoritesFolderResult FavoritesFolder(bool useDefault, std::string_view favPath,
                                      std::string_view userFolder, std::string_view programFolder);

// The links folder: with useDefault the first existing folder among the favorites folder plus
// the registry's LinksFolderName, "链接", "Links", "連結", "links", "鏈接"; "" when none exists or
// favoritesFolder is empty. Otherwise linkPath with the relative-path rule ("" stays "").
std::string LinksFolder(bool useDefault, std::string_view linkPath,
                        std::string_view favoritesFolder, std::string_view programFolder,
                        const RegistryStore* registry);

// `path` relative to `root` with "/" separators and no trailing "/" ("" for the root itself);
// nullopt when path does not lie inside root. Compared as text after removing "." and ".."
// steps, so a link inside the tree counts as inside.
std::optional<std::string> RelativeFavoritesPath(std::string_view root, std::string_view path);

} // namespace ravelo
