/*
 * Checks the search logic without any window: reading and writing SearchEngine.ini, turning a
 * keyword into encoded URLs, choosing actions, keeping the keyword history and applying the
 * editor's rules. File tests write raw bytes into a temporary folder, load them with
 * LoadSearchEngines and often pass the engines on to SearchUrls. Most encoding tests name the
 * character set themselves; LocaleTest takes it from the process locale instead, which is shared
 * state that has to be put back after each test.
 */
#include "urlbar/SearchEngines.h"

#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// "中文" (U+4E2D U+6587): UTF-8 E4 B8 AD E6 96 87, GBK D6 D0 CE C4.
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";
// Each byte turns into "%" and two hex digits, so the 6 bytes of kChinese give 18 characters here
// and its 4 GBK bytes give 12 below.
const std::string kChineseUtf8Form = "%E4%B8%AD%E6%96%87";
const std::string kChineseGbkForm = "%D6%D0%CE%C4";

// Owns a fresh directory for the length of one test and deletes it with its contents at the end.
// If the directory can't be made, path_ stays empty and the destructor removes nothing.
class TempFolder {
  public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "rv-search-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and tmpl holds the
        // real name only after the call.
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path_ / name;
        // Truncation lets the cases of a table reuse one name without leftovers from the case
        // before. The stream writes the string's full length, NULs included, and is closed on
        // return, so the caller can read the file at once.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        return file;
    }

  private:
    fs::path path_;
};

// ---------------------------------------------------------------------------------------------
// SearchEngine.ini

