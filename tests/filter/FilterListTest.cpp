/*
 * Tests the pop-up and content filter lists: how patterns match, how filters, exceptions and the
 * Ctrl key combine, and how the lists travel to and from an INI file. Pop-up decisions read their
 * lists directly, while content decisions use tables, so a test that assigns urlFilter or
 * urlUnFilter itself must call RebuildContentTables first. Save works in the background, and
 * WaitForSaves has to come before the file is read. The later tests compare the fast content
 * lookup with a plain scan of the same patterns, on generated and hand-picked input.
 */
#include "filter/FilterList.h"
#include "filter/FilterSwitches.h"

#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace ravelo;

namespace {

// ---- The two wildcard rules ----

struct RuleCase {
    const char* pattern;
    const char* url;
    bool popup;   // the pop-up rule's answer
    bool content; // the content rule's answer (pattern and URL lower-cased first)
};

// The rows with different answers show where the two rules part. For "a*bc*bc" on "abc", the
// pop-up rule takes "a", finds "bc" up to the end and has nothing left for the second "bc", so it
// fails. The content rule checks the tail against the end of the URL on its own, so the same two
// bytes serve twice and it matches. A lone "*" matches no pop-up, yet "**" matches even the empty
// URL.
const RuleCase kRuleCases[] = {
    // Anchored at the start, never at the end for pop-ups; case kept for pop-ups.
    {"ad.*", "ad.site/x.html", true, true},
    {"ad.*", "ad.", true, true},
    {"ad.*", "xad.site", false, false},
    {"ad.*", "AD.site", false, true},
    {"*banner*", "site/banner/1", true, true},
    {"*banner*", "site/BANNER/1", false, true},
    {"*banner", "site/banner123", true, false},
    {"*banner", "site/banner", true, true},
    // "*" alone.
    {"*", "anything", false, true},
    {"*", "", false, true},
    // The content tail must end the URL.
    {"*.swf", "site/AD.SWF", false, true},
    {"*.swf", "site/a.swf?x=1", true, false},
    {"ads.*/*.gif", "ads.site/a/b.gif", true, true},
    {"ads.*/*.gif", "ads.site/a.gif.html", true, false},
    // Empty segments are skipped.
    {"a**b", "axxb", true, true},
    {"a**b", "a", false, false},
    {"a**b", "ab", true, true},
    // The content tail ignores where earlier segments ended; the pop-up rule searches after them.
    {"ab*b", "ab", false, true},
    {"ab*b", "abb", true, true},
    {"a*bc*bc", "abc", false, true},
    {"a*bc*bc", "abcbc", true, true},
    // Middle segments are found in order, each after the previous one.
    {"*b*a*", "ab", false, false},
    {"*a*b*", "ab", true, true},
    {"x*y*z", "xzy", false, false},
    // The URL shorter than the first segment.
    {"abc*", "ab", false, false},
    // "?" is no wildcard.
    {"a?c*", "abc", false, false},
    {"a?c*", "a?cd", true, true},
    // Only stars.
    {"**", "", true, true},
    {"***", "x", true, true},
};

// The pop-up rule gets the raw text, so case counts. The content rule expects both sides already
// turned into keys, and a caller that skips ContentPatternKey would get case-sensitive answers.
TEST(FilterRules, PopupAndContentRulesOnTheTable) {
    for (const RuleCase& c : kRuleCases) {
        EXPECT_EQ(PopupRuleMatches(c.pattern, c.url), c.popup)
            << "pop-up '" << c.pattern << "' on '" << c.url << "'";
        EXPECT_EQ(ContentRuleMatches(ContentPatternKey(c.pattern), ContentPatternKey(c.url)),
                  c.content)
            << "content '" << c.pattern << "' on '" << c.url << "'";
    }
}

// A pattern without a star has to equal the whole URL, so one more slash or another case is a
// miss. The last check shows that a list holding a lone "*" still matches nothing.
TEST(FilterRules, PopupListsMatchExactPatternsByteForByte) {
    FilterList list = {"http://a.example/x", "*tracker*"};
    EXPECT_TRUE(PopupListMatches(list, "http://a.example/x"));
    EXPECT_FALSE(PopupListMatches(list, "http://a.example/x/"));
    EXPECT_FALSE(PopupListMatches(list, "HTTP://a.example/x"));
    EXPECT_TRUE(PopupListMatches(list, "http://b/tracker.js"));
    EXPECT_FALSE(PopupListMatches({"*"}, "http://b/"));
}

// Blanks, tabs and line ends go from both sides, and a text made of them alone becomes the empty
// key. Bytes above 127 pass through unchanged, so multi-byte characters stay whole.
TEST(FilterRules, ContentKeysAreLowerCaseAndStripped) {
    EXPECT_EQ(ContentPatternKey("  Site/Y \t"), "site/y");
    EXPECT_EQ(ContentPatternKey(" \r\n"), "");
    EXPECT_EQ(ContentPatternKey("\xC3\x84*X"), "\xC3\x84*x"); // only ASCII letters fold
}

// ---- The four decisions ----

TEST(FilterDecisions, PopupDecisions) {
    // No rebuild follows these assignments: the pop-up functions look at the lists as they stand.
    FilterLists lists;
    lists.popFilter = {"*ads*", "http://exact.example/pop"};
    lists.popUnFilter = {"*ads.good.example*", "http://exact.example/ok"};
    struct Case {
        const char* url;
        bool ctrl;
        bool inFilter;     // InPopupFilterList
        bool notException; // NotInPopupExceptions
        bool inList;       // InPopupList
    } cases[] = {
        {"http://ads.bad.example/", false, true, true, true},
        {"http://ads.bad.example/", true, false, true, true},
        {"http://ads.good.example/", false, false, false, true}, // the exception wins
        {"http://exact.example/pop", false, true, true, true},
        {"http://exact.example/ok", false, false, false, false},
        {"http://ADS.bad.example/", false, false, true, false}, // case kept
        {"http://clean.example/", false, false, true, false},
    };
    // In each row the first answer is the other two combined: in the list, not an exception, and
    // Ctrl not held. The third row is in the filter list through "*ads*", but the longer exception
    // pattern also matches it, so the filter lets it go.
    for (const Case& c : cases) {
        EXPECT_EQ(lists.InPopupFilterList(c.url, c.ctrl), c.inFilter) << c.url << " " << c.ctrl;
        EXPECT_EQ(lists.NotInPopupExceptions(c.url), c.notException) << c.url;
        EXPECT_EQ(lists.InPopupList(c.url), c.inList) << c.url;
    }
}

// "**" would list any URL, even the empty one, so the answers below come from the Ctrl flag alone.
// The final check asks about "x" again without Ctrl to show that the list was really in force.
TEST(FilterDecisions, CtrlHeldAdmitsEveryUrl) {
    FilterLists lists;
    lists.popFilter = {"**", "x"};
    for (const char* url : {"x", "", "http://a/", "about:blank"})
        EXPECT_FALSE(lists.InPopupFilterList(url, true)) << url;
    EXPECT_TRUE(lists.InPopupFilterList("x", false));
}

TEST(FilterDecisions, ContentDecisions) {
    FilterLists lists;
    lists.urlFilter = {" Site/Y ", "*.SWF", "ads.*/*.gif", "*/banner/*"};
    lists.urlUnFilter = {"*/banner/keep*", "ads.good/a/b.gif"};
    // The content tables are built from the lists. Without this call the assignments above would
    // have no effect on IsAdContent.
    lists.RebuildContentTables();
    struct Case {
        const char* url;
        bool ad;
    } cases[] = {
        {"site/y", true},
        {"SITE/Y", true},
        {"site/y/", false},
        {"x/AD.swf", true},
        {"x/ad.swf?x=1", false},
        {"ads.site/a/b.gif", true},
        {"ads.site/a.gif.html", false},
        {"ads.good/a/b.gif", false}, // exact exception
        {"http://h/banner/a.png", true},
        {"http://h/banner/keep.png", false}, // wildcard exception
        {"http://h/BANNER/KEEP.png", false},
        {"", false},
    };
    // Asks the indexed lookup and the plain scan the same question, so a wrong expectation fails
    // both while an error in the index fails one.
    for (const Case& c : cases) {
        EXPECT_EQ(lists.IsAdContent(c.url), c.ad) << c.url;
        EXPECT_EQ(lists.IsAdContentPlain(c.url), c.ad) << c.url;
    }
}

// Unlike the pop-up rule, the content rule lets a lone "*" match everything, the empty URL
// included. The exception is still consulted, after lower-casing, so B.CSS meets "*.css".
TEST(FilterDecisions, ContentStarAloneFiltersEverythingUnlessExcepted) {
    FilterLists lists;
    lists.urlFilter = {"*"};
    lists.urlUnFilter = {"*.css"};
    lists.RebuildContentTables();
    EXPECT_TRUE(lists.IsAdContent("http://a/b.js"));
    EXPECT_TRUE(lists.IsAdContent(""));
    EXPECT_FALSE(lists.IsAdContent("http://a/B.CSS"));
}

// Freshly made lists answer without a rebuild. NotInPopupExceptions is phrased in the negative, so
// an empty exception list gives true.
TEST(FilterDecisions, EmptyListsMatchNothing) {
    FilterLists lists;
    EXPECT_FALSE(lists.InPopupFilterList("http://a/", false));
    EXPECT_TRUE(lists.NotInPopupExceptions("http://a/"));
    EXPECT_FALSE(lists.IsAdContent("http://a/"));
}

TEST(FilterDecisions, AddingRefusesExactDuplicatesOnly) {
    FilterLists lists;
    EXPECT_TRUE(lists.AddPopupPattern("*pop*"));
    EXPECT_FALSE(lists.AddPopupPattern("*pop*"));
    EXPECT_TRUE(lists.AddPopupPattern("*POP*"));
    EXPECT_EQ(lists.popFilter, (FilterList{"*pop*", "*POP*"}));

    // This question is asked before the pattern is added as well as after, so a stale table or
    // remembered answer would show up below.
    EXPECT_FALSE(lists.IsAdContent("http://x/ad.png"));
    EXPECT_TRUE(lists.AddContentPattern("*/ad.png"));
    EXPECT_TRUE(lists.IsAdContent("http://x/ad.png")); // in effect at once
    EXPECT_FALSE(lists.AddContentPattern("*/ad.png"));
    // The leading blank makes the raw text differ, so the pattern is accepted although both reduce
    // to the same content key. Duplicates are judged on the text as given, not on what it matches.
    EXPECT_TRUE(lists.AddContentPattern(" */ad.png")); // not byte-equal
    EXPECT_EQ(lists.urlFilter.size(), 2u);
}

// The last number remembers switches as bits: 1, 2, 4 and 8 for the first to the fourth. With the
// first and fourth on, the toggle stores 1 + 8 = 9 and turns all four off; from all off, 9 brings
// back just those two. The old number is replaced when something was on and kept when nothing was.
// A bit beyond the four, such as 16, switches nothing and survives.
TEST(FilterSwitchesTest, MasterToggle) {
    struct Case {
        FilterSwitches before;
        FilterSwitches after;
    } cases[] = {
        // Some on: remember exactly those, turn all off.
        {{true, false, false, true, 15}, {false, false, false, false, 9}},
        {{false, true, true, false, 1}, {false, false, false, false, 6}},
        // All off: restore the remembered ones.
        {{false, false, false, false, 9}, {true, false, false, true, 9}},
        {{false, false, false, false, 15}, {true, true, true, true, 15}},
        {{false, false, false, false, 0}, {false, false, false, false, 0}},
        {{false, false, false, false, 2 | 16}, {false, true, false, false, 2 | 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToggleAllFilters(c.before), c.after) << c.before.enableFilter;
    // Toggling twice restores the switches but not the number: the first toggle replaces 15 with
    // 9, which describes what was on.
    FilterSwitches s{true, false, false, true, 15};
    EXPECT_EQ(ToggleAllFilters(ToggleAllFilters(s)), (FilterSwitches{true, false, false, true, 9}));
}

// ---- Filter.ini ----

class FilterFileTest : public ::testing::Test {
  protected:
    // mkdtemp writes the folder's real name over the six X characters, so it needs a writable
    // string. Each test gets its own folder. Filter.ini is only named here and does not exist
    // until a test or a save writes it.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ravelo-filter-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ / "Filter.ini";
    }
    // The error_code form keeps a failed clean-up from throwing out of TearDown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Binary mode keeps line ends and odd bytes as given, and truncation lets one test write
    // several files in turn under the same path.
    void WriteFile(std::string_view text) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string ReadFile() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Key names of a section, in file order.
    std::vector<std::string> Keys(std::string_view section) const {
        // Returns the key names as stored, so a test can see leftover or misnumbered keys that
        // Load would never reach.
        std::vector<std::string> out;
        for (auto& [k, v] : IniFile(path_).GetSection(section, 1 << 30))
            out.push_back(k);
        return out;
    }

    fs::path dir_;
    fs::path path_;
};

// Both pop-up sections number their keys with pop and both content sections with url, so pop3
// inside UrlFilter is passed over. Values lose the blanks around them but keep their case in the
// list; the content key folds it later, which is why "*.Gif" catches A.GIF. No rebuild is called
// after Load, as it leaves the content tables ready.
TEST_F(FilterFileTest, LoadsFourSectionsWithTheirPrefixes) {
    WriteFile("[PopFilter]\npop1=*a*\npop2= B \n[PopUnFilter]\npop1=c\n"
              "[UrlFilter]\nurl1=*.Gif\nurl2=*/ad/*\npop3=ignored\n[UrlUnFilter]\nurl1=*ok*\n");
    FilterLists lists;
    lists.Load(IniFile(path_));
    EXPECT_EQ(lists.popFilter, (FilterList{"*a*", "B"}));
    EXPECT_EQ(lists.popUnFilter, (FilterList{"c"}));
    EXPECT_EQ(lists.urlFilter, (FilterList{"*.Gif", "*/ad/*"}));
    EXPECT_EQ(lists.urlUnFilter, (FilterList{"*ok*"}));
    EXPECT_TRUE(lists.IsAdContent("http://x/A.GIF"));
    EXPECT_FALSE(lists.IsAdContent("http://ok/a.gif"));
}

// Keys are asked for by number from 1 upwards until one is absent or empty, so whatever follows a
// gap is not loaded. A quoted empty value counts as empty too. Key names ignore case, but pop01 is
// not pop1.
TEST_F(FilterFileTest, LoadingStopsAtTheFirstGapOrEmptyValue) {
    struct Case {
        const char* section;
        FilterList expected;
    } cases[] = {
        {"[PopFilter]\npop1=a\npop2=b\npop4=d\n", {"a", "b"}},
        {"[PopFilter]\npop2=b\npop3=c\n", {}},
        {"[PopFilter]\npop1=\npop2=b\n", {}},
        {"[PopFilter]\npop1=a\npop2=\"\"\npop3=c\n", {"a"}},
        {"[PopFilter]\npop01=a\n", {}},
        {"[PopFilter]\nPOP1=a\nPop2=b\n", {"a", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        WriteFile(c.section);
        FilterLists lists;
        lists.Load(IniFile(path_));
        EXPECT_EQ(lists.popFilter, c.expected) << c.section;
    }
}

// The second value has 1022 letters and then a three-byte character at bytes 1023 to 1025. Cutting
// at 1023 would keep one byte of it, so the whole character goes and 1022 remain. The third value
// is exactly at the limit and stays whole.
TEST_F(FilterFileTest, LongValuesAreCutTo1023BytesOnACharacterBoundary) {
    std::string ascii(1500, 'a');
    // 1022 ASCII bytes then a 3-byte character across the limit.
    std::string wide = std::string(1022, 'b') + "\xE2\x82\xAC" + "tail";
    WriteFile("[PopFilter]\npop1=" + ascii + "\npop2=" + wide + "\npop3=" + std::string(1023, 'c') +
              "\n");
    FilterLists lists;
    lists.Load(IniFile(path_));
    ASSERT_EQ(lists.popFilter.size(), 3u);
    EXPECT_EQ(lists.popFilter[0], std::string(1023, 'a'));
    EXPECT_EQ(lists.popFilter[1], std::string(1022, 'b'));
    EXPECT_EQ(lists.popFilter[2], std::string(1023, 'c'));
}

TEST_F(FilterFileTest, BinaryJunkLoadsWithoutHarm) {
    std::string junk = "[UrlFilter]\nurl1=*\x01\x02\xFF\xFE*\nurl2=";
    // The explicit length of 4 is needed because a plain literal would end at its first zero byte.
    junk += std::string("\0\0x*", 4);
    junk += "\nurl3=\x80\x80\x80\n[PopFilter\x00]\npop1=\xC3\n";
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i)
        junk += static_cast<char>(rng());
    WriteFile(junk);
    FilterLists lists;
    lists.Load(IniFile(path_));
    // The first entry stands before the random bytes, so at least that one must load. How many
    // more appear depends on the noise, hence a lower bound and a length limit instead of an exact
    // list.
    EXPECT_GE(lists.urlFilter.size(), 1u);
    for (const std::string& p : lists.urlFilter)
        EXPECT_LE(p.size(), 1023u);
    EXPECT_EQ(lists.IsAdContent("a\x01\x02\xFF\xFE"), lists.IsAdContentPlain("a\x01\x02\xFF\xFE"));
    EXPECT_TRUE(lists.IsAdContent("a\x01\x02\xFF\xFE"));
    for (int i = 0; i < 200; ++i) {
        std::string url;
        for (int j = 0; j < 30; ++j)
            url += static_cast<char>(rng());
        // No answer is known for random bytes, so the test asks only that the index and the scan
        // agree.
        EXPECT_EQ(lists.IsAdContent(url), lists.IsAdContentPlain(url));
    }
}

TEST_F(FilterFileTest, OnlyStarsAndQuestionMarks) {
    WriteFile("[PopFilter]\npop1=*\npop2=?\n[UrlFilter]\nurl1=?\nurl2=??*\n");
    FilterLists lists;
    lists.Load(IniFile(path_));
    EXPECT_FALSE(lists.InPopupFilterList("http://a/", false)); // "*" matches no pop-up
    EXPECT_TRUE(lists.InPopupFilterList("?", false));
    EXPECT_TRUE(lists.IsAdContent("?"));
    EXPECT_TRUE(lists.IsAdContent("??x"));
    EXPECT_FALSE(lists.IsAdContent("http://a/"));

    // Loading into the same object again replaces what it held. The address refused a moment ago
    // is now filtered, and the index has noted that one of its patterns matches everything.
    WriteFile("[UrlFilter]\nurl1=*\nurl2=**\n");
    lists.Load(IniFile(path_));
    EXPECT_TRUE(lists.IsAdContent("http://a/"));
    EXPECT_TRUE(lists.ContentFilterTable().Index().GetStats().matchesAll);
}

// Besides the size, the misses check precision: host100001 is one past the last pattern, and the
// last URL lacks the slash that each pattern requires after the host.
TEST_F(FilterFileTest, HundredThousandPatternsLoadAndDecide) {
    std::string text = "[UrlFilter]\n";
    for (int i = 1; i <= 100000; ++i)
        text += "url" + std::to_string(i) + "=*://host" + std::to_string(i) + ".example/*\n";
    WriteFile(text);
    FilterLists lists;
    lists.Load(IniFile(path_));
    ASSERT_EQ(lists.urlFilter.size(), 100000u);
    EXPECT_TRUE(lists.IsAdContent("http://host99999.example/a.js"));
    EXPECT_TRUE(lists.IsAdContent("https://HOST1.example/"));
    EXPECT_FALSE(lists.IsAdContent("http://host100001.example/a.js"));
    EXPECT_FALSE(lists.IsAdContent("http://host1.example"));
}

// Five pop-up patterns shrink to three, so a save that merely overwrote keys would leave pop4 and
// pop5 behind. The emptied exception list must lose its old key as well, while sections of other
// kinds stay as they were.
TEST_F(FilterFileTest, SaveReplacesBothSectionsOfItsKindOnly) {
    WriteFile("[PopFilter]\npop1=1\npop2=2\npop3=3\npop4=4\npop5=5\n[PopUnFilter]\npop1=x\n"
              "[UrlFilter]\nurl1=keep\n[Other]\na=b\n");
    FilterLists lists;
    lists.Load(IniFile(path_));
    lists.popFilter = {"a", "b", "c"};
    lists.popUnFilter = {};
    // Changed in memory but outside the kind saved next, so the file must still say keep after the
    // first save and take the new value with the second.
    lists.urlFilter = {"changed"};
    lists.Save(FilterLists::kPopupKind, path_);
    lists.WaitForSaves();
    EXPECT_EQ(Keys("PopFilter"), (std::vector<std::string>{"pop1", "pop2", "pop3"}));
    EXPECT_TRUE(Keys("PopUnFilter").empty());
    IniFile ini(path_);
    EXPECT_EQ(ini.GetString("PopFilter", "pop3"), "c");
    EXPECT_EQ(ini.GetString("UrlFilter", "url1"), "keep");
    EXPECT_EQ(ini.GetString("Other", "a"), "b");

    lists.urlUnFilter = {"u1", "u2"};
    lists.Save(FilterLists::kContentKind, path_);
    lists.WaitForSaves();
    EXPECT_EQ(Keys("UrlFilter"), (std::vector<std::string>{"url1"}));
    EXPECT_EQ(Keys("UrlUnFilter"), (std::vector<std::string>{"url1", "url2"}));
    // The ini object was made before the second save, so its answer has to come from the file as
    // it is now.
    EXPECT_EQ(ini.GetString("UrlFilter", "url1"), "changed");

    FilterLists again;
    again.Load(IniFile(path_));
    EXPECT_EQ(again.popFilter, lists.popFilter);
    EXPECT_EQ(again.urlUnFilter, lists.urlUnFilter);
}

TEST_F(FilterFileTest, SaveWritesTheListsAsTheyWereWhenAsked) {
    FilterLists lists;
    for (int i = 0; i < 20000; ++i)
        lists.popFilter.push_back("*p" + std::to_string(i) + "*");
    // A copy taken before the save; the live list can no longer serve as the expected value once
    // it changes below.
    FilterList asked = lists.popFilter;
    lists.Save(FilterLists::kPopupKind, path_);
    // The live list changes at once, while the worker may still be writing.
    for (int i = 0; i < 1000; ++i) {
        // Adding one and dropping the first keeps the size at 20000 while the contents shift, so a
        // comparison of sizes alone would not notice a save that read the live list.
        lists.popFilter.push_back("late");
        lists.popFilter.erase(lists.popFilter.begin());
    }
    lists.WaitForSaves();
    FilterLists loaded;
    loaded.Load(IniFile(path_));
    EXPECT_EQ(loaded.popFilter, asked);
}

TEST_F(FilterFileTest, OverlappingSavesEndWithTheLatestLists) {
    FilterLists lists;
    for (int round = 1; round <= 30; ++round) {
        // Round n holds n copies of "r" followed by n. The loaded list thus tells which save came
        // last, and a mixture of two saves could not pass for the thirtieth.
        lists.urlFilter.assign(static_cast<std::size_t>(round), "r" + std::to_string(round));
        lists.Save(FilterLists::kContentKind, path_);
    }
    lists.WaitForSaves();
    FilterLists loaded;
    loaded.Load(IniFile(path_));
    EXPECT_EQ(loaded.urlFilter, FilterList(30, "r30"));
}

TEST_F(FilterFileTest, DefaultFileLoadsUnderTheseRules) {
    // Reads the file from the source tree through a path set by the build, not from the temporary
    // folder. The counts are lower bounds so that the default lists may grow, but the patterns
    // behind the two positive answers must stay.
    fs::path def = fs::path(RAVELO_SOURCE_DIR) / "resources/Resource/Filter.ini.default";
    ASSERT_TRUE(fs::exists(def));
    FilterLists lists;
    lists.Load(IniFile(def));
    EXPECT_GE(lists.popFilter.size(), 5u);
    EXPECT_GE(lists.urlFilter.size(), 5u);
    EXPECT_TRUE(lists.IsAdContent("https://ad.doubleclick.net/ddm/x"));
    EXPECT_FALSE(lists.IsAdContent("https://example.org/index.html"));
    EXPECT_TRUE(lists.InPopupFilterList("http://www.popads.net/x", false));
}

// ---- The index against the plain scan ----

// Patterns and URLs from a small alphabet so that many of them meet, in shapes that stress the
// index: many stars, empty segments, repeated letters, tails that overlap earlier segments,
// segments shorter than a gram.
class Shapes {
  public:
    explicit Shapes(std::uint32_t seed) : rng_(seed) {}

    std::string Text(int maxLen) {
        // The letter a stands in the alphabet twice and so is drawn twice as often, which makes
        // repeats and overlaps likely. The star is last, at index 8, just out of reach of Pick(0,
        // 7).
        static constexpr char kAlphabet[] = "aab.c/:x*";
        std::string s;
        int len = Pick(0, maxLen);
        for (int i = 0; i < len; ++i)
            s += kAlphabet[Pick(0, 7)]; // no "*" in texts
        return s;
    }

    // Each shape has a fixed share of ten draws, and the default takes the remaining three. Adding
    // a case or a draw shifts all later output of a seed, so the tests' expected shares of matches
    // may need another look.
    std::string Pattern() {
        switch (Pick(0, 9)) {
        case 0: // stars only
            return std::string(static_cast<std::size_t>(Pick(1, 3)), '*');
        case 1: // a run of one letter, star, a run again: overlapping tails
            return std::string(static_cast<std::size_t>(Pick(1, 6)), 'a') + "*" +
                   std::string(static_cast<std::size_t>(Pick(1, 6)), 'a');
        case 2: { // several stars between short pieces, some empty
            std::string p;
            int parts = Pick(2, 6);
            for (int i = 0; i < parts; ++i) {
                // One join in three is a double star, which leaves an empty segment between
                // pieces. Text may also return nothing and have the same effect.
                if (i) p += Pick(0, 2) ? "*" : "**";
                p += Text(3);
            }
            return p;
        }
        case 3: // like a converted ad list entry
            return "*://" + Text(6) + "/*";
        case 4:
            return "*." + Text(8) + "/*";
        case 5:
            return "*/" + Text(5) + "/" + Text(4) + "*";
        case 6: // anchored start, short
            return Text(2) + "*" + Text(2);
        default: {
            std::string p = Text(10);
            // The upper bound includes the size itself, so the star can land before the first
            // character, between two or after the last. Half of the patterns then get a second
            // one.
            std::size_t at = p.empty() ? 0 : static_cast<std::size_t>(Pick(0, int(p.size())));
            p.insert(at, "*");
            if (Pick(0, 1)) p.insert(static_cast<std::size_t>(Pick(0, int(p.size()))), "*");
            return p;
        }
        }
    }

    // The run of a's meets the patterns made of such runs, where a tail can overlap the segment
    // before it. One scheme-like URL in three carries a second address in its query.
    std::string Url() {
        switch (Pick(0, 3)) {
        case 0:
            return Text(12);
        case 1: // host runs after "://", dotted tails before "/", a second scheme inside
            return Text(4) + "://" + Text(8) + "/" + Text(10) +
                   (Pick(0, 2) ? "" : "?u=" + Text(3) + "://" + Text(6) + "/" + Text(3));
        case 2:
            return std::string(static_cast<std::size_t>(Pick(0, 12)), 'a');
        default:
            return "x." + Text(8) + "/" + Text(5) + "/" + Text(6);
        }
    }

    // Both ends are included. The standard fixes the generator's output but not the
    // distribution's, so a seed repeats its patterns with the same library and may give others
    // with a different one.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    std::mt19937 rng_;
};

TEST(ContentIndexTest, AgreesWithThePlainScanOnGeneratedPatternsAndUrls) {
    std::size_t matched = 0, total = 0, hostFiled = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Shapes gen(seed);
        std::vector<std::string> patterns;
        // A stars-only pattern makes every answer "yes": only a few sets keep them.
        bool keepStarsOnly = seed % 8 == 0;
        int count = gen.Pick(1, 300);
        for (int i = 0; i < count; ++i) {
            std::string p = gen.Pattern();
            if (p.find('*') == std::string::npos) p += '*';
            if (p.find_first_not_of('*') == std::string::npos && !keepStarsOnly) p = "*ab*";
            patterns.push_back(p);
        }
        ContentIndex index;
        index.Build(patterns);
        // Repeated patterns count each time: the generator and the "*ab*" substitute produce many,
        // and the expected number is that of the list as given.
        ASSERT_EQ(index.PatternCount(), patterns.size());
        hostFiled += index.GetStats().byHost;
        for (int i = 0; i < 400; ++i) {
            std::string url = gen.Url();
            // The scan is the reference. Its result is kept so that the message, the comparison
            // and the tally use one answer.
            bool plain = index.MatchesPlain(url);
            ASSERT_EQ(index.Matches(url), plain)
                << "seed " << seed << " url '" << url << "' over " << patterns.size();
            matched += plain;
            ++total;
        }
    }
    // Both answers occur often enough for the comparison to mean something, and the host table
    // took part.
    EXPECT_GT(hostFiled, 0u);
    // With 40 sets of 400 URLs, the total is 16000, so more than 1600 must match and fewer than
    // 14400. If a change to the generator breaks these bounds, the comparison has lost its worth
    // even though it passes.
    EXPECT_GT(matched, total / 10);
    EXPECT_LT(matched, total - total / 10);
}

TEST(ContentIndexTest, AgreesOnEveryPatternAloneAndWithTheFallbackPaths) {
    Shapes gen(99);
    std::vector<std::string> urls;
    for (int i = 0; i < 300; ++i)
        urls.push_back(gen.Url());
    // Each shape alone, so that every filing path (host, long gram, 3-byte segment, first byte,
    // last byte, always tried, matches all) decides by itself; hosts with dots, colons, an empty
    // label, and the host-like shapes that are not hosts.
    const char* shapes[] = {"*aaaa*", "*aab*",      "a*",        "*a",      "*a*",     "ab*b",
                            "*://*",  "x.*b",       "**",        "*/a/*",   "a*a",     "*aa*aa",
                            "*:/*",   "*://ab.c/*", "*://a:b/*", "*.c/*",   "*.b.c/*", "*..c/*",
                            "*:///*", "*./*",       "*.a/b/*",   "*://a*/*"};
    // With a single pattern in the index, no other can hide a miss. The rule function is called
    // without ContentPatternKey because these patterns and the generated URLs are already
    // lower-case.
    for (const char* p : shapes) {
        ContentIndex index;
        index.Build({p});
        for (const std::string& url : urls)
            ASSERT_EQ(index.Matches(url), ContentRuleMatches(p, url)) << p << " on " << url;
    }
    // One "**" among the others is enough for the whole index to match everything, which is why
    // the next one is built without it.
    ContentIndex all;
    all.Build(std::vector<std::string>(std::begin(shapes), std::end(shapes)));
    EXPECT_TRUE(all.GetStats().matchesAll);
    ContentIndex noStarsOnly;
    std::vector<std::string> mixed(std::begin(shapes), std::end(shapes));
    // The shapes list has to keep its "**": without it find would return the end, and erasing that
    // is undefined.
    mixed.erase(std::find(mixed.begin(), mixed.end(), std::string("**")));
    noStarsOnly.Build(mixed);
    const auto& st = noStarsOnly.GetStats();
    // Confirms that each way of filing a pattern has at least one member. A new filing rule could
    // empty one of them, and the agreement tests would then pass without using it.
    EXPECT_GT(st.byGram4, 0u);
    EXPECT_GT(st.byGram3, 0u);
    EXPECT_GT(st.byFirstByte, 0u);
    EXPECT_GT(st.byLastByte, 0u);
    EXPECT_GT(st.alwaysTried, 0u);
    EXPECT_GT(st.byHost, 0u);
    for (const std::string& url : urls)
        ASSERT_EQ(noStarsOnly.Matches(url), noStarsOnly.MatchesPlain(url)) << url;
}

// URLs and patterns built from pieces of real addresses: ports, user-info, "?" and "%" in hosts,
// upper case, bytes above 127, the ASCII neighbours of the letters, long enough to cross every
// block the index reads at once.
class Pieces {
  public:
    explicit Pieces(std::uint32_t seed) : rng_(seed) {}

    // Joins whole pieces, not letters, so delimiters end up in odd places such as inside a host or
    // twice in a row. The upper index comes from the array size, so pieces can be added without
    // touching the loop.
    std::string Text(int maxPieces) {
        static const char* const kPieces[] = {"ads",
                                              "AdS",
                                              "banner",
                                              "x.y",
                                              ".com",
                                              ":8080",
                                              "user:pw@",
                                              "?",
                                              "?q=1",
                                              "%41",
                                              "\xc3\xa9",
                                              "\xff",
                                              "xn--bcher-kva",
                                              "/",
                                              ".",
                                              "-",
                                              "_",
                                              "@",
                                              "[",
                                              "`",
                                              "{",
                                              "Z",
                                              "z",
                                              "0",
                                              "//",
                                              "://",
                                              "www.",
                                              "a",
                                              "b.c",
                                              "track"};
        std::string s;
        int count = Pick(0, maxPieces);
        for (int i = 0; i < count; ++i)
            s += kPieces[Pick(0, static_cast<int>(std::size(kPieces)) - 1)];
        return s;
    }

    // Half of the draws fall to the default, which puts a star before each piece of text. Its
    // closing star is added every other time, so both open tails and tails that must end the URL
    // occur.
    std::string Pattern() {
        switch (Pick(0, 7)) {
        case 0:
            return "*://" + Text(4) + "/*";
        case 1:
            return "*." + Text(4) + "/*";
        case 2: // only stars and question marks
            return std::string(static_cast<std::size_t>(Pick(1, 3)), '*') +
                   std::string(static_cast<std::size_t>(Pick(0, 3)), '?');
        case 3:
            return Text(3) + "*" + Text(3);
        default: {
            std::string p;
            int parts = Pick(1, 4);
            for (int i = 0; i < parts; ++i)
                p += (Pick(0, 3) ? "*" : "**") + Text(3);
            return Pick(0, 1) ? p : p + "*";
        }
        }
    }

    // One scheme in four is in capitals and must be folded before any host lookup can work.
    // User-info, port and a second address in the query come and go independently of each other.
    std::string Url() {
        std::string u = Pick(0, 3) ? "https://" : "HTTP://";
        if (Pick(0, 3) == 0) u += "user:pw@";
        u += Text(5);
        if (Pick(0, 1)) u += ":" + std::to_string(Pick(1, 65535));
        u += "/" + Text(8);
        if (Pick(0, 2) == 0) u += "?u=" + Text(4) + "://" + Text(3) + "/";
        return u;
    }

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    std::mt19937 rng_;
};

// Goes through FilterLists instead of a bare index, so key making, the exception list and the
// filter list take part in each answer. Seeds 4, 8 and 12 may keep patterns made of stars alone.
TEST(ContentIndexTest, AgreesOnAddressPiecesThroughTheLists) {
    int yes = 0, total = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Pieces gen(seed);
        FilterLists lists;
        int count = gen.Pick(1, 400);
        for (int i = 0; i < count; ++i) {
            std::string p = gen.Pattern();
            // Stars-only patterns would list every URL: only a few of the sets keep them.
            if (ContentPatternKey(p).find_first_not_of('*') == std::string::npos && seed % 4 != 0)
                p = "*zz*";
            (i % 9 == 0 ? lists.urlUnFilter : lists.urlFilter).push_back(p);
        }
        lists.RebuildContentTables();
        for (int i = 0; i < 600; ++i) {
            std::string url = gen.Url();
            bool plain = lists.IsAdContentPlain(url);
            ASSERT_EQ(lists.IsAdContent(url), plain) << "seed " << seed << " url '" << url << "'";
            yes += plain;
            ++total;
        }
    }
    // The 12 sets ask about 600 URLs each, 7200 in all, so more than 360 and fewer than 6840 must
    // be filtered.
    EXPECT_GT(yes, total / 20);
    EXPECT_LT(yes, total - total / 20);
}

// More grams of one URL pass the filters than the index holds back for after its pass: those
// beyond are looked up and tried at once, and the answer stays that of the scan.
TEST(ContentIndexTest, AgreesWhenOneUrlHoldsMoreFiledGramsThanAreHeldBack) {
    std::vector<std::string> patterns;
    std::string url = "https://host.example/";
    // The URL holds all 60 grams, each followed by a slash. Every pattern therefore passes the
    // gram lookup and fails only on its tail, which the URL does not end with.
    for (int i = 0; i < 60; ++i) {
        std::string gram = "k" + std::to_string(1000000 + i); // 8 bytes each
        url += gram + "/";
        patterns.push_back("*" + gram + "*never-there"); // found, then refused by its tail
    }
    ContentIndex none;
    none.Build(patterns);
    EXPECT_FALSE(none.Matches(url));
    EXPECT_EQ(none.Matches(url), none.MatchesPlain(url));
    // A pattern that does match, filed under a gram late in the URL; and one early.
    for (const char* extra : {"*k1000059/*", "*k1000000/k1000001/*"}) {
        std::vector<std::string> with = patterns;
        with.push_back(extra);
        ContentIndex index;
        index.Build(with);
        EXPECT_TRUE(index.MatchesPlain(url)) << extra;
        EXPECT_TRUE(index.Matches(url)) << extra;
    }
}

// Host runs, "://" and segments placed at every offset of the 16- and 64-byte blocks the index
// reads, with host labels longer than one 8-byte load.
TEST(ContentIndexTest, AgreesAtEveryOffsetOfTheBlocksItReads) {
    const std::vector<std::string> patterns = {
        "*://ad.host.net/*", "*.tracker.org/*", "*/x/y*", "*.gif", "*ab*ba", "*a.b/*",
        "*://cdn.a-rather-long-label-of-bytes.example/*", "*.long-label-0123456789.net/*",
        "*://dotless-host/*"};
    ContentIndex index;
    index.Build(patterns);
    // The list pairs hits with near misses: a host one letter short, a file ending followed by one
    // more character, a host without the dot that its pattern asks for. Some of them turn into
    // hits behind a head such as "x.", and the scan decides which.
    const std::vector<std::string> tails = {"ad.host.net/",
                                            "www.tracker.org/a",
                                            "q/x/yz",
                                            "p.gif",
                                            "abba",
                                            "a.b/",
                                            "ad.host.ne/",
                                            "tracker.org/",
                                            "ab.gif?",
                                            "cdn.a-rather-long-label-of-bytes.example/",
                                            "cdn.a-rather-long-label-of-bytes.exampl/",
                                            "s.long-label-0123456789.net/x",
                                            "long-label-0123456789.net/",
                                            "dotless-host/",
                                            "dotless-hos/"};
    std::size_t matched = 0;
    // Padding from 0 to 139 moves each text across more than two blocks of 64 bytes. It is put
    // before the head, between head and tail, and as a first host label, so that the start of the
    // URL, the host and the distance between them all shift.
    for (std::size_t pad = 0; pad < 140; ++pad)
        for (const std::string& tail : tails)
            for (const char* head : {"", "http://", "x.", "u=http://"}) {
                std::string url = std::string(pad, 'p') + head + tail;
                std::string lead = std::string(head) + std::string(pad, 'p') + tail;
                std::string afterScheme = "https://" + std::string(pad, 'q') + "." + tail;
                for (const std::string& u : {url, lead, afterScheme}) {
                    ASSERT_EQ(index.Matches(u), index.MatchesPlain(u)) << u;
                    matched += index.MatchesPlain(u);
                }
            }
    // Guards against a comparison in which both sides say no nearly all the time.
    EXPECT_GT(matched, 1000u);
}

// A URL's host tails are probed only for label counts some host pattern has: patterns of one
// label, of many and of more than 63 are still found, and others never.
TEST(ContentIndexTest, AgreesOnHostsOfEveryLabelCount) {
    // Seventy numbered labels and the final one make 71, past the 63 that the lookup's label
    // counts have to cope with.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "l" + std::to_string(i) + ".";
    many += "end";
    const std::vector<std::vector<std::string>> lists = {
        {"*.net/*"}, {"*://localhost/*"}, {"*.b.c.d.e/*"}, {"*." + many + "/*"},
        {"*://" + many + "/*"}, {"*.x.net/*", "*://y.net/*"}};
    const std::vector<std::string> urls = {"http://a.net/",      "http://net/",     "x.net/",
                                           "http://localhost/",  "localhost/",      "a.localhost/",
                                           "http://a.b.c.d.e/",  "b.c.d.e/",        "http://b.c.d.e/",
                                           "q." + many + "/",    "http://" + many + "/",
                                           "http://w.x.net/",    "http://y.net/",   "z.y.net/"};
    for (const auto& patterns : lists) {
        ContentIndex index;
        index.Build(patterns);
        for (const std::string& u : urls)
            EXPECT_EQ(index.Matches(u), index.MatchesPlain(u)) << patterns[0] << " / " << u;
    }
}

// More host strings than the lookup holds back: those beyond are probed as they are met, and a
// listed host among them is found wherever it stands.
TEST(ContentIndexTest, AgreesWhenOneUrlHoldsManyHostStrings) {
    ContentIndex index;
    index.Build({"*.tracker.org/*", "*://ad.host.net/*"});
    // Forty path pieces that look like hosts, each with dots and a closing slash, none of them
    // listed.
    std::string dotted;
    for (int i = 0; i < 40; ++i)
        dotted += "s" + std::to_string(i) + ".x.y/";
    for (const std::string& u :
         {"http://a.b.c/" + dotted, "http://a.b.c/" + dotted + "w.tracker.org/",
          "http://a.b.c/" + dotted + "?u=http://ad.host.net/", "w.tracker.org/" + dotted,
          "http://ad.host.net/" + dotted})
        EXPECT_EQ(index.Matches(u), index.MatchesPlain(u)) << u;
    // Fixed answers back up the comparison, which would also hold if both methods were wrong. The
    // listed host comes after all forty others, once in the path and once behind a second scheme;
    // without it the answer is no.
    EXPECT_TRUE(index.Matches("http://a.b.c/" + dotted + "w.tracker.org/"));
    EXPECT_TRUE(index.Matches("http://a.b.c/" + dotted + "?u=http://ad.host.net/"));
    EXPECT_FALSE(index.Matches("http://a.b.c/" + dotted));
}

// Patterns too long for a posting to carry their length are found by where they start; their
// neighbours in the arena keep their own ends.
TEST(ContentIndexTest, AgreesOnPatternsLongerThanAPostingCarries) {
    // Varied bytes, so that trying the pattern is not quadratic in its length.
    std::string longRun(70000, 'c');
    // The formula yields the letters h to x only. The letters a to g, y and z in the patterns and
    // URLs below therefore occur just where they are written, and none can match inside the run by
    // chance.
    for (std::size_t i = 0; i < longRun.size(); ++i)
        longRun[i] = static_cast<char>('h' + (i * 7919 + i / 26) % 17);
    // The first and third patterns are over 70000 bytes long, and the last is exactly 65535, the
    // highest number that 16 bits hold. The short ones lie between them, so a wrong end for a long
    // pattern would spoil its neighbour.
    const std::vector<std::string> patterns = {"*ab*" + longRun + "*", "*zq*",
                                               "*" + longRun + "d*e", "*://short.host/*",
                                               std::string(65535 - 2, 'f') + "*g"};
    ContentIndex index;
    index.Build(patterns);
    // Long hits stand beside misses by one byte: the run without its first letter, a character
    // after the required last e, and 65532 letters f where the pattern needs 65533.
    const std::vector<std::string> urls = {"x/ab/" + longRun + "/",
                                           "x/ab/" + longRun.substr(1),
                                           "y" + longRun + "d-e",
                                           "y" + longRun + "d-e-",
                                           "zq",
                                           "http://short.host/",
                                           std::string(65533, 'f') + "-g",
                                           std::string(65532, 'f') + "-g",
                                           ""};
    // The message gives the URL's length, as printing 70000 characters would bury the result.
    for (const std::string& u : urls)
        EXPECT_EQ(index.Matches(u), index.MatchesPlain(u)) << u.size();
    EXPECT_TRUE(index.Matches(urls[0]));
    EXPECT_FALSE(index.Matches(urls[1]));
    EXPECT_TRUE(index.Matches(urls[2]));
    EXPECT_FALSE(index.Matches(urls[3]));
    EXPECT_TRUE(index.Matches(urls[6]));
    EXPECT_FALSE(index.Matches(urls[7]));
}

// The exact set refuses most texts on their length and last 8 bytes before hashing them: texts
// alike in those, or in all but them, are still told apart.
TEST(ExactUrlSetTest, FindsEveryMemberAndNothingElse) {
    std::vector<std::string> members, others;
    // One member for each length from 0 to 24, the empty text included. This covers texts shorter
    // than, equal to and longer than the 8 bytes compared first.
    for (int len = 0; len <= 24; ++len) {
        std::string t(static_cast<std::size_t>(len), 'u');
        for (int i = 0; i < len; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<char>('a' + (i * 7 + len) % 26);
        members.push_back(t);
        if (len > 0) {
            // The sign # occurs in no member, so both variants are strangers. Changing the first
            // byte leaves length and last 8 bytes alike once the text is longer than 8, and only
            // the full comparison can refuse it; changing the last byte is caught early.
            std::string front = t, back = t;
            front[0] = '#'; // same length and last 8 bytes when longer than 8
            back[back.size() - 1] = '#';
            others.push_back(front);
            others.push_back(back);
        }
        others.push_back(t + "x");
    }
    members.push_back(members[10]); // a duplicate is kept once
    ExactUrlSet set;
    set.Build(members);
    EXPECT_EQ(set.Size(), members.size() - 1);
    for (const std::string& m : members)
        EXPECT_TRUE(set.Contains(m)) << m;
    for (const std::string& o : others)
        EXPECT_EQ(set.Contains(o), std::find(members.begin(), members.end(), o) != members.end())
            << o;
    // The empty text was a member above, so here it checks that a set with nothing in it does not
    // take an unused place for that member.
    ExactUrlSet empty;
    empty.Build({});
    EXPECT_FALSE(empty.Contains(""));
    EXPECT_FALSE(empty.Contains(members[5]));
}

// Every byte value, at every place of URLs of many lengths (the lower-casing reads 16 bytes at
// a time and the last 16 again): only the ASCII capitals change.
TEST(ContentIndexTest, LowerCasesOnlyAsciiCapitalsAtEveryPlace) {
    for (int b = 1; b < 256; ++b) {
        if (b == '*') continue; // the wildcard
        const char c = static_cast<char>(b);
        // Worked out by hand instead of with the library's function, whose result for bytes above
        // 127 depends on the locale.
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        FilterLists lists;
        // The byte stands between two q's and away from both ends, so a blank or tab cannot be
        // lost when the key is stripped.
        lists.urlFilter = {std::string("*q") + lower + "q*"};
        lists.RebuildContentTables();
        // Lengths just below, at and above 16, and others up to 40, make the last read overlap the
        // one before it by different amounts. Length 3 leaves room for the tested bytes alone.
        for (std::size_t len : {3u, 15u, 16u, 17u, 31u, 40u}) {
            for (std::size_t at = 0; at + 3 <= len; ++at) {
                std::string url(len, 'x');
                url[at] = 'Q';
                url[at + 1] = c;
                url[at + 2] = 'q';
                ASSERT_TRUE(lists.IsAdContent(url)) << b << " at " << at << " of " << len;
                // Swaps the middle byte for a letter that is certainly another one: z, or y when z
                // is expected. The match must then vanish, which shows that this byte was really
                // compared.
                url[at + 1] = lower == 'z' ? 'y' : 'z';
                ASSERT_FALSE(lists.IsAdContent(url)) << b << " at " << at << " of " << len;
            }
        }
    }
}

TEST(ContentIndexTest, DecisionsAgreeThroughTheListsWithMixedCaseUrls) {
    Shapes gen(2024);
    FilterLists lists;
    for (int i = 0; i < 3000; ++i) {
        std::string p = gen.Pattern();
        if (i % 5 == 0) p = " " + p + " "; // stripped
        // Passing plain char to toupper is defined here because Shapes produces ASCII only;
        // negative values would not be allowed.
        if (i % 7 == 0)
            for (char& c : p)
                c = static_cast<char>(std::toupper(c));
        // Few and long exceptions, or they would except nearly every URL.
        bool exception = i % 10 == 0 && ContentPatternKey(p).size() >= 8;
        (exception ? lists.urlUnFilter : lists.urlFilter).push_back(p);
    }
    // Keep stars-only patterns out of the filter list, or every answer is "yes".
    std::erase_if(lists.urlFilter, [](const std::string& p) {
        return ContentPatternKey(p).find_first_not_of('*') == std::string::npos;
    });
    // An exception made of stars alone would turn every answer into no. The length test above does
    // not keep it out, since joined empty pieces can give eight stars or more.
    std::erase_if(lists.urlUnFilter, [](const std::string& p) {
        return ContentPatternKey(p).find_first_not_of('*') == std::string::npos;
    });
    // Has to follow the erasing, so that the tables hold the patterns that are left.
    lists.RebuildContentTables();
    int yes = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string url = gen.Url();
        if (i % 3 == 0)
            for (char& c : url)
                c = static_cast<char>(std::toupper(c));
        bool plain = lists.IsAdContentPlain(url);
        ASSERT_EQ(lists.IsAdContent(url), plain) << url;
        yes += plain;
    }
    // Asks only that both answers occur, as the share depends on which patterns became exceptions.
    EXPECT_GT(yes, 0);
    EXPECT_LT(yes, 5000);
}

} // namespace
