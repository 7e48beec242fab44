/*
 * Builds the command table from Commands.def, finds entries by number, and takes menu texts and
 * key lists apart. Searches use a separate list of pointers sorted by number, so the table itself,
 * and with it AllCommands, keeps the order of the definitions. Apart from StripAmpersands, the
 * text helpers return views, so the text passed in must outlive their results.
 */
#include "app/Commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ravelo {

namespace {

constexpr std::string_view AccelOf(std::string_view text) {
    const auto tab = text.find('\t');
    return tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
}

constexpr CommandInfo kCommands[] = {
#define RAVELO_COMMAND(name, id, text, keys) {id, text, AccelOf(text), keys},
#include "app/Commands.def"
#undef RAVELO_COMMAND
};

// Sorted by number once, for the binary search in FindCommand.
const std::vector<const CommandInfo*>& SortedCommands() {
    static const std::vector<const CommandInfo*> sorted = [] {
        std::vector<const CommandInfo*> v;
        for (const auto& c : kCommands)
            v.push_back(&c);
        // Being stable, the sort keeps equal numbers in table order, and FindCommand then returns
        // the first of them.
        std::stable_sort(v.begin(), v.end(),
                         [](const CommandInfo* a, const CommandInfo* b) { return a->id < b->id; });
        return v;
    }();
    return sorted;
}

} // namespace

const CommandInfo* FindCommand(int id) {
    const auto& v = SortedCommands();
    auto it = std::lower_bound(v.begin(), v.end(), id,
                               [](const CommandInfo* c, int value) { return c->id < value; });
    // The search stops at the first number not below id, so without the comparison an unused
    // number would return the next command.
    return it != v.end() && (*it)->id == id ? *it : nullptr;
}

std::span<const CommandInfo> AllCommands() {
    return kCommands;
}

std::string_view MenuTextWithoutAccel(std::string_view text) {
    const auto tab = text.find('\t');
    // Ampersands stay in; StripAmpersands removes them.
    return tab == std::string_view::npos ? text : text.substr(0, tab);
}

std::string StripAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "&&" stands for one literal ampersand.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string_view> SplitKeys(std::string_view keys) {
    std::vector<std::string_view> out;
    while (!keys.empty()) {
        const auto comma = keys.find(", ");
        out.push_back(keys.substr(0, comma));
        // The last key has no separator after it, and npos + 2 would wrap around to 1. "F5,
        // Ctrl+R" gives two keys.
        if (comma == std::string_view::npos) break;
        keys.remove_prefix(comma + 2);
    }
    return out;
}

} // namespace ravelo
