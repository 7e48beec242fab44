/*
 * Loads popup and content filter lists from an ini file, answers URL queries against them and
 * writes them back on background threads. Popup queries scan their lists directly, comparing case
 * as given. Content queries use tables built from lower-cased copies of the patterns, so a change
 * to a content list takes effect only after RebuildContentTables. In both families an exception
 * list overrides the filter list. Each Save copies its lists and starts a thread, and the
 * destructor joins those still held.
 */
#include "filter/FilterList.h"

#include "base/AsciiText.h"
#include "base/IniFile.h"
#include "base/Utf8Text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ravelo {

namespace {

// Filter and exception sections alternate, so a kind k uses entries 2k and 2k + 1 here and prefix
// k below. Reordering either array changes which sections Save and Load touch.
constexpr std::string_view kSections[4] = {"PopFilter", "PopUnFilter", "UrlFilter", "UrlUnFilter"};
constexpr std::string_view kPrefixes[2] = {"pop", "url"};
constexpr std::size_t kMaxValue = 1023;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Segments of a pattern cut at every "*"; rule-specific handling of the last one.
template <bool kTailAnchored> bool WildcardMatches(std::string_view pattern, std::string_view url) {
    // Text before the first star must begin the URL. For "*ad*" it is empty, "ad" may then occur
    // anywhere, and the empty segment after the last star lets any ending through.
    std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return false; // not a wildcard pattern
    std::string_view first = pattern.substr(0, star);
    if (!first.empty() && !url.starts_with(first)) return false;
    std::size_t pos = first.size();
    std::size_t from = star + 1;
    while (true) {
        std::size_t next = pattern.find('*', from);
        bool last = next == std::string_view::npos;
        std::string_view seg = pattern.substr(from, last ? std::string_view::npos : next - from);
        if (!seg.empty()) {
            if (kTailAnchored && last) return url.ends_with(seg);
            // Taking the leftmost occurrence leaves the most text for the segments still to come,
            // so an earlier choice never has to be retried.
            std::size_t at = url.find(seg, pos);
            if (at == std::string_view::npos) return false;
            pos = at + seg.size();
        }
        if (last) return true;
        from = next + 1;
    }
}

} // namespace

bool PopupRuleMatches(std::string_view pattern, std::string_view url) {
    // A lone star would otherwise match every URL; as a popup rule it matches none, while the
    // content rule below accepts it.
    if (pattern == "*") return false;
    return WildcardMatches<false>(pattern, url);
}

bool ContentRuleMatches(std::string_view pattern, std::string_view lowerUrl) {
    if (pattern == "*") return true;
    return WildcardMatches<true>(pattern, lowerUrl);
}

bool PopupListMatches(const FilterList& list, std::string_view url) {
    for (const std::string& p : list) {
        // A pattern without a star must equal the whole URL, since WildcardMatches rejects such
        // patterns.
        if (p.find('*') == std::string::npos ? p == url : PopupRuleMatches(p, url)) return true;
    }
    return false;
}

// Blanks are cut from the ends only and inner ones stay, so " *Ads.js " becomes "*ads.js". A
// pattern of nothing but blanks gives an empty key.
std::string ContentPatternKey(std::string_view pattern) {
    std::size_t b = 0, e = pattern.size();
    while (b < e && IsBlank(pattern[b]))
        ++b;
    while (e > b && IsBlank(pattern[e - 1]))
        --e;
    return AsciiLowerCopy(pattern.substr(b, e - b));
}

FilterList LoadFilterSection(const IniFile& ini, std::string_view section,
                             std::string_view prefix) {
    FilterList list;
    std::string key(prefix);
    for (std::size_t n = 1;; ++n) {
        key.resize(prefix.size());
        key += std::to_string(n);
        // One byte more than is kept, so the cut can tell where a character ends.
        std::string value = ini.GetString(section, key, {}, kMaxValue + 2);
        // Entries are numbered from 1 without gaps: the first missing or empty value ends the
        // list, and anything numbered after it is not read.
        if (value.empty()) break;
        list.push_back(CutUtf8(value, kMaxValue));
    }
    return list;
}

