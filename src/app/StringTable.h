#pragma once
// The built-in English string table. Numbered texts are looked up through Language::LoadString,
// which prefers the active language file and falls back to these. The list is StringTable.def.
#include <span>
#include <string_view>

namespace ravelo {

namespace str {
#define RAVELO_STRING(name, id, text) inline constexpr int name = id;
#include "app/StringTable.def"
#undef RAVELO_STRING

// Numbers we gave to fixed messages that had none: [OwnFirst, OwnLast].
inline constexpr int OwnFirst = 62000, OwnLast = 62099;
} // namespace str

struct StringInfo {
    int id;
    std::string_view text;
};

// The built-in text of a numbered string; "" for a number that is not in the table.
const char* BuiltinString(int id);
std::span<const StringInfo> AllBuiltinStrings();

} // namespace ravelo
