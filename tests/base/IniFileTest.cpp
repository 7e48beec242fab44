/*
 * Pins down how IniFile reads, edits and stores settings text on a real disk, from names, quotes
 * and line ends to failed writes, links, batches and competing writers. The fixture gives each
 * test its own folder and reaches the bytes directly, so what the class reports can be compared
 * with what the file holds. Rewrites go through a temporary file, and tests count those left
 * behind. Permission checks run in an unprivileged child, because root passes them. A batch holds
 * its edits back until Commit, which applies them to whatever the file then contains.
 */
#include "base/IniFile.h"
#include "base/AtomicFile.h"

#include <gtest/gtest.h>

#include "support/Unprivileged.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ravelo::IniEntries;
using ravelo::IniFile;
using Health = ravelo::IniFile::Health;

namespace {

using ravelo::test::kNobody;
using ravelo::test::RunUnprivileged;

// Hands a file or folder to the user RunUnprivileged runs as.
void GiveAway(const fs::path& p) {
    // Giving a file away takes root, and without root the test's user already owns what it made.
    // lchown acts on a link itself, not on its target. A failed ASSERT leaves only this function,
    // so the caller carries on.
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(p.c_str(), kNobody, kNobody), 0) << p;
    }
}

// A failed check in the child: says which, and ends the child with a failure.
#define CHILD_CHECK(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            return 1;                                                                              \
        }                                                                                          \
    } while (0)

// Gives each test a new folder, so tests can run side by side and a count of temporary files
// covers one test alone. dir_ is filled in SetUp, so File() is of use only from then on.
class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rv-ini-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer;
        // tmpl holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // Entries cannot be removed from a folder whose owner lacks write and search permission,
        // so these are added first. The error code overloads keep a failed clean-up from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path File(const char* name = "test.ini") const { return dir_ / name; }
    void Put(const fs::path& p, std::string_view text) const {
        // Truncates and refills the existing file rather than replacing it, the way a simple
        // program would save. The length comes from the view, so zero bytes inside the text are
        // written too.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    static std::string Get(const fs::path& p) {
        // A file that cannot be opened gives an empty text, not a failure, so a comparison with
        // non-empty text also proves that the file exists.
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Looks at direct entries of dir_ only; temporary files in subfolders are not counted.
    int TempFiles() const {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().find(".rvtmp.") != std::string::npos) ++n;
        return n;
    }
    fs::path dir_;
};

// One text with the odd cases the reader must settle: a byte order mark, a key before any section,
// stray blanks, unmatched quotes, repeated keys and sections, and a header without its closing
// bracket. Order matters: "after" stands below the broken header so that a read can show which
// section it belongs to.
constexpr std::string_view kFixture = "\xEF\xBB\xBF"
                                      "orphan=before any section\r\n"
                                      "[Settings]\r\n"
                                      "  Height =  480  \r\n"
                                      "Quoted=\"  spaced  \"\r\n"
                                      "Single='x'\r\n"
                                      "Mixed=\"x'\r\n"
                                      "Lone=\"\r\n"
                                      "Empty=\r\n"
                                      "no equals sign here\r\n"
                                      "; comment=not a key\r\n"
                                      "Dup=first\r\n"
                                      "dup=second\r\n"
                                      "Long=abcdefghij\r\n"
                                      "Eq=a=b=c\r\n"
                                      "\r\n"
                                      "[  Spaced Section  ]\r\n"
                                      "k=v\r\n"
                                      "[Broken\r\n"
                                      "after=broken header\r\n"
                                      "[settings]\r\n"
                                      "Height=999\r\n"
                                      "OnlyInDuplicate=1\r\n";

TEST_F(IniFileTest, ReadSemantics) {
    Put(File(), kFixture);
    IniFile ini(File());
    // size works like a C buffer length, with one byte set aside for a final zero, and 0 and 1
    // both leave no room for text. The limit also cuts the default: "default" with size 4 gives
    // "def".
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::size_t size;
        const char* want;
    } cases[] = {
        {"Settings", "Height", "", 4096, "480"},
        {"SETTINGS", "height", "", 4096, "480"}, // names ignore case
        {" Settings ", " HEIGHT ", "", 4096, "480"},
        {"Settings", "Quoted", "", 4096, "  spaced  "}, // one pair of quotes removed
        {"Settings", "Single", "", 4096, "x"},
        {"Settings", "Mixed", "", 4096, "\"x'"},
        {"Settings", "Lone", "", 4096, "\""},
        {"Settings", "Empty", "dflt", 4096, ""},           // present but empty is not missing
        {"Settings", "Missing", "dflt  \t", 4096, "dflt"}, // default loses trailing blanks
        {"Settings", "Missing", "  lead", 4096, "  lead"},
        {"Settings", "Missing", nullptr, 4096, ""},
        {"Settings", "no equals sign here", "d", 4096, "d"},
        {"Settings", "; comment", "d", 4096, "d"},
        {"Settings", "Dup", "", 4096, "first"},          // first occurrence wins
        {"Settings", "OnlyInDuplicate", "d", 4096, "d"}, // later duplicate section unread
        {"Settings", "Long", "", 5, "abcd"},             // size - 1 bytes
        {"Settings", "Long", "", 1, ""},
        {"Settings", "Long", "", 0, ""},
        {"Settings", "Missing", "default", 4, "def"},
        {"Settings", "Eq", "", 4096, "a=b=c"},
        {"Spaced Section", "k", "", 4096, "v"},
        {"", "orphan", "d", 4096, "d"},
        {"Spaced Section", "after", "d", 4096, "broken header"}, // bad header is not a section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Building a string_view from a null pointer is undefined, so a null default is passed as
        // an empty view.
        std::string_view def = c.def ? std::string_view(c.def) : std::string_view();
        EXPECT_EQ(ini.GetString(c.section, c.key, def, c.size), c.want);
    }
}

