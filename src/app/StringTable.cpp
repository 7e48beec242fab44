/*
 * Expands the .def list into one constant array and serves it in two forms: an index of pointers
 * sorted by number for binary search, and a list in .def order for callers that walk the whole
 * table. Both are built on first use and then never change, so the span and text pointers handed
 * out stay valid while the program runs.
 */
#include "app/StringTable.h"

#include <algorithm>
#include <vector>

namespace ravelo {

namespace {

struct Entry {
    int id;
    const char* text;
};

constexpr Entry kStrings[] = {
#define RAVELO_STRING(name, id, text) {id, text},
#include "app/StringTable.def"
#undef RAVELO_STRING
};

const std::vector<StringInfo>& Infos() {
    static const std::vector<StringInfo> infos = [] {
        std::vector<StringInfo> v;
        for (const auto& e : kStrings)
            v.push_back({e.id, e.text});
        return v;
    }();
    return infos;
}

const std::vector<const Entry*>& Sorted() {
    static const std::vector<const Entry*> sorted = [] {
        std::vector<const Entry*> v;
        for (const auto& e : kStrings)
            v.push_back(&e);
        // Stable, so if two entries share a number, the one listed first in the .def is the one
        // lower_bound finds.
        std::stable_sort(v.begin(), v.end(),
                         [](const Entry* a, const Entry* b) { return a->id < b->id; });
        return v;
    }();
    return sorted;
}

} // namespace

const char* BuiltinString(int id) {
    const auto& v = Sorted();
    auto it = std::lower_bound(v.begin(), v.end(), id,
                               [](const Entry* e, int value) { return e->id < value; });
    return it != v.end() && (*it)->id == id ? (*it)->text : "";
}

std::span<const StringInfo> AllBuiltinStrings() {
    return Infos();
}

} // namespace ravelo
