/*
 * Creates, renames, moves, reorders, deletes and copies favorites on disk. Except for
 * CopyFavoriteInto, the operations that change something first check through FolderInside or
 * EntryInside that the place lies in the favorites root. Those checks compare canonical paths,
 * while the entry itself is examined without following it, so a link is handled as a link.
 * Renaming and moving refuse a name that is already taken. A folder's display order is kept
 * separately in the registry store, and only RenameFavoriteKeepingPlace and MoveInFolderOrder
 * update it.
 */
#include "favorites/FavoritesEdit.h"

#include <string>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "favorites/FavoriteFile.h"
#include "favorites/FavoritesListing.h"
#include "favorites/FavoritesPaths.h"
#include "favorites/MenuOrder.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxCopiedFile = std::size_t{1} << 20;

// Resolves links and "..", which requires the path to exist; a missing path gives nullopt, which
// callers other than CopyFavoriteInto treat as a refusal.
std::optional<fs::path> Canonical(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    return c;
}

// `inner` is `outer` or below it; both canonical.
bool Within(const fs::path& outer, const fs::path& inner) {
    // Compares whole path components, not text: "/a/fav" contains "/a/fav/x" but not "/a/favs",
    // although the latter begins with the same characters. Equal paths count as within.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

// A link whose target is gone still counts as existing, because its name is taken.
bool Exists(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

// When the lookup fails for a reason other than a missing name, the type is neither not_found nor
// regular, so WriteFavoriteFile refuses the name.
fs::file_type TypeOf(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type();
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// Each replaced character becomes one "_", so "a/b:c" gives "a_b_c". NUL, "." and ".." pass
// unchanged, so a caller must still check the result.
std::string CleanFavoriteName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        switch (c) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
        case '\r':
        case '\n':
            c = '_';
            break;
        default:
            break;
        }
    }
    return out;
}

// Guards the joining of a name to a folder: a "/" or ".." could lead elsewhere, and a NUL would
// end the path early in a system call.
bool IsEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool FolderInside(const fs::path& root, const fs::path& folder) {
    const auto r = Canonical(root);
    const auto f = Canonical(folder);
    if (!r || !f) return false;
    std::error_code ec;
    if (!fs::is_directory(*f, ec)) return false;
    return Within(*r, *f);
}

bool EntryInside(const fs::path& root, const fs::path& entry) {
    if (!IsEntryName(entry.filename().string())) return false;
    // Only the parent is resolved, so a link counts by where it lies, not by where it points. A
    // path ending in "/" has an empty file name and was refused above.
    return FolderInside(root, entry.parent_path());
}

std::optional<fs::path> WriteFavoriteFile(const fs::path& root, const fs::path& folder,
                                          std::string_view name, std::string_view url) {
    const std::string clean = CleanFavoriteName(name);
    if (url.empty() || !IsEntryName(clean) || !FolderInside(root, folder)) return std::nullopt;
    const fs::path file = folder / (clean + ".url");
    const fs::file_type type = TypeOf(file);
    // Written through, a link would put the file wherever it points.
    if (type != fs::file_type::not_found && type != fs::file_type::regular) return std::nullopt;
    if (!WriteInternetShortcut(file, url, std::nullopt, std::nullopt)) return std::nullopt;
    return file;
}

std::optional<fs::path> RenameFavorite(const fs::path& root, const fs::path& entry,
                                       std::string_view newName) {
    if (!IsEntryName(newName) || !EntryInside(root, entry) || !Exists(entry)) return std::nullopt;
    const fs::path target = entry.parent_path() / fs::path(std::string(newName));
    // Must come before the Exists test, which would find the entry itself and refuse an unchanged
    // name.
    if (target == entry) return target;
    // On POSIX systems rename silently replaces an existing file, so a taken name has to be
    // refused here.
    if (Exists(target)) return std::nullopt;
    std::error_code ec;
    fs::rename(entry, target, ec);
    if (ec) return std::nullopt;
    return target;
}

std::optional<fs::path> RenameFavoriteKeepingPlace(const fs::path& root, const fs::path& entry,
                                                   std::string_view newName,
                                                   RegistryStore* registry, bool showHidden) {
    const fs::path folder = entry.parent_path();
    std::optional<std::string> rel;
    std::vector<OrderItem> items;
    if (registry) {
        rel = RelativeFavoritesPath(WithSlash(root.string()), WithSlash(folder.string()));
        if (rel) {
            if (const auto record = ReadFolderOrder(*registry, *rel)) {
                // The order is taken before the rename, while the entry still has the name the
                // record was saved with. Without a record items stays empty and no order is
                // written.
                const FolderListing listing = ListFavoritesFolder(folder, showHidden);
                items = OrderItemsOf(listing, ArrangeFolder(listing, &*record));
            }
        }
    }
    const auto renamed = RenameFavorite(root, entry, newName);
    if (!renamed || items.empty()) return renamed;
    const std::string oldName = entry.filename().string();
    for (OrderItem& item : items)
        if (item.name == oldName) item.name = std::string(newName);
    // Non-empty items imply that registry and rel are both set. The result is not passed on,
    // because the file already has its new name by now.
    WriteFolderOrder(*registry, *rel, items);
    return renamed;
}

