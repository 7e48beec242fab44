/*
 * Turns the text of an address bar or a new-window request into a URL to load, a search, or a
 * hand-over to another program, and derives related forms of a URL such as its parent, its site's
 * folder name and its kind. Typed text and new-window URLs are trimmed first, then offered to
 * HandleOutside when rules are given, and completed with a scheme or host prefix if nothing
 * outside took them. HandleOutside may rewrite the text in place, so the later steps must work on
 * that same string. Apart from one intranet prefix held for the process, the results depend on the
 * arguments and, for variables, the environment.
 */
#include "urlbar/UrlForms.h"

#include "urlbar/SearchEngines.h"

#include "app/Settings.h"
#include "base/AsciiText.h"
#include "platform/ShellOpen.h"
#include "view/PageView.h"

#include <algorithm>
#include <array>

namespace ravelo {

namespace {

constexpr std::size_t npos = std::string_view::npos;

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

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

// A start past the end finds nothing, so callers may pass 1 for a text of one character.
bool HasAtOrAfter(std::string_view s, char c, std::size_t from) {
    return s.find(c, from) != npos;
}

bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

int FindNoCase(const std::vector<std::string>& items, std::string_view url) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualNoCase(items[i], url)) return static_cast<int>(i);
    return -1;
}

// Its last "." comes after its last "\" and its last "/", and it does not end with ".".
bool LooksLikeFile(std::string_view text) {
    const auto dot = text.rfind('.');
    if (dot == npos || dot + 1 == text.size()) return false;
    const auto back = text.rfind('\\');
    const auto slash = text.rfind('/');
    // In "C:\v1.2\docs" the last dot belongs to a folder above, so this is no file;
    // "C:\docs\a.txt" is one.
    return (back == npos || dot > back) && (slash == npos || dot > slash);
}

constexpr std::size_t kExpandedLimit = 260;

// "%NAME%" replaced by the variable's value; unknown names stay as typed. A result longer than
// the limit leaves the text as it was rather than cutting a path short.
std::string ExpandEnvironment(std::string_view text, const GetEnvFunction& getenv) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out.push_back(text[i++]);
            continue;
        }
        const auto close = text.find('%', i + 1);
        if (close == npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string name(text.substr(i + 1, close - i - 1));
        std::optional<std::string> value;
        // "%%" has no name to look up. A name with a zero byte is left out too, because c_str()
        // would end there and ask for a different, shorter variable.
        if (!name.empty() && name.find('\0') == std::string::npos)
            value = getenv ? getenv(name.c_str()) : ProcessEnv(name.c_str());
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // The closing "%" may open the next name.
            out.push_back('%');
            out += name;
            // With FOO unknown and TEMP set, "%FOO%TEMP%" first yields "%FOO", then reads on from
            // the second "%" and still expands TEMP.
            i = close;
        }
        if (out.size() > kExpandedLimit) return std::string(text);
    }
    return out;
}

} // namespace

bool IsDrivePath(std::string_view s) {
    // "C:", "C:\x" and "C:/x" pass; "a:b" does not, since a third character must be a separator.
    return s.size() >= 2 && s[1] == ':' && (s.size() == 2 || s[2] == '/' || s[2] == '\\');
}

bool IsUrlForm(std::string_view text) {
    static constexpr std::array<std::string_view, 7> kPrefixes = {
        "http://", "file://", "https://", "www.", "ftp://", "ftp.", "res://"};
    for (auto p : kPrefixes)
        if (StartsWith(text, p)) return true;
    return text == "about:blank" || IsDrivePath(text);
}