TEST_F(IniFileTest, GetIntTakesLeadingDecimal) {
    Put(File(), "[S]\n"
                "a=123\nb=-1\nc=+7\nd=42abc\ne=abc\nf=\ng=99999999999\nh=-99999999999\n"
                "i=0x10\nj=\"5\"\nk=  -0012 \nl=2147483647\nm=-2147483648\nn=-\n"
                "o=999999999999999999999999999999999999\n");
    IniFile ini(File());
    // Digits count up to the first other character, so 42abc gives 42 and 0x10 gives 0. Text
    // without a leading number gives 0, but an empty value gives the default, as a missing key
    // does. Numbers out of range stop at INT_MAX or INT_MIN; row o is too long even for 64 bits,
    // so a wider type alone would not do. Quotes and blanks go first, so "5" gives 5.
    struct Case {
        const char* key;
        int def;
        int want;
    } cases[] = {
        {"a", 9, 123},     {"b", 9, -1}, {"c", 9, 7},       {"d", 9, 42},
        {"e", 9, 0},       {"f", 9, 9},  {"g", 9, INT_MAX}, {"h", 9, INT_MIN},
        {"i", 9, 0},       {"j", 9, 5},  {"k", 9, -12},     {"l", 9, INT_MAX},
        {"m", 9, INT_MIN}, {"n", 9, 0},  {"o", 9, INT_MAX}, {"missing", -5, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.GetInt("s", c.key, c.def), c.want);
    }
}

TEST_F(IniFileTest, WriteInPlaceAppendAndCreate) {
    Put(File(), "; head\n[A]\nx=1\n  Y = 2\n\n[B]\nz=3\n");
    IniFile ini(File());
    // The line "  Y = 2" becomes "Y=two": the spelling of the name stays, the blanks around it go.
    ASSERT_TRUE(ini.WriteString("a", "y", "two")); // in place, stored name kept
    ASSERT_TRUE(ini.WriteInt("A", "New", -1));     // after the last key, before the blank
    ASSERT_TRUE(ini.WriteString("C", "k", "v"));   // new section at the end
    EXPECT_EQ(Get(File()), "; head\n[A]\nx=1\nY=two\nNew=-1\n\n[B]\nz=3\n\n[C]\nk=v\n");
    EXPECT_EQ(ini.GetInt("A", "new", 0), -1);
    // Writing the same value again leaves the file alone.
    std::uint64_t before = ini.RewriteCount();
    ASSERT_TRUE(ini.WriteString("A", "x", "1"));
    // The bytes would be equal after a needless rewrite too, so only the count can show that none
    // took place.
    EXPECT_EQ(ini.RewriteCount(), before);
}

TEST_F(IniFileTest, CrLfFileKeepsItsLineEnds) {
    Put(File(), "[A]\r\nx=1\r\n");
    IniFile ini(File());
    // The added line must end in \r\n like the rest; a bare \n would leave the file with mixed
    // line ends.
    ASSERT_TRUE(ini.WriteString("A", "y", "2"));
    EXPECT_EQ(Get(File()), "[A]\r\nx=1\r\ny=2\r\n");
}

// Every kind of line end ends a line, each line keeps its own, new lines take the file's first.
TEST_F(IniFileTest, LineEndsOfEveryKind) {
    // In "mixed" the first line end is \r\n, so n=1 gets that while j=2 keeps its \r. In "cr
    // before crlf" the first end is a lone \r and the \r\n after it is an empty line; j=2 has no
    // end at all, so it is given \r before n=1 follows, also with \r.
    struct Case {
        const char* name;
        const char* before;
        const char* after; // once k=new and n=1 are written
    } cases[] = {
        {"cr only", "[S]\rk=v\rj=2\r", "[S]\rk=new\rj=2\rn=1\r"},
        {"mixed", "[S]\r\nk=v\nj=2\r", "[S]\r\nk=new\nj=2\rn=1\r\n"},
        {"cr before crlf", "[S]\r\r\nk=v\r\nj=2", "[S]\r\r\nk=new\r\nj=2\rn=1\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(File(), c.before);
        IniFile ini(File());
        EXPECT_EQ(ini.GetString("S", "k", "d"), "v");
        EXPECT_EQ(ini.GetInt("S", "j", -1), 2);
        ASSERT_TRUE(ini.WriteString("S", "k", "new"));
        ASSERT_TRUE(ini.WriteInt("S", "n", 1));
        EXPECT_EQ(Get(File()), c.after);
    }
}

TEST_F(IniFileTest, SectionsListedReplacedAndDeleted) {
    Put(File(), "[List]\npop1=a\npop2=b\n[Other]\nq=1\n[LIST]\npop9=z\n");
    IniFile ini(File());
    // [LIST] is the same section as [List], so it is listed once, in the spelling that comes
    // first.
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"List", "Other"}));
    EXPECT_EQ(ini.GetSection("list"), (IniEntries{{"pop1", "a"}, {"pop2", "b"}}));
    // "pop1=a\0" is 7 bytes, plus the final zero: 8 fits one entry.
    EXPECT_EQ(ini.GetSection("list", 8), (IniEntries{{"pop1", "a"}}));
    // With 7 bytes the entry fits but the final zero does not, and the entry is dropped whole
    // rather than cut.
    EXPECT_TRUE(ini.GetSection("list", 7).empty());

    ASSERT_TRUE(ini.WriteSection("List", {{"pop1", "c"}, {"pop2", "d"}, {"pop3", "e"}}));
    EXPECT_EQ(ini.GetSection("List"), (IniEntries{{"pop1", "c"}, {"pop2", "d"}, {"pop3", "e"}}));
    EXPECT_EQ(ini.GetInt("Other", "q", 0), 1);

    // No entries deletes the section, every copy of it, and nothing else.
    ASSERT_TRUE(ini.WriteSection("list", {}));
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Other"}));
    // pop9 stood in the second copy, [LIST]. Deleting only the first copy would have made the
    // second one readable.
    EXPECT_EQ(ini.GetString("List", "pop9", "gone"), "gone");

    ASSERT_TRUE(ini.WriteString("X", "a", "1"));
    ASSERT_TRUE(ini.WriteString("X", "b", "2"));
    ASSERT_TRUE(ini.DeleteKey("x", "A"));
    EXPECT_EQ(ini.GetSection("X"), (IniEntries{{"b", "2"}}));
    ASSERT_TRUE(ini.DeleteSection("X"));
    // Deleting what is not there counts as success, so callers need not look first.
    ASSERT_TRUE(ini.DeleteSection("never there"));
    // The blank line put in front of [X] when it was created goes away with it, so adding and
    // deleting a section leaves no trace.
    EXPECT_EQ(Get(File()), "[Other]\nq=1\n");
}

