#include "urlbar/UrlForms.h"

#include "base/AsciiText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ravelo {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool IsDrivePath(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && (s.size() == 2 || s[2] == '/' || s[2] == '\\');
}

// True when c occurs at or after `from`.
bool HasAtOrAfter(std::string_view s, char c, std::size_t from) {
    const auto pos = s.find(c, from);
    return pos != std::string_view::npos;
}

int FindNoCase(const std::vector<std::string>& items, std::string_view url) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualNoCase(items[i], url)) return static_cast<int>(i);
    return -1;
}

} // namespace

bool IsUrlForm(std::string_view text) {
    static constexpr std::array<std::string_view, 7> kPrefixes = {
        "http://", "file://", "https://", "www.", "ftp://", "ftp.", "res://"};
    for (auto p : kPrefixes)
        if (StartsWith(text, p)) return true;
    return text == "about:blank" || IsDrivePath(text);
}

std::string TrimNewWindowUrl(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (char c : TrimBlanks(url))
        if (c != '\r' && c != '\n') out.push_back(c);
    return out;
}

bool HasForbiddenScheme(std::string_view url) {
    return url.find("javascript:") != std::string_view::npos ||
           url.find("vbscript:") != std::string_view::npos ||
           url.find("mailto:") != std::string_view::npos;
}

bool BeginsWithForbiddenScheme(std::string_view text) {
    return text.starts_with("javascript:") || text.starts_with("vbscript:") ||
           text.starts_with("mailto:");
}

std::string CompleteBareHost(std::string_view url) {
    std::string out(url);
    if (url.find(':') != std::string_view::npos) return out;
    const auto dot = url.find('.');
    if (dot == std::string_view::npos || dot == 0) return out;
    if (StartsWithNoCase(url, "www.")) return out;
    const auto ending = url.substr(dot, 4);
    if (ending != ".com" && ending != ".net" && ending != ".edu" && ending != ".org") return out;
    const auto after = dot + 4;
    if (after == url.size() || url[after] == '.') out.insert(0, "www.");
    return out;
}

std::optional<std::string> FixNewWindowUrl(std::string_view url) {
    std::string fixed = TrimNewWindowUrl(url);
    if (fixed.empty()) return fixed;
    if (HasForbiddenScheme(fixed)) return std::nullopt;
    return CompleteBareHost(fixed);
}

std::string CompleteTyped(std::string_view typed) {
    std::string text(TrimBlanks(typed));
    if (text.empty()) return text;

    // A scheme (or a drive letter) is kept; only the path separators are made forward.
    const auto colon = text.find(':');
    if (colon != std::string::npos && colon >= 1) {
        std::replace(text.begin(), text.end(), '\\', '/');
        return text;
    }
    if (text == "localhost") return "http://" + text;
    if (StartsWith(text, "ftp.")) return "ftp://" + text;
    // An absolute path of this system's file tree.
    if (text.size() > 1 && text[0] == '/' && text[1] != '/') return "file://" + text;
    const bool oneWord = !HasAtOrAfter(text, '.', 1) && !HasAtOrAfter(text, '/', 1) &&
                         text.find('\\') == std::string::npos;
    if (oneWord) return {};
    const auto at = text.find('@');
    if (at != std::string::npos && at > 0 && !IsUrlForm(text)) return {};
    if (StartsWith(text, "\\\\")) return text;
    return "http://" + text;
}

int FindTypedUrl(const std::vector<std::string>& items, std::string_view url) {
    if (const int found = FindNoCase(items, url); found >= 0) return found;
    std::string other(url);
    if (!other.empty() && other.back() == '/')
        other.pop_back();
    else
        other.push_back('/');
    return FindNoCase(items, other);
}

} // namespace ravelo