std::string NormalizeForCompare(std::string_view url) {
    if (url.size() < 2 || url[1] != ':') return std::string(url);
    std::string out = "file:///";
    out += url;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string ErrorPageTarget(std::string_view text) {
    if (!StartsWith(text, "res://")) return std::string(text);
    const auto hash = text.find('#');
    if (hash == npos || hash == 0) return std::string(text);
    std::string target(text.substr(hash + 1));
    if (StartsWith(target, "file:")) {
        std::replace(target.begin(), target.end(), '\\', '/');
        if (target.find("file:///") == std::string::npos) ReplaceAll(target, "file://", "file:///");
    }
    return target;
}

std::string ParentUrl(std::string_view url) {
    const std::string same(url);
    if (url.empty() || url == "about:blank") return same;

    char sep = '/';
    std::size_t start = 8;
    const bool drive = url.size() >= 2 && url[1] == ':';
    const auto firstSlash = url.find('/');
    if (firstSlash == 4 || firstSlash == 5 || firstSlash == 6) {
        sep = '/';
        start = 8;
    } else if (url.find('\\') == npos) {
        return same;
    } else {
        sep = '\\';
        // Starting at 3 passes the root separator of "C:\", and starting at 2 passes the two
        // leading ones of "\\server".
        start = drive ? 3 : 2;
    }

    // Path level: cut after the separator above the last segment.
    const auto first = start < url.size() ? url.find(sep, start) : npos;
    if (first != npos && (first + 1 != url.size() || drive)) {
        std::string_view rest = url;
        if (EndsWith(rest, std::string_view(&sep, 1))) rest.remove_suffix(1);
        const auto last = rest.rfind(sep);
        if (last == npos) return same;
        return std::string(rest.substr(0, last + 1));
    }

    // Host level: a sub-domain gives way to the domain's "www." host.
    if (sep != '/') return same;
    const bool http = StartsWith(url, "http://") && !StartsWith(url, "http://www.");
    const bool https = StartsWith(url, "https://") && !StartsWith(url, "https://www.");
    if (!http && !https) return same;

    std::size_t c = npos;
    static constexpr std::array<std::string_view, 8> kEndings = {".com/", ".net/", ".org/", ".edu/",
                                                                 ".com",  ".net",  ".org",  ".edu"};
    const bool endsWithDomain = std::any_of(kEndings.begin(), kEndings.end(),
                                            [&](std::string_view e) { return EndsWith(url, e); });
    if (endsWithDomain) {
        const std::string_view b = url.substr(0, url.rfind('.'));
        c = b.rfind('.');
    } else {
        static constexpr std::array<std::string_view, 4> kInner = {".com.", ".net.", ".org.",
                                                                   ".edu."};
        std::size_t found = npos;
        for (auto inner : kInner)
            if ((found = url.find(inner)) != npos) break;
        if (found != npos) {
            c = url.substr(0, found).rfind('.');
        } else {
            const auto scheme = url.find("://");
            const auto afterScheme = url.substr(scheme + 3);
            const bool twoDots = std::count(url.begin(), url.end(), '.') >= 2;
            const bool letter = std::any_of(afterScheme.begin(), afterScheme.end(), IsLowerLetter);
            if (twoDots && letter) c = url.find('.', scheme + 3);
        }
    }
    if (c == npos || c == 0) return same;
    const auto scheme = url.find("://");
    std::string out(url.substr(0, scheme + 3));
    out += "www";
    out += url.substr(c);
    return out;
}

std::string RootUrl(std::string_view url) {
    std::string current(url);
    if (url.empty() || !IsUrlForm(url)) return current;
    for (int step = 0; step < 100; ++step) {
        std::string up = ParentUrl(current);
        if (up == current) break;
        current = std::move(up);
    }
    return current;
}

std::vector<std::string> UpMenuUrls(std::string_view url) {
    std::vector<std::string> items;
    if (url == "about:blank") return items;
    std::string current(url);
    // Nearest level first, at most ten. The URL itself is not in the list, and a URL with nothing
    // above it gives an empty one.
    while (items.size() < 10) {
        std::string up = ParentUrl(current);
        if (up == current) break;
        items.push_back(up);
        current = std::move(up);
    }
    return items;
}

int UrlKind(std::string_view url, std::string_view intranetPrefix) {
    std::string_view tested = url;
    if (HasForbiddenScheme(url)) {
        // For a script or mail URL the text tested begins two bytes after the position of \x01.
        // Without that marker the tested text is empty, has no dot and so comes out as 1.
        const auto marker = url.find('\x01');
        tested =
            marker == npos || marker + 2 > url.size() ? std::string_view() : url.substr(marker + 2);
    }
    if (StartsWith(tested, "about:blank") || StartsWith(tested, "res://")) return 3;
    if (StartsWith(tested, "file:") || (tested.size() > 1 && tested[1] == ':')) return 0;
    const auto dot = tested.find('.');
    if (dot == npos) return 1;
    if (const auto slash = tested.find('/', 8); slash != npos && slash < dot) return 1;
    // An empty prefix must be excluded, because all text starts with it and would count as local.
    if (!intranetPrefix.empty() && StartsWith(tested, intranetPrefix)) return 1;
    static constexpr std::array<std::string_view, 4> kLocal = {
        "127.0.0.1", "localhost", "http://127.0.0.1", "http://localhost"};
    for (auto local : kLocal)
        if (StartsWith(tested, local)) return 1;
    return 2;
}

namespace {
std::string& HeldIntranetPrefix() {
    // Created on first use and shared by the whole process, without a lock. IntranetPrefix hands
    // out a reference to it, so a later SetIntranetPrefix shows through references already held.
    static std::string prefix;
    return prefix;
}
} // namespace

void SetIntranetPrefix(std::string prefix) {
    HeldIntranetPrefix() = std::move(prefix);
}

const std::string& IntranetPrefix() {
    return HeldIntranetPrefix();
}

int UrlKind(std::string_view url) {
    return UrlKind(url, IntranetPrefix());
}

std::string SiteFolderName(std::string_view url) {
    std::string s = AsciiLowerCopy(url);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (const auto colon = s.find(':'); colon != std::string::npos) {
        auto from = colon + 1;
        while (from < s.size() && s[from] == '/')
            ++from;
        s.erase(0, from);
    }
    if (const auto slash = s.find('/'); slash != std::string::npos) s.erase(slash);
    if (!s.empty() && s.back() == ':') s.pop_back();
    if (std::any_of(s.begin(), s.end(), IsLowerLetter)) {
        if (const auto dot = s.find('.'); dot != std::string::npos && dot > 0) s.erase(0, dot + 1);
        if (const auto dot = s.find('.', 1); dot != std::string::npos) s.erase(dot);
    }
    for (char& c : s) {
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
            c = '_';
            break;
        default:
            // Control bytes (CR, LF, NUL and the rest) have no place in a file name either.
            if (static_cast<unsigned char>(c) < 0x20) c = '_';
        }
    }
    // "." and ".." name folders that already exist: the current one and the one above.
    if (!s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c == '.'; }))
        std::replace(s.begin(), s.end(), '.', '_');
    return s;
}

