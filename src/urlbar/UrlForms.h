#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravelo {

// Rules that turn text into URLs. Plain byte-string functions, no state.

// Leading and trailing white space removed, every CR and LF removed.
std::string TrimNewWindowUrl(std::string_view url);

// True when the text contains "javascript:", "vbscript:" or "mailto:" anywhere (case-sensitive).
// Such a text never opens a page window.
bool HasForbiddenScheme(std::string_view url);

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

} // namespace ravelo