TEST_F(IniFileTest, LineBreaksAndHeadersCannotBeInjected) {
    IniFile ini(File());
    // Line breaks are taken out and the rest is kept on one line, so "a\r\n[Evil]\r\nx=1" is
    // stored as "a[Evil]x=1" and no new header or key appears.
    ASSERT_TRUE(ini.WriteString("S", "k", "a\r\n[Evil]\r\nx=1"));
    ASSERT_TRUE(ini.WriteString("S", "k2\n[Evil2]", "v"));
    ASSERT_TRUE(ini.WriteString("S2\r\n[Evil3", "k", "v"));
    // These names are refused because they would read back as something else: an equals sign moves
    // the split between name and value, a leading [ looks like a header, a leading ; like a
    // comment, and a ] would end the section name early. Leading blanks do not hide the bracket.
    EXPECT_FALSE(ini.WriteString("S", "a=b", "v"));
    EXPECT_FALSE(ini.WriteString("S", " [x]", "v"));
    EXPECT_FALSE(ini.WriteString("S", ";x", "v"));
    EXPECT_FALSE(ini.WriteString("S", "  ", "v"));
    EXPECT_FALSE(ini.WriteString("a]b", "k", "v"));
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
    EXPECT_EQ(ini.GetString("S", "k"), "a[Evil]x=1");
    EXPECT_EQ(ini.GetString("S", "k2[Evil2]"), "v");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"S", "S2[Evil3"}));
    std::string text = Get(File());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6); // 2 headers, 3 keys, 1 blank
    // A new file has no line end to copy and gets \n, so a \r could only have come from the text
    // passed in.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(IniFileTest, MissingEmptyTruncatedFiles) {
    IniFile missing(File("missing.ini"));
    EXPECT_EQ(missing.GetInt("S", "k", 7), 7);
    EXPECT_TRUE(missing.SectionNames().empty());
    EXPECT_TRUE(missing.DeleteKey("S", "k"));
    EXPECT_FALSE(fs::exists(File("missing.ini"))); // nothing to delete, nothing written
    // The write creates the file. With nothing before it, the first section gets no blank line in
    // front, unlike one added to a file with content.
    ASSERT_TRUE(missing.WriteInt("S", "k", 3));
    EXPECT_EQ(Get(File("missing.ini")), "[S]\nk=3\n");

    Put(File("empty.ini"), "");
    IniFile empty(File("empty.ini"));
    EXPECT_EQ(empty.GetString("S", "k", "d"), "d");
    ASSERT_TRUE(empty.WriteString("S", "k", "v"));
    EXPECT_EQ(empty.GetString("S", "k"), "v");

    // The last line has no line end. It must still be read, and it must be given one before a key
    // is added, or the two would run together as "half=valmore=2".
    Put(File("cut.ini"), "[S]\nkeep=1\nhalf=val");
    IniFile cut(File("cut.ini"));
    EXPECT_EQ(cut.GetString("S", "half"), "val");
    ASSERT_TRUE(cut.WriteString("S", "more", "2"));
    EXPECT_EQ(Get(File("cut.ini")), "[S]\nkeep=1\nhalf=val\nmore=2\n");

    // A header cut short is no header, so it starts no section. The damaged line is kept all the
    // same, since the user may still want to repair it.
    Put(File("cut2.ini"), "[S]\nkeep=1\n[Trunc");
    IniFile cut2(File("cut2.ini"));
    EXPECT_EQ(cut2.GetInt("S", "keep", 0), 1);
    ASSERT_TRUE(cut2.WriteString("S", "k", "v"));
    EXPECT_EQ(cut2.GetInt("S", "keep", 0), 1);
    EXPECT_NE(Get(File("cut2.ini")).find("[Trunc"), std::string::npos);
}

TEST_F(IniFileTest, BinaryAndInvalidUtf8AreKeptAndDoNotBreakReading) {
    std::string junk;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(42);
    for (int i = 0; i < 5000; ++i)
        junk.push_back(static_cast<char>(gen() & 0xFF));
    std::string text = "[S]\nkeep=\xC3\x28\xFF\xFE bad utf8\nnul=a";
    // The zero byte is pushed on its own because a string literal appended as a C string would end
    // at it.
    text.push_back('\0');
    // The junk can contain line ends and brackets of its own. The \n after it puts [T] at the
    // start of a line, so the header is recognised whatever the junk ends with.
    text += "b\n" + junk + "\n[T]\nafter=1\n";
    Put(File(), text);
    IniFile ini(File());
    EXPECT_EQ(ini.GetString("S", "keep"), "\xC3\x28\xFF\xFE bad utf8");
    EXPECT_EQ(ini.GetString("S", "nul"), std::string("a\0b", 3));
    EXPECT_EQ(ini.GetInt("T", "after", 0), 1);
    ASSERT_TRUE(ini.WriteString("T", "new", "x"));
    std::string now = Get(File());
    // Everything that was there is still there, byte for byte.
    EXPECT_EQ(now.substr(0, text.size() - 1), text.substr(0, text.size() - 1));
    EXPECT_EQ(ini.GetString("S", "keep"), "\xC3\x28\xFF\xFE bad utf8");
}