std::string JumpTarget(std::string_view url) {
    const auto inner = url.size() > 6 ? url.find("://", 6) : npos;
    if (inner == npos || inner <= 6) return std::string(url);
    static constexpr std::array<std::string_view, 4> kSchemes = {"http://", "https://", "ftp://",
                                                                 "file://"};
    for (auto scheme : kSchemes)
        if (const auto at = url.find(scheme, 6); at != npos) return std::string(url.substr(at));
    return std::string(url);
}

std::string TrimNewWindowUrl(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    // Line breaks inside the URL are dropped as well, joining an address that was wrapped over
    // several lines.
    for (char c : TrimBlanks(url))
        if (c != '\r' && c != '\n') out.push_back(c);
    return out;
}

bool HasForbiddenScheme(std::string_view url) {
    return url.find("javascript:") != npos || url.find("vbscript:") != npos ||
           url.find("mailto:") != npos;
}

bool BeginsWithForbiddenScheme(std::string_view text) {
    return text.starts_with("javascript:") || text.starts_with("vbscript:") ||
           text.starts_with("mailto:");
}

std::string CompleteBareHost(std::string_view url) {
    std::string out(url);
    if (url.find(':') != npos) return out;
    const auto dot = url.find('.');
    if (dot == npos || dot == 0) return out;
    if (StartsWithNoCase(url, "www.")) return out;
    const auto ending = url.substr(dot, 4);
    if (ending != ".com" && ending != ".net" && ending != ".edu" && ending != ".org") return out;
    const auto after = dot + 4;
    if (after == url.size() || url[after] == '.') out.insert(0, "www.");
    return out;
}

bool IsMonitoredFileType(std::string_view url, std::string_view monitorFileType, bool ctrlHeld) {
    if (ctrlHeld || monitorFileType.empty()) return false;
    const auto dot = url.rfind('.');
    if (dot == npos) return false;
    const std::string ext = AsciiUpperCopy(url.substr(dot));
    // The extension is upper-cased but the list is not, so entries must be stored in upper case. A
    // match needs a blank, ";" or the end behind it: ".RA" is found inside ".RAR" but passed over,
    // and the search goes on from the next character.
    for (auto at = monitorFileType.find(ext); at != npos; at = monitorFileType.find(ext, at + 1)) {
        const auto after = at + ext.size();
        if (after == monitorFileType.size() || monitorFileType[after] == ' ' ||
            monitorFileType[after] == ';')
            return true;
    }
    return false;
}

bool IsShellFolder(std::string_view text) {
    if (LooksLikeFile(text)) return false;
    return StartsWith(text, "file:") || StartsWith(text, "\\\\") || StartsWith(text, "shell:") ||
           IsDrivePath(text);
}

