#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

// Rules that turn text into URLs. Plain byte-string functions, no state.

// True when the text reads as an address: it begins with "http://", "file://", "https://",
// "www.", "ftp://", "ftp." or "res://", equals "about:blank", or is a drive path ("C:", "C:/",
// "C:\").
bool IsUrlForm(std::string_view text);

// Leading and trailing white space removed, every CR and LF removed.
std::string TrimNewWindowUrl(std::string_view url);

// True when the text contains "javascript:", "vbscript:" or "mailto:" anywhere (case-sensitive).
// Such a text never opens a page window.
bool HasForbiddenScheme(std::string_view url);
// True when the text begins with one of those (case-sensitive): "Invalid URL !" for a text taken
// from the clipboard.
bool BeginsWithForbiddenScheme(std::string_view text);

// A bare host under .com/.net/.edu/.org gets "www." in front: a text without ":" whose first "."
// is past index 0, that does not already begin with "www." (any case), and whose four characters
// at that first "." are one of the endings followed by the end or another ".". Else unchanged.
std::string CompleteBareHost(std::string_view url);

// The form a URL takes before it opens in a new page window: trimmed, CR/LF removed, refused
// (nullopt) when it carries a forbidden scheme, a bare host completed with "www.".
// Handing a URL to something outside (download manager, FTP program, shell) is the caller's.
std::optional<std::string> FixNewWindowUrl(std::string_view url);

// Text typed in the address bar made into the URL to navigate to. Returns "" when there is
// nothing to navigate: an empty text, or a text that is a search rather than an address (one
// word, or user@host without a scheme) which the search bar takes.
// A text with ":" past index 0 keeps its scheme ("\" becomes "/"); "localhost" and other host or
// path forms get "http://", "ftp." gets "ftp://", a "\\" network path stays as typed, and an
// absolute local path ("/...") becomes a file URL.
std::string CompleteTyped(std::string_view text);

// Index of the typed-address list entry that stands for url: equal ignoring ASCII case, or, when
// none is, equal (ignoring case) to url with its trailing "/" removed, or added when it has none.
// -1 when the list holds neither.
int FindTypedUrl(const std::vector<std::string>& items, std::string_view url);

} // namespace ravelo