// ---- ContentTable ----

void ContentTable::Build(const FilterList& list) {
    Clear();
    std::vector<std::string> exact, wildcards;
    for (const std::string& p : list) {
        std::string key = ContentPatternKey(p);
        // The index requires a star in each of its patterns, so those without one go to the exact
        // set, which compares whole URLs.
        if (key.find('*') == std::string::npos)
            exact.push_back(std::move(key));
        else
            wildcards.push_back(std::move(key));
    }
    exact_.Build(std::move(exact));
    index_.Build(wildcards);
}

void ContentTable::Clear() {
    exact_.Clear();
    index_.Clear();
}

bool ContentTable::Matches(std::string_view lowerUrl) const {
    if (exact_.Contains(lowerUrl)) return true;
    return index_.Matches(lowerUrl);
}

// Only the wildcard half is tried pattern by pattern; the exact set is shared with Matches, so
// comparing the two checks the index alone.
bool ContentTable::MatchesPlain(std::string_view lowerUrl) const {
    if (exact_.Contains(lowerUrl)) return true;
    return index_.MatchesPlain(lowerUrl);
}

std::size_t ContentTable::MemoryBytes() const {
    return exact_.MemoryBytes() + index_.MemoryBytes();
}

// ---- FilterLists ----

FilterLists::~FilterLists() {
    WaitForSaves();
}

void FilterLists::Load(const IniFile& ini) {
    popFilter = LoadFilterSection(ini, kSections[0], kPrefixes[0]);
    popUnFilter = LoadFilterSection(ini, kSections[1], kPrefixes[0]);
    urlFilter = LoadFilterSection(ini, kSections[2], kPrefixes[1]);
    urlUnFilter = LoadFilterSection(ini, kSections[3], kPrefixes[1]);
    RebuildContentTables();
}

void FilterLists::Save(int kind, const std::filesystem::path& path) {
    // The kind is used as an array index below, so other values must stop here.
    if (kind != kPopupKind && kind != kContentKind) return;
    // The lists are copied on the calling thread, so later edits to the members don't reach a
    // write already requested.
    FilterList filter = kind == kPopupKind ? popFilter : urlFilter;
    FilterList except = kind == kPopupKind ? popUnFilter : urlUnFilter;
    std::lock_guard lock(savesMu_);
    SaveOrder& order = order_[kind];
    // Tickets settle the order when threads overlap. If save 2 takes the write lock before save 1,
    // it leaves written at 2, and save 1 then finds 2 > 1 and skips its older lists. The thread
    // holds a reference to this order entry, so it must be joined before the object goes away.
    std::uint64_t ticket = ++order.requested;
    saves_.emplace_back(
        [&order, ticket, kind, path, filter = std::move(filter), except = std::move(except)] {
            std::lock_guard writing(order.mu);
            // A later request already wrote newer lists: this older copy must not overwrite them.
            if (order.written > ticket) return;
            std::string_view prefix = kPrefixes[kind];
            auto entries = [prefix](const FilterList& list) {
                IniEntries out;
                // Numbering restarts at 1 without gaps, as LoadFilterSection needs; an empty entry
                // would end the next load at its place.
                out.reserve(list.size());
                for (std::size_t i = 0; i < list.size(); ++i)
                    out.emplace_back(std::string(prefix) + std::to_string(i + 1), list[i]);
                return out;
            };
            IniFile ini(path);
            ini.BeginBatch();
            ini.WriteSection(kSections[kind * 2], entries(filter));
            ini.WriteSection(kSections[kind * 2 + 1], entries(except));
            ini.Commit();
            order.written = ticket;
        });
}

void FilterLists::WaitForSaves() {
    std::vector<std::thread> running;
    {
        std::lock_guard lock(savesMu_);
        // The threads are taken out under the lock but joined outside it, so another Save isn't
        // blocked meanwhile. Saves requested after the swap are not waited for by this call.
        running.swap(saves_);
    }
    for (std::thread& t : running)
        if (t.joinable()) t.join();
}

