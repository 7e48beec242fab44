/*
 * Tests the lookup of translated texts in a language file and the fallback to the built-in
 * strings. SetText gives a Language its text directly, while LoadLanguage reads it from a file and
 * reports through its flag whether translation stays on. LookupText finds a raw value by section
 * and key, and LoadString builds on the same text, replaces escapes and falls back to
 * BuiltinString. The tables cover lookup rules and files that are refused; the tests with real
 * files work in a TempFolder that removes itself.
 */
#include "app/Language.h"
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Owns a folder with a random name for the length of a test. Paths returned by Write are of no use
// once the object is gone, so it has to be declared before the work on its files and stay in
// scope.
class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("ravelo_lang_" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // With the error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = path_ / name;
        // Binary mode keeps line ends and NUL bytes as given. The temporary stream is closed
        // before the path is returned, so a reader sees the whole file.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    bool found;
    std::string value;
};

// Test names carry the case name, not the bytes of the parameter.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupTextTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTextTest, FollowsTheLiteralRules) {
    const LookupCase& c = GetParam();
    Language lang;
    lang.SetText(c.text);
    // Starts as the opposite of a miss, so a lookup that forgot to write the flag would fail the
    // rows that expect false.
    bool found = true;
    const std::string value = lang.LookupText(c.section, c.key, nullptr, 512, &found);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(value, c.value);
}