// The manager and shell pointers are stored, not owned, so both must outlive the returned rules.
OutsideRules OutsideRulesFrom(const Settings& settings, const DownloadManager* manager,
                              ShellOpen* shell, bool ctrlHeld) {
    OutsideRules rules;
    rules.manager = manager;
    rules.ftpOpenType = settings.FtpOpenType;
    rules.ftpExePath = settings.FtpExePath;
    rules.openFolderOut = settings.OpenFolderOut != 0;
    rules.programFolder = settings.ProgramFolder();
    rules.shell = shell;
    rules.ctrlHeld = ctrlHeld;
    return rules;
}

// NotHandled does not mean untouched: a variable or a leading ".\" may have been expanded in text,
// and callers go on with the new value. The download manager is asked first, so a monitored file
// type goes to it even from an ftp address.
OutsideDecision HandleOutside(std::string& text, const OutsideRules& rules) {
    if (rules.manager && rules.manager->managerIndex != 0 &&
        IsMonitoredFileType(text, rules.manager->monitorFileType, rules.ctrlHeld))
        return OutsideDecision::DownloadManager;

    if (rules.ftpOpenType != 0 && (StartsWith(text, "ftp://") || StartsWith(text, "ftp."))) {
        // Works on a copy, so the caller's text keeps the form it was typed in.
        std::string ftp = text;
        if (StartsWith(ftp, "http://")) ftp.erase(0, 7);
        if (!StartsWith(ftp, "ftp://")) ftp.insert(0, "ftp://");
        if (rules.ftpOpenType == 1) {
            // The desktop's handler for ftp: URLs stands in for the engine's own browser.
            if (rules.shell) rules.shell->Open(ftp);
        } else if (rules.ftpOpenType == 2 && !rules.ftpExePath.empty()) {
            if (!rules.shell || !rules.shell->Run(rules.ftpExePath, {ftp}, rules.programFolder))
                return OutsideDecision::FtpError;
        }
        return OutsideDecision::Handled;
    }

    // Expansion comes before the folder and program tests, which need the real path: "%TEMP%"
    // alone would match neither.
    if (StartsWith(text, "%")) text = ExpandEnvironment(text, rules.getenv);
    if (StartsWith(text, ".\\") || StartsWith(text, "./"))
        text = rules.programFolder + text.substr(2);

    if (rules.openFolderOut && IsShellFolder(text)) {
        if (rules.shell) rules.shell->Open(text);
        return OutsideDecision::Handled;
    }
    if (IsDrivePath(text) && (EndsWith(text, ".EXE") || EndsWith(text, ".exe"))) {
        if (rules.shell) rules.shell->Run(text, {}, "");
        return OutsideDecision::Handled;
    }
    return OutsideDecision::NotHandled;
}

// Blank input gives an empty string and a forbidden scheme gives nullopt; callers must tell the
// two apart.
std::optional<std::string> FixNewWindowUrl(std::string_view url) {
    std::string fixed = TrimNewWindowUrl(url);
    if (fixed.empty()) return fixed;
    if (HasForbiddenScheme(fixed)) return std::nullopt;
    return CompleteBareHost(fixed);
}

NewWindowUrl FixNewWindowUrl(std::string_view url, const OutsideRules& rules) {
    NewWindowUrl out;
    std::string fixed = TrimNewWindowUrl(url);
    if (fixed.empty()) {
        out.url = fixed;
        return out;
    }
    // Must come before HandleOutside, so that a script or mail URL is not passed to another
    // program. As with a URL that went outside, out.url is left unset; the outside field tells
    // these cases apart.
    if (HasForbiddenScheme(fixed)) return out;
    out.outside = HandleOutside(fixed, rules);
    if (out.outside != OutsideDecision::NotHandled) return out;
    out.url = CompleteBareHost(fixed);
    return out;
}

// CompleteTyped puts the first of each pair before the text and the second after it: ce with Ctrl,
// se with Shift, cse with both.
DomainAffixes DomainAffixesFrom(const Settings& settings) {
    DomainAffixes d;
    d.ce1 = settings.CE1;
    d.ce2 = settings.CE2;
    d.se1 = settings.SE1;
    d.se2 = settings.SE2;
    d.cse1 = settings.CSE1;
    d.cse2 = settings.CSE2;
    return d;
}

