/*
 * Computes the tab strip's geometry and cleans its texts, with no state kept between calls.
 * AssignTabRows turns widths into placements, and ScrollOffset reads those placements together
 * with the same widths, so both must get the same list. Sums run in long long and are limited
 * before they return to int. Both text functions pass each character through DecodeUtf8, Harmless
 * and AppendUtf8, so their output is valid UTF-8 whatever the input.
 */
#include "frame/TabLayout.h"

#include <algorithm>
#include <cstdint>

namespace ravelo {

namespace {

int ClampPixels(long long v) {
    return static_cast<int>(std::clamp<long long>(v, kMinTabPixels, kMaxTabPixels));
}

// Decodes one UTF-8 character at text[pos], advancing pos; a malformed or overlong sequence
// gives U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t c = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text; checked first because the loop below reads all
    // len bytes.
    if (pos + len > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // The minimum for each length catches overlong forms: C0 80 decodes to 0, below 0x80, and is
    // refused. Surrogates and values past U+10FFFF are refused too. Only one byte is consumed, so
    // the stray 80 gives a second U+FFFD.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += len;
    return c;
}

// Does not check for surrogates or values out of range; the callers here pass only what DecodeUtf8
// and Harmless return.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Characters that would break a line, hide text or turn its direction in a one-line label.
char32_t Harmless(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return U' ';
    if (c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF)
        return U' ';
    return c;
}

} // namespace

// A strip of 1005 pixels with 10 tabs gives (1005 - 5) / 10 = 100 for styles 0 and 1, and 1005 /
// 10 - 11 = 89 for style 2. The order of the two limits matters: the minimum comes last and so
// wins over a smaller maximum.
int FixedTabWidth(int stripWidth, int tabCount, int style, int maxTabWidth, int minTabWidth) {
    long long w;
    if (tabCount <= 0)
        w = maxTabWidth;
    else if (style == 2)
        w = static_cast<long long>(stripWidth) / tabCount - 11;
    else
        w = (static_cast<long long>(stripWidth) - 5) / tabCount;
    if (w > maxTabWidth) w = maxTabWidth;
    if (w < minTabWidth) w = minTabWidth;
    return ClampPixels(w);
}

TabRows AssignTabRows(const std::vector<int>& widths, int stripWidth, bool multiLine) {
    TabRows out;
    out.tabs.resize(widths.size());
    long long x = 0, widest = 0;
    int row = 0;
    const long long limit = std::max(stripWidth, 1);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        long long w = ClampPixels(widths[i]);
        // Without the x > 0 test a tab wider than the strip would leave an empty row before it.
        // Widths 60, 60, 60 in a strip of 130 put the third tab at x 0 of row 1, since 120 + 60
        // passes 130; the widest row is then 120.
        if (multiLine && x > 0 && x + w > limit) {
            ++row;
            x = 0;
        }
        out.tabs[i].row = row;
        // A single row of a million huge tabs still keeps its positions inside int.
        out.tabs[i].x = static_cast<int>(std::min<long long>(x, INT32_MAX - kMaxTabPixels));
        x += w;
        widest = std::max(widest, x);
    }
    out.rows = row + 1;
    out.rowWidth = static_cast<int>(std::min<long long>(widest, INT32_MAX));
    return out;
}

int ScrollOffset(const TabRows& layout, const std::vector<int>& widths, int stripWidth,
                 int selected, int current) {
    const long long view = std::max(stripWidth, 1);
    const long long maxOffset = std::max<long long>(0, layout.rowWidth - view);
    long long offset = std::clamp<long long>(current, 0, maxOffset);
    // With no valid selection the current offset is only brought back into range, for example
    // after tabs were closed.
    if (selected >= 0 && static_cast<std::size_t>(selected) < layout.tabs.size() &&
        selected < static_cast<int>(widths.size())) {
        long long left = layout.tabs[selected].x;
        long long right = left + ClampPixels(widths[selected]);
        // The right edge is served first and the left edge second, so the left one wins when the
        // tab is wider than the view. With a view of 100 and a tab from 150 to 210, offset 0
        // becomes 110.
        if (right - offset > view) offset = right - view;
        if (left < offset) offset = left;
        offset = std::clamp<long long>(offset, 0, maxOffset);
    }
    return static_cast<int>(offset);
}

// Three rows of 20 pixels give (20 + 3) * 3 = 69 for style 2 and 20 * 3 + 4 = 64 for style 1.
int TabBandHeight(int itemHeight, int rows, int style) {
    long long perRow = std::clamp(itemHeight, kMinTabPixels, kMaxTabPixels);
    long long r = std::max(rows, 1);
    if (style == 2 && r > 1) perRow += 3;
    long long h = perRow * r;
    if (style == 1) h += 4;
    if (style == 0) h += 5;
    return static_cast<int>(std::min<long long>(h, 1 << 24));
}

bool IsWideChar(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x2FFFD) ||
           (c >= 0x30000 && c <= 0x3FFFD);
}

std::string CutTabText(std::string_view title, int tabSize) {
    std::string out;
    long long used = 0;
    std::size_t pos = 0;
    while (pos < title.size()) {
        char32_t c = Harmless(DecodeUtf8(title, pos));
        int cost = IsWideChar(c) ? 2 : 1;
        // Stops at the first character that does not fit, rather than skipping it, so the result
        // is always a prefix of the title. A size of 3 takes one narrow and one wide character;
        // zero or less gives an empty text.
        if (used + cost > tabSize) break;
        used += cost;
        AppendUtf8(out, c);
    }
    return out;
}

std::string TabToolTipText(std::string_view title, int maxChars) {
    std::string out;
    int count = 0;
    std::size_t pos = 0;
    while (pos < title.size()) {
        // Tested only while text remains, so a title of exactly maxChars characters gets no dots.
        // The dots come on top of the limit.
        if (count >= maxChars) {
            out += "...";
            break;
        }
        AppendUtf8(out, Harmless(DecodeUtf8(title, pos)));
        ++count;
    }
    return out;
}

TabDragMove DragMoveFor(int from, int over, int count) {
    TabDragMove m;
    if (from < 0 || over < 0 || from >= count || over >= count || from == over) return m;
    // Moving right, the old item keeps its index: in A B C D E, from 1 to 3 inserts B at 4 and
    // removes 1, giving A C D B E. Moving left, the insertion pushes the old item one place on,
    // hence from + 1.
    if (over > from) {
        m.insertAt = over + 1;
        m.removeAt = from;
    } else {
        m.insertAt = over;
        m.removeAt = from + 1;
    }
    m.newIndex = over;
    return m;
}

bool IsRefusedDropText(std::string_view text) {
    // Leading blanks and controls are skipped, tabs and line breaks inside are dropped.
    std::string head;
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20)
        ++i;
    // Sixteen characters are enough, as the longest prefix, "javascript:", has eleven; a long text
    // is not copied whole.
    for (; i < text.size() && head.size() < 16; ++i) {
        char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        head += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (std::string_view scheme : {"javascript:", "vbscript:", "mailto:"})
        if (head.compare(0, scheme.size(), scheme) == 0) return true;
    return false;
}

} // namespace ravelo