TEST(SearchEngineFileTest, LoadsUpToTheFirstMissingOrEmptyName) {
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    struct Case {
        const char* what;
        std::string text;
        Strings names;
    };
    // Numbering starts at 0 and must be unbroken: in "gap after 1" N2 is missing, so N3=d is never
    // reached, and with no N0 the list is empty although N1 exists.
    const std::vector<Case> cases = {
        {"missing file", "", {}},
        {"gap after 1", "[SearchEngine]\nN0=a\nS0=x%s\nN1=b\nN3=d\n", {"a", "b"}},
        {"empty name stops", "[SearchEngine]\nN0=a\nN1=\nN2=c\n", {"a"}},
        {"no N0", "[SearchEngine]\nN1=a\nS1=x\n", {}},
        {"other section", "[Other]\nN0=a\n[SearchEngine]\nN0=b\n", {"b"}},
        {"separator kept", "[SearchEngine]\nN0=a\nN1=--\nN2=c\n", {"a", "--", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty text stands for a file that doesn't exist: nothing here ever creates none.ini.
        const fs::path file =
            c.text.empty() ? dir.Path() / "none.ini" : dir.Write("SearchEngine.ini", c.text);
        Strings names;
        for (const SearchEngine& e : LoadSearchEngines(file))
            names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(SearchEngineFileTest, FieldsDefaultAndLongTemplatesSurvive) {
    TempFolder dir;
    // 4000 characters of padding would show up a value cut by a short fixed-size buffer.
    const std::string longTemplate = "http://h.test/?q=%s&pad=" + std::string(4000, 'x');
    const fs::path file =
        dir.Write("SearchEngine.ini", "[SearchEngine]\nC0=1\nN0=one\nS0=" + longTemplate +
                                          "\nI0=./icons/one.ico\nN1=two\nC1=junk\nN2=three\n"
                                          "S2=no placeholder\nC2=7\n");
    const auto engines = LoadSearchEngines(file);
    ASSERT_EQ(engines.size(), 3u);
    EXPECT_EQ(engines[0].selected, 1);
    EXPECT_EQ(engines[0].urlTemplate, longTemplate);
    EXPECT_EQ(engines[0].icon, "./icons/one.ico");
    EXPECT_EQ(engines[1].selected, 0); // not a number
    EXPECT_EQ(engines[1].urlTemplate, "");
    EXPECT_EQ(engines[1].icon, "");
    // The number is kept as read, not reduced to 1; SearchUrls takes any engine whose value isn't
    // 0 as selected.
    EXPECT_EQ(engines[2].selected, 7);
    // A template without placeholder opens as it stands.
    EXPECT_EQ(SearchUrls(engines, 2, "k", "UTF-8"), Strings{"no placeholder"});
}

TEST(SearchEngineFileTest, SaveWritesTheOrderAndOnlyWhatIsSet) {
    TempFolder dir;
    const fs::path file = dir.Write("SearchEngine.ini", "[SearchEngine]\nN0=old\nN7=stale\n"
                                                        "[Keep]\nx=1\n");
    // The fields are selected, name, urlTemplate and icon, in that order.
    std::vector<SearchEngine> engines = {
        {1, "a", "http://a/?%s", "./a.ico"}, {0, "--", "", ""}, {3, "b", "http://b/?%u", ""}};
    ASSERT_TRUE(SaveSearchEngines(file, engines));
    const IniFile ini(file);
    const auto section = ini.GetSection("SearchEngine");
    Strings keys;
    for (const auto& [key, value] : section)
        keys.push_back(key + "=" + value);
    EXPECT_EQ(keys, (Strings{"C0=1", "N0=a", "S0=http://a/?%s", "I0=./a.ico", "N1=--",
                             "S1=", "C2=3", "N2=b", "S2=http://b/?%u"}));
    EXPECT_EQ(ini.GetString("Keep", "x"), "1");
    const auto back = LoadSearchEngines(file);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].selected, 3);
    EXPECT_EQ(back[0].icon, "./a.ico");
}

TEST(SearchEngineFileTest, ManyEnginesAndJunkAreReadSafely) {
    TempFolder dir;
    std::string text = "[SearchEngine]\n";
    for (int i = 0; i < 700; ++i)
        text += "N" + std::to_string(i) + "=e" + std::to_string(i) + "\nS" + std::to_string(i) +
                "=http://h/?q=%s|http://g/?q=%u||x|\n";
    const auto many = LoadSearchEngines(dir.Write("many.ini", text));
    // As many as there are command numbers.
    ASSERT_EQ(many.size(), kMaxSearchEngines);
    // Names count from e0, so 512 engines end at e511 and the other 188 of the 700 are left out.
    EXPECT_EQ(many.back().name, "e511");
    // The template splits at "|" into five parts; the two empty ones and "x" are too short to be
    // URLs, which leaves two.
    EXPECT_EQ(SearchUrls(many, 499, "k", "UTF-8"), (Strings{"http://h/?q=k", "http://g/?q=k"}));

    // Bytes of every value, NULs and broken lines: whatever is read, nothing breaks.
    std::mt19937 random(9);
    // The generator has a fixed seed, so a failing round comes back on the next run. Odd rounds
    // start with the section header, so that the junk lands where engines are looked for; even
    // rounds mostly have no such section.
    for (int round = 0; round < 50; ++round) {
        std::string junk = round % 2 ? "[SearchEngine]\n" : "";
        const int n = 1 + static_cast<int>(random() % 3000);
        // About one byte in seven comes from the characters that mean something in the file or in
        // a template. The literal has seven of them plus its closing NUL, so an index of 0 to 7
        // stays inside it.
        for (int i = 0; i < n; ++i)
            junk.push_back(
                static_cast<char>(random() % 7 == 0 ? "N0=\n[|%"[random() % 8] : random() % 256));
        const auto engines = LoadSearchEngines(dir.Write("junk.ini", junk));
        for (const SearchEngine& e : engines)
            EXPECT_FALSE(e.name.empty());
        (void)SearchUrls(engines, std::nullopt, "k w", "GBK");
    }
}

// ---------------------------------------------------------------------------------------------
// Keyword forms

TEST(KeywordFormTest, BothFormsOnATableOfKeywords) {
    // codePage is the keyword converted to charset and then percent-encoded; utf8 doesn't depend
    // on charset, so Utf8Form takes only the keyword.
    struct Case {
        std::string keyword, charset, codePage, utf8;
    };
    // A blank becomes "%20" and a real plus "%2B", so the two can't be confused. U+4E2D has no
    // byte in ISO-8859-1: it is first written as "&#20013;", whose "&", "#" and ";" are then
    // escaped, giving "%26%2320013%3B". The keyword with a NUL is built with an explicit length,
    // as it would otherwise end after "a".
    const std::vector<Case> cases = {
        {"abc123", "UTF-8", "abc123", "abc123"},
        {"abc123", "GBK", "abc123", "abc123"},
        {"a b", "UTF-8", "a%20b", "a%20b"},
        {"a b", "GBK", "a%20b", "a%20b"},
        {"100%+x", "UTF-8", "100%25%2Bx", "100%25%2Bx"},
        {kChinese, "UTF-8", kChineseUtf8Form, kChineseUtf8Form},
        {kChinese, "GBK", kChineseGbkForm, kChineseUtf8Form},
        {kChinese, "BIG5", "%A4%A4%A4%E5", kChineseUtf8Form},
        // Not in the character set: sent as a character reference, never dropped.
        {kChinese, "ISO-8859-1", "%26%2320013%3B%26%2325991%3B", kChineseUtf8Form},
        {"\xF0\x9F\x98\x80 x", "GBK", "%26%23128512%3B%20x", "%F0%9F%98%80%20x"},
        // Bytes that are no UTF-8 go on as they came.
        {"a\xFF\xC3", "GBK", "a%FF%C3", "a%FF%C3"},
        {std::string("a\0b", 3), "GBK", "a%00b", "a%00b"},
        {"a\r\nb", "UTF-8", "a%0D%0Ab", "a%0D%0Ab"},
        // A character set nobody knows leaves the bytes as they are.
        {kChinese, "NO-SUCH-CHARSET", kChineseUtf8Form, kChineseUtf8Form},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset + " " + c.keyword);
        EXPECT_EQ(CodePageForm(c.keyword, c.charset), c.codePage);
        EXPECT_EQ(Utf8Form(c.keyword), c.utf8);
    }
}

TEST(KeywordFormTest, HugeKeywordsAreEncodedWhole) {
    std::string huge;
    // 102400 / 6 gives 17066 copies, or 102396 bytes.
    for (int i = 0; i < 100 * 1024 / 6; ++i)
        huge += kChinese;
    // An invalid byte, a NUL and a percent sign come last, so the end is only right if the
    // conversion stops at none of them.
    huge += "\xFF" + std::string(1, '\0') + "%";
    const std::string gbk = CodePageForm(huge, "GBK");
    // 4 GBK bytes per pair, 3 characters per byte, and the three odd bytes at the end.
    EXPECT_EQ(gbk.size(), (huge.size() - 3) / 6 * 4 * 3 + 9);
    EXPECT_EQ(gbk.substr(gbk.size() - 9), "%FF%00%25");
    // No byte of this keyword may stand unescaped, so each one takes exactly three characters.
    EXPECT_EQ(Utf8Form(huge).size(), huge.size() * 3);
}

TEST(KeywordFormTest, TemplatesAreFilledByTheirOwnPlaceholder) {
    struct Case {
        std::string urlTemplate;
        Strings urls;
    };
    // Length is measured after trimming: " x " has three characters but counts as one and is
    // skipped, while "  abc  " is kept as "abc". Each part between bars picks its placeholder for
    // itself.
    const std::vector<Case> cases = {
        {"http://h/?q=%s", {"http://h/?q=a%20b"}},
        {"  http://h/?q=%u&r=%u  ", {"http://h/?q=a%20b&r=a%20b"}},
        // "%u" wins: "%s" stays as it is.
        {"http://h/?q=%u&s=%s", {"http://h/?q=a%20b&s=%s"}},
        {"http://h/fixed", {"http://h/fixed"}},
        {"http://a/?%s|http://b/?%u", {"http://a/?a%20b", "http://b/?a%20b"}},
        // Parts of 2 characters or fewer, empty ones included, are skipped.
        {"|http://a/?%s||ab| x |  abc  |", {"http://a/?a%20b", "abc"}},
        {"|||", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.urlTemplate);
        // With this keyword and UTF-8 both placeholders give "a%20b", so the table shows which one
        // is filled, not which encoding it gets.
        EXPECT_EQ(EngineUrls(c.urlTemplate, "a b", "UTF-8"), c.urls);
    }
}

// The process locale as the encodings see it, restored afterwards.
class LocaleTest : public ::testing::Test {
  protected:
    // Builds a GBK locale once for the whole suite, in a private folder, so that the test doesn't
    // depend on the locales installed. When that fails gbkMade_ stays false, and the GBK checks
    // are skipped instead of failing.
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "rv-locale-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return;
        folder_ = tmpl;
        const std::string command =
            "localedef -i zh_CN -f GBK '" + (folder_ / "zh_CN.GBK").string() + "' >/dev/null 2>&1";
        gbkMade_ = std::system(command.c_str()) == 0 && fs::exists(folder_ / "zh_CN.GBK");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }
    // A null locale only asks for the current one. The answer is copied into a string because
    // later setlocale calls may overwrite the buffer it points to.
    void SetUp() override { before_ = std::setlocale(LC_CTYPE, nullptr); }
    void TearDown() override {
        std::setlocale(LC_CTYPE, before_.c_str());
        ::unsetenv("LOCPATH");
    }
    // Switches the process to the GBK locale made for the suite; false means it can't be used.
    // LOCPATH has to be set first, because setlocale searches that folder for the name.
    static bool UseGbk() {
        if (!gbkMade_) return false;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        return std::setlocale(LC_CTYPE, "zh_CN.GBK") != nullptr;
    }

    static inline fs::path folder_;
    static inline bool gbkMade_ = false;
    std::string before_;
};

