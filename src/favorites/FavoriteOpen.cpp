/*
 * Decides what opening or adding favorites should do, leaving the opening of pages to the caller.
 * A FavoriteTarget read from a file goes through DecideOpenFavorite, while FolderBatchAddresses
 * reads a whole folder and returns bare addresses. AddFavoriteInitialName proposes a name that
 * AddUrlHere cleans again before it writes the file.
 */
#include "favorites/FavoriteOpen.h"

#include <algorithm>
#include <system_error>

#include "favorites/FavoritesEdit.h"
#include "favorites/FavoritesListing.h"
#include "urlbar/UrlForms.h"

namespace ravelo {

namespace fs = std::filesystem;

FavoriteOpenDecision DecideOpenFavorite(const FavoriteTarget& target,
                                        const FavoriteOpenContext& context) {
    FavoriteOpenDecision d;
    d.target = target;
    if (d.target.address.empty()) return d;
    // The handler gets the copy in d, so an address it rewrites is the one used afterwards, even
    // when it does not take it.
    if (context.handleOutside &&
        context.handleOutside(d.target.address, context.handleOutsideData)) {
        d.action = FavoriteOpenAction::Outside;
        return d;
    }
    // Navigating the active page needs all three conditions; without an active page, or with Ctrl
    // held, a new window is chosen whatever favInNewWindow says.
    if (context.hasActivePage && !context.favInNewWindow && !context.ctrlHeld) {
        d.action = FavoriteOpenAction::NavigateActive;
        d.target.downloadBits = -1;
        d.target.command = 0;
        return d;
    }
    d.action = FavoriteOpenAction::NewWindow;
    return d;
}

std::vector<std::string> FolderBatchAddresses(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (IsHiddenName(name)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || typeError) continue;
        names.push_back(name);
        if (names.size() >= kMaxListedEntries) break;
    }
    // Directory iteration has no defined order, so sorting makes the batch repeatable. The
    // comparison is bytewise: "Zoo.url" comes before "apple.url".
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        std::string address;
        if (FavoriteKindOf(name) == FavoriteKind::Url) {
            address = ReadInternetShortcut(file).url;
        } else {
            // Read directly first, because LinkFavoriteAddress would turn an unreadable file into
            // "about:blank" instead of letting it be skipped.
            const std::optional<std::string> target = ShellLinkTargetOfFile(file);
            if (!target) continue;
            address = target->empty() ? LinkFavoriteAddress(file) : *target;
        }
        if (!address.empty()) out.push_back(std::move(address));
    }
    return out;
}

std::string AddFavoriteInitialName(std::string_view title) {
    std::string_view name = title;
    if (IsUrlForm(title)) {
        const auto slash = title.find_last_of("/\\");
        // "a/b/page" gives "page"; "a/b/" has nothing after its last separator, so the whole title
        // is kept and cleaned to "a_b_".
        if (slash != std::string_view::npos && slash + 1 < title.size())
            name = title.substr(slash + 1);
    }
    return CleanFavoriteName(name);
}

std::optional<fs::path> AddUrlHere(const fs::path& folder, std::string_view name,
                                   std::string_view url, std::optional<int> property,
                                   std::optional<int> autoRunCmd) {
    std::string clean = CleanFavoriteName(name);
    // CleanFavoriteName leaves NUL in place, and a system call would end the path there. Emptiness
    // is tested afterwards, since a name of NULs alone ends up empty.
    std::erase(clean, '\0');
    if (clean.empty() || folder.empty()) return std::nullopt;
    const fs::path file = folder / (clean + ".url");
    if (!WriteInternetShortcut(file, url, property, autoRunCmd)) return std::nullopt;
    return file;
}

std::string ResetOrderQuestion(std::string_view prefix, std::string_view menuText) {
    // "&Reset Order (R)" is cut to "&Reset Order ", then loses the "&" and the trailing blank,
    // giving "Reset Order ?" after the prefix.
    std::string_view text = menuText.substr(0, menuText.find_first_of("(\t"));
    std::string shown;
    for (char c : text)
        if (c != '&') shown += c;
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    return std::string(prefix) + shown + " ?";
}

} // namespace ravelo
