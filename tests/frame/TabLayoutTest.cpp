#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "frame/TabLayout.h"

namespace ravelo {
namespace {

TEST(TabLayoutTest, FixedWidthFollowsStyleAndClamps) {
    struct Case {
        const char* what;
        int strip, tabs, style, max, min, expected;
    };
    const Case cases[] = {
        {"eight in 400, flat tab: 49 clamped up to 50", 400, 8, 1, 100, 50, 50},
        {"eight in 400, normal tab: the same rule", 400, 8, 0, 100, 50, 50},
        {"four in 400: (400-5)/4 = 98", 400, 4, 1, 100, 50, 98},
        {"two in 400: 197 clamped down to 100", 400, 2, 1, 100, 50, 100},
        {"style 2: 400/4 - 11 = 89", 400, 4, 2, 100, 50, 89},
        {"style 2: 400/8 - 11 = 39 above the minimum", 400, 8, 2, 100, 30, 39},
        {"no tabs: MaxTabWidth", 400, 0, 1, 100, 50, 100},
        {"Max below Min: Min, applied last, wins over the large width", 400, 2, 1, 40, 60, 60},
        {"Max below Min: Min wins over the small width too", 400, 8, 1, 40, 60, 60},
        {"Max below Min with no tabs: Max then Min", 400, 0, 1, 40, 60, 60},
        {"huge tab count: at least one pixel", 400, 1000000, 1, 100, 0, 1},
        {"negative limits never give less than a pixel", 400, 8, 1, -5, -20, 1},
        {"narrow strip", 3, 2, 1, 100, -1, 1},
        {"absurd maximum stays a sane width", INT_MAX, 1, 1, INT_MAX, INT_MAX, kMaxTabPixels},
        {"negative strip width", INT_MIN, 1, 2, 100, 0, 1},
        {"negative tab count acts as none", 400, -3, 1, 70, 50, 70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedTabWidth(c.strip, c.tabs, c.style, c.max, c.min), c.expected) << c.what;
}

TEST(TabLayoutTest, RowsWrapOnlyWhenMultiLine) {
    struct Case {
        const char* what;
        std::vector<int> widths;
        int strip;
        bool multi;
        std::vector<int> rows, xs;
        int rowCount;
    };
    const Case cases[] = {
        {"all fit", {100, 100, 100}, 400, true, {0, 0, 0}, {0, 100, 200}, 1},
        {"exact fit stays in one row",
         {100, 100, 100, 100},
         400,
         true,
         {0, 0, 0, 0},
         {0, 100, 200, 300},
         1},
        {"wraps to a second row", {150, 150, 150}, 400, true, {0, 0, 1}, {0, 150, 0}, 2},
        {"a tab wider than the strip has a row alone",
         {50, 500, 50},
         400,
         true,
         {0, 1, 2},
         {0, 0, 0},
         3},
        {"single row: no wrap, positions go on past the edge",
         {150, 150, 150},
         400,
         false,
         {0, 0, 0},
         {0, 150, 300},
         1},
        {"no tabs: one row", {}, 400, true, {}, {}, 1},
        {"zero and negative widths count as a pixel", {0, -7}, 400, true, {0, 0}, {0, 1}, 1},
        {"zero strip width: one tab per row", {10, 10}, 0, true, {0, 1}, {0, 0}, 2},
    };
    for (const Case& c : cases) {
        TabRows r = AssignTabRows(c.widths, c.strip, c.multi);
        ASSERT_EQ(r.tabs.size(), c.widths.size()) << c.what;
        EXPECT_EQ(r.rows, c.rowCount) << c.what;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            EXPECT_EQ(r.tabs[i].row, c.rows[i]) << c.what << ", tab " << i;
            EXPECT_EQ(r.tabs[i].x, c.xs[i]) << c.what << ", tab " << i;
        }
    }
}

TEST(TabLayoutTest, HugeTabCountsKeepOrderAndRowCount) {
    std::vector<int> widths(100000, 50);
    TabRows multi = AssignTabRows(widths, 400, true); // 8 per row
    EXPECT_EQ(multi.rows, 12500);
    EXPECT_EQ(multi.tabs.back().row, 12499);
    EXPECT_EQ(multi.tabs[8].row, 1);
    TabRows single = AssignTabRows(widths, 400, false);
    EXPECT_EQ(single.rows, 1);
    EXPECT_EQ(single.tabs.back().x, 50 * 99999);
    EXPECT_EQ(single.rowWidth, 50 * 100000);
}

TEST(TabLayoutTest, SingleRowScrollsToShowTheSelectedTab) {
    const std::vector<int> widths(10, 100); // 1000 px in a 400 px strip
    TabRows r = AssignTabRows(widths, 400, false);
    struct Case {
        int selected, current, expected;
    };
    const Case cases[] = {
        {0, 0, 0},     {3, 0, 0},      {4, 0, 100},  {9, 0, 600},    {2, 600, 200},
        {5, 200, 200}, {-1, 900, 600}, {-1, -50, 0}, {42, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollOffset(r, widths, 400, c.selected, c.current), c.expected)
            << "selected " << c.selected << " from " << c.current;
    // A tab wider than the strip shows its left edge.
    const std::vector<int> wide = {100, 900};
    EXPECT_EQ(ScrollOffset(AssignTabRows(wide, 400, false), wide, 400, 1, 0), 100);
}

TEST(TabLayoutTest, BandHeightAddsStyleMargins) {
    struct Case {
        int h, rows, style, expected;
    };
    const Case cases[] = {
        {19, 1, 0, 24}, {19, 1, 1, 23}, {19, 1, 2, 19},  {19, 3, 0, 62}, {19, 3, 1, 61},
        {19, 2, 2, 44}, {19, 0, 1, 23}, {19, -4, 2, 19}, {0, 1, 2, 1},   {19, INT_MAX, 0, 1 << 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabBandHeight(c.h, c.rows, c.style), c.expected)
            << c.h << " x " << c.rows << " style " << c.style;
}

TEST(TabLayoutTest, TabTextCountsWideCharactersTwiceAndCleansControls) {
    struct Case {
        const char* what;
        std::string title;
        int size;
        std::string expected;
    };
    const Case cases[] = {
        {"short title unchanged", "Example", 20, "Example"},
        {"cut to the size", "abcdefghij", 4, "abcd"},
        {"wide characters count two", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 4,
         "\xE4\xB8\xAD\xE6\x96\x87"},
        {"a wide character that would pass the size is left out", "a\xE4\xB8\xAD", 2, "a"},
        {"accented letters are narrow and kept whole", "\xC3\xA9\xC3\xA9\xC3\xA9", 2,
         "\xC3\xA9\xC3\xA9"},
        {"hangul is wide", "\xEA\xB0\x80x", 3, "\xEA\xB0\x80x"},
        {"line break, tab and escape become spaces",
         "a\nb\tc\x1B"
         "d",
         10, "a b c d"},
        {"C1 control and direction override become spaces", "x\xC2\x85y\xE2\x80\xAEz", 10, "x y z"},
        {"malformed bytes become U+FFFD",
         "a\xFF"
         "b",
         10,
         "a\xEF\xBF\xBD"
         "b"},
        {"a truncated sequence at the end", "ab\xE4\xB8", 10, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong encoding refused", "\xC0\xAF", 10, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"size 0 gives empty text", "abc", 0, ""},
        {"negative size gives empty text", "abc", -3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutTabText(c.title, c.size), c.expected) << c.what;
}

TEST(TabLayoutTest, HugeTitlesAreCutAndTooltipsBounded) {
    std::string title(100 * 1024, 'x');
    for (std::size_t i = 0; i < title.size(); i += 97)
        title[i] = '\n';
    std::string cut = CutTabText(title, 20);
    EXPECT_EQ(cut.size(), 20u);
    EXPECT_EQ(cut.find('\n'), std::string::npos);
    std::string tip = TabToolTipText(title);
    EXPECT_EQ(tip.size(), 1003u);
    EXPECT_EQ(tip.substr(1000), "...");
    EXPECT_EQ(tip.find('\n'), std::string::npos);
    EXPECT_EQ(TabToolTipText("Whole title, longer than the tab"),
              "Whole title, longer than the tab");
    // A UTF-8 title is never split inside a character.
    std::string wide;
    for (int i = 0; i < 5000; ++i)
        wide += "\xE4\xB8\xAD";
    EXPECT_EQ(CutTabText(wide, 21).size(), 30u);
    EXPECT_EQ(TabToolTipText(wide, 10).size(), 33u);
}

// Applies a drag move to a list the way the strip does: insert, then remove the old item.
std::vector<std::string> Apply(std::vector<std::string> tabs, int from, int over) {
    TabDragMove m = DragMoveFor(from, over, static_cast<int>(tabs.size()));
    if (m.newIndex < 0) return tabs;
    std::string item = tabs[from];
    tabs.insert(tabs.begin() + m.insertAt, item);
    tabs.erase(tabs.begin() + m.removeAt);
    EXPECT_EQ(tabs[m.newIndex], item);
    return tabs;
}

TEST(TabLayoutTest, DraggingReordersByTheInsertRule) {
    const std::vector<std::string> five = {"A", "B", "C", "D", "E"};
    struct Case {
        const char* what;
        int from, over;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"third onto first puts it first", 2, 0, {"C", "A", "B", "D", "E"}},
        {"first onto third puts it third", 0, 2, {"B", "C", "A", "D", "E"}},
        {"last onto first", 4, 0, {"E", "A", "B", "C", "D"}},
        {"first onto last", 0, 4, {"B", "C", "D", "E", "A"}},
        {"neighbour to the right", 1, 2, {"A", "C", "B", "D", "E"}},
        {"same tab: no change", 3, 3, five},
        {"released outside: no change", 3, -1, five},
        {"out of range: no change", 7, 1, five},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(five, c.from, c.over), c.expected) << c.what;
    EXPECT_EQ(DragMoveFor(0, 2, 5).insertAt, 3);
    EXPECT_EQ(DragMoveFor(2, 0, 5).insertAt, 0);
}

TEST(TabLayoutTest, ScriptAndMailDropsAreRefused) {
    struct Case {
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"http://example.com/", false},
        {"some words to search", false},
        {"javascript:alert(1)", true},
        {"JavaScript:alert(1)", true},
        {"  \tjavascript:void(0)", true},
        {"java\nscript:alert(1)", true},
        {"VBScript:msgbox", true},
        {"mailto:someone@example.com", true},
        {"http://example.com/?q=javascript:", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRefusedDropText(c.text), c.refused) << c.text;
}

} // namespace
} // namespace ravelo