TEST_F(LocaleTest, CodePageFormFollowsTheLocale) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(SystemCodePage(), "UTF-8");
    EXPECT_EQ(CodePageForm(kChinese), kChineseUtf8Form);
    const std::vector<SearchEngine> engines = {{1, "s", "http://s/?q=%s", ""},
                                               {1, "u", "http://u/?q=%u", ""}};
    EXPECT_EQ(SearchUrls(engines, std::nullopt, kChinese, SystemCodePage()),
              (Strings{"http://s/?q=" + kChineseUtf8Form, "http://u/?q=" + kChineseUtf8Form}));

    // The UTF-8 checks above have already run by this point; only the GBK ones depend on the built
    // locale.
    if (!UseGbk()) GTEST_SKIP() << "no zh_CN.GBK locale could be made with localedef";
    // The same process answered "UTF-8" a moment ago, so SystemCodePage must ask the locale on
    // each call and not remember its first answer.
    EXPECT_EQ(SystemCodePage(), "GBK");
    EXPECT_EQ(CodePageForm(kChinese), kChineseGbkForm);
    // Only "%s" follows the locale; "%u" gives the UTF-8 form under both.
    EXPECT_EQ(SearchUrls(engines, std::nullopt, kChinese, SystemCodePage()),
              (Strings{"http://s/?q=" + kChineseGbkForm, "http://u/?q=" + kChineseUtf8Form}));
}

