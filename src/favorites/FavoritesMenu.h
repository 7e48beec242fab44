#pragma once
// The favorites menu model: what "F&avorites" shows from position 4 on, the folder list, the item
// counter and the favorites-bar and links-bar buttons, built from the folder tree in one pass.
// The shell turns it into menus (sub-menus filled when first opened) and bar buttons; the command
// numbers are fixed by this build and stay valid until the next one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "favorites/FavoriteFile.h"

namespace ravelo {

class RegistryStore;

inline constexpr int kOpenAllCommandBase = 4096, kOpenAllCommandLast = 4351;
inline constexpr int kFavoriteCommandBase = 5120, kFavoriteCommandLast = 24575;
inline constexpr int kAddUrlHereCommandBase = 25344, kAddUrlHereCommandLast = 25599;

// A text longer than maxBytes bytes is cut to maxBytes bytes without splitting a UTF-8 sequence,
// and "..." is appended.
std::string ShortenMenuText(std::string_view text, int maxBytes);

// Column breaks of a long menu: the indexes (counted from the menu's first item, fixed items
// included) of the items that start a new column; none when everything fits. itemHeight: the
// menu font's text height plus 4, at least 20; usable: screen height less four caption heights.
std::vector<std::size_t> MenuColumnBreaks(std::size_t itemCount, int textHeight, int screenHeight,
                                          int captionHeight);
int MenuItemHeight(int textHeight);

enum class FavEntryKind {
    Favorite, // a favorite file: command 5120 + n
    Folder,   // a subfolder: children are its submenu
    Separator,
    OpenAll,    // "Open All URL": command 4096 + k
    AddUrlHere, // "Add URL Here...": command 25344 + k
    Disabled,   // the one disabled item of a folder that is not built (outside, or a loop)
};

struct FavEntry {
    FavEntryKind kind = FavEntryKind::Separator;
    std::string text;           // display text (shortened; UTF-8 or the name's own bytes)
    std::string name;           // file name with extension, or folder name
    std::filesystem::path path; // the favorite file, or the folder
    FavoriteKind fileKind = FavoriteKind::None;
    // Favorites: 5120 + n, OpenAll 4096 + k, AddUrlHere 25344 + k; 0 when the number falls
    // outside its command range (the shell then opens the entry by its path directly).
    int command = 0;
    int item = -1;                     // n for favorites
    int folder = -1;                   // k for folders and their OpenAll / AddUrlHere items
    std::vector<std::size_t> children; // ids of the submenu's entries (Folder)
    bool hasFavorites = false;         // Folder: holds at least one favorite of its own
    std::string tooltip;               // bar buttons of ".url" files: the URL
};

struct FavoritesBuildOptions {
    std::string favoritesFolder; // "/"-terminated; "" builds nothing
    std::string linksFolder;     // "/"-terminated or ""
    int menuSize = 50;
    bool displayOpenAll = true;
    bool displayAddFav = true;
    bool showHidden = false;
    bool barTooltips = true; // read the URL of ".url" bar buttons for their tooltips
    int maxDepth = 64;       // deeper folders get the disabled item
};

struct FavoritesMenuModel {
    std::vector<FavEntry> entries;    // id 0 is the favorites root (its children: position 4 on)
    std::vector<std::string> folders; // folder list: k -> full folder path, "/"-terminated
    std::vector<std::filesystem::path> items; // item counter: n -> favorite file
    std::vector<std::size_t> itemEntries;     // n -> entry id of its menu item
    std::vector<std::size_t> favoritesBar;    // entry ids of the favorites-bar buttons
    std::vector<std::size_t> linksBar;        // entry ids of the links-bar buttons
    std::vector<std::string> favoritesBarNames, linksBarNames; // base names, in button order
    std::string favoritesFolder, linksFolder;

    const FavEntry& Root() const { return entries.front(); }
    // The entry of a favorite command (5120 + n) or nullptr.
    const FavEntry* FavoriteForCommand(int command) const;
    // The folder of an "Open All URL" (4096 + k) or "Add URL Here..." (25344 + k) command.
    std::optional<std::string> FolderForCommand(int command) const;
    // The favorite file of a command 5120 + n below the item counter.
    std::optional<std::filesystem::path> ItemPath(int command) const;
    std::size_t FavoriteCount() const { return items.size(); }
};

// Builds the whole model. The registry supplies the order records (may be null: no records).
// Every real folder is built once per model (a second way to it, such as a symbolic-link loop,
// shows the disabled item), and an unreadable folder gives an empty menu.
FavoritesMenuModel BuildFavoritesMenus(const FavoritesBuildOptions& options,
                                       const RegistryStore* registry);

} // namespace ravelo