TEST_F(IniFileTest, HugeFileAndLongValues) {
    std::string big = "[Big]\n";
    big.reserve(21 << 20);
    for (int i = 0; big.size() < (20u << 20); ++i)
        big += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
    std::string longValue(10000, 'v');
    // A different last character makes a value that lost or shifted its end differ from the
    // original.
    longValue.back() = 'E';
    big += "[Tail]\nlong=" + longValue + "\nlast=1\n";
    Put(File(), big);
    IniFile ini(File());
    EXPECT_EQ(ini.GetString("Big", "key100000"), "value number 100000");
    // The default size is 4096 with one byte for the final zero, so a longer value is cut to 4095
    // unless the caller passes a larger size.
    EXPECT_EQ(ini.GetString("Tail", "long").size(), 4095u);
    EXPECT_EQ(ini.GetString("Tail", "long", "", 20000), longValue);
    ASSERT_TRUE(ini.WriteInt("Tail", "last", 2));
    // A second object on the same path checks the stored file rather than what the first one may
    // remember.
    IniFile other(File());
    EXPECT_EQ(other.GetString("Tail", "long", "", 20000), longValue);
    EXPECT_EQ(other.GetString("Big", "key0"), "value number 0");
    EXPECT_EQ(other.GetInt("Tail", "last", 0), 2);
    // Changing last=1 to last=2 keeps the length, so any other size means that bytes elsewhere
    // were lost or added.
    EXPECT_EQ(fs::file_size(File()), big.size());
}

TEST_F(IniFileTest, FailedRewriteKeepsOldFile) {
    // The target is a directory: nothing may replace it.
    fs::create_directory(File("dir.ini"));
    // A file cannot be renamed over a directory, so the write must fail, say so, and clear away
    // its temporary file.
    IniFile dirIni(File("dir.ini"));
    EXPECT_FALSE(dirIni.WriteString("S", "k", "v"));
    EXPECT_TRUE(dirIni.LastWriteFailed());
    EXPECT_TRUE(fs::is_directory(File("dir.ini")));
    EXPECT_EQ(TempFiles(), 0);

    // The disk "fills up" halfway through the write.
    std::string original = "[S]\nkeep=1\n" + std::string(3000, 'x') + "=1\n";
    // The file is over 3000 bytes long and the limit below is 1024, so a rewrite stops partway
    // with the new text incomplete.
    Put(File(), original);
    IniFile ini(File());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write call fails with an error, as it does on a full disk.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. An ordinary process may raise it again up to the hard limit,
    // but could not raise a lowered hard limit.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is lifted, so that test output going to
    // a file is not limited as well.
    bool wrote = ini.WriteString("S", "k", "v");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_EQ(Get(File()), original);
    EXPECT_EQ(TempFiles(), 0);
    // The refused edit must not live on in memory, or reads would show a value that the disk never
    // received.
    EXPECT_EQ(ini.GetString("S", "k", "none"), "none");
    ASSERT_TRUE(ini.WriteString("S", "k", "v")); // the disk has room again
    // The flag tells about the latest write, so a success clears it.
    EXPECT_FALSE(ini.LastWriteFailed());

    // A folder that is gone.
    IniFile lost(dir_ / "nope" / "x.ini");
    EXPECT_FALSE(lost.WriteString("S", "k", "v"));
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten) {
    Put(File(), "[S]\nkeep=1\n");
    ASSERT_EQ(::chmod(File().c_str(), 0200), 0); // write-only: replacing it would be allowed
    // The child owns the folder as well, so the system would let it rename a new file over this
    // one. The refusal must therefore come from IniFile, which cannot keep lines it was unable to
    // read.
    GiveAway(dir_);
    GiveAway(File());
    // A gtest failure recorded in the child would not reach this process, so the checks inside use
    // CHILD_CHECK and the outcome comes back as a number, 0 for success.
    EXPECT_EQ(RunUnprivileged([&] {
                  IniFile ini(File());
                  CHILD_CHECK(ini.GetInt("S", "keep", 5) == 5);
                  CHILD_CHECK(ini.SectionNames().empty());
                  CHILD_CHECK(!ini.WriteString("S", "k", "v"));
                  CHILD_CHECK(ini.LastWriteFailed());
                  CHILD_CHECK(!ini.WriteSection("S", {{"k", "v"}}));
                  ini.BeginBatch();
                  CHILD_CHECK(!ini.WriteInt("S", "n", 1));
                  // A batch must fail too: its edits need the current text to be applied to.
                  CHILD_CHECK(!ini.Commit());
                  CHILD_CHECK(ini.Probe() == Health::Unreadable);
                  return 0;
              }),
              0);
    EXPECT_EQ(Get(File()), "[S]\nkeep=1\n");
    EXPECT_EQ(TempFiles(), 0);
}

