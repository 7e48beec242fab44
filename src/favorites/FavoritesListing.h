#pragma once
// Listing one favorites folder: which entries are subfolders and which are favorites, and the
// order a menu shows them in.
//
// On this platform a name beginning with "." is hidden (the desktop's rule). There is no system
// bit; entries that are neither folders nor regular files (sockets, devices, pipes, dangling
// links) stand in for system files and are never listed. Symbolic links are followed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "favorites/FavoriteFile.h"
#include "favorites/MenuOrder.h"

namespace ravelo {

struct ListedEntry {
    std::string name;                       // file name as stored on disk (any bytes)
    std::filesystem::path path;             // folder / name
    FavoriteKind kind = FavoriteKind::None; // None for subfolders
};

struct FolderListing {
    bool readable = false;              // the folder could be listed
    std::vector<ListedEntry> folders;   // subfolders in enumeration order
    std::vector<ListedEntry> favorites; // favorite files in enumeration order
};

// Enumeration order is the byte order of the names, so numbering does not depend on the file
// system. At most kMaxListedEntries entries are taken from one folder.
inline constexpr std::size_t kMaxListedEntries = 100000;
FolderListing ListFavoritesFolder(const std::filesystem::path& folder, bool showHidden);

// The hidden rule of this platform.
inline bool IsHiddenName(std::string_view name) {
    return !name.empty() && name[0] == '.';
}

// Subfolder order without an order record: ASCII letters compared without case first, and when
// that ties lower case before upper case, then the bytes. Favorites: without case only.
bool FolderNameLess(std::string_view a, std::string_view b);
bool FavoriteNameLess(std::string_view a, std::string_view b);

// One entry of an arranged folder: a subfolder or a favorite, by index into the listing.
struct ArrangedEntry {
    bool folder = false;
    std::size_t index = 0; // into listing.folders or listing.favorites
};
// The menu order: entries the record places (in slot order), then the other subfolders sorted
// with FolderNameLess, then the other favorites sorted with FavoriteNameLess (stable sorts).
std::vector<ArrangedEntry> ArrangeFolder(const FolderListing& listing, const OrderRecord* record);

// The items of a folder as an order record lists them (for writing the record after a move):
// the arranged order as names.
std::vector<OrderItem> OrderItemsOf(const FolderListing& listing,
                                    const std::vector<ArrangedEntry>& arranged);

} // namespace ravelo
