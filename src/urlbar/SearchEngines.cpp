/*
 * Keeps the list of search engines and turns a keyword into the URLs to open. Engines are loaded
 * from numbered keys of one ini section and written back the same way. For a search, SearchUrls
 * picks the engines, EngineUrls splits each template at its bars, and FillTemplate puts in the
 * keyword, percent-encoded either as UTF-8 or in a given character set. The rest maps modifier
 * keys to actions, maintains the keyword history and checks and applies the editor's changes. The
 * functions work on the lists passed to them and hold no state between calls.
 */
#include "urlbar/SearchEngines.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

#include "base/AsciiText.h"
#include "base/IniFile.h"
#include "base/Utf8Text.h"

namespace ravelo {

namespace {

constexpr std::string_view kSection = "SearchEngine";
// Long enough for any template a person writes; the file's own size limit stays the guard.
constexpr std::size_t kValueBuffer = 64 * 1024;

// Compares plain chars, so bytes of multi-byte characters, negative where char is signed, are
// simply not blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimStart(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// ASCII only and independent of the locale, so PercentEncodeBytes escapes each byte from 0x80 up.
bool IsAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One pass from left to right; inserted text is not searched again. The search text must not be
// empty, since pos would then never advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size() + to.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos;
         pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out.append(to);
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

bool IsUtf8Charset(std::string_view charset) {
    const std::string lower = AsciiLowerCopy(charset);
    return lower == "utf-8" || lower == "utf8";
}

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when it is not one.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
    // The index must lie inside the string, because the first byte is read unchecked. cp is
    // meaningful only when the result is not 0.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only values past
    // U+10FFFF, so they are refused along with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text does not count as one.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Owns one iconv descriptor from UTF-8 to the named set. It cannot be copied, since two owners
// would close the same descriptor. Check ok() before calling Convert.
class Converter {
  public:
    explicit Converter(std::string_view charset) {
        // iconv_open needs a terminated string, which a string_view does not promise.
        const std::string to(charset);
        cd_ = ::iconv_open(to.c_str(), "UTF-8");
    }
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `in` as the character set holds, appending to out; returns how many
    // bytes of `in` were taken (less than its size where a character could not be converted).
    std::size_t Convert(std::string_view in, std::string& out) {
        // iconv takes a non-const pointer by its signature but only moves it along; the text
        // itself is not written to.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (true) {
            char buffer[4096];
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // A full buffer is the one failure that goes round again: the output is appended and
            // iconv resumes where it stopped. Anything else ends the run. errno is read at once,
            // before the next iconv call can change it.
            const bool full = r == static_cast<std::size_t>(-1) && errno == E2BIG;
            // A stateful encoding ends its shift state where the run ends.
            if (!full) ::iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (!full) break;
        }
        return in.size() - srcLeft;
    }

