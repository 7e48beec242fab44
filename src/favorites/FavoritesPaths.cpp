/*
 * Settles where the favorites and their links folder are and how a path sits below a root.
 * FavoritesFolder may create a directory, while LinksFolder in default mode only picks one that
 * already exists on disk. RelativeFavoritesPath compares text alone and never looks at the disk,
 * so it also works for paths that do not exist.
 */
#include "favorites/FavoritesPaths.h"

#include <system_error>

#include "app/Settings.h"
#include "platform/RegistryStore.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
    // The error_code overload does not throw for a missing or unreadable path; the answer is then
    // false.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Text of a normalised path without a trailing "/" (the root "/" stays).
std::string Normal(std::string_view path) {
    std::string s = fs::path(path).lexically_normal().generic_string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

} // namespace

FavoritesFolderResult FavoritesFolder(bool useDefault, std::string_view favPath,
                                      std::string_view userFolder, std::string_view programFolder) {
    FavoritesFolderResult r;
    if (useDefault) {
        r.folder = WithTrailingSlash(std::string(userFolder)) + "Favorites/";
        std::error_code ec;
        fs::create_directories(r.folder, ec);
        // create_directories also returns false when the folder was already there, so success is
        // judged by looking for the folder afterwards.
        r.failed = !IsFolder(r.folder);
        return r;
    }
    if (favPath.empty()) return r;
    r.folder = WithTrailingSlash(ResolveRelativePath(programFolder, favPath));
    return r;
}

std::string LinksFolder(bool useDefault, std::string_view linkPath,
                        std::string_view favoritesFolder, std::string_view programFolder,
                        const RegistryStore* registry) {
    if (!useDefault) {
        if (linkPath.empty()) return {};
        return WithTrailingSlash(ResolveRelativePath(programFolder, linkPath));
    }
    if (favoritesFolder.empty()) return {};
    const std::string root = WithTrailingSlash(std::string(favoritesFolder));
    std::vector<std::string> names;
    if (registry) {
        if (auto named = registry->GetString(kToolbarKey, "LinksFolderName")) {
            std::string n = *named;
            while (!n.empty() && (n.back() == '\\' || n.back() == '/'))
                n.pop_back();
            // Only a name inside the favorites folder.
            if (!n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos)
                names.push_back(n);
        }
    }
    // The registry name was added first and so wins over these when several of the folders exist.
    for (const char* n : {"链接", "Links", "連結", "links", "鏈接"})
        names.emplace_back(n);
    for (const std::string& n : names)
        if (IsFolder(root + n)) return root + n + "/";
    return {};
}

std::optional<std::string> RelativeFavoritesPath(std::string_view root, std::string_view path) {
    if (root.empty() || path.empty()) return std::nullopt;
    const std::string r = Normal(root), p = Normal(path);
    if (p == r) return std::string();
    // The added "/" keeps a root of "/fav" from matching "/fav2/a"; the root "/" already ends with
    // one.
    const std::string prefix = r == "/" ? r : r + "/";
    if (!p.starts_with(prefix)) return std::nullopt;
    std::string rest = p.substr(prefix.size());
    // Leading ".." steps survive normalising in relative paths: root ".." and path "../../x" leave
    // "../x", which is outside.
    if (rest == ".." || rest.starts_with("../")) return std::nullopt;
    return rest;
}

} // namespace ravelo
