#pragma once
// Geometry and text rules of the tab strip, free of any toolkit: fixed tab widths, rows, the
// band height, the cut tab text, drag reordering and the drop refusal.
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

// Widths and heights never leave this range, whatever the options say.
inline constexpr int kMinTabPixels = 1;
inline constexpr int kMaxTabPixels = 32767;

// The one width of every tab when AutoTab is on. `style`: 0 Normal Tab, 1 Flat Tab, 2 Flat
// Button. (W - 5) / n for styles 0 and 1, W / n - 11 for style 2, MaxTabWidth for no tabs; then
// above MaxTabWidth gives MaxTabWidth and, after that, below MinTabWidth gives MinTabWidth (so
// MinTabWidth wins when it is the larger). Always within [kMinTabPixels, kMaxTabPixels].
int FixedTabWidth(int stripWidth, int tabCount, int style, int maxTabWidth, int minTabWidth);

struct TabPlacement {
    int row = 0; // 0 is the first row
    int x = 0;   // left edge inside the row, from 0
};

struct TabRows {
    std::vector<TabPlacement> tabs; // one per tab, in tab order
    int rows = 1;                   // at least 1, also with no tabs
    int rowWidth = 0;               // widest row's extent (single row: all tabs side by side)
};

// Places tabs of the given widths (each taken as at least kMinTabPixels) in rows of
// `stripWidth`. With `multiLine` a tab goes to the next row when it would pass the right edge;
// a tab wider than the strip has a row of its own. Without it every tab is in row 0 and the
// ones past the edge are reached by scrolling (ScrollOffset). Linear in the number of tabs.
TabRows AssignTabRows(const std::vector<int>& widths, int stripWidth, bool multiLine);

// Horizontal scroll of a single row that keeps the selected tab in view: the smallest change
// from `current` that shows the whole tab (its left edge when it is wider than the strip),
// never scrolling past the end of the row.
int ScrollOffset(const TabRows& layout, const std::vector<int>& widths, int stripWidth,
                 int selected, int current);

// Height of the strip's band: per row `itemHeight` (+3 for style 2 with several rows), times
// the rows; +4 for style 1, +5 for style 0.
int TabBandHeight(int itemHeight, int rows, int style);

// The tab text: the first `tabSize` characters of a UTF-8 title, a wide (East Asian) character
// counting two; a wide character that would pass the limit is left out whole. Control and
// direction-override characters become spaces, malformed bytes U+FFFD. Reads no further than
// the cut needs.
std::string CutTabText(std::string_view title, int tabSize);

// The tooltip text: the same character clean-up, at most `maxChars` characters, "..." when cut.
std::string TabToolTipText(std::string_view title, int maxChars = 1000);

// Whether a character counts two in the tab text's width.
bool IsWideChar(char32_t c);

// A tab dragged from `from` and released over `over`: the item is inserted at `insertAt` of the
// list that still holds it, then the old item at `removeAt` is taken out; it ends at `newIndex`.
struct TabDragMove {
    int insertAt = -1;
    int removeAt = -1;
    int newIndex = -1; // -1: no change (same tab, outside the strip or out of range)
};
TabDragMove DragMoveFor(int from, int over, int count);

// Dropped text the strip refuses: script and mail addresses ("javascript:", "vbscript:",
// "mailto:" in any case, also behind leading blanks or with tabs and line breaks inside, which
// address parsers drop).
bool IsRefusedDropText(std::string_view text);

} // namespace ravelo