// ---------------------------------------------------------------------------------------------
// Searching, selection, actions

TEST(SearchTest, SelectedEnginesInListOrderSeparatorsNever) {
    // The separator is marked as selected and has a template, so it is left out for its name
    // alone. The last engine has the value 2 and two URLs, which come out in template order.
    std::vector<SearchEngine> engines = {{1, "a", "http://a/?%s", ""},
                                         {1, "--", "http://sep/?%s", ""},
                                         {0, "b", "http://b/?%s", ""},
                                         {2, "c", "http://c/?%u|http://d/?%u", ""}};
    EXPECT_EQ(SearchUrls(engines, std::nullopt, "k", "UTF-8"),
              (Strings{"http://a/?k", "http://c/?k", "http://d/?k"}));
    // An explicit index overrides the selection: b is searched although its value is 0. A
    // separator or an index past the end gives no URLs.
    EXPECT_EQ(SearchUrls(engines, 2, "k", "UTF-8"), Strings{"http://b/?k"});
    EXPECT_EQ(SearchUrls(engines, 1, "k", "UTF-8"), Strings{});
    EXPECT_EQ(SearchUrls(engines, 99, "k", "UTF-8"), Strings{});

    ToggleSelected(engines, 2);
    ToggleSelected(engines, 0);
    EXPECT_EQ(engines[2].selected, 1);
    EXPECT_EQ(engines[0].selected, 0);
    // Clears every other row, the separator and the engine with the value 2 included.
    SelectOnly(engines, 0);
    for (std::size_t i = 0; i < engines.size(); ++i)
        EXPECT_EQ(engines[i].selected, i == 0 ? 1 : 0) << i;
    EXPECT_EQ(SearchUrls(engines, std::nullopt, "k", "UTF-8"), Strings{"http://a/?k"});
}