  private:
    iconv_t cd_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

std::vector<SearchEngine> LoadSearchEngines(const IniFile& ini) {
    // Reads keys N0, S0, C0, I0 and so on, up to the maximum. The first missing or empty name ends
    // the list, so with N0, N1 and N3 present only two engines are loaded.
    std::vector<SearchEngine> engines;
    for (std::size_t i = 0; i < kMaxSearchEngines; ++i) {
        const std::string n = std::to_string(i);
        SearchEngine e;
        e.name = ini.GetString(kSection, "N" + n, "", kValueBuffer);
        if (e.name.empty()) break;
        e.urlTemplate = ini.GetString(kSection, "S" + n, "", kValueBuffer);
        e.selected = ini.GetInt(kSection, "C" + n, 0);
        e.icon = ini.GetString(kSection, "I" + n, "", kValueBuffer);
        engines.push_back(std::move(e));
    }
    return engines;
}

std::vector<SearchEngine> LoadSearchEngines(const std::filesystem::path& file) {
    const IniFile ini(file);
    return LoadSearchEngines(ini);
}

bool SaveSearchEngines(IniFile& ini, const std::vector<SearchEngine>& engines) {
    ini.BeginBatch();
    // Without clearing the section, shortening the list from five rows to three would leave N3 and
    // N4 behind, and the next load would pick them up again.
    ini.DeleteSection(kSection);
    // Rows beyond the maximum are not written, as the loader would not read them either.
    const std::size_t n = std::min(engines.size(), kMaxSearchEngines);
    for (std::size_t i = 0; i < n; ++i) {
        const SearchEngine& e = engines[i];
        const std::string k = std::to_string(i);
        // An unselected state and an empty icon are left out, because the loader's defaults give
        // the same values.
        if (e.selected != 0) ini.WriteInt(kSection, "C" + k, e.selected);
        ini.WriteString(kSection, "N" + k, e.name);
        ini.WriteString(kSection, "S" + k, e.urlTemplate);
        if (!e.icon.empty()) ini.WriteString(kSection, "I" + k, e.icon);
    }
    return ini.Commit();
}

bool SaveSearchEngines(const std::filesystem::path& file,
                       const std::vector<SearchEngine>& engines) {
    IniFile ini(file);
    return SaveSearchEngines(ini, engines);
}

// ---------------------------------------------------------------------------------------------
// Keyword forms

std::string SystemCodePage() {
    // Names the character set of the current locale, which is the "C" locale until the program has
    // called setlocale. The fallback is glibc's name for plain ASCII.
    const char* set = ::nl_langinfo(CODESET);
    return set && *set ? std::string(set) : std::string("ANSI_X3.4-1968");
}

std::string PercentEncodeBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Room for the worst case of three characters a byte, cut to the real length at the end: "a b"
    // reserves 9 and ends as "a%20b" with 5. A space becomes %20, not a plus sign.
    std::string out(bytes.size() * 3, '\0');
    char* w = out.data();
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAlnum(c)) {
            *w++ = ch;
        } else {
            *w++ = '%';
            *w++ = kHex[c >> 4];
            *w++ = kHex[c & 0x0F];
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

// Converts the UTF-8 keyword and writes characters the set lacks as decimal HTML references. For
// UTF-8 itself, or a set iconv does not know, the bytes are returned unchanged.
std::string ToCodePage(std::string_view keyword, std::string_view charset) {
    if (IsUtf8Charset(charset)) return std::string(keyword);
    Converter conv(charset);
    if (!conv.ok()) return std::string(keyword);
    std::string out;
    out.reserve(keyword.size() + 16);
    // Each round either finishes or moves i on by at least one byte, so the loop ends. With
    // ISO-8859-1 and "€5", the first round converts nothing and adds "&#8364;" for three bytes,
    // and the second adds "5".
    for (std::size_t i = 0; i < keyword.size();) {
        i += conv.Convert(keyword.substr(i), out);
        if (i >= keyword.size()) break;
        // The converter stopped at a character it cannot hold, or at a byte that is no UTF-8.
        char32_t cp = 0;
        const std::size_t n = Utf8Sequence(keyword, i, cp);
        if (n == 0) {
            out.push_back(keyword[i]); // not UTF-8: the byte as it came
            ++i;
        } else {
            out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
            i += n;
        }
    }
    return out;
}

std::string CodePageForm(std::string_view keyword, std::string_view charset) {
    return PercentEncodeBytes(ToCodePage(keyword, charset));
}

std::string CodePageForm(std::string_view keyword) {
    return CodePageForm(keyword, SystemCodePage());
}

std::string Utf8Form(std::string_view keyword) {
    return PercentEncodeBytes(keyword);
}

std::string FillTemplate(std::string_view urlTemplate, std::string_view keyword,
                         std::string_view charset) {
    std::string url(urlTemplate);
    // %u takes precedence: in a template that holds both marks, %s stays as it is. A template with
    // neither comes back unchanged.
    if (url.find("%u") != std::string::npos)
        ReplaceAll(url, "%u", Utf8Form(keyword));
    else if (url.find("%s") != std::string::npos)
        ReplaceAll(url, "%s", CodePageForm(keyword, charset));
    return url;
}

std::vector<std::string> EngineUrls(std::string_view urlTemplate, std::string_view keyword,
                                    std::string_view charset) {
    const std::string_view t = Trim(urlTemplate);
    std::vector<std::string> urls;
    // A template without bars always yields exactly one URL, however short; the length test below
    // applies only to the parts of a divided one.
    if (t.find('|') == std::string_view::npos) {
        urls.push_back(FillTemplate(t, keyword, charset));
        return urls;
    }
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t bar = t.find('|', start);
        if (bar == std::string_view::npos) bar = t.size();
        const std::string_view part = Trim(t.substr(start, bar - start));
        // Drops empty parts and those of one or two bytes. "a%s| |b%s" with the keyword x gives
        // "ax" and "bx".
        if (part.size() > 2) urls.push_back(FillTemplate(part, keyword, charset));
        start = bar + 1;
    }
    return urls;
}

// ---------------------------------------------------------------------------------------------
// A search

std::vector<std::string> SearchUrls(const std::vector<SearchEngine>& engines,
                                    std::optional<std::size_t> single, std::string_view keyword,
                                    std::string_view charset) {
    std::vector<std::string> urls;
    const auto add = [&](const SearchEngine& e) {
        if (e.IsSeparator()) return;
        for (std::string& url : EngineUrls(e.urlTemplate, keyword, charset))
            if (!url.empty()) urls.push_back(std::move(url));
    };
    // A single engine is used whether or not it is selected. An index outside the list gives no
    // URLs and does not fall back to the selected engines.
    if (single) {
        if (*single < engines.size()) add(engines[*single]);
        return urls;
    }
    for (const SearchEngine& e : engines)
        if (e.selected != 0) add(e);
    return urls;
}

void ToggleSelected(std::vector<SearchEngine>& engines, std::size_t index) {
    // Any nonzero value counts as selected and turns to 0.
    if (index < engines.size()) engines[index].selected = engines[index].selected ? 0 : 1;
}

void SelectOnly(std::vector<SearchEngine>& engines, std::size_t index) {
    // Checked before the loop, so a bad index leaves the present selection alone.
    if (index >= engines.size()) return;
    for (SearchEngine& e : engines)
        e.selected = 0;
    engines[index].selected = 1;
}

SearchAction ChooseSearchAction(SearchAction pending, bool ctrl, bool shift) {
    // An action already pending wins over the keys held down.
    if (pending != SearchAction::None) return pending;
    if (ctrl && shift) return SearchAction::Highlight;
    if (ctrl || shift) return SearchAction::Find;
    return SearchAction::Search;
}

EngineClick ChooseEngineClick(bool ctrl, bool shift) {
    // With both keys held, Ctrl decides.
    if (ctrl) return EngineClick::ToggleSelection;
    if (shift) return EngineClick::SelectOnly;
    return EngineClick::Search;
}

SearchAction ChooseDropAction(bool ctrl, bool shift, SearchBarSpot spot) {
    // Keys come before the place of the drop, and both together must be tested before either
    // alone. Shift by itself cancels the drop.
    if (ctrl && shift) return SearchAction::Highlight;
    if (ctrl) return SearchAction::Find;
    if (shift) return SearchAction::None;
    switch (spot) {
    case SearchBarSpot::Highlight:
        return SearchAction::Highlight;
    case SearchBarSpot::Find:
        return SearchAction::Find;
    case SearchBarSpot::Engine:
    case SearchBarSpot::Other:
        return SearchAction::Search;
    }
    return SearchAction::Search;
}

std::string TrimKeyword(std::string_view keyword) {
    return std::string(Trim(keyword));
}

// Puts a new keyword at the front, so the oldest drops off the end when the list is full. A
// keyword already present, compared byte for byte, keeps its place. The result says whether the
// history changed.
bool AddKeyword(std::vector<std::string>& history, std::string_view keyword, bool notSave) {
    if (keyword.empty() || notSave) return false;
    if (std::find(history.begin(), history.end(), keyword) != history.end()) return false;
    history.insert(history.begin(), std::string(keyword));
    if (history.size() > kMaxSearchKeywords) history.resize(kMaxSearchKeywords);
    return true;
}

std::string MenuName(std::string_view name, int maxBytes) {
    // The limit covers the name without the dots, which come on top of it. Zero or a negative
    // limit shortens any name that is not empty.
    const std::size_t limit = maxBytes > 0 ? static_cast<std::size_t>(maxBytes) : 0;
    if (name.size() <= limit) return std::string(name);
    return CutUtf8(name, limit) + "...";
}

// ---------------------------------------------------------------------------------------------
// The editor

namespace {

EngineEditError Validate(std::string_view name, std::string_view url) {
    // The name "--" marks a separator row, which needs no URL, so it has to pass before the other
    // checks.
    if (name == "--") return EngineEditError::None;
    // An empty URL contains neither mark and is therefore reported as NeedsKeyword; Empty is what
    // a missing name gives.
    if (url.find("%s") == std::string_view::npos && url.find("%u") == std::string_view::npos &&
        url != "--")
        return EngineEditError::NeedsKeyword;
    if (name.empty() || url.empty()) return EngineEditError::Empty;
    return EngineEditError::None;
}

} // namespace

EngineEditError InsertEngine(std::vector<SearchEngine>& rows, std::optional<std::size_t> selected,
                             const EngineEdit& edit, std::size_t* insertedAt) {
    const std::string_view name = Trim(edit.name);
    const std::string_view url = Trim(edit.url);
    if (const EngineEditError e = Validate(name, url); e != EngineEditError::None) return e;
    if (rows.size() >= kMaxSearchEngines) return EngineEditError::NoRow;
    // Separators may repeat, other names may not. The comparison uses the trimmed name and
    // respects case.
    if (name != "--" && std::any_of(rows.begin(), rows.end(),
                                    [&](const SearchEngine& r) { return r.name == name; }))
        return EngineEditError::NameExists;
    SearchEngine row;
    row.name = std::string(name);
    row.urlTemplate = std::string(url);
    row.icon = std::string(Trim(edit.icon));
    // Goes in below the selected row, so with row 1 of 4 selected it lands at 2. With no
    // selection, or an outdated one, it goes to the end.
    const std::size_t at = selected && *selected < rows.size() ? *selected + 1 : rows.size();
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    // Set only on success; after an error the caller's value is untouched.
    if (insertedAt) *insertedAt = at;
    return EngineEditError::None;
}

// Replaces name, template and icon in place after validation. The row keeps its position and its
// selected state, and an error leaves it unchanged.
EngineEditError UpdateEngine(std::vector<SearchEngine>& rows, std::size_t row,
                             const EngineEdit& edit) {
    if (row >= rows.size()) return EngineEditError::NoRow;
    const std::string_view name = Trim(edit.name);
    const std::string_view url = TrimStart(edit.url);
    if (const EngineEditError e = Validate(name, url); e != EngineEditError::None) return e;
    rows[row].name = std::string(name);
    rows[row].urlTemplate = std::string(url);
    rows[row].icon = std::string(Trim(edit.icon));
    return EngineEditError::None;
}

// Swaps the row with its neighbour and returns the new index, so that a selection can follow it.
// No value means nothing moved: the row was at that end already or not in the list.
std::optional<std::size_t> MoveEngine(std::vector<SearchEngine>& rows, std::size_t row, bool up) {
    if (row >= rows.size()) return std::nullopt;
    if (up && row == 0) return std::nullopt;
    if (!up && row + 1 >= rows.size()) return std::nullopt;
    const std::size_t other = up ? row - 1 : row + 1;
    std::swap(rows[row], rows[other]);
    return other;
}

// Returns positions in the given list, not copies, so they hold only until rows are inserted,
// moved or removed.
std::vector<std::size_t> EnginesWithIcon(const std::vector<SearchEngine>& engines) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < engines.size(); ++i)
        if (!engines[i].icon.empty() && !engines[i].IsSeparator()) out.push_back(i);
    return out;
}

} // namespace ravelo
