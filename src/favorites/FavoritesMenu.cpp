/*
 * Walks the favorites tree once, depth first, and turns it into a flat list of menu entries that
 * refer to one another by index. Builder lists a folder, numbers its favorites, arranges them by
 * the folder's order record and descends into the subfolders, filling the two bars on the way. The
 * command lookups reverse that numbering: a command less its base is an index into the item
 * counter or the folder list. Numbers depend on the order of the walk, so moving a step in Builder
 * changes them.
 */
#include "favorites/FavoritesMenu.h"

#include <sys/stat.h>

#include <set>
#include <utility>

#include "base/Utf8Text.h"
#include "favorites/FavoritesListing.h"
#include "favorites/FavoritesPaths.h"
#include "favorites/MenuOrder.h"

namespace ravelo {

namespace fs = std::filesystem;

// The dots come on top of the limit: with 50, a longer text can take up to 53 bytes. A negative
// limit counts as 0.
std::string ShortenMenuText(std::string_view text, int maxBytes) {
    const std::size_t limit = maxBytes > 0 ? static_cast<std::size_t>(maxBytes) : 0;
    if (text.size() <= limit) return std::string(text);
    return CutUtf8(text, limit) + "...";
}

int MenuItemHeight(int textHeight) {
    return std::max(textHeight + 4, 20);
}

// With text height 16 an item takes 20; a screen of 1080 and a caption of 20 leave 1000, so a
// column holds 50 and 120 items break at 50 and 100. When not even one item fits, a column still
// holds one, which keeps the loop's step above zero.
std::vector<std::size_t> MenuColumnBreaks(std::size_t itemCount, int textHeight, int screenHeight,
                                          int captionHeight) {
    std::vector<std::size_t> breaks;
    const long long height = MenuItemHeight(textHeight);
    const long long usable = static_cast<long long>(screenHeight) - 4LL * captionHeight;
    if (static_cast<long long>(itemCount) * height <= usable) return breaks;
    const std::size_t perColumn = usable >= height ? static_cast<std::size_t>(usable / height) : 1;
    for (std::size_t i = perColumn; i < itemCount; i += perColumn)
        breaks.push_back(i);
    return breaks;
}

// A favorite numbered too high for the range has command 0, which lies below the base and so finds
// nothing here.
const FavEntry* FavoritesMenuModel::FavoriteForCommand(int command) const {
    if (command < kFavoriteCommandBase || command > kFavoriteCommandLast) return nullptr;
    const std::size_t n = static_cast<std::size_t>(command - kFavoriteCommandBase);
    if (n >= itemEntries.size()) return nullptr;
    return &entries[itemEntries[n]];
}

// Both ranges index the same folder list: 4098 and 25346 both give folders[2]. A command in
// neither range leaves k at -1.
std::optional<std::string> FavoritesMenuModel::FolderForCommand(int command) const {
    int k = -1;
    if (command >= kOpenAllCommandBase && command <= kOpenAllCommandLast)
        k = command - kOpenAllCommandBase;
    else if (command >= kAddUrlHereCommandBase && command <= kAddUrlHereCommandLast)
        k = command - kAddUrlHereCommandBase;
    if (k < 0 || static_cast<std::size_t>(k) >= folders.size()) return std::nullopt;
    return folders[static_cast<std::size_t>(k)];
}

std::optional<fs::path> FavoritesMenuModel::ItemPath(int command) const {
    if (command < kFavoriteCommandBase || command > kFavoriteCommandLast) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(command - kFavoriteCommandBase);
    if (n >= items.size()) return std::nullopt;
    return items[n];
}

namespace {

std::string Slashed(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// BuildFolder recognizes the root and the links folder by comparing strings, so both need one
// spelling: "/a//b/../c" becomes "/a/c/". Subfolder paths extend the normalized root and keep that
// form.
std::string Normal(const std::string& folder) {
    return Slashed(fs::path(folder).lexically_normal().generic_string());
}

int InRange(int base, int last, std::size_t n) {
    const long long c = base + static_cast<long long>(n);
    return c <= last ? static_cast<int>(c) : 0;
}

class Builder {
  public:
    Builder(const FavoritesBuildOptions& o, const RegistryStore* r) : o_(o), registry_(r) {
        // An empty setting must stay empty, since Slashed would turn it into "/", the root of the
        // file system.
        m_.favoritesFolder = o.favoritesFolder.empty() ? "" : Normal(o.favoritesFolder);
        m_.linksFolder = o.linksFolder.empty() ? "" : Normal(o.linksFolder);
    }

    FavoritesMenuModel Run() {
        FavEntry root;
        root.kind = FavEntryKind::Folder;
        root.path = m_.favoritesFolder;
        m_.entries.push_back(std::move(root));
        if (m_.favoritesFolder.empty()) return std::move(m_);
        Visit(m_.favoritesFolder);
        BuildFolder(m_.favoritesFolder, 0, 0);
        if (o_.displayOpenAll || o_.displayAddFav) {
            // Folders get their number after their own subtree, so the root comes last: with A
            // holding B, and C beside A, the numbers are B 0, A 1, C 2, root 3.
            const std::size_t k = m_.folders.size();
            m_.folders.push_back(m_.favoritesFolder);
            m_.entries[0].folder = static_cast<int>(k);
            AddHeader(0, k);
        }
        // A links folder outside the favorites tree still fills the links bar.
        if (!m_.linksFolder.empty() && !linksBuilt_) {
            // This also covers a links folder inside the tree that the walk did not reach, such as
            // a hidden one. Its entry is no one's child; the links bar holds its contents.
            FavEntry links;
            links.kind = FavEntryKind::Folder;
            links.path = m_.linksFolder;
            const std::size_t id = Add(std::move(links));
            if (Visit(m_.linksFolder)) BuildFolder(m_.linksFolder, id, 0);
        }
        return std::move(m_);
    }

  private:
    std::size_t Add(FavEntry e) {
        m_.entries.push_back(std::move(e));
        return m_.entries.size() - 1;
    }

    // False when this real folder was built before in this pass (a loop or a second way to it).
    bool Visit(const std::string& folder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return true; // unreadable: gives an empty menu
        // stat follows links, so device and inode name the real folder whatever path led to it.
        return visited_.insert({st.st_dev, st.st_ino}).second;
    }

    // Must run after BuildFolder, which sets hasFavorites and fills the children that these items
    // go in front of. The separator is added exactly when at least one item precedes it.
    void AddHeader(std::size_t id, std::size_t k) {
        if (!o_.displayOpenAll && !o_.displayAddFav) return;
        const bool hasFavorites = m_.entries[id].hasFavorites;
        std::vector<std::size_t> head;
        if (o_.displayAddFav) {
            FavEntry e;
            e.kind = FavEntryKind::AddUrlHere;
            e.folder = static_cast<int>(k);
            e.command = InRange(kAddUrlHereCommandBase, kAddUrlHereCommandLast, k);
            e.path = m_.folders[k];
            head.push_back(Add(std::move(e)));
        }
        if (o_.displayOpenAll && hasFavorites) {
            FavEntry e;
            e.kind = FavEntryKind::OpenAll;
            e.folder = static_cast<int>(k);
            e.command = InRange(kOpenAllCommandBase, kOpenAllCommandLast, k);
            e.path = m_.folders[k];
            head.push_back(Add(std::move(e)));
        }
        if (hasFavorites || o_.displayAddFav) head.push_back(Add(FavEntry{}));
        // Taken after the last Add, which can reallocate the entries and would leave an earlier
        // reference dangling.
        auto& children = m_.entries[id].children;
        children.insert(children.begin(), head.begin(), head.end());
    }

    void DisabledOnly(std::size_t id) {
        FavEntry e;
        e.kind = FavEntryKind::Disabled;
        const std::size_t d = Add(std::move(e));
        m_.entries[id].children.push_back(d);
    }

    // Numbers the folder's own favorites before descending: a root with two favorites and a
    // subfolder with one gives 0 and 1, then 2. The numbers follow the listing, not the arranged
    // order, so an order record moves items without renumbering them.
    void BuildFolder(const std::string& folder, std::size_t id, int depth) {
        const bool isRoot = folder == m_.favoritesFolder;
        const bool isLinks = !m_.linksFolder.empty() && folder == m_.linksFolder;
        if (isLinks) linksBuilt_ = true;
        const FolderListing listing = ListFavoritesFolder(folder, o_.showHidden);
        // Numbers in enumeration order, before any subfolder is built.
        std::vector<std::size_t> numbers(listing.favorites.size());
        for (std::size_t i = 0; i < listing.favorites.size(); ++i) {
            numbers[i] = m_.items.size();
            m_.items.push_back(listing.favorites[i].path);
            m_.itemEntries.push_back(0);
        }
        m_.entries[id].hasFavorites = !listing.favorites.empty();
        const auto relative = RelativeFavoritesPath(m_.favoritesFolder, folder);
        std::optional<OrderRecord> record;
        if (relative && registry_) record = ReadFolderOrder(*registry_, *relative);
        const std::vector<ArrangedEntry> arranged =
            ArrangeFolder(listing, record ? &*record : nullptr);
        for (const ArrangedEntry& a : arranged) {
            if (!a.folder) {
                const ListedEntry& f = listing.favorites[a.index];
                FavEntry e;
                e.kind = FavEntryKind::Favorite;
                e.name = f.name;
                // Drops the four bytes of the extension: "News.url" shows as "News". The bars get
                // this base name unshortened.
                e.text = ShortenMenuText(std::string_view(f.name).substr(0, f.name.size() - 4),
                                         o_.menuSize);
                e.path = f.path;
                e.fileKind = f.kind;
                e.item = static_cast<int>(numbers[a.index]);
                e.command = InRange(kFavoriteCommandBase, kFavoriteCommandLast, numbers[a.index]);
                // Reads the file for bar buttons alone, so favorites deeper in the tree cost no
                // such read.
                if ((isRoot || isLinks) && o_.barTooltips && f.kind == FavoriteKind::Url)
                    e.tooltip = ReadInternetShortcut(f.path).url;
                const std::size_t child = Add(std::move(e));
                m_.itemEntries[numbers[a.index]] = child;
                m_.entries[id].children.push_back(child);
                AddToBars(child, isRoot, isLinks, f.name.substr(0, f.name.size() - 4));
                continue;
            }
            const ListedEntry& s = listing.folders[a.index];
            const std::string sub = Slashed(folder + s.name);
            FavEntry e;
            e.kind = FavEntryKind::Folder;
            e.name = s.name;
            e.text = ShortenMenuText(s.name, o_.menuSize);
            e.path = sub;
            const std::size_t child = Add(std::move(e));
            m_.entries[id].children.push_back(child);
            const bool inside = RelativeFavoritesPath(m_.favoritesFolder, sub).has_value();
            // Visit comes last because it marks the folder as built. Asked earlier, it would mark
            // a folder refused for its depth, and a shorter way to it found later would then show
            // the disabled item too.
            if (inside && depth + 1 <= o_.maxDepth && Visit(sub))
                BuildFolder(sub, child, depth + 1);
            else
                DisabledOnly(child);
            const std::size_t k = m_.folders.size();
            m_.folders.push_back(sub);
            m_.entries[child].folder = static_cast<int>(k);
            AddHeader(child, k);
            AddToBars(child, isRoot, isLinks, s.name);
        }
    }

    // Keeps ids and names in step, one name per button. A folder that is both root and links
    // folder fills both bars.
    void AddToBars(std::size_t id, bool isRoot, bool isLinks, const std::string& name) {
        if (isRoot) {
            m_.favoritesBar.push_back(id);
            m_.favoritesBarNames.push_back(name);
        }
        if (isLinks) {
            m_.linksBar.push_back(id);
            m_.linksBarNames.push_back(name);
        }
    }

    const FavoritesBuildOptions& o_;
    const RegistryStore* registry_;
    FavoritesMenuModel m_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    bool linksBuilt_ = false;
};

} // namespace

FavoritesMenuModel BuildFavoritesMenus(const FavoritesBuildOptions& options,
                                       const RegistryStore* registry) {
    return Builder(options, registry).Run();
}

} // namespace ravelo