TEST(SearchTest, ActionsByKeysAndDropSpot) {
    using A = SearchAction;
    // The two flags decide only when the first argument is None; an action given there is returned
    // whatever they are.
    EXPECT_EQ(ChooseSearchAction(A::None, false, false), A::Search);
    EXPECT_EQ(ChooseSearchAction(A::None, true, false), A::Find);
    EXPECT_EQ(ChooseSearchAction(A::None, false, true), A::Find);
    EXPECT_EQ(ChooseSearchAction(A::None, true, true), A::Highlight);
    EXPECT_EQ(ChooseSearchAction(A::Highlight, false, false), A::Highlight);
    EXPECT_EQ(ChooseSearchAction(A::Search, true, true), A::Search);

    EXPECT_EQ(ChooseEngineClick(false, false), EngineClick::Search);
    EXPECT_EQ(ChooseEngineClick(true, false), EngineClick::ToggleSelection);
    EXPECT_EQ(ChooseEngineClick(false, true), EngineClick::SelectOnly);

    using S = SearchBarSpot;
    // The first flag settles the action at every spot, and the second flag alone always gives
    // None. Only with both off does the spot count.
    for (S spot : {S::Other, S::Engine, S::Highlight, S::Find}) {
        EXPECT_EQ(ChooseDropAction(true, true, spot), A::Highlight);
        EXPECT_EQ(ChooseDropAction(true, false, spot), A::Find);
        EXPECT_EQ(ChooseDropAction(false, true, spot), A::None);
    }
    EXPECT_EQ(ChooseDropAction(false, false, S::Other), A::Search);
    EXPECT_EQ(ChooseDropAction(false, false, S::Engine), A::Search);
    EXPECT_EQ(ChooseDropAction(false, false, S::Highlight), A::Highlight);
    EXPECT_EQ(ChooseDropAction(false, false, S::Find), A::Find);
}

TEST(KeywordHistoryTest, NewestFirstNoDuplicatesAtMostTwenty) {
    Strings history;
    // The result tells whether the history changed, so it is false for an empty keyword, a
    // repeated one and one that must not be saved.
    EXPECT_FALSE(AddKeyword(history, "", false));
    EXPECT_TRUE(AddKeyword(history, "one", false));
    EXPECT_FALSE(AddKeyword(history, "one", false));
    EXPECT_TRUE(AddKeyword(history, "One", false)); // exact comparison
    EXPECT_FALSE(AddKeyword(history, "two", true)); // NotSaveKeyword
    EXPECT_EQ(history, (Strings{"One", "one"}));
    // With k0 to k29 added on top of two older entries, the newest 20 remain, k29 down to k10;
    // "one" and "One" drop out with the rest.
    for (int i = 0; i < 30; ++i)
        AddKeyword(history, "k" + std::to_string(i), false);
    ASSERT_EQ(history.size(), kMaxSearchKeywords);
    EXPECT_EQ(history.front(), "k29");
    EXPECT_EQ(history.back(), "k10");
    EXPECT_EQ(TrimKeyword(" \t a b \r\n"), "a b");
}

