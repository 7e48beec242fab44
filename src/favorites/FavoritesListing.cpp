/*
 * Reads one folder from disk into subfolders and favorites, both sorted by name bytes, and
 * arranges them for a menu. ListFavoritesFolder makes the listing; ArrangeFolder places what an
 * order record names and sorts the rest with the two name comparisons; OrderItemsOf turns that
 * order back into names for a new record. An ArrangedEntry is an index into the listing, so the
 * listing must stay unchanged while an arrangement of it is in use.
 */
#include "favorites/FavoritesListing.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

#include "base/AsciiText.h"

namespace ravelo {

namespace fs = std::filesystem;

FolderListing ListFavoritesFolder(const fs::path& folder, bool showHidden) {
    FolderListing out;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return out;
    // Set once the folder opens, which tells an empty folder from one that cannot be opened; an
    // error later in the loop keeps what was gathered.
    out.readable = true;
    // Counted before the filters below, so hidden and skipped entries use up the limit too. The
    // sort comes later, so which entries a huge folder keeps follows the file system's order.
    std::size_t taken = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (++taken > kMaxListedEntries) break;
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        if (name.empty() || name == "." || name == "..") continue;
        const bool hidden = IsHiddenName(name);
        if (hidden && !showHidden) continue;
        std::error_code typeError;
        // The type the listing already gave, unless it is a link: links are followed, and a
        // dangling one has no type and is left out.
        fs::file_status st = entry.symlink_status(typeError);
        if (!typeError && fs::is_symlink(st)) st = entry.status(typeError);
        if (typeError) continue;
        if (fs::is_directory(st)) {
            out.folders.push_back({std::move(name), entry.path(), FavoriteKind::None});
            continue;
        }
        if (!fs::is_regular_file(st)) continue; // no counterpart of a favorite
        const FavoriteKind kind = FavoriteKindOf(name);
        if (kind == FavoriteKind::None) continue;
        out.favorites.push_back({std::move(name), entry.path(), kind});
    }
    // std::string compares bytes as unsigned, so "B.url" comes before "a.url" here; ties in
    // ArrangeFolder's stable sorts keep this order.
    const auto byName = [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; };
    std::sort(out.folders.begin(), out.folders.end(), byName);
    std::sort(out.favorites.begin(), out.favorites.end(), byName);
    return out;
}

// Length decides before case: "ab" comes before "ABC", while "ab" and "AB" tie until the last
// loop, which puts "ab" first. There the two differing bytes are one letter in both cases, so
// testing a[i] alone is enough.
bool FolderNameLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
        // Unsigned, so that bytes of 128 and up, as in UTF-8 names, sort after ASCII even where
        // char is signed.
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal but for case: lower case first at the first difference.
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] >= 'a' && a[i] <= 'z';
    return false;
}

// Names that differ in case alone count as equal here, so "A.url" stays before "a.url" as the
// listing has them.
bool FavoriteNameLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

namespace {

// The first not yet taken entry of each name (ASCII case folded), in enumeration order.
class NameIndex {
  public:
    explicit NameIndex(const std::vector<ListedEntry>& entries) : taken_(entries.size(), false) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            byName_[AsciiLowerCopy(entries[i].name)].push_back(i);
    }
    // Marks what it hands out, so a record that repeats a name cannot place one entry twice. With
    // "A.url" and "a.url" in the folder, two requests for "a.url" yield the first, then the
    // second, and a third yields nothing.
    std::optional<std::size_t> Take(std::string_view name) {
        auto it = byName_.find(AsciiLowerCopy(name));
        if (it == byName_.end()) return std::nullopt;
        for (std::size_t i : it->second)
            if (!taken_[i]) {
                taken_[i] = true;
                return i;
            }
        return std::nullopt;
    }
    bool Taken(std::size_t i) const { return taken_[i]; }

  private:
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;
    std::vector<bool> taken_;
};

} // namespace

// Places every listed entry exactly once: Take marks those the record places, and the unmarked
// rest follows. Record entries that match nothing in the folder, such as a deleted file's, are
// skipped.
std::vector<ArrangedEntry> ArrangeFolder(const FolderListing& listing, const OrderRecord* record) {
    std::vector<ArrangedEntry> out;
    out.reserve(listing.folders.size() + listing.favorites.size());
    NameIndex favorites(listing.favorites), folders(listing.folders);
    if (record) {
        for (const auto& [position, index] : record->orderIndex) {
            const OrderEntry& e = record->entries[index];
            if (e.MayBeFile())
                if (auto i = favorites.Take(e.longName)) {
                    out.push_back({false, *i});
                    continue;
                }
            if (e.MayBeFolder())
                if (auto i = folders.Take(e.longName)) out.push_back({true, *i});
        }
    }
    std::vector<std::size_t> restFolders, restFavorites;
    for (std::size_t i = 0; i < listing.folders.size(); ++i)
        if (!folders.Taken(i)) restFolders.push_back(i);
    for (std::size_t i = 0; i < listing.favorites.size(); ++i)
        if (!favorites.Taken(i)) restFavorites.push_back(i);
    std::stable_sort(restFolders.begin(), restFolders.end(), [&](std::size_t a, std::size_t b) {
        return FolderNameLess(listing.folders[a].name, listing.folders[b].name);
    });
    std::stable_sort(restFavorites.begin(), restFavorites.end(), [&](std::size_t a, std::size_t b) {
        return FavoriteNameLess(listing.favorites[a].name, listing.favorites[b].name);
    });
    for (std::size_t i : restFolders)
        out.push_back({true, i});
    for (std::size_t i : restFavorites)
        out.push_back({false, i});
    return out;
}

std::vector<OrderItem> OrderItemsOf(const FolderListing& listing,
                                    const std::vector<ArrangedEntry>& arranged) {
    std::vector<OrderItem> items;
    items.reserve(arranged.size());
    for (const ArrangedEntry& a : arranged) {
        const std::vector<ListedEntry>& from = a.folder ? listing.folders : listing.favorites;
        if (a.index < from.size()) items.push_back({from[a.index].name, a.folder});
    }
    return items;
}

} // namespace ravelo