void FilterLists::RebuildContentTables() {
    // While this flag is up, content queries answer false instead of consulting half-built tables.
    stale_.store(true, std::memory_order_release);
    urlTable_.Build(urlFilter);
    urlUnTable_.Build(urlUnFilter);
    stale_.store(false, std::memory_order_release);
}

bool FilterLists::InPopupFilterList(std::string_view url, bool ctrlHeld) const {
    // Holding Ctrl turns the popup filter off for this query, before either list is looked at.
    if (ctrlHeld) return false;
    if (!PopupListMatches(popFilter, url)) return false;
    return NotInPopupExceptions(url);
}

bool FilterLists::NotInPopupExceptions(std::string_view url) const {
    return !PopupListMatches(popUnFilter, url);
}

// Tells only whether the filter list matches; exceptions are not consulted, unlike in
// InPopupFilterList.
bool FilterLists::InPopupList(std::string_view url) const {
    return PopupListMatches(popFilter, url);
}

namespace {

// The URL in lower case, in a buffer reused by the calling thread; only the ASCII capitals
// change. Sixteen bytes at a time, the last sixteen overlapping those before them, so that no
// byte is done on its own but in URLs shorter than that.
std::string_view LowerInto(std::string& buffer, std::string_view url) {
    const std::size_t n = url.size();
    // The buffer only grows, so the result is a view of its first n bytes and holds only until the
    // buffer is next used.
    if (buffer.size() < n) buffer.resize(n);
    const char* in = url.data();
    char* out = buffer.data();
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i beforeA = _mm_set1_epi8('A' - 1), afterZ = _mm_set1_epi8('Z' + 1),
                      bit = _mm_set1_epi8(0x20);
        auto lower = [&](std::size_t i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            // Signed compares: bytes from 0x80 up are below 'A'.
            const __m128i upper =
                _mm_and_si128(_mm_cmpgt_epi8(x, beforeA), _mm_cmpgt_epi8(afterZ, x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_or_si128(x, _mm_and_si128(upper, bit)));
        };
        for (std::size_t i = 0; i + 16 <= n; i += 16)
            lower(i);
        // For n = 20 the loop covers bytes 0 to 15 and this call covers 4 to 19. Each block reads
        // the input rather than the output, so the overlapped bytes just get the same result
        // twice.
        lower(n - 16);
        return std::string_view(out, n);
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        out[i] = AsciiLower(in[i]);
    return std::string_view(out, n);
}

} // namespace

bool FilterLists::IsAdContent(std::string_view url) const {
    if (TablesStale()) return false;
    thread_local std::string buffer;
    std::string_view lower = LowerInto(buffer, url);
    if (!urlTable_.Matches(lower)) return false;
    // The exception table is searched only after a filter match, so URLs that match no filter cost
    // one table lookup.
    return !urlUnTable_.Matches(lower);
}

// The reference for IsAdContent: it uses the plain lower-casing and pattern-by-pattern matching,
// and should give the same answers.
bool FilterLists::IsAdContentPlain(std::string_view url) const {
    if (TablesStale()) return false;
    std::string lower = AsciiLowerCopy(url);
    if (!urlTable_.MatchesPlain(lower)) return false;
    return !urlUnTable_.MatchesPlain(lower);
}

bool FilterLists::AddPopupPattern(std::string_view text) {
    // Popup queries read this list directly, so a new pattern counts at once with no table to
    // rebuild. Writing it to disk takes a separate Save.
    if (std::find(popFilter.begin(), popFilter.end(), text) != popFilter.end()) return false;
    popFilter.emplace_back(text);
    return true;
}

bool FilterLists::AddContentPattern(std::string_view text) {
    // Duplicates are compared as typed, not by key, so "*Ads*" and "*ads*" can both be listed
    // though they match the same URLs.
    if (std::find(urlFilter.begin(), urlFilter.end(), text) != urlFilter.end()) return false;
    urlFilter.emplace_back(text);
    RebuildContentTables();
    return true;
}

} // namespace ravelo
