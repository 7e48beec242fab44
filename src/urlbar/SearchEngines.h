#pragma once
// Search engines: the list kept in SearchEngine.ini, the two keyword forms a template asks for,
// the URLs a search opens, the keyword history and the rules of the engine list editor.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

class IniFile;

struct SearchEngine {
    int selected = 0;        // non-zero: takes part in a search with all selected engines
    std::string name;        // "--" makes the entry a separator
    std::string urlTemplate; // "%u" or "%s" stands for the keyword; "|" joins several templates
    std::string icon;        // icon file; ".\" or "./" is relative to the program folder; "" none

    bool IsSeparator() const { return name == "--"; }
};

// As many engines as there are command numbers for them (30208 .. 30719).
inline constexpr std::size_t kMaxSearchEngines = 512;
inline constexpr std::size_t kMaxSearchKeywords = 20;

// [SearchEngine] N<i>, S<i>, C<i>, I<i> from i = 0 up to the first missing or empty name, at most
// kMaxSearchEngines entries. A missing file gives an empty list.
std::vector<SearchEngine> LoadSearchEngines(const IniFile& ini);
std::vector<SearchEngine> LoadSearchEngines(const std::filesystem::path& file);
// Clears the section and writes every engine in list order: C<i> only when selected, N<i>, S<i>,
// I<i> only when the icon is not empty. False when the file could not be written.
bool SaveSearchEngines(IniFile& ini, const std::vector<SearchEngine>& engines);
bool SaveSearchEngines(const std::filesystem::path& file, const std::vector<SearchEngine>& engines);

// ---- keyword forms ----

// The character set of the process locale (nl_langinfo(CODESET)): what the system code page
// stands for here.
std::string SystemCodePage();

// Every byte that is not an ASCII letter or digit becomes "%" and two upper-case hex digits.
std::string PercentEncodeBytes(std::string_view bytes);

// The keyword (UTF-8) in `charset`. A character the character set cannot hold is written as
// "&#<decimal code point>;", as a form submitted in that character set would send it; a byte
// that is not valid UTF-8 is passed on as it is. A charset iconv does not know, or a UTF-8 one,
// gives the keyword unchanged.
std::string ToCodePage(std::string_view keyword, std::string_view charset);

// "%s": the keyword in the code page, percent-encoded ("a b" -> "a%20b").
std::string CodePageForm(std::string_view keyword, std::string_view charset);
std::string CodePageForm(std::string_view keyword); // the system code page
// "%u": the keyword's UTF-8 bytes, percent-encoded.
std::string Utf8Form(std::string_view keyword);

// One template filled with the keyword: "%u" present: every "%u" gets the UTF-8 form; otherwise
// every "%s" gets the code-page form; neither: the template unchanged.
std::string FillTemplate(std::string_view urlTemplate, std::string_view keyword,
                         std::string_view charset);
// The URLs one engine opens, in order: its trimmed template filled; a template with "|" gives
// one URL per trimmed part longer than 2 characters.
std::vector<std::string> EngineUrls(std::string_view urlTemplate, std::string_view keyword,
                                    std::string_view charset);

// ---- a search ----

// The URLs a search opens, one page window each: with `single` that engine alone, else every
// selected engine in list order. Separators never search.
std::vector<std::string> SearchUrls(const std::vector<SearchEngine>& engines,
                                    std::optional<std::size_t> single, std::string_view keyword,
                                    std::string_view charset);

// Ctrl on an engine: its selection flips. Shift: it becomes the only selected engine.
void ToggleSelected(std::vector<SearchEngine>& engines, std::size_t index);
void SelectOnly(std::vector<SearchEngine>& engines, std::size_t index);

// What the search bar does. A pending action is used once; without one Ctrl+Shift highlights,
// Ctrl or Shift alone finds, nothing held searches with the selected engines.
enum class SearchAction { None = 0, Search = 1, Find = 2, Highlight = 4 };
SearchAction ChooseSearchAction(SearchAction pending, bool ctrl, bool shift);

// What a single-engine command does with the keys held.
enum class EngineClick { Search, ToggleSelection, SelectOnly };
EngineClick ChooseEngineClick(bool ctrl, bool shift);

// A drop on the search bar with no key held, by what lies under the drop point.
enum class SearchBarSpot { Other, Engine, Highlight, Find };
// With keys: Ctrl+Shift highlights, Ctrl finds, Shift only sets the text (None).
SearchAction ChooseDropAction(bool ctrl, bool shift, SearchBarSpot spot);

// The keyword as a search uses it: white space trimmed at both ends.
std::string TrimKeyword(std::string_view keyword);

// Adds keyword as the newest entry unless it is empty, notSave is set or the history holds it
// already (exact comparison); the oldest entries go beyond kMaxSearchKeywords. True when added.
bool AddKeyword(std::vector<std::string>& history, std::string_view keyword, bool notSave);

// An engine name for a menu: cut to maxBytes without splitting a UTF-8 sequence, followed by
// "..." when it was cut.
std::string MenuName(std::string_view name, int maxBytes);

// ---- the engine list editor ----

enum class EngineEditError { None, NeedsKeyword, NameExists, Empty, NoRow };

// Insert and Update: the URL must hold "%s" or "%u" or be "--"; an empty name or URL only with
// the name "--"; Insert refuses a name the list has (except "--"). Name and URL are trimmed (the
// URL only at its start for Update). Insert goes after row `selected`, or at the end.
struct EngineEdit {
    std::string name, url, icon;
};
EngineEditError InsertEngine(std::vector<SearchEngine>& rows, std::optional<std::size_t> selected,
                             const EngineEdit& edit, std::size_t* insertedAt = nullptr);
EngineEditError UpdateEngine(std::vector<SearchEngine>& rows, std::size_t row,
                             const EngineEdit& edit);
// Swaps row with its neighbour above (up) or below; the row keeps its selection. Returns the
// row's new index, or nullopt when it cannot move.
std::optional<std::size_t> MoveEngine(std::vector<SearchEngine>& rows, std::size_t row, bool up);

// Engines that have an icon, in list order: the search bar's buttons.
std::vector<std::size_t> EnginesWithIcon(const std::vector<SearchEngine>& engines);

} // namespace ravelo