// Whether settings can be kept, as the program reports it at start-up. The checks run as an
// unprivileged user, for whom permissions apply.
TEST_F(IniFileTest, ProbeTellsWhetherTheFileCanBeKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& file)> make;
        Health want;
        bool readable; // a read gives the file's key
    };
    auto file = [this](mode_t mode) {
        // mode is captured by value because the returned function runs after file(...) has ended.
        return [this, mode](const fs::path&, const fs::path& f) {
            Put(f, "[S]\nk=1\n");
            ::chmod(f.c_str(), mode);
        };
    };
    const std::vector<Case> cases = {
        {"readable and writable", file(0644), Health::Ok, true},
        {"missing", [](const fs::path&, const fs::path&) {}, Health::Missing, false},
        {"missing in a read-only folder",
         [](const fs::path& d, const fs::path&) { ::chmod(d.c_str(), 0555); }, Health::NotWritable,
         false},
        {"write-only file", file(0200), Health::Unreadable, false},
        {"read-only file", file(0444), Health::NotWritable, true},
        {"file in a read-only folder",
         [&](const fs::path& d, const fs::path& f) {
             // The file is made before the folder loses its write permission. The file itself
             // stays writable, yet it counts as NotWritable, since a rewrite has to create a new
             // name in the folder.
             file(0644)(d, f);
             ::chmod(d.c_str(), 0555);
         },
         Health::NotWritable, true},
        {"a folder", [](const fs::path&, const fs::path& f) { fs::create_directory(f); },
         Health::Unreadable, false},
        // A pipe would block a plain open for ever.
        {"a pipe", [](const fs::path&, const fs::path& f) { ::mkfifo(f.c_str(), 0644); },
         Health::Unreadable, false},
        {"too large",
         [&](const fs::path& d, const fs::path& f) {
             file(0644)(d, f);
             // Growing the file fills it with zero bytes, so the limit is passed without building
             // a text of that size.
             fs::resize_file(f, IniFile::kMaxFileSize + 1);
         },
         Health::TooLarge, false},
    };
    GiveAway(dir_);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / ("case" + std::to_string(i));
        const fs::path f = folder / "Ravelo.ini";
        fs::create_directory(folder);
        GiveAway(folder);
        c.make(folder, f);
        // The missing cases have no file to hand over, and lchown would fail on them.
        // symlink_status looks at the entry itself without following a link.
        if (fs::exists(fs::symlink_status(f))) GiveAway(f);
        EXPECT_EQ(RunUnprivileged([&] {
                      IniFile ini(f);
                      CHILD_CHECK(ini.Probe() == c.want);
                      // Unreadable, missing and oversized files all give the default 0, while a
                      // file that is merely not writable still gives its 1.
                      CHILD_CHECK(ini.GetInt("S", "k", 0) == (c.readable ? 1 : 0));
                      // What the probe promises is what a write does.
                      const bool keeps = c.want == Health::Ok || c.want == Health::Missing;
                      CHILD_CHECK(ini.WriteInt("S", "w", 1) == keeps);
                      CHILD_CHECK(ini.LastWriteFailed() == !keeps);
                      // A new object reads the disk again: whether the write was kept or refused,
                      // the key that was there before must survive.
                      CHILD_CHECK(IniFile(f).GetInt("S", "k", 0) == (c.readable ? 1 : 0));
                      return 0;
                  }),
                  0);
        ::chmod(folder.c_str(), 0755);
    }
}

TEST_F(IniFileTest, FileOverTheSizeLimitIsNeitherReadNorRewritten) {
    Put(File(), "[S]\nk=1\n");
    // The valid section stays at the head of the file, so a reader that stopped at the limit would
    // still find k=1. The default 7 below shows that nothing was read at all.
    fs::resize_file(File(), IniFile::kMaxFileSize + 1);
    IniFile ini(File());
    EXPECT_EQ(ini.GetInt("S", "k", 7), 7);
    EXPECT_TRUE(ini.SectionNames().empty());
    EXPECT_FALSE(ini.WriteInt("S", "k", 2));
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_EQ(ini.Probe(), Health::TooLarge);
    EXPECT_EQ(fs::file_size(File()), IniFile::kMaxFileSize + 1);
    EXPECT_EQ(Get(File()).substr(0, 8), "[S]\nk=1\n");

    // Just under the limit it is read, but a write that would pass the limit is refused.
    fs::resize_file(File(), IniFile::kMaxFileSize - 100);
    IniFile near(File());
    EXPECT_EQ(near.GetInt("S", "k", 7), 1);
    // The new line needs more than 200 bytes and only 100 are left below the limit.
    EXPECT_FALSE(near.WriteString("S", "big", std::string(200, 'x')));
    EXPECT_TRUE(near.LastWriteFailed());
    EXPECT_EQ(fs::file_size(File()), IniFile::kMaxFileSize - 100);
    ASSERT_TRUE(near.WriteInt("S", "k", 2)); // same size
    EXPECT_FALSE(near.LastWriteFailed());
    // A new object proves that the change reached the disk and not only this object's memory.
    EXPECT_EQ(IniFile(File()).GetInt("S", "k", 7), 2);
    EXPECT_EQ(TempFiles(), 0);
}

