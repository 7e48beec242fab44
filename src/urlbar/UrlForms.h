#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProgramPaths.h"

namespace ravelo {

struct DownloadManager;
class Settings;
class ShellOpen;

// Rules that turn text into URLs, classify URLs and derive others from them. Plain byte-string
// functions; the only state is the intranet prefix found at start.

// True when the text reads as an address: it begins with "http://", "file://", "https://",
// "www.", "ftp://", "ftp." or "res://", equals "about:blank", or is a drive path ("C:", "C:/",
// "C:\").
bool IsUrlForm(std::string_view text);

// Second character ":" and the third the end, "/" or "\".
bool IsDrivePath(std::string_view text);

// A drive path becomes "file:///" + the path with "/" separators (second character ":"); any
// other text is unchanged. Two spellings of one local page compare equal that way.
std::string NormalizeForCompare(std::string_view url);

// The address a local error page ("res://...#target") stands for: the part after the first "#",
// a "file:" target with "/" separators and three slashes. Other texts unchanged.
std::string ErrorPageTarget(std::string_view text);

// One level up: the folder of a file, the parent of a folder, or for a sub-domain host without
// a path the "www." host of its domain (http://mail.X.com/ gives http://www.X.com/). Unchanged
// when there is nothing above.
std::string ParentUrl(std::string_view url);

// The top of the site: ParentUrl repeated until it stops changing, at most 100 times, for texts
// in address form; any other text unchanged.
std::string RootUrl(std::string_view url);

// The successive parents of url for the Up drop-down, nearest first, at most 10; none for
// "about:blank".
std::vector<std::string> UpMenuUrls(std::string_view url);

// 0 local file, 1 local network, 2 Internet, 3 internal page. A script or mail URL is judged by
// what follows its 0x01 marker. intranetPrefix: "http://a.b." of this machine's network, or "".
int UrlKind(std::string_view url, std::string_view intranetPrefix);
// The same with the prefix kept by SetIntranetPrefix.
int UrlKind(std::string_view url);
// The machine's "http://a.b." prefix, found once at start ("" when it has none).
void SetIntranetPrefix(std::string prefix);
const std::string& IntranetPrefix();

// A short site name usable as a folder name: http://www.X.com/page gives "X" (lower case),
// a numeric host stays whole, file:///C:/... gives "c". Characters a file name cannot hold
// become "_"; a name of dots only never stands for the current or parent folder.
std::string SiteFolderName(std::string_view url);

// The URL a redirect URL carries after its own scheme (.../jump?to=http://X/ gives http://X/);
// url unchanged when it carries none.
std::string JumpTarget(std::string_view url);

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

// ---- handing a text to something outside the page ----

// Whether a URL goes to the download manager: never while Ctrl is held; otherwise its extension
// (from the last "." on, upper-cased) must stand in monitorFileType (".ZIP;.RAR;.EXE") as a
// whole entry, followed by the end, a space or ";".
bool IsMonitoredFileType(std::string_view url, std::string_view monitorFileType, bool ctrlHeld);

// A text the desktop opens as a folder: it does not look like a file (its last "." after its
// last "\" and "/" and not at the end) and begins with "file:", "\\", "shell:" or is a drive path.
bool IsShellFolder(std::string_view text);

// What HandleOutside needs to know.
struct OutsideRules {
    const DownloadManager* manager = nullptr; // none: no download manager
    int ftpOpenType = 0;                      // 0 in the view, 1 desktop's handler, 2 ftpExePath
    std::string ftpExePath;
    bool openFolderOut = false;
    std::string programFolder;  // "/"-terminated; the working folder of the FTP program
    ShellOpen* shell = nullptr; // none: nothing is opened, the decisions stay the same
    bool ctrlHeld = false;
    GetEnvFunction getenv; // empty: the process environment
};
// The rules as the settings give them.
OutsideRules OutsideRulesFrom(const Settings& settings, const DownloadManager* manager,
                              ShellOpen* shell, bool ctrlHeld = false);

enum class OutsideDecision {
    NotHandled,      // the text is for a page
    Handled,         // opened outside (or deliberately dropped)
    DownloadManager, // the caller hands it to the download manager in the active page
    FtpError,        // the FTP program could not be started: the caller shows the error
};

// Takes text when it is not for a page: a monitored download, an FTP URL opened outside, a
// folder for the desktop, a program on a drive path. On the way a leading "%VAR%" is expanded
// from the environment and a leading ".\" or "./" becomes the program folder; text keeps that
// form for the caller whatever the decision.
OutsideDecision HandleOutside(std::string& text, const OutsideRules& rules);

// The form a URL takes before it opens in a new page window: trimmed, CR/LF removed, refused
// (nullopt) when it carries a forbidden scheme, a bare host completed with "www.".
std::optional<std::string> FixNewWindowUrl(std::string_view url);

// The same, with the URL first offered to HandleOutside: when something outside took it there
// is no URL and `outside` says what happened.
struct NewWindowUrl {
    std::optional<std::string> url;
    OutsideDecision outside = OutsideDecision::NotHandled;
};
NewWindowUrl FixNewWindowUrl(std::string_view url, const OutsideRules& rules);

// ---- typed text ----

struct TypedModifiers {
    bool ctrl = false, shift = false, alt = false;
};

// The [Domains] prefix and suffix pairs of Ctrl, Shift and Ctrl+Shift with Enter.
struct DomainAffixes {
    std::string ce1 = "http://www.", ce2 = ".com";
    std::string se1 = "http://www.", se2 = ".net";
    std::string cse1 = "http://www.", cse2 = ".com.cn";
};
DomainAffixes DomainAffixesFrom(const Settings& settings);

// A search engine as the keyword shortcut sees it: "%u" or "%s" in the template stands for the
// keyword.
struct SearchEngineTemplate {
    std::string name;
    std::string urlTemplate;
};

enum class TypedAction {
    Nothing,  // nothing to do
    Outside,  // HandleOutside took it (see outside)
    Navigate, // navigate to text
    Search,   // search for text
};

struct TypedResult {
    TypedAction action = TypedAction::Nothing;
    std::string text;             // the URL to navigate to or the text to search for
    std::string showInAddressBar; // what the address bar shows now; "" leaves it as it is
    bool highlight = false;       // a search highlights in the page instead (Shift held)
    bool newWindow = false;       // Alt held: the URL goes to a new page window
    OutsideDecision outside = OutsideDecision::NotHandled;
};

// Text typed in the address bar and entered with the given modifiers. Ctrl, Shift and
// Ctrl+Shift wrap a text without a scheme in the domain affixes; "engine keyword" runs an
// engine's template; a text with ":" past index 0 keeps its scheme ("\" becomes "/"); otherwise
// "localhost" gets "http://", "ftp." gets "ftp://", an absolute local path ("/...") becomes a file
// URL, one word or user@host is a search, a "\\" network path stays as typed and the rest gets
// "http://". outside: when given, HandleOutside is asked first.
TypedResult CompleteTyped(std::string_view text, TypedModifiers modifiers,
                          const DomainAffixes& domains,
                          std::span<const SearchEngineTemplate> engines,
                          const OutsideRules* outside = nullptr);

// An item chosen from the address bar's list: offered to HandleOutside, an error page read as
// its target, otherwise navigated as it stands.
TypedResult CompleteChosen(std::string_view item, const OutsideRules* outside = nullptr);

// Plain Enter with the default affixes and no search engines, nothing handed outside: the URL to
// navigate to, or "" when there is none (empty, or a search).
std::string CompleteTyped(std::string_view text);

// Index of the typed-address list entry that stands for url: equal ignoring ASCII case, or, when
// none is, equal (ignoring case) to url with its trailing "/" removed, or added when it has none.
// -1 when the list holds neither.
int FindTypedUrl(const std::vector<std::string>& items, std::string_view url);

} // namespace ravelo
