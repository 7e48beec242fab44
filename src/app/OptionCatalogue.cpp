// The option catalogue, the saved set and their checks, all built from Options.def.
#include <iterator>

#include "base/AsciiText.h"

#include "app/Settings.h"

namespace ravelo {

namespace {

// When an option is written and at which place in the save order. Places count from 1; position 0
// means the option has none.
struct SavePlace {
    SaveWhen when;
    int position;
};
constexpr SavePlace NotSaved{SaveWhen::Never, 0};
constexpr SavePlace Saved(int position) {
    return {SaveWhen::Always, position};
}
// The row keeps its place in the order in any case; SaveSettings checks the side bar when it gets
// to the step.
constexpr SavePlace SavedWhileSideBar(int position) {
    return {SaveWhen::WhileSideBar, position};
}

// The member pointer's type picks between the two overloads. Each leaves the other kind of member
// pointer null, which TypesMatchMembers relies on.
constexpr OptionDef Row(std::string_view section, std::string_view key, OptionType type,
                        LoadStage stage, int Settings::*member, int def, SavePlace save) {
    return {section, key, type, stage, def, {}, member, nullptr, save.when, save.position};
}
constexpr OptionDef Row(std::string_view section, std::string_view key, OptionType type,
                        LoadStage stage, std::string Settings::*member, std::string_view def,
                        SavePlace save) {
    return {section, key, type, stage, 0, def, nullptr, member, save.when, save.position};
}

// Options.def is included with macros that turn each option line into a Row call, so the table has
// the order of that file. RAVELO_OPTION uses the key as the member's name too; RAVELO_OPTION_AS
// names the member separately, so that equal keys in different sections can have different
// members. The keyword line expands to nothing in this pass.
constexpr OptionDef kRows[] = {
#define RAVELO_OPTION(section, key, type, def, stage, save)                                        \
    Row(#section, #key, OptionType::type, LoadStage::stage, &Settings::key, def, save),
#define RAVELO_OPTION_AS(section, key, member, type, def, stage, save)                             \
    Row(#section, #key, OptionType::type, LoadStage::stage, &Settings::member, def, save),
#define RAVELO_SEARCH_KEYWORDS(stage, save)
#include "app/Options.def"
#undef RAVELO_SEARCH_KEYWORDS
#undef RAVELO_OPTION_AS
#undef RAVELO_OPTION
};

struct KeywordsRow {
    LoadStage stage;
    SavePlace save;
};
// A second pass over the same file, now with the option lines empty. It takes the stage and save
// place from the keyword line, and there must be exactly one such line.
constexpr KeywordsRow kKeywords = {
#define RAVELO_OPTION(section, key, type, def, stage, save)
#define RAVELO_OPTION_AS(section, key, member, type, def, stage, save)
#define RAVELO_SEARCH_KEYWORDS(stage, save) LoadStage::stage, save
#include "app/Options.def"
#undef RAVELO_SEARCH_KEYWORDS
#undef RAVELO_OPTION_AS
#undef RAVELO_OPTION
};

// ---- checks of the description, at compile time ----

constexpr bool TypesMatchMembers() {
    for (const OptionDef& d : kRows) {
        const bool str = d.type == OptionType::Str;
        // A Str row needs a string member and no int member, and any other type the reverse.
        // Settings.cpp picks the member by type alone, without a null check.
        if (str != (d.strMember != nullptr) || str == (d.intMember != nullptr)) return false;
        if (d.type == OptionType::Bool && d.intDefault != 0 && d.intDefault != 1) return false;
    }
    return true;
}
static_assert(TypesMatchMembers(), "a row's type does not fit its member or default");

constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// A constexpr comparison, so that KeysUnique can run at compile time. FindOption ignores case in
// the same way at run time.
constexpr bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}
constexpr bool KeysUnique() {
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        for (std::size_t j = i + 1; j < std::size(kRows); ++j)
            if (SameName(kRows[i].section, kRows[j].section) &&
                SameName(kRows[i].key, kRows[j].key))
                return false;
    return true;
}
static_assert(KeysUnique(), "a key appears twice (names match without regard to case)");

constexpr int SavedCount() {
    // The keyword rewrite is one save step and is counted along with the options.
    int n = kKeywords.save.position > 0 ? 1 : 0;
    for (const OptionDef& d : kRows)
        if (d.savePosition > 0) ++n;
    return n;
}
// Every place from 1 to the number of saved steps is taken exactly once, and only saved rows
// have a place.
constexpr bool SavePlacesRunFromOne() {
    const int n = SavedCount();
    if (kKeywords.save.when != SaveWhen::Always || kKeywords.save.position <= 0) return false;
    for (const OptionDef& d : kRows)
        if ((d.save == SaveWhen::Never) != (d.savePosition == 0)) return false;
    // With n steps and each place from 1 to n held once, no place can lie above n. Places 1, 2 and
    // 4 give n = 3, and the check fails because nobody holds 3.
    for (int p = 1; p <= n; ++p) {
        int holders = kKeywords.save.position == p ? 1 : 0;
        for (const OptionDef& d : kRows)
            if (d.savePosition == p) ++holders;
        if (holders != 1) return false;
    }
    return true;
}
static_assert(SavePlacesRunFromOne(), "save places must run from 1 without gaps or repeats");

} // namespace

const std::vector<OptionDef>& OptionCatalogue() {
    // Built on the first call and never changed afterwards, so pointers to its rows, as FindOption
    // and SaveOrder give out, stay valid.
    static const std::vector<OptionDef> table(std::begin(kRows), std::end(kRows));
    return table;
}

const OptionDef* FindOption(std::string_view section, std::string_view key) {
    for (const OptionDef& d : OptionCatalogue())
        if (EqualNoCase(d.section, section) && EqualNoCase(d.key, key)) return &d;
    return nullptr;
}

const std::vector<SaveStep>& SaveOrder() {
    static const std::vector<SaveStep> steps = [] {
        // Starts with every step null and puts each option at its place minus one, so place 1 goes
        // to index 0. The compile-time check on save places keeps the index in range.
        std::vector<SaveStep> out(static_cast<std::size_t>(SavedCount()), SaveStep{nullptr});
        for (const OptionDef& d : OptionCatalogue())
            if (d.savePosition > 0) out[static_cast<std::size_t>(d.savePosition - 1)] = {&d};
        return out; // the one place left empty is the keyword rewrite
    }();
    return steps;
}

LoadStage SearchKeywordsStage() {
    return kKeywords.stage;
}

} // namespace ravelo