namespace {

// The address-bar steps shared by Enter and a chosen list item: outside first, then an error
// page's target. False when the text went outside.
bool OutsideAndErrorPage(std::string& text, const OutsideRules* outside, TypedResult& result) {
    if (outside) {
        result.outside = HandleOutside(text, *outside);
        if (result.outside != OutsideDecision::NotHandled) {
            result.action = TypedAction::Outside;
            // Holds the text as HandleOutside left it, with any expansion applied.
            result.text = text;
            return false;
        }
    }
    if (StartsWith(text, "res://")) {
        text = ErrorPageTarget(text);
        result.showInAddressBar = text;
    }
    return true;
}

TypedResult Search(std::string text, TypedResult result, bool shift) {
    result.action = TypedAction::Search;
    result.text = std::move(text);
    // In calls from CompleteTyped, Shift arrives here only together with Alt, since Shift and
    // Ctrl+Shift without Alt take the affix branches.
    result.highlight = shift;
    return result;
}

} // namespace

TypedResult CompleteTyped(std::string_view typed, TypedModifiers mods, const DomainAffixes& domains,
                          std::span<const SearchEngineTemplate> engines,
                          const OutsideRules* outside) {
    TypedResult result;
    std::string text(TrimBlanks(typed));
    if (text.empty()) return result;
    if (!OutsideAndErrorPage(text, outside, result)) return result;
    result.newWindow = mods.alt;

    // "name keyword": an engine of that name searches the keyword.
    if (!mods.ctrl && !mods.shift) {
        if (const auto space = text.find(' '); space != std::string::npos && space > 0) {
            const std::string_view name = TrimBlanks(std::string_view(text).substr(0, space));
            const std::string_view keyword = TrimLeft(std::string_view(text).substr(space + 1));
            const auto engine =
                std::find_if(engines.begin(), engines.end(),
                             [&](const SearchEngineTemplate& e) { return e.name == name; });
            if (engine != engines.end()) {
                // A template of several addresses navigates to its first one here.
                std::vector<std::string> urls =
                    EngineUrls(engine->urlTemplate, keyword, SystemCodePage());
                // An engine that gives no URL leaves the text empty, and the check below then
                // returns without choosing an action.
                text = urls.empty() ? std::string() : std::move(urls.front());
                result.showInAddressBar = text;
            }
        }
    }

    text = std::string(TrimBlanks(text));
    if (text.empty()) return result;
    if (const auto colon = text.find(':'); colon != std::string::npos && colon >= 1) {
        // A scheme (or a drive letter) is kept; only the path separators are made forward.
        std::replace(text.begin(), text.end(), '\\', '/');
        result.action = TypedAction::Navigate;
        result.text = std::move(text);
        return result;
    }

    // Alt held together with these keys skips the affixes and leads to the plain branches below.
    if (mods.ctrl && !mods.shift && !mods.alt) {
        text = domains.ce1 + text + domains.ce2;
    } else if (mods.ctrl && mods.shift && !mods.alt) {
        text = domains.cse1 + text + domains.cse2;
    } else if (mods.shift && !mods.ctrl && !mods.alt) {
        text = domains.se1 + text + domains.se2;
    } else if (text == "localhost") {
        // Needs its own branch, because a word without a dot would otherwise be searched.
        text.insert(0, "http://");
    } else if (StartsWith(text, "ftp.")) {
        text.insert(0, "ftp://");
    } else if (text.size() > 1 && text[0] == '/' && text[1] != '/') {
        // An absolute path of this system's file tree.
        text.insert(0, "file://");
    } else {
        // Looking from position 1 ignores a leading dot, so ".net" is searched like a word. Text
        // with spaces but no dot or separator, such as "cats and dogs", counts as one word too.
        const bool oneWord = !HasAtOrAfter(text, '.', 1) && !HasAtOrAfter(text, '/', 1) &&
                             text.find('\\') == std::string::npos && !IsDrivePath(text);
        if (oneWord) return Search(std::move(text), std::move(result), mods.shift);
        const auto at = text.find('@');
        if (at != std::string::npos && at > 0 && !IsUrlForm(text))
            return Search(std::move(text), std::move(result), mods.shift);
        if (!StartsWith(text, "\\\\")) text.insert(0, "http://");
    }
    result.action = TypedAction::Navigate;
    result.text = text;
    result.showInAddressBar = std::move(text);
    return result;
}

// A list item is taken as a finished address: no scheme, affix or engine is applied, just
// trimming, the outside check and the error page step.
TypedResult CompleteChosen(std::string_view item, const OutsideRules* outside) {
    TypedResult result;
    std::string text(TrimBlanks(item));
    if (text.empty()) return result;
    if (!OutsideAndErrorPage(text, outside, result)) return result;
    result.action = TypedAction::Navigate;
    result.text = std::move(text);
    return result;
}

std::string CompleteTyped(std::string_view text) {
    const TypedResult r = CompleteTyped(text, {}, DomainAffixes{}, {});
    return r.action == TypedAction::Navigate ? r.text : std::string();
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