// A settings file kept elsewhere through a link stays a link; its target is replaced whole.
TEST_F(IniFileTest, SymbolicLinkIsWrittenThrough) {
    // The link and the text it leads to sit in separate folders, so a temporary file made next to
    // the wrong one can be told apart.
    const fs::path user = dir_ / "user", store = dir_ / "store";
    fs::create_directories(user);
    fs::create_directories(store);
    struct Case {
        const char* name;
        fs::path target;                 // where the text lives
        std::vector<fs::path> links;     // links[0] is the settings path, each names the next
        std::vector<fs::path> linkTexts; // what each link holds
    };
    // links and linkTexts run in step. A relative link text counts from the folder of its own
    // link: "../store/real.ini" starts at user, while "real2.ini" in the chain starts at store,
    // where hop.ini lies, and not at user.
    std::vector<Case> cases = {
        {"same folder", user / "real.ini", {user / "Ravelo.ini"}, {"real.ini"}},
        {"other folder, relative", store / "real.ini", {user / "Other.ini"}, {"../store/real.ini"}},
        {"chain of links",
         store / "real2.ini",
         {user / "Chain.ini", store / "hop.ini"},
         {store / "hop.ini", "real2.ini"}},
    };
    // On another file system a temporary file beside the link could not be renamed over it.
    std::error_code ec;
    // /dev/shm is usually a memory file system on Linux. Where it is absent, or no folder can be
    // made there, this case is left out rather than failed.
    if (fs::is_directory("/dev/shm", ec)) {
        std::string tmpl = "/dev/shm/rv-ini-XXXXXX";
        if (::mkdtemp(tmpl.data()))
            cases.push_back({"other file system",
                             fs::path(tmpl) / "real.ini",
                             {user / "Shm.ini"},
                             {fs::path(tmpl) / "real.ini"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.target, "[S]\nk=1\n");
        ::chmod(c.target.c_str(), 0640);
        for (std::size_t i = 0; i < c.links.size(); ++i)
            fs::create_symlink(c.linkTexts[i], c.links[i]);
        IniFile ini(c.links[0]);
        EXPECT_EQ(ini.GetInt("S", "k", 0), 1);
        EXPECT_EQ(ini.Probe(), Health::Ok);
        ASSERT_TRUE(ini.WriteInt("S", "k", 2));
        // A commit is tried as well as a single write, since either one would break the setup if
        // it replaced the link with a plain file.
        ini.BeginBatch();
        ini.WriteInt("S", "n", 3);
        ASSERT_TRUE(ini.Commit());
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_TRUE(fs::is_symlink(c.links[i]));
            EXPECT_EQ(fs::read_symlink(c.links[i]), c.linkTexts[i]);
        }
        EXPECT_EQ(Get(c.target), "[S]\nk=2\nn=3\n");
        // The target was set to 0640, and the file that replaces it must carry the same mode. A
        // newly created file gets owner-only access instead, so a lost mode would show.
        EXPECT_EQ(fs::status(c.target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // TempFiles() does not look into subfolders, so each folder is searched here. The target's
        // own folder is added because in the /dev/shm case it is neither user nor store.
        for (const fs::path& folder : {user, store, c.target.parent_path()})
            for (auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().filename().string().find(".rvtmp."), std::string::npos)
                    << e.path();
    }
    // This folder lies outside dir_, so TearDown would not remove it.
    for (const Case& c : cases)
        if (c.target.parent_path().string().starts_with("/dev/shm/"))
            fs::remove_all(c.target.parent_path(), ec);
}

// A link to nothing is a missing file; a write creates what it names, as an editor would.
TEST_F(IniFileTest, LinkToNothingAndLoopsOfLinks) {
    fs::create_directory(dir_ / "store");
    fs::create_symlink("store/new.ini", File("Ravelo.ini"));
    // The link text is relative, so the new file belongs in store beside the link, whatever the
    // current directory is.
    IniFile ini(File("Ravelo.ini"));
    EXPECT_EQ(ini.GetInt("S", "k", 4), 4);
    EXPECT_EQ(ini.Probe(), Health::Missing);
    ASSERT_TRUE(ini.WriteInt("S", "k", 5));
    EXPECT_TRUE(fs::is_symlink(File("Ravelo.ini")));
    EXPECT_EQ(Get(dir_ / "store/new.ini"), "[S]\nk=5\n");
    // There is no earlier file to take a mode from, so a new one is readable and writable by its
    // owner only.
    EXPECT_EQ(fs::status(dir_ / "store/new.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // A link into a folder that does not exist: nothing is created.
    fs::create_symlink("nowhere/x.ini", File("Lost.ini"));
    // The target is missing here too, but its folder is as well, so a write could not create it.
    // That is why the answer is NotWritable and not Missing.
    IniFile lost(File("Lost.ini"));
    EXPECT_EQ(lost.Probe(), Health::NotWritable);
    EXPECT_FALSE(lost.WriteInt("S", "k", 1));
    EXPECT_TRUE(lost.LastWriteFailed());
    EXPECT_TRUE(fs::is_symlink(File("Lost.ini")));
    EXPECT_FALSE(fs::exists(File("nowhere")));

    fs::create_symlink("b.ini", File("a.ini"));
    fs::create_symlink("a.ini", File("b.ini"));
    // Following a.ini leads to b.ini and back again, so no file is ever reached. Unlike a link to
    // nothing, a loop names no place where a file could be created, so the write is refused and
    // both links stay.
    IniFile loop(File("a.ini"));
    EXPECT_EQ(loop.GetInt("S", "k", 6), 6);
    EXPECT_EQ(loop.Probe(), Health::Unreadable);
    EXPECT_FALSE(loop.WriteInt("S", "k", 1));
    EXPECT_TRUE(fs::is_symlink(File("a.ini")));
    EXPECT_TRUE(fs::is_symlink(File("b.ini")));
    EXPECT_EQ(TempFiles(), 0);
}

// "[]" names no section that can be written, so it names none that can be read or listed.
TEST_F(IniFileTest, EmptySectionNameIsNoSection) {
    const std::string text = "top=0\n[]\nk=v\n[ ]\nj=1\n[S]\na=1\n";
    Put(File(), text);
    IniFile ini(File());
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"S"}));
    // Names are trimmed before use, so a blank and a tab both come down to the empty name.
    for (const char* name : {"", " ", "\t"}) {
        SCOPED_TRACE(std::string("[") + name + "]");
        EXPECT_EQ(ini.GetString(name, "k", "d"), "d");
        EXPECT_EQ(ini.GetInt(name, "j", 9), 9);
        // "top" stands before any header. An empty section name must not serve as a way to reach
        // such keys.
        EXPECT_EQ(ini.GetString(name, "top", "d"), "d");
        EXPECT_TRUE(ini.GetSection(name).empty());
        EXPECT_FALSE(ini.WriteString(name, "k", "w"));
        EXPECT_FALSE(ini.DeleteSection(name));
        EXPECT_FALSE(ini.WriteSection(name, {{"k", "w"}}));
    }
    // Keys under such a header do not leak into a neighbour.
    EXPECT_TRUE(ini.GetSection("S") == (IniEntries{{"a", "1"}}));
    ASSERT_TRUE(ini.WriteInt("S", "b", 2));
    // The new key goes to the end of [S], and the nameless headers with their keys are carried
    // over unchanged.
    EXPECT_EQ(Get(File()), text + "b=2\n");
}

// One refused name in a list must not cost the user the rest of the list.
TEST_F(IniFileTest, WriteSectionDropsOnlyRefusedEntries) {
    Put(File(), "[List]\nold=1\n[Other]\nq=1\n");
    IniFile ini(File());
    // Three of the eight entries can be stored. " pop2 " loses its blanks and "p\r\n3" its line
    // break, giving pop2 and p3; the other five are empty, or contain an equals sign, or start
    // like a header or a comment.
    const IniEntries given = {{"", "empty name"}, {"pop1", "a"},  {"x=y", "has equals"},
                              {"[h]", "header"},  {";c", "note"}, {"  ", "blank"},
                              {" pop2 ", "b"},    {"p\r\n3", "c"}};
    // Dropping some entries still counts as success, so a true result does not mean that every
    // entry was stored.
    ASSERT_TRUE(ini.WriteSection("List", given));
    EXPECT_EQ(ini.GetSection("List"), (IniEntries{{"pop1", "a"}, {"pop2", "b"}, {"p3", "c"}}));
    EXPECT_EQ(Get(File()), "[List]\npop1=a\npop2=b\np3=c\n[Other]\nq=1\n");

    // Nothing storable: the list stays as it was rather than being deleted.
    EXPECT_FALSE(ini.WriteSection("List", {{"", "v"}, {"a=b", "v"}}));
    // An empty list passed by the caller deletes the section. A list that only became empty
    // through refused names must be told apart from it, or the three stored entries would be gone.
    EXPECT_EQ(ini.GetSection("List").size(), 3u);
    EXPECT_FALSE(ini.LastWriteFailed()); // a refused name is no failure to store
    ASSERT_TRUE(ini.WriteSection("List", {}));
    EXPECT_EQ(Get(File()), "[Other]\nq=1\n");
}

// The per-section edits of a batch lay the file out exactly as the same writes one by one.
TEST_F(IniFileTest, BatchAndSingleWritesGiveTheSameFile) {
    const std::string start = "; head\n[A]\nx=1\ndup=1\nDUP=2\n\n[B]\ny=1\n\n[C]\nz=1\n[b]\nw=1\n";
    // Removing [B] takes the blank line in front of it; a new section gets one.
    const std::string want = "; head\n[A]\nx=2\nNew=1\nlist=1\n[C]\nz=1\n\n[B]\nagain=1\n";
    // The order matters, since later steps build on earlier ones: D is created and then deleted
    // under another spelling, and B is deleted before it is written again at the end. The blank
    // line after y=1 lies inside [B] and goes with it, which is why [C] follows list=1 directly in
    // the wanted text.
    std::vector<std::function<void(IniFile&)>> ops = {
        [](IniFile& f) { f.WriteInt("A", "x", 2); },
        [](IniFile& f) { f.WriteInt("a", "New", 1); },
        [](IniFile& f) { f.DeleteKey("A", "dup"); }, // both copies go
        [](IniFile& f) { f.WriteInt("D", "k", 1); }, // a new section ...
        [](IniFile& f) { f.DeleteSection("d"); }, // ... gone again
        [](IniFile& f) { f.DeleteSection("B"); }, // every copy, and the blank before
        [](IniFile& f) { f.WriteInt("B", "again", 1); }, // recreated at the end
        [](IniFile& f) { f.WriteInt("A", "list", 1); }, // after the others of A
        [](IniFile& f) { f.DeleteKey("C", "missing"); },
    };
    Put(File("one.ini"), start);
    Put(File("batch.ini"), start);
    IniFile one(File("one.ini")), batch(File("batch.ini"));
    batch.BeginBatch();
    for (auto& op : ops) {
        op(one);
        op(batch);
    }
    // Before Commit the batch already reads as if its edits were stored, including the recreated
    // section and the deleted key.
    EXPECT_EQ(batch.GetInt("B", "again", 0), 1);
    EXPECT_EQ(batch.GetString("A", "dup", "gone"), "gone");
    ASSERT_TRUE(batch.Commit());
    // Nine edits cost one rewrite; the single writes go to disk as they come.
    EXPECT_EQ(batch.RewriteCount(), 1u);
    EXPECT_EQ(Get(File("one.ini")), want);
    EXPECT_EQ(Get(File("batch.ini")), want);
}

// A writer flushes with no lock held: while another instance holds the folder lock, the
// writer's text reaches the disk and readers in this process go on reading.
TEST_F(IniFileTest, ReadersDoNotWaitForAWriterThatWaitsForTheFolder) {
    Put(File(), "[S]\nk=1\n");
    IniFile reader(File());
    ASSERT_EQ(reader.GetInt("S", "k", 0), 1);
    const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    // A flock belongs to the opened descriptor, not to the process, so this one shuts out the
    // writer thread just as another program would.
    ASSERT_EQ(::flock(dirFd, LOCK_EX), 0); // the other instance, in the middle of its rename
    bool wrote = false;
    std::thread writer([&] { wrote = IniFile(File()).WriteInt("S", "k", 2); });
    // The writer's flushed temporary file is the event to wait for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polling ends as soon as the file shows up. The long deadline matters only when it never
    // does, and turns a hang into a failed check.
    while (TempFiles() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool flushedWhileLocked = TempFiles() == 1;
    // Not renamed yet, and the read does not block (it would if the writer held the mutex).
    const int readWhileLocked = flushedWhileLocked ? reader.GetInt("S", "k", 0) : -1;
    ::close(dirFd); // releases the lock
    // The lock has to be released before the join: the writer waits for the folder, so joining
    // first would never end.
    writer.join();
    // Outcomes are stored above and checked only after the join. An assertion that returned
    // earlier would destroy a running thread, which ends the whole program.
    EXPECT_TRUE(flushedWhileLocked);
    EXPECT_EQ(readWhileLocked, 1);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(reader.GetInt("S", "k", 0), 2);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(IniFileTest, BatchRewritesOnceAndKeepsOthersWrites) {
    Put(File(), "[S]\nkeep=1\n");
    IniFile ini(File());
    IniFile other(File());
    ini.BeginBatch();
    for (int i = 0; i < 50; ++i)
        ini.WriteInt("S", "k" + std::to_string(i), i);
    ini.DeleteSection("Gone");
    EXPECT_EQ(ini.GetInt("S", "k49", -1), 49); // the batch sees its own writes
    EXPECT_EQ(Get(File()), "[S]\nkeep=1\n");   // the file does not, yet
    // Another object writes while the batch is open. Had the batch kept the text it first read and
    // written that back, this key would be lost.
    ASSERT_TRUE(other.WriteString("S", "meanwhile", "yes"));
    // Commit puts the batch's edits on top of the file as it is now, so both the 50 keys and
    // "meanwhile" end up in it.
    ASSERT_TRUE(ini.Commit());
    EXPECT_EQ(ini.RewriteCount(), 1u);
    IniFile fresh(File());
    EXPECT_EQ(fresh.GetInt("S", "k0", -1), 0);
    EXPECT_EQ(fresh.GetInt("S", "k49", -1), 49);
    EXPECT_EQ(fresh.GetString("S", "meanwhile"), "yes");
    EXPECT_EQ(fresh.GetInt("S", "keep", 0), 1);
}

TEST_F(IniFileTest, ReadsSeeWritesOfOtherObjectsAndProcesses) {
    Put(File(), "[S]\nk=1\n");
    IniFile reader(File());
    EXPECT_EQ(reader.GetInt("S", "k", 0), 1);
    IniFile writer(File());
    // With the size unchanged, a reader that compared only file sizes would go on returning 1.
    ASSERT_TRUE(writer.WriteInt("S", "k", 2)); // same size as before
    EXPECT_EQ(reader.GetInt("S", "k", 0), 2);
    // Another program replacing the file.
    Put(File("new.ini"), "[S]\nk=3\n");
    // A rename puts a different file under the same name, so a reader that held on to the old one
    // would miss it.
    fs::rename(File("new.ini"), File());
    EXPECT_EQ(reader.GetInt("S", "k", 0), 3);
    // Here the same file is refilled in place, the opposite of the rename above.
    Put(File(), "[S]\nk=444\n");
    EXPECT_EQ(reader.GetInt("S", "k", 0), 444);
    fs::remove(File());
    // Once the file is gone the remembered text must go too, and the default comes back.
    EXPECT_EQ(reader.GetInt("S", "k", 5), 5);
}

// Writes `count` keys tagged `tag`, one by one or in batches of `batch`.
void WriteTagged(const fs::path& file, char tag, int count, int batch) {
    // With count 100 and batch 7, batches open at 0, 7 and so on up to 98, and close at 6, 13 and
    // so on up to 97. The last one holds only 98 and 99, so the check for the final index is what
    // commits it. A batch of 1 means plain single writes.
    IniFile ini(file);
    for (int i = 0; i < count; ++i) {
        if (batch > 1 && i % batch == 0) ini.BeginBatch();
        ini.WriteInt("S", std::string(1, tag) + std::to_string(i), i);
        if (batch > 1 && (i % batch == batch - 1 || i == count - 1)) ini.Commit();
    }
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoKeys) {
    // Each thread has its own IniFile on one shared path, and the tags keep their keys apart. The
    // full 300 keys can remain only if no rewrite started from a text that another thread had
    // since replaced. The third thread commits in batches, so both ways of writing compete.
    std::thread a(WriteTagged, File(), 'a', 100, 1), b(WriteTagged, File(), 'b', 100, 1),
        c(WriteTagged, File(), 'c', 100, 7);
    a.join();
    b.join();
    c.join();
    IniFile ini(File());
    EXPECT_EQ(ini.GetSection("S").size(), 300u);
}

TEST_F(IniFileTest, WritersInTwoProcessesLoseNoKeys) {
    // Two program instances on one user folder: each rewrite must start from the other's last.
    for (int batch : {1, 10}) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        // Without this, the 300 keys of the first round would still be there and hide any loss in
        // the second.
        fs::remove(File());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it never returns into gtest and does not run the
        // fixture's clean-up, which would delete the folder while the parent is still writing.
        if (child == 0) {
            WriteTagged(File(), 'c', 150, batch);
            ::_exit(0);
        }
        WriteTagged(File(), 'p', 150, 1);
        int status = 0;
        // The child must have finished before the keys are counted, and a child that crashed would
        // otherwise look like lost keys.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(IniFile(File()).GetSection("S").size(), 300u);
    }
}

TEST_F(IniFileTest, StaleTempFilesAreRemoved) {
    Put(File("Ravelo.ini"), "[S]\n");
    // The number after the marker is a process id. This one is higher than Linux hands out, so no
    // running process can own the file and it may go.
    Put(File("Ravelo.ini.rvtmp.999999999.3"), "half");
    // "x" is not a process id, so the name does not fit the pattern and the file is left alone.
    Put(File("Filter.ini.rvtmp.x.1"), "not ours");
    // This process is running, so a file with its id may belong to a write still under way, and
    // removing it would make that write fail.
    std::string mine = "Ravelo.ini.rvtmp." + std::to_string(::getpid()) + ".7";
    Put(File(mine.c_str()), "in flight");
    Put(File("notes.txt"), "keep");
    ravelo::RemoveStaleTempFiles(dir_);
    EXPECT_FALSE(fs::exists(File("Ravelo.ini.rvtmp.999999999.3")));
    EXPECT_TRUE(fs::exists(File("Filter.ini.rvtmp.x.1")));
    EXPECT_TRUE(fs::exists(File(mine.c_str())));
    EXPECT_TRUE(fs::exists(File("notes.txt")));
    EXPECT_TRUE(fs::exists(File("Ravelo.ini")));
}

} // namespace