TEST(MenuNameTest, CutsWithoutSplittingACharacter) {
    // The limit counts bytes of the name, and the dots come on top of it: "abcdef" cut at 3 gives
    // six characters. A name that fits exactly gets no dots.
    EXPECT_EQ(MenuName("short", 50), "short");
    EXPECT_EQ(MenuName("abcdef", 3), "abc...");
    // 4 bytes would split the second character (3 bytes each): only the first stays.
    EXPECT_EQ(MenuName(kChinese, 4), "\xE4\xB8\xAD...");
    EXPECT_EQ(MenuName(kChinese, 6), kChinese);
    EXPECT_EQ(MenuName("abc", 0), "...");
}

// ---------------------------------------------------------------------------------------------
// The editor's rules

TEST(EngineEditorTest, InsertUpdateMoveFollowTheRules) {
    using E = EngineEditError;
    std::vector<SearchEngine> rows;
    // Starts at a value no insertion here could give, so that the check for 0 proves it was set.
    std::size_t at = 99;
    EXPECT_EQ(InsertEngine(rows, std::nullopt, {"a", "http://a/", ""}), E::NeedsKeyword);
    EXPECT_EQ(InsertEngine(rows, std::nullopt, {"", "http://a/?%s", ""}), E::Empty);
    EXPECT_EQ(InsertEngine(rows, std::nullopt, {" a ", "  http://a/?%s  ", "i.ico"}, &at), E::None);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(rows[0].name, "a");
    EXPECT_EQ(rows[0].urlTemplate, "http://a/?%s");
    EXPECT_EQ(InsertEngine(rows, std::nullopt, {"a", "http://x/?%u", ""}), E::NameExists);
    EXPECT_EQ(InsertEngine(rows, std::nullopt, {"b", "http://b/?%u", ""}), E::None);
    // After the selected row; separators may repeat and need nothing.
    EXPECT_EQ(InsertEngine(rows, 0, {"--", "", ""}, &at), E::None);
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(InsertEngine(rows, 0, {"--", "", ""}), E::None);
    // A template of "--" is accepted without a placeholder too. With no row selected, the new one
    // goes to the end.
    EXPECT_EQ(InsertEngine(rows, std::nullopt, {"c", "--", ""}), E::None);
    Strings names;
    for (const auto& r : rows)
        names.push_back(r.name);
    // The second separator also went in right after row 0 and pushed the first one down to index
    // 2.
    EXPECT_EQ(names, (Strings{"a", "--", "--", "b", "c"}));

    EXPECT_EQ(UpdateEngine(rows, 3, {"b2", "  http://b2/?%s ", ""}), E::None);
    EXPECT_EQ(rows[3].urlTemplate, "http://b2/?%s "); // trimmed at its start only
    // A refused update must leave the row as it was, name included, so the input is checked before
    // anything is stored.
    EXPECT_EQ(UpdateEngine(rows, 3, {"b3", "nothing", ""}), E::NeedsKeyword);
    EXPECT_EQ(rows[3].name, "b2");
    EXPECT_EQ(UpdateEngine(rows, 9, {"x", "%s", ""}), E::NoRow);

    rows[0].selected = 1;
    // True moves up and false moves down. The result is the row's new index, or nothing at either
    // end of the list, and the whole engine moves, its selection included.
    EXPECT_EQ(MoveEngine(rows, 0, true), std::nullopt);
    EXPECT_EQ(MoveEngine(rows, 0, false), 1u);
    EXPECT_EQ(rows[1].name, "a");
    EXPECT_EQ(rows[1].selected, 1);
    EXPECT_EQ(MoveEngine(rows, 4, false), std::nullopt);
    rows[1].icon = "x.ico";
    rows[2].icon = "sep.ico"; // a separator never gets a button
    // After the move the rows are "--", "a", "--", "b2", "c"; only "a" has an icon and isn't a
    // separator.
    EXPECT_EQ(EnginesWithIcon(rows), (std::vector<std::size_t>{1}));
}

} // namespace
} // namespace ravelo
