#pragma once
// The four user-editable URL pattern lists of Filter.ini, their two wildcard rules, loading and
// saving, the content lookup tables and the four yes/no decisions asked by pop-up blocking and
// the content filter. A pattern is plain bytes; "*" is its only special character.
#include "filter/ContentIndex.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ravelo {

class IniFile;

// Ordered patterns in file order; duplicates are allowed.
using FilterList = std::vector<std::string>;

// Pop-up rule for a pattern holding at least one "*": case kept, anchored at the start unless
// the pattern begins with "*", never anchored at the end. "*" alone matches nothing.
bool PopupRuleMatches(std::string_view pattern, std::string_view url);
// Content rule for a lower-case pattern holding at least one "*" and a lower-case URL: like the
// pop-up rule, but a non-empty last segment must end the URL (compared with the URL's end alone,
// so it may overlap what earlier segments matched). "*" alone matches everything.
bool ContentRuleMatches(std::string_view pattern, std::string_view lowerUrl);

// A pop-up list matches a URL when it holds the URL byte for byte or one of its patterns with a
// "*" matches it by the pop-up rule.
bool PopupListMatches(const FilterList& list, std::string_view url);

// The content pattern as the lookup tables hold it: ASCII lower case, white space stripped at
// both ends.
std::string ContentPatternKey(std::string_view pattern);

// Reads one section: prefix + 1, prefix + 2, ... until the first missing or empty value; each
// value is cut to 1023 bytes without splitting a UTF-8 sequence.
FilterList LoadFilterSection(const IniFile& ini, std::string_view section, std::string_view prefix);

// Lookup tables of one content list: exact set, wildcard sequence in list order, and the index
// that answers the wildcard question without scanning every pattern.
class ContentTable {
  public:
    void Build(const FilterList& list);
    void Clear();
    // `lowerUrl` is already lower-case.
    bool Matches(std::string_view lowerUrl) const;
    // The same answer by scanning every wildcard pattern in order (the reference).
    bool MatchesPlain(std::string_view lowerUrl) const;

    std::size_t ExactCount() const { return exact_.Size(); }
    // The wildcard patterns in list order, as the tables hold them.
    const ContentIndex& Index() const { return index_; }
    std::size_t MemoryBytes() const;

  private:
    ExactUrlSet exact_;
    ContentIndex index_; // also holds the wildcard sequence
};

class FilterLists {
  public:
    enum Kind { kPopupKind = 0, kContentKind = 1 };

    FilterLists() = default;
    ~FilterLists(); // waits for the saves still running
    FilterLists(const FilterLists&) = delete;
    FilterLists& operator=(const FilterLists&) = delete;

    FilterList popFilter;   // section "PopFilter", keys pop1..
    FilterList popUnFilter; // section "PopUnFilter", keys pop1..
    FilterList urlFilter;   // section "UrlFilter", keys url1..
    FilterList urlUnFilter; // section "UrlUnFilter", keys url1..

    // Reads all four lists and rebuilds the content tables.
    void Load(const IniFile& ini);
    // Writes the two sections of a kind from a copy of the lists, on a worker thread: each
    // section is replaced by prefix + 1, prefix + 2, ... in one rewrite of the file. When saves
    // of one kind overlap, the file ends with the lists of the latest request.
    void Save(int kind, const std::filesystem::path& path);
    // Waits until every save requested so far has finished.
    void WaitForSaves();

    // Rebuilds the lookup tables of the two content lists; stale while that runs.
    void RebuildContentTables();
    bool TablesStale() const { return stale_.load(std::memory_order_acquire); }

    // Ctrl held: false. Else matched by the pop-up filter list and not by its exception list.
    bool InPopupFilterList(std::string_view url, bool ctrlHeld) const;
    // Not matched by the pop-up exception list.
    bool NotInPopupExceptions(std::string_view url) const;
    // Matched by the pop-up filter list alone (exact or wildcard).
    bool InPopupList(std::string_view url) const;
    // The URL, lower-cased here, is matched by the content filter list and not by its exception
    // list. False while the tables are stale.
    bool IsAdContent(std::string_view url) const;
    // The same decision by scanning every pattern (the reference for tests and benchmarks).
    bool IsAdContentPlain(std::string_view url) const;

    // Appends when no pattern of the list is byte-equal to the text; true when appended.
    bool AddPopupPattern(std::string_view text);
    // The same for the content filter list, followed by a rebuild of the tables.
    bool AddContentPattern(std::string_view text);

    const ContentTable& ContentFilterTable() const { return urlTable_; }
    const ContentTable& ContentExceptionTable() const { return urlUnTable_; }

  private:
    ContentTable urlTable_;
    ContentTable urlUnTable_;
    std::atomic<bool> stale_{false};

    // Saves in flight; each thread owns the copy it writes.
    std::mutex savesMu_;
    std::vector<std::thread> saves_;
    struct SaveOrder {
        std::mutex mu;               // one writer of a kind at a time
        std::uint64_t requested = 0; // guarded by savesMu_
        std::uint64_t written = 0;   // guarded by mu
    };
    SaveOrder order_[2];
};

} // namespace ravelo