bool MoveInFolderOrder(const fs::path& root, const fs::path& entry, int step,
                       RegistryStore& registry, bool showHidden) {
    if (!EntryInside(root, entry) || (step != -1 && step != 1)) return false;
    const fs::path folder = entry.parent_path();
    const auto rel = RelativeFavoritesPath(WithSlash(root.string()), WithSlash(folder.string()));
    if (!rel) return false;
    const FolderListing listing = ListFavoritesFolder(folder, showHidden);
    if (!listing.readable) return false;
    const auto record = ReadFolderOrder(registry, *rel);
    // Without a saved record the arrangement made from the listing alone is the starting point, so
    // a first move stores an order for the whole folder.
    std::vector<OrderItem> items =
        OrderItemsOf(listing, ArrangeFolder(listing, record ? &*record : nullptr));
    const std::string name = entry.filename().string();
    std::size_t at = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) {
            at = i;
            break;
        }
    // Also covers an entry that does not exist, since EntryInside checks only its name and parent.
    if (at == items.size()) return false;
    if ((step < 0 && at == 0) || (step > 0 && at + 1 >= items.size())) return false;
    // With A, B, C and step 1, B at index 1 changes places with index 2, giving A, C, B. The ends
    // were refused above, so the neighbour's index is valid.
    std::swap(items[at], items[step < 0 ? at - 1 : at + 1]);
    return WriteFolderOrder(registry, *rel, items);
}

std::optional<fs::path> MoveFavorite(const fs::path& root, const fs::path& entry,
                                     const fs::path& folder) {
    if (!EntryInside(root, entry) || !Exists(entry) || !FolderInside(root, folder))
        return std::nullopt;
    const auto from = Canonical(entry.parent_path());
    const auto to = Canonical(folder);
    if (!from || !to) return std::nullopt;
    // Built from the resolved parent plus the name, because resolving the entry itself would
    // follow it if it is a link.
    const fs::path self = *from / entry.filename();
    // Comes before the Exists test below, which would find the entry itself and report failure.
    if (*from == *to) return entry; // already there
    // A folder (not a link to one) cannot go into itself or below itself.
    if (TypeOf(entry) == fs::file_type::directory && Within(self, *to)) return std::nullopt;
    const fs::path target = folder / entry.filename();
    if (Exists(target)) return std::nullopt;
    std::error_code ec;
    // A rename cannot cross file systems; such a move fails and leaves the entry where it was.
    fs::rename(entry, target, ec);
    if (ec) return std::nullopt;
    return target;
}

bool DeleteFavorite(const fs::path& root, const fs::path& entry) {
    if (!EntryInside(root, entry) || !Exists(entry)) return false;
    const auto r = Canonical(root);
    const auto parent = Canonical(entry.parent_path());
    if (!r || !parent || *parent / entry.filename() == *r) return false;
    std::error_code ec;
    // A link to a folder has the type symlink, so it takes the other branch and only the link
    // goes. If remove_all fails midway, part of the folder may already be gone although the result
    // is false.
    if (TypeOf(entry) == fs::file_type::directory)
        fs::remove_all(entry, ec); // links inside are removed as links
    else
        fs::remove(entry, ec);
    return !ec;
}

std::optional<fs::path> NewFavoritesFolder(const fs::path& root, const fs::path& parent,
                                           std::string_view name) {
    if (!IsEntryName(name) || !FolderInside(root, parent)) return std::nullopt;
    const fs::path folder = parent / fs::path(std::string(name));
    if (Exists(folder)) return std::nullopt;
    std::error_code ec;
    // create_directory returns false without an error when the folder already exists, so both
    // results are tested.
    if (!fs::create_directory(folder, ec) || ec) return std::nullopt;
    return folder;
}

std::optional<fs::path> CopyFavoriteInto(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !IsEntryName(file.filename().string()))
        return std::nullopt;
    std::string data;
    if (!ReadRegularFile(file, data, kMaxCopiedFile)) return std::nullopt;
    const fs::path target = folder / file.filename();
    const auto a = Canonical(file);
    // Resolving fails when there is no target yet, and the copy then goes ahead. When both paths
    // lead to the same file, success is reported without writing.
    const auto b = Canonical(target);
    if (a && b && *a == *b) return target; // the file is already the copy
    if (!WriteFileAtomically(target, data, 0644)) return std::nullopt;
    return target;
}

} // namespace ravelo
