#pragma once
// Site icons of the tab strip, by site root: each root is looked up once; the first miss asks
// for exactly one background fetch of root + "favicon.ico", and a later hit names the root so
// that every tab of that site can take the icon. The images themselves live in the shell.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ravelo {

// "scheme://authority/" of an http or https URL: the scheme and host in lower case (both are
// case-insensitive, so one site has one root), the port kept, any user name and password left
// out (they must not travel to the icon fetch or sit in the map). The authority ends at the
// first "/", "?" or "#". Nothing for other schemes and for an empty host.
std::optional<std::string> SiteRoot(std::string_view url);

class SiteIcons {
  public:
    static constexpr int kNotFound = -2;
    // Roots remembered at most; past that a new site simply shows no icon and is not fetched.
    static constexpr std::size_t kMaxRoots = 8192;

    struct Lookup {
        enum class Kind {
            None,  // no icon: not a web URL, known to have none, or still being fetched
            Icon,  // `index` is the site's image
            Fetch, // no icon yet; fetch `root` + "favicon.ico" now (told once per root)
        };
        Kind kind = Kind::None;
        int index = -1;
        std::string root;
    };

    // The icon of the page at `url`.
    Lookup Find(std::string_view url);

    // Whether an icon for `root` would be taken: the root has no image yet (unknown, being
    // fetched, or not found). The shell asks before it adds an image for the root.
    bool Wants(std::string_view root) const;
    // An image for `root` was added at `index` (fetched or reported by the engine). Returns
    // true when it was taken: the tabs whose page has this root (PagesWithRoot) get it then.
    // False when the root already had one or the index is not a site image (below 0).
    bool IconFound(std::string_view root, int index);
    // The fetch of `root` ended without a usable icon. The root is not tried again.
    void IconMissing(std::string_view root);

    // The entry for `root`: an index, kNotFound, or nothing while unknown or being fetched.
    std::optional<int> Entry(std::string_view root) const;

    // Positions in `urls` (say, the tabs' page URLs in order) whose site root is `root`.
    static std::vector<std::size_t> PagesWithRoot(std::string_view root,
                                                  std::span<const std::string> urls);

  private:
    static constexpr int kFetching = -3;
    std::unordered_map<std::string, int> roots_;
};

} // namespace ravelo
