/*
 * Reduces page URLs to a site root and keeps one map entry per root: an image index, or a negative
 * mark for being fetched or not found. Find enters a new root as being fetched and asks the caller
 * to fetch; the caller reports back through IconFound or IconMissing, which settle the entry.
 */
#include "frame/SiteIcons.h"

#include "base/AsciiText.h"

namespace ravelo {

std::optional<std::string> SiteRoot(std::string_view url) {
    std::string_view scheme;
    if (StartsWithNoCase(url, "http://"))
        scheme = "http://";
    else if (StartsWithNoCase(url, "https://"))
        scheme = "https://";
    else
        return std::nullopt;
    std::string_view authority = url.substr(scheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // A user name or password comes before the last "@" of the authority.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        host = close == std::string_view::npos ? std::string_view() : host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    std::string root(scheme);
    root += AsciiLowerCopy(authority);
    root += '/';
    return root;
}

SiteIcons::Lookup SiteIcons::Find(std::string_view url) {
    Lookup out;
    std::optional<std::string> root = SiteRoot(url);
    if (!root) return out;
    if (const auto it = roots_.find(*root); it != roots_.end()) {
        if (it->second >= 0) {
            out.kind = Lookup::Kind::Icon;
            out.index = it->second;
        }
        out.root = std::move(*root);
        return out;
    }
    if (roots_.size() >= kMaxRoots) return out;
    // Marked before the caller starts fetching, so a second tab of the same site gets None instead
    // of another Fetch.
    roots_.emplace(*root, kFetching);
    out.kind = Lookup::Kind::Fetch;
    out.root = std::move(*root);
    return out;
}

bool SiteIcons::Wants(std::string_view root) const {
    const auto it = roots_.find(std::string(root));
    if (it == roots_.end()) return roots_.size() < kMaxRoots;
    // Both marks are negative, so an icon that turns up after a failed fetch is still taken.
    return it->second < 0;
}

bool SiteIcons::IconFound(std::string_view root, int index) {
    if (index < 0 || !Wants(root)) return false;
    roots_[std::string(root)] = index;
    return true;
}

void SiteIcons::IconMissing(std::string_view root) {
    const auto it = roots_.find(std::string(root));
    if (it == roots_.end()) {
        if (roots_.size() < kMaxRoots) roots_.emplace(std::string(root), kNotFound);
        return;
    }
    // An icon the engine reported meanwhile stays.
    if (it->second < 0) it->second = kNotFound;
}

std::optional<int> SiteIcons::Entry(std::string_view root) const {
    const auto it = roots_.find(std::string(root));
    if (it == roots_.end() || it->second == kFetching) return std::nullopt;
    return it->second;
}

std::vector<std::size_t> SiteIcons::PagesWithRoot(std::string_view root,
                                                  std::span<const std::string> urls) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::optional<std::string> r = SiteRoot(urls[i]);
        if (r && *r == root) out.push_back(i);
    }
    return out;
}

} // namespace ravelo