// The rows fit a plain text search: a key counts when a CR LF stands right before it and an equals
// sign right after, its value needs a closing CR LF, and a section runs until the next line that
// ends in a bracket. So "first=see [note]" hides the keys below it. The row with a NUL byte passes
// the length 18, since a plain literal would be cut at the NUL after 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupTextTest,
    ::testing::Values(
        LookupCase{"Plain", "[A]\r\nkey=value\r\n", "A", "key", true, "value"},
        LookupCase{"SecondKey", "[A]\r\nx=1\r\nkey=two words \r\n", "A", "key", true, "two words "},
        LookupCase{"SpaceBeforeEquals", "[A]\r\nkey =value\r\n", "A", "key", false, ""},
        LookupCase{"IndentedKey", "[A]\r\n key=value\r\n", "A", "key", false, ""},
        LookupCase{"LastLineWithoutLineEnd", "[A]\r\nkey=value", "A", "key", false, ""},
        LookupCase{"EmptyValue", "[A]\r\nkey=\r\n", "A", "key", true, ""},
        LookupCase{"ValueEndingWithBracketHidesKeysBelow",
                   "[A]\r\nfirst=see [note]\r\nkey=value\r\n", "A", "key", false, ""},
        LookupCase{"KeyAboveBracketValueStillFound", "[A]\r\nkey=value\r\nfirst=[x]\r\n", "A",
                   "key", true, "value"},
        LookupCase{"SectionNameIsCaseSensitive", "[a]\r\nkey=value\r\n", "A", "key", false, ""},
        LookupCase{"KeyIsCaseSensitive", "[A]\r\nKey=value\r\n", "A", "key", false, ""},
        LookupCase{"KeyInNextSectionNotFound", "[A]\r\nother=1\r\n[B]\r\nkey=value\r\n", "A", "key",
                   false, ""},
        LookupCase{"KeyInLaterSection", "[A]\r\nkey=a\r\n[B]\r\nkey=b\r\n", "B", "key", true, "b"},
        LookupCase{"LastSectionHasNoEnd", "[A]\r\nx=1\r\n[B]\r\ny=2\r\nkey=b\r\n", "B", "key", true,
                   "b"},
        LookupCase{"FirstHeaderOccurrenceWins", "[A]\r\nx=1\r\n[A]\r\nkey=second\r\n", "A", "key",
                   false, ""},
        LookupCase{"LineFeedOnlyFileNotFound", "[A]\nkey=value\n", "A", "key", false, ""},
        LookupCase{"PrefixKeyDoesNotMatchLongerKey", "[A]\r\nkey2=x\r\nkey=y\r\n", "A", "key", true,
                   "y"},
        LookupCase{"ListValueKeptRaw", "[D]\r\n1001=\\nOne\\nTwo\r\n", "D", "1001", true,
                   "\\nOne\\nTwo"},
        LookupCase{"TextAfterNulIgnored", std::string("[A]\r\nx=1\r\n\0key=v\r\n", 18), "A", "key",
                   false, ""},
        LookupCase{"NoSection", "key=value\r\n", "A", "key", false, ""},
        LookupCase{"KeyOnTheHeaderLineEnd", "[A]\r\nkey=v\r\n", "A", "key", true, "v"},
        LookupCase{"ShortKeyIsNotAPrefixMatch", "[M]\r\nX10=ten\r\nX1=one\r\n", "M", "X1", true,
                   "one"},
        LookupCase{"OnlyLongerKeyPresent", "[M]\r\nX10=ten\r\n", "M", "X1", false, ""},
        LookupCase{"EmptySectionThenNext", "[A]\r\n[B]\r\nkey=b\r\n", "A", "key", false, ""},
        // The first "[B]" is inside a value; its section ends at the real header.
        LookupCase{"SectionNameInsideEarlierValue", "[A]\r\nx=see [B]\r\n[B]\r\nkey=b\r\n", "B",
                   "key", false, ""},
        LookupCase{"SectionNameMidValueFindsFollowingLines",
                   "[A]\r\nx=[B] here\r\nkey=a\r\n[B]\r\nkey=b\r\n", "B", "key", true, "a"},
        LookupCase{"KeyAtFileStartNeedsLineEndBefore", "key=v\r\n[A]\r\n", "A", "key", false, ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(LanguageTest, ValueIsCutToBufferSizeWithoutSplittingUtf8) {
    Language lang;
    lang.SetText("[A]\r\nk=abcdef\r\nu=a\xC3\xA4z\r\n");
    // The size counts a closing byte as a C buffer does, so 4 leaves room for three characters and
    // 1 for none.
    EXPECT_EQ(lang.LookupText("A", "k", nullptr, 4), "abc");
    EXPECT_EQ(lang.LookupText("A", "k", nullptr, 1), "");
    bool found = false;
    // The key exists, so the default is not used although there is no room for any of its value.
    EXPECT_EQ(lang.LookupText("A", "k", "def", 0, &found), "");
    EXPECT_TRUE(found);
    // "a" + two-byte "ä": a cut after three bytes keeps it whole, after two drops it.
    EXPECT_EQ(lang.LookupText("A", "u", nullptr, 4), "a\xC3\xA4");
    EXPECT_EQ(lang.LookupText("A", "u", nullptr, 3), "a");
}

TEST(LanguageTest, DefaultWhenNotFound) {
    Language lang;
    lang.SetText("[A]\r\nk=v\r\n");
    // Begins as true so that the miss has to reset it.
    bool found = true;
    EXPECT_EQ(lang.LookupText("A", "missing", "fallback", 512, &found), "fallback");
    EXPECT_FALSE(found);
    EXPECT_EQ(lang.LookupText("B", "k", nullptr, 512), "");
    // A Language that was never given a text answers with the default, as it does for an unknown
    // key.
    Language inactive;
    EXPECT_EQ(inactive.LookupText("A", "k", "def", 512), "def");
}

TEST(LanguageTest, LoadStringTranslatesEscapesAndFallsBack) {
    Language lang;
    EXPECT_EQ(lang.LoadString(str::InvalidUrl), "Invalid URL !");
    // The escapes in 61350 are backslashes followed by letters in the file text, whereas the CR LF
    // behind them are real bytes that end the line.
    lang.SetText("[StringTable]\r\n61334=Ung\xC3\xBCltige URL !\r\n61350=Line1\\r\\nLine2\\t\r\n");
    EXPECT_EQ(lang.LoadString(str::InvalidUrl), "Ung\xC3\xBCltige URL !");
    // "\t" is not an escape of string values.
    EXPECT_EQ(lang.LoadString(str::ReallyBrowse), "Line1\r\nLine2\\t");
    // This number is absent from the text and comes from the built-in table; 999999 is in neither
    // and gives empty text.
    EXPECT_EQ(lang.LoadString(str::ScriptContentError), "Script content error !");
    EXPECT_EQ(lang.LoadString(999999), "");
}

TEST(LanguageTest, LoadStringCutsAt511Bytes) {
    Language lang;
    // 600 bytes are cut to 511, which is a buffer of 512 less its closing byte.
    lang.SetText("[StringTable]\r\n61334=" + std::string(600, 'x') + "\r\n");
    EXPECT_EQ(lang.LoadString(str::InvalidUrl).size(), 511u);
}

TEST(LanguageTest, LoadLanguageReadsAFile) {
    TempFolder dir;
    const auto file = dir.Write("Test.ini", "[StringTable]\r\n61348=Keins\r\n");
    Language lang;
    // The flag is both input and output: it asks for translation and is set to 0 when loading
    // fails. Since it is passed by reference it has to be a variable.
    int use = 1;
    EXPECT_TRUE(lang.LoadLanguage(file, use));
    EXPECT_EQ(use, 1);
    EXPECT_TRUE(lang.Active());
    EXPECT_EQ(lang.LoadString(str::NoneText), "Keins");

    // Turning translation off frees the text but keeps the flag as given.
    int off = 0;
    EXPECT_FALSE(lang.LoadLanguage(file, off));
    EXPECT_EQ(off, 0);
    EXPECT_FALSE(lang.Active());
    EXPECT_EQ(lang.LoadString(str::NoneText), "None");
}

struct BadFileCase {
    const char* name;
    std::string bytes; // empty name below = do not create the file
    // Tells a file that is absent from one that is there but empty; the bytes are empty in both
    // rows.
    bool create;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadLanguageFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadLanguageFileTest, TurnsTranslationOffWithoutCrashing) {
    TempFolder dir;
    const auto& c = GetParam();
    const fs::path file = c.create ? dir.Write("Bad.ini", c.bytes) : dir.Path() / "Missing.ini";
    Language lang;
    // A text is active before the load, so the test also shows that a failed load drops it: "None"
    // comes from the built-in table, and "Alt" would mean that the old text had survived.
    lang.SetText("[StringTable]\r\n61348=Alt\r\n");
    int use = 1;
    EXPECT_FALSE(lang.LoadLanguage(file, use));
    EXPECT_EQ(use, 0);
    EXPECT_FALSE(lang.Active());
    EXPECT_EQ(lang.LoadString(str::NoneText), "None");
}

// The third file has four bytes, but its text ends at the leading NUL, so it is refused like the
// empty one. The explicit length is what gets the bytes after the NUL into the string.
INSTANTIATE_TEST_SUITE_P(
    Files, BadLanguageFileTest,
    ::testing::Values(BadFileCase{"Missing", "", false}, BadFileCase{"Empty", "", true},
                      BadFileCase{"StartsWithNul", std::string("\0abc", 4), true}),
    [](const auto& info) { return info.param.name; });

TEST(LanguageTest, FolderIsNotALanguageFile) {
    TempFolder dir;
    Language lang;
    int use = 1;
    EXPECT_FALSE(lang.LoadLanguage(dir.Path(), use));
    EXPECT_EQ(use, 0);
}

TEST(LanguageTest, HugeFileIsRefused) {
    TempFolder dir;
    const fs::path file = dir.Path() / "Huge.ini";
    {
        // The inner scope closes the stream first; otherwise buffered text could still be
        // unwritten when the size is changed. The beginning is a valid language text, which leaves
        // the size as the reason for the refusal.
        std::ofstream out(file, std::ios::binary);
        out << "[StringTable]\r\n61348=X\r\n";
    }
    // Extends the file with zero bytes to one byte above the limit, without the test having to
    // write them.
    fs::resize_file(file, Language::kMaxFileSize + 1);
    Language lang;
    int use = 1;
    EXPECT_FALSE(lang.LoadLanguage(file, use));
    EXPECT_EQ(use, 0);
}

TEST(LanguageTest, BinaryAndTruncatedFilesAreReadAsFarAsSound) {
    TempFolder dir;
    std::string binary;
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 65536; ++i)
        binary += static_cast<char>(rng() % 255 + 1);
    // The leading CR LF ends the random part, so the section header starts on a line of its own.
    binary += "\r\n[StringTable]\r\n61348=Found\r\n61334=cut";
    const auto file = dir.Write("Binary.ini", binary);
    Language lang;
    int use = 1;
    ASSERT_TRUE(lang.LoadLanguage(file, use));
    // Keys of random sections are simply absent.
    for (int id : {61349, 61350, 103, 57344})
        EXPECT_EQ(lang.LoadString(id), BuiltinString(id));
    // The truncated last line has no line end: built-in text.
    EXPECT_EQ(lang.LoadString(str::InvalidUrl), "Invalid URL !");
    // The section is still found behind 65536 random bytes, none of them NUL: the remainder of 255
    // plus 1 lies between 1 and 255, and a NUL would have ended the text early.
    EXPECT_EQ(lang.LoadString(str::NoneText), "Found");
}

TEST(LanguageTest, ReplaceEscapes) {
    // The tab escape, the unknown "\x" and the single backslash at the end, which has no letter
    // after it, all stay as they are.
    EXPECT_EQ(ReplaceEscapes("a\\tb\\rc\\nd\\x\\", Escapes::LineBreaks), "a\\tb\rc\nd\\x\\");
    // Menu texts know only the tab escape: a path such as "C:\new" keeps its backslash.
    EXPECT_EQ(ReplaceEscapes("C:\\new\\rx\\tF4", Escapes::Tab), "C:\\new\\rx\tF4");
}

} // namespace
} // namespace ravelo
