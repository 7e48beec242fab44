/*
 * Checks the functions that turn typed text and new-window URLs into something to load, search for
 * or hand to the desktop. Tables pin the plain string functions first; fixtures then drive
 * HandleOutside and CompleteTyped, with a fake shell recording what would have been opened or
 * started. There the text passes through trimming, then the outside check, which may rewrite it,
 * and then completion. The last test sends odd and very long input through the same functions and
 * checks limits instead of exact results. The held intranet prefix and the C locale belong to the
 * whole process, so the tests that change them put them back.
 */
#include "urlbar/UrlForms.h"

#include <gtest/gtest.h>

#include <clocale>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ShellOpen.h"
#include "view/PageView.h"

namespace ravelo {
namespace {

// One row of an input and its exact expected result. An output equal to the input means the
// function must leave that text alone.
struct Case {
    const char* in;
    const char* out;
};

TEST(UrlFormsTest, ForbiddenSchemesAnywhereOrAtTheStart) {
    struct Row {
        const char* text;
        bool anywhere, atStart;
    };
    const Row rows[] = {
        {"javascript:alert(1)", true, true},
        {"mailto:a@127.0.0.1", true, true},
        {"vbscript:x", true, true},
        {"http://127.0.0.1/?u=javascript:x", true, false},
        {"JavaScript:alert(1)", false, false}, // case-sensitive
        {"http://127.0.0.1/", false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(HasForbiddenScheme(r.text), r.anywhere) << r.text;
        EXPECT_EQ(BeginsWithForbiddenScheme(r.text), r.atStart) << r.text;
    }
}

TEST(UrlFormsTest, CompleteBareHostTable) {
    const Case cases[] = {
        {"example.com", "www.example.com"},
        {"example.com.cn", "www.example.com.cn"},
        {"example.net", "www.example.net"},
        {"example.edu", "www.example.edu"},
        {"example.org.uk", "www.example.org.uk"},
        {"example.com/path", "example.com/path"}, // ".com" followed by "/", not end or "."
        {"example.comics", "example.comics"},
        {"example.info", "example.info"},
        {"www.example.com", "www.example.com"},
        {"WWW.example.com", "WWW.example.com"},
        {"mail.example.com", "mail.example.com"}, // three labels: ".exa" is no ending
        {".com", ".com"},                         // first "." at index 0
        {"http://example.com", "http://example.com"},
        {"example", "example"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteBareHost(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, FixNewWindowUrlTrimsAndRefuses) {
    EXPECT_EQ(FixNewWindowUrl("  \thttp://a.test/x\r\n  "), "http://a.test/x");
    EXPECT_EQ(FixNewWindowUrl("http://a.test/\r\nnext"), "http://a.test/next");
    EXPECT_EQ(FixNewWindowUrl(" example.com\n"), "www.example.com");
    // Blank text gives a present but empty string. It must not be confused with the missing value
    // that marks a refused URL, and comparing with "" would fail on a missing value.
    EXPECT_EQ(FixNewWindowUrl("   "), "");

    // A refusal does not need the scheme in front: the second entry has it in the query, and the
    // last has it behind blanks that are trimmed first.
    const char* refused[] = {"javascript:alert(1)", "http://a.test/?u=javascript:x",
                             "vbscript:msgbox", "mailto:a@b.test", "  mailto:x\r\n"};
    for (const char* r : refused)
        EXPECT_FALSE(FixNewWindowUrl(r).has_value()) << r;
    // The test is case-sensitive, as the scheme check is an exact byte match.
    EXPECT_EQ(FixNewWindowUrl("JavaScript:x"), "JavaScript:x");
}

// The one-argument form answers with a bare string, so an empty result has to stand for "no
// address here". Backslashes become "/" after a drive letter or "file:", while a "\\server" path
// keeps them, as there they mark the network form.
TEST(UrlFormsTest, CompleteTypedTable) {
    const Case cases[] = {
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
        {"  https://h.test/  ", "https://h.test/"},
        {"file:C:\\dir\\f.htm", "file:C:/dir/f.htm"},
        {"C:\\dir", "C:/dir"},
        {"about:blank", "about:blank"},
        {"localhost", "http://localhost"},
        {"ftp.h.test", "ftp://ftp.h.test"},
        {"h.test", "http://h.test"},
        {"www.h.test/p", "http://www.h.test/p"},
        {"127.0.0.1/page.html", "http://127.0.0.1/page.html"},
        {"dir/page", "http://dir/page"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"/tmp/page.html", "file:///tmp/page.html"},
        {"www.user@h.test", "http://www.user@h.test"}, // an address form despite the "@"
        // Searches, not addresses: left to the search bar.
        {"word", ""},
        {"user@h.test", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteTyped(c.in), c.out) << "input: " << c.in;
}

// The forms are recognised by how the text begins. A drive needs its ":" at index 1, so "C:" alone
// is enough and "Cx:" is not; "about:blank" must be complete, so "about:blan" fails.
TEST(UrlFormsTest, IsUrlFormTable) {
    const std::pair<const char*, bool> cases[] = {
        {"http://a", true}, {"https://a", true},   {"file://x", true}, {"www.a", true},
        {"ftp://a", true},  {"ftp.a", true},       {"res://x", true},  {"about:blank", true},
        {"C:", true},       {"C:\\x", true},       {"C:/x", true},     {"Cx:", false},
        {"a.test", false},  {"about:blan", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsUrlForm(text), expected) << text;
}

TEST(UrlFormsTest, FindTypedUrlMatchesCaseAndTrailingSlash) {
    const std::vector<std::string> list = {"http://a.test/x", "HTTP://B.test/", "http://c.test"};
    EXPECT_EQ(FindTypedUrl(list, "http://a.test/x"), 0);
    EXPECT_EQ(FindTypedUrl(list, "http://A.TEST/X"), 0);
    EXPECT_EQ(FindTypedUrl(list, "http://a.test/x/"), 0);
    EXPECT_EQ(FindTypedUrl(list, "http://b.test"), 1);
    EXPECT_EQ(FindTypedUrl(list, "http://c.test/"), 2);
    EXPECT_EQ(FindTypedUrl(list, "http://c.test//"), -1);
    EXPECT_EQ(FindTypedUrl(list, "http://d.test"), -1);
    EXPECT_EQ(FindTypedUrl({}, "http://a.test"), -1);
}

// ---- derived URLs ----

TEST(UrlFormsTest, NormalizeForCompareMakesDrivePathsFileUrls) {
    const Case cases[] = {
        {"C:\\dir\\f.htm", "file:///C:/dir/f.htm"},
        {"c:/dir/f.htm", "file:///c:/dir/f.htm"},
        {"C:", "file:///C:"},
        {"x:y\\z", "file:///x:y/z"}, // only the second character counts
        {"http://h.test/a\\b", "http://h.test/a\\b"},
        {"\\\\server\\share", "\\\\server\\share"},
        {":", ":"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeForCompare(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, ErrorPageTargetTable) {
    const Case cases[] = {
        {"res://ieframe.dll/dnserror.htm#http://h.test/p", "http://h.test/p"},
        {"res://x/e.htm#file://C:\\d\\f.htm", "file:///C:/d/f.htm"},
        {"res://x/e.htm#file:///C:\\d\\f.htm", "file:///C:/d/f.htm"},
        {"res://x/e.htm#file:C:\\f.htm", "file:C:/f.htm"}, // no "file://" to widen
        {"res://x/e.htm#a#b", "a#b"},                      // after the first "#"
        {"res://x/e.htm#", ""},
        {"res://x/e.htm", "res://x/e.htm"},                   // no "#"
        {"http://h.test/#top", "http://h.test/#top"},         // not an error page
        {"RES://x#http://h.test/", "RES://x#http://h.test/"}, // exact prefix only
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorPageTarget(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, ParentUrlTable) {
    const Case cases[] = {
        // path level
        {"http://h.test/d/f.htm", "http://h.test/d/"},
        {"http://h.test/d/", "http://h.test/"},
        {"http://h.test/d/e/", "http://h.test/d/"},
        {"http://h.test/f.htm", "http://h.test/"},
        {"https://h.test/d/f.htm", "https://h.test/d/"},
        {"ftp://h.test/d/f", "ftp://h.test/d/"},
        {"file:///C:/d/f.htm", "file:///C:/d/"},
        {"C:\\d\\f.txt", "C:\\d\\"},
        {"C:\\d\\", "C:\\"},
        {"C:\\", "C:\\"},
        {"\\\\server\\share\\f.txt", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\server\\"},
        {"\\\\server\\", "\\\\server\\"},
        // host level: a sub-domain gives way to "www."
        {"http://mail.x.com/", "http://www.x.com/"},
        {"http://mail.x.com", "http://www.x.com"},
        {"https://a.b.x.org/", "https://www.x.org/"},
        {"http://news.x.com.cn/", "http://www.x.com.cn/"},
        {"http://a.b.jp/", "http://www.b.jp/"},
        {"http://x.com/", "http://x.com/"}, // nothing above
        {"http://x.com.cn/", "http://x.com.cn/"},
        {"http://www.x.com/", "http://www.x.com/"},
        {"http://192.168.0.1/", "http://192.168.0.1/"}, // numeric: no letter
        {"http://localhost/", "http://localhost/"},
        {"ftp://ftp.x.com/", "ftp://ftp.x.com/"}, // host level is for http and https only
        // nothing to go up from
        {"about:blank", "about:blank"},
        {"", ""},
        {"word", "word"},
        {"C:/d/f.htm", "C:/d/f.htm"}, // first "/" at index 2 and no "\"
    };
    // At host level the number of labels kept depends on the ending: "news.x.com.cn" keeps
    // "x.com.cn", as "com.cn" counts as one ending, while "a.b.jp" keeps just "b.jp". A final "/"
    // is neither added nor lost.
    for (const auto& c : cases)
        EXPECT_EQ(ParentUrl(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, RootUrlClimbsToTheTop) {
    const Case cases[] = {
        {"http://mail.x.com/a/b/c.htm", "http://www.x.com/"},
        {"http://x.com/a/b/", "http://x.com/"},
        {"C:\\a\\b\\c.txt", "C:\\"},
        {"file:///C:/a/b.htm", "file:///C:/"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"h.test/a/b", "h.test/a/b"}, // not in address form: unchanged
        {"\\\\server\\share\\f", "\\\\server\\share\\f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootUrl(c.in), c.out) << "input: " << c.in;
}

// Each step removes one "d/", so 150 levels less the limit of 100 steps leave 50. The result is
// then a folder part of the way up, not the real root.
TEST(UrlFormsTest, RootUrlStopsAfterAHundredSteps) {
    std::string url = "http://h.test/";
    for (int i = 0; i < 150; ++i)
        url += "d/";
    std::string expected = "http://h.test/";
    for (int i = 0; i < 50; ++i)
        expected += "d/";
    EXPECT_EQ(RootUrl(url), expected);
}

TEST(UrlFormsTest, UpMenuListsSuccessiveParents) {
    EXPECT_EQ(UpMenuUrls("http://mail.x.com/a/b/f.htm"),
              (std::vector<std::string>{"http://mail.x.com/a/b/", "http://mail.x.com/a/",
                                        "http://mail.x.com/", "http://www.x.com/"}));
    EXPECT_TRUE(UpMenuUrls("about:blank").empty());
    EXPECT_TRUE(UpMenuUrls("http://x.com/").empty());
    EXPECT_TRUE(UpMenuUrls("").empty());
    std::string deep = "http://h.test/";
    for (int i = 0; i < 30; ++i)
        deep += "d/";
    const auto items = UpMenuUrls(deep);
    ASSERT_EQ(items.size(), 10u);
    // Each level "d/" is two characters long, so the first entry is 2 shorter than the URL and the
    // tenth is 20 shorter. With 30 levels the list ends by its limit of ten and not by reaching
    // the host.
    EXPECT_EQ(items.front(), deep.substr(0, deep.size() - 2));
    EXPECT_EQ(items.back(), deep.substr(0, deep.size() - 20));
}

TEST(UrlFormsTest, UrlKindTable) {
    struct Row {
        const char* url;
        const char* prefix;
        int kind;
    };
    const Row rows[] = {
        {"about:blank", "", 3},
        {"about:blankx", "", 3},
        {"res://ieframe.dll/x.htm", "", 3},
        {"file:///tmp/a.htm", "", 0},
        {"C:\\a.htm", "", 0},
        {"http://intranet/page", "", 1},  // no "." at all
        {"http://intranet/a.htm", "", 1}, // "/" past index 8 before the first "."
        {"http://192.168.1.5/", "http://192.168.", 1},
        {"http://192.168.1.5/", "http://10.0.", 2},
        {"http://192.168.1.5/", "", 2},
        {"http://127.0.0.1:8080/", "", 1},
        {"127.0.0.1/x", "", 1},
        {"http://localhost.test/", "", 1}, // begins with "http://localhost"
        {"http://h.test/", "", 2},
        {"https://h.test/", "", 2},
        // script and mail URLs are judged by what follows their 0x01 marker
        {"javascript:x\x01?http://h.test/", "", 2},
        {"javascript:x\x01?file:///a", "", 0},
        {"javascript:void(0)", "", 1}, // no marker: the empty text, no "."
        {"mailto:a@b.test", "", 1},
        {"javascript:\x01", "", 1}, // marker at the very end
        {"", "", 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(UrlKind(r.url, r.prefix), r.kind) << r.url << " with " << r.prefix;
}

// The one-argument form reads the prefix set by SetIntranetPrefix, so the same URL changes from 1
// to 2 when the prefix is cleared.
TEST(UrlFormsTest, UrlKindUsesTheHeldIntranetPrefix) {
    // The held prefix outlives this test, so it is saved here and restored in the last line. The
    // checks between use EXPECT, which goes on after a failure, so the restore is still reached.
    const std::string before = IntranetPrefix();
    SetIntranetPrefix("http://172.20.");
    EXPECT_EQ(UrlKind("http://172.20.3.4/a"), 1);
    EXPECT_EQ(UrlKind("http://172.21.3.4/a"), 2);
    SetIntranetPrefix("");
    EXPECT_EQ(UrlKind("http://172.20.3.4/a"), 2);
    SetIntranetPrefix(before);
}

TEST(UrlFormsTest, SiteFolderNameTable) {
    const Case cases[] = {
        {"http://www.x.com/page", "x"},
        {"http://WWW.Example.COM/Page", "example"},
        {"http://192.168.0.1/", "192.168.0.1"},
        {"file:///C:/D/f.htm", "c"},
        {"http://mail.x.com.cn/", "x"},
        {"http://x.com/", "com"},
        {"http://localhost:8080/a", "localhost_8080"},
        {"https://h.test", "test"},
        {"C:\\dir\\f.htm", "dir"},        // after "c:" and its "/": "dir"
        {"http://.hidden.x/", ".hidden"}, // a leading "." stays, the rest is cut at the next "."
        {"http://../", "__"},             // never the parent folder
        {"http://./", "_"},
        {"http://www.a*b?c|d<e>f\"g.x/", "a_b_c_d_e_f_g"},
        {"host", "host"},
        {"", ""},
    };
    // Characters that a folder name cannot hold become "_": the ":" in "localhost:8080" gives
    // "localhost_8080". A name made of dots alone is changed as well, since "." and ".." would
    // point at existing folders.
    for (const auto& c : cases)
        EXPECT_EQ(SiteFolderName(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, JumpTargetTable) {
    const Case cases[] = {
        {"http://r.test/jump?to=http://target.test/a", "http://target.test/a"},
        {"http://r.test/jump?to=https://target.test/", "https://target.test/"},
        {"http://r.test/j?u=ftp://f.test/x", "ftp://f.test/x"},
        {"http://r.test/j?u=file:///tmp/x", "file:///tmp/x"},
        // "http://" is tried first, wherever it sits
        {"http://r.test/j?a=ftp://f.test&b=http://h.test", "http://h.test"},
        {"http://r.test/j?u=gopher://g.test", "http://r.test/j?u=gopher://g.test"},
        {"http://r.test/plain", "http://r.test/plain"},
        {"https://h.test/", "https://h.test/"},
        {"abcdef://x", "abcdef://x"}, // "://" at index 6 is not past it
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JumpTarget(c.in), c.out) << "input: " << c.in;
}

// ---- outside the page ----

TEST(UrlFormsTest, MonitoredFileTypeTable) {
    // The ending, from the last "." on, is looked up in the list without regard to case and must
    // equal a whole entry. A query spoils the match, because ".zip?x=1" is then the ending.
    struct Row {
        const char* url;
        const char* types;
        bool ctrl;
        bool monitored;
    };
    // For "a.ex" with ".EXE;.EX" the first hit is merely the front of ".EXE", so the search has to
    // go on to reach the whole entry ".EX". Giving up at the first hit would miss it.
    const Row rows[] = {
        {"http://h.test/a.zip", ".ZIP;.RAR;.EXE", false, true},
        {"http://h.test/a.ZiP", ".ZIP;.RAR;.EXE", false, true},
        {"http://h.test/a.exe", ".ZIP;.RAR;.EXE", false, true},
        {"http://h.test/a.rar", ".ZIP .RAR", false, true},
        {"http://h.test/a.zip", ".ZIP;.RAR;.EXE", true, false}, // Ctrl held
        {"http://h.test/a.zi", ".ZIP;.RAR;.EXE", false, false}, // only part of an entry
        {"http://h.test/a.ex", ".EXE;.EX", false, true},        // a later, whole entry
        {"http://h.test/a.zip?x=1", ".ZIP;.RAR;.EXE", false, false},
        {"http://h/zip", ".ZIP", false, false},
        {"http://h.test/a.zip", "", false, false},
        {"", ".ZIP", false, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IsMonitoredFileType(r.url, r.types, r.ctrl), r.monitored)
            << r.url << " in " << r.types;
}

// Stands in for the desktop: calls are recorded in order and answered with a preset result, so the
// tests open and start nothing on the machine that runs them.
class FakeShell : public ShellOpen {
  public:
    // Holds copies, as the arguments arrive by reference and are checked after the call has ended.
    struct RunCall {
        std::string program;
        std::vector<std::string> args;
        std::string workDir;
    };
    // The target is recorded before the result is returned, so an attempt shows up even when it is
    // set to fail.
    bool Open(const std::string& target) override {
        opened.push_back(target);
        return openResult;
    }
    bool Run(const std::string& program, const std::vector<std::string>& args,
             const std::string& workDir) override {
        runs.push_back({program, args, workDir});
        return runResult;
    }
    std::vector<std::string> opened;
    std::vector<RunCall> runs;
    // Success is the default, so a test sets a result just when it wants the failure path, as with
    // runResult for the FTP program that does not start.
    bool openResult = true;
    bool runResult = true;
};

// googletest builds a new fixture for each test, so changes to the rules, the environment or the
// fake shell do not carry over to the next one. Within one test they do, which is why the loops
// clear the records.
class HandleOutsideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The rules hold a plain pointer. The shell is a member of the same fixture, so it lives
        // as long as the rules that use it.
        rules.shell = &shell;
        rules.programFolder = "/opt/ravelo/";
        rules.openFolderOut = true;
        rules.ftpOpenType = 0;
        // Variables come from the map and not from the real environment, so results do not depend
        // on the machine. The lambda looks at the map when called, so an entry added later in a
        // test, such as "LONG", is seen.
        rules.getenv = [this](const char* name) -> std::optional<std::string> {
            const auto it = env.find(name);
            // An unset variable is a missing value, not an empty string; HandleOutside leaves the
            // name of an unset one in the text.
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
    }
    // Takes the text by reference, because HandleOutside may rewrite it even when it answers
    // NotHandled, and the caller goes on with the new text.
    OutsideDecision Handle(std::string& text) { return HandleOutside(text, rules); }

    FakeShell shell;
    OutsideRules rules;
    // "DRIVE" lets a typed text become a drive path only after expansion, which tests the order of
    // the two steps.
    std::map<std::string, std::string> env{{"HOME", "/home/u"}, {"DRIVE", "D:"}};
};

TEST_F(HandleOutsideTest, FoldersOpenOnTheDesktop) {
    struct Row {
        const char* text;
        bool opened;
    };
    const Row rows[] = {
        {"C:\\Windows", true},
        {"C:\\", true},
        {"C:", true},
        {"file:///tmp/dir", true},
        {"file:///tmp/dir/", true},
        {"\\\\server\\share", true},
        {"shell:Personal", true},
        {"C:\\dir\\f.txt", false}, // a file
        {"file:///tmp/a.htm", false},
        {"C:\\dir.", true},     // ends with "."
        {"C:\\a.b\\dir", true}, // the "." sits before the last "\"
        {"http://h.test/dir/", false},
        {"/tmp", false},
        {"dir", false},
    };
    for (const Row& r : rows) {
        // The fake keeps adding to its record, so without this a folder from an earlier row would
        // appear in the comparison below.
        shell.opened.clear();
        std::string text = r.text;
        EXPECT_EQ(Handle(text), r.opened ? OutsideDecision::Handled : OutsideDecision::NotHandled)
            << r.text;
        // Comparing the whole list also catches a folder that is opened twice or opened in changed
        // spelling.
        EXPECT_EQ(shell.opened,
                  r.opened ? std::vector<std::string>{r.text} : std::vector<std::string>{})
            << r.text;
    }
    EXPECT_TRUE(shell.runs.empty());
}

// With the setting off, the same text that was opened above is left for the page to load.
TEST_F(HandleOutsideTest, FoldersStayWithoutOpenFolderOut) {
    rules.openFolderOut = false;
    std::string text = "C:\\Windows";
    EXPECT_EQ(Handle(text), OutsideDecision::NotHandled);
    EXPECT_TRUE(shell.opened.empty());
}

// A program needs both a drive path and the exact ending ".exe" or ".EXE"; the mixed "C:\\app.Exe"
// is refused, unlike the download types, which ignore case.
TEST_F(HandleOutsideTest, DrivePathProgramsRunWithAnArgumentList) {
    rules.openFolderOut = false;
    for (const char* program : {"C:\\tools\\app.exe", "C:\\tools\\APP.EXE"}) {
        shell.runs.clear();
        std::string text = program;
        EXPECT_EQ(Handle(text), OutsideDecision::Handled) << program;
        // ASSERT is needed here, since the next lines read runs[0] and would go past the end of an
        // empty list.
        ASSERT_EQ(shell.runs.size(), 1u) << program;
        EXPECT_EQ(shell.runs[0].program, program);
        // The path is handed over as the program itself with no arguments, so it is not split at
        // blanks as a command line would be.
        EXPECT_TRUE(shell.runs[0].args.empty());
    }
    // Not a drive path, or another ending: nothing runs.
    for (const char* other :
         {"/usr/bin/app.exe", "http://h.test/app.exe", "C:\\app.Exe", "C:\\app.exe.txt"}) {
        shell.runs.clear();
        std::string text = other;
        EXPECT_EQ(Handle(text), OutsideDecision::NotHandled) << other;
        EXPECT_TRUE(shell.runs.empty()) << other;
    }
}

TEST_F(HandleOutsideTest, FtpOutsideByOpenType) {
    struct Row {
        int type;
        const char* path;
        const char* text;
        OutsideDecision decision;
        const char* opened; // "" none
        const char* run;    // the URL given to the program, "" none
    };
    const Row rows[] = {
        {0, "", "ftp://f.test/a", OutsideDecision::NotHandled, "", ""},
        {1, "", "ftp://f.test/a", OutsideDecision::Handled, "ftp://f.test/a", ""},
        {1, "", "ftp.f.test", OutsideDecision::Handled, "ftp://ftp.f.test", ""},
        {2, "/usr/bin/ftpc", "ftp://f.test/a", OutsideDecision::Handled, "", "ftp://f.test/a"},
        {2, "/usr/bin/ftpc", "ftp.f.test/a", OutsideDecision::Handled, "", "ftp://ftp.f.test/a"},
        {2, "", "ftp://f.test/a", OutsideDecision::Handled, "", ""}, // no program: dropped
        {1, "", "http://ftp.f.test/", OutsideDecision::NotHandled, "", ""},
        {1, "", "FTP://f.test/", OutsideDecision::NotHandled, "", ""},
    };
    rules.openFolderOut = false;
    for (const Row& r : rows) {
        shell.opened.clear();
        shell.runs.clear();
        rules.ftpOpenType = r.type;
        rules.ftpExePath = r.path;
        std::string text = r.text;
        EXPECT_EQ(Handle(text), r.decision) << r.type << " " << r.text;
        // An empty string begins with its zero byte, so *r.opened is false for "" and no call is
        // expected.
        EXPECT_EQ(shell.opened.size(), *r.opened ? 1u : 0u) << r.text;
        // EXPECT goes on after a wrong count, so the emptiness is tested again before the first
        // entry is read.
        if (*r.opened && !shell.opened.empty()) EXPECT_EQ(shell.opened[0], r.opened);
        EXPECT_EQ(shell.runs.size(), *r.run ? 1u : 0u) << r.text;
        if (*r.run && !shell.runs.empty()) {
            EXPECT_EQ(shell.runs[0].program, r.path);
            // The URL travels as one separate argument, whatever characters it holds, and not as
            // part of a command line.
            EXPECT_EQ(shell.runs[0].args, std::vector<std::string>{r.run});
            EXPECT_EQ(shell.runs[0].workDir, "/opt/ravelo/");
        }
    }
}

// A failed start has its own result, so a caller can tell the user instead of treating the URL as
// done. It differs from an empty program path, which drops the URL and answers Handled.
TEST_F(HandleOutsideTest, FtpProgramThatFailsToStartIsReported) {
    rules.ftpOpenType = 2;
    rules.ftpExePath = "/nonexistent/ftp";
    shell.runResult = false;
    std::string text = "ftp://f.test/";
    EXPECT_EQ(Handle(text), OutsideDecision::FtpError);
    // A missing shell must give the same answer as a failed start, so the pointer has to be tested
    // before it is used.
    rules.shell = nullptr; // nothing that could start it
    EXPECT_EQ(Handle(text), OutsideDecision::FtpError);
}

// HandleOutside just reports that the URL belongs to the download manager; the empty records at
// the end show that nothing was opened or started by it. Index 0 turns the manager off even when
// the type list matches.
TEST_F(HandleOutsideTest, MonitoredDownloadsGoToTheManager) {
    DownloadManager manager;
    manager.managerIndex = 1;
    manager.monitorFileType = ".ZIP;.RAR;.EXE";
    rules.manager = &manager;
    std::string text = "http://h.test/a.zip";
    EXPECT_EQ(Handle(text), OutsideDecision::DownloadManager);
    rules.ctrlHeld = true;
    EXPECT_EQ(Handle(text), OutsideDecision::NotHandled);
    // Ctrl is released again so that the next check depends on the manager index alone.
    rules.ctrlHeld = false;
    manager.managerIndex = 0; // "None"
    EXPECT_EQ(Handle(text), OutsideDecision::NotHandled);
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_TRUE(shell.runs.empty());
}

// Two rewrites are tested: leading "%NAME%" groups, and "./" or ".\" replaced by the program
// folder, which already ends in "/". The rest of the text is untouched, so "Resource\\a.htm" keeps
// its backslash.
TEST_F(HandleOutsideTest, EnvironmentAndProgramFolderForms) {
    const Case cases[] = {
        {"%HOME%/page.htm", "/home/u/page.htm"},
        {"%HOME%%HOME%", "/home/u/home/u"},
        {"%NOSUCH%/x", "%NOSUCH%/x"},        // unknown: as typed
        {"%NOSUCH%HOME%", "%NOSUCH/home/u"}, // the closing "%" opens the next name
        {"%HOME", "%HOME"},
        {"%%", "%%"},
        {"x%HOME%", "x%HOME%"}, // only a leading "%" expands
        {".\\Resource\\a.htm", "/opt/ravelo/Resource\\a.htm"},
        {"./Resource/a.htm", "/opt/ravelo/Resource/a.htm"},
        {"..\\a", "..\\a"},
    };
    rules.openFolderOut = false;
    // In "%NOSUCH%HOME%" the name NOSUCH is unknown, so "%NOSUCH" is kept and reading resumes at
    // the second "%". That one now opens "%HOME%", which becomes "/home/u", giving
    // "%NOSUCH/home/u".
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(Handle(text), OutsideDecision::NotHandled) << c.in;
        EXPECT_EQ(text, c.out) << "input: " << c.in;
    }
    // An expansion past 260 bytes leaves the text as typed rather than cutting a path short.
    env["LONG"] = std::string(300, 'a');
    std::string text = "%LONG%";
    Handle(text);
    EXPECT_EQ(text, "%LONG%");
}

// Expansion has to come before the folder and program checks: "%DRIVE%\\Data" is no drive path
// until it has become "D:\\Data". The shell must receive the expanded text, not the typed one.
TEST_F(HandleOutsideTest, ExpandedDrivePathsOpenAndRun) {
    std::string folder = "%DRIVE%\\Data";
    EXPECT_EQ(Handle(folder), OutsideDecision::Handled);
    EXPECT_EQ(shell.opened, std::vector<std::string>{"D:\\Data"});
    std::string program = "%DRIVE%\\app.exe";
    EXPECT_EQ(Handle(program), OutsideDecision::Handled);
    ASSERT_EQ(shell.runs.size(), 1u);
    EXPECT_EQ(shell.runs[0].program, "D:\\app.exe");
}

// The form with rules returns two facts. A missing url means that no window is to be loaded, and
// outside tells whether the text was taken elsewhere, as with FTP, or simply refused, as with
// "javascript:".
TEST_F(HandleOutsideTest, NewWindowUrlsGoOutsideFirst) {
    rules.ftpOpenType = 1;
    const NewWindowUrl ftp = FixNewWindowUrl(" ftp://f.test/\r\n", rules);
    EXPECT_FALSE(ftp.url);
    EXPECT_EQ(ftp.outside, OutsideDecision::Handled);
    // The shell gets the trimmed URL, so the blanks and line breaks are gone before the outside
    // check runs.
    EXPECT_EQ(shell.opened, std::vector<std::string>{"ftp://f.test/"});

    const NewWindowUrl host = FixNewWindowUrl("x.com", rules);
    EXPECT_EQ(host.url, "www.x.com");
    EXPECT_EQ(host.outside, OutsideDecision::NotHandled);

    const NewWindowUrl script = FixNewWindowUrl("javascript:alert(1)", rules);
    EXPECT_FALSE(script.url);
    EXPECT_EQ(script.outside, OutsideDecision::NotHandled);

    EXPECT_EQ(FixNewWindowUrl("   ", rules).url, "");
    // The rewritten text, not the original, goes on to become the URL of the new window.
    EXPECT_EQ(FixNewWindowUrl("./Resource/a.htm", rules).url, "/opt/ravelo/Resource/a.htm");
}

// ---- typed text ----

class CompleteTypedTest : public ::testing::Test {
  protected:
    // Passes no rules, so these tests cover completion alone and nothing can go to the desktop.
    TypedResult Typed(const char* text, TypedModifiers mods = {}) {
        return CompleteTyped(text, mods, domains, engines);
    }
    DomainAffixes domains;
    std::vector<SearchEngineTemplate> engines;
};

// Ctrl and Shift pick an affix pair as long as Alt is up. Alt turns the word back into a search in
// a new window; with it, Shift asks for highlighting and Ctrl changes nothing.
TEST_F(CompleteTypedTest, ModifiersOnASingleWord) {
    struct Row {
        TypedModifiers mods;
        TypedAction action;
        const char* text;
        bool highlight;
        bool newWindow;
    };
    const Row rows[] = {
        {{}, TypedAction::Search, "w", false, false},
        {{.ctrl = true}, TypedAction::Navigate, "http://www.w.com", false, false},
        {{.shift = true}, TypedAction::Navigate, "http://www.w.net", false, false},
        {{.ctrl = true, .shift = true}, TypedAction::Navigate, "http://www.w.com.cn", false, false},
        {{.alt = true}, TypedAction::Search, "w", false, true},
        {{.shift = true, .alt = true}, TypedAction::Search, "w", true, true},
        {{.ctrl = true, .alt = true}, TypedAction::Search, "w", false, true},
        {{.ctrl = true, .shift = true, .alt = true}, TypedAction::Search, "w", true, true},
    };
    for (const Row& r : rows) {
        const TypedResult got = Typed("  w  ", r.mods);
        // Gives three digits in the order Ctrl, Shift, Alt, so a failure marked "110" belongs to
        // Ctrl with Shift.
        const std::string label =
            std::to_string(r.mods.ctrl) + std::to_string(r.mods.shift) + std::to_string(r.mods.alt);
        EXPECT_EQ(got.action, r.action) << label;
        EXPECT_EQ(got.text, r.text) << label;
        EXPECT_EQ(got.highlight, r.highlight) << label;
        EXPECT_EQ(got.newWindow, r.newWindow) << label;
        // A completed URL is shown; a search leaves the address bar alone.
        EXPECT_EQ(got.showInAddressBar, r.action == TypedAction::Navigate ? r.text : "") << label;
    }
}

// The affixes are joined to the text as they are, with no check that a URL results. With an empty
// front part "site" becomes "site.example", which has no scheme.
TEST_F(CompleteTypedTest, DomainAffixesComeFromTheSettings) {
    domains.ce1 = "https://";
    domains.ce2 = ".test/";
    domains.se1 = "";
    domains.se2 = ".example";
    EXPECT_EQ(Typed("site", {.ctrl = true}).text, "https://site.test/");
    EXPECT_EQ(Typed("site", {.shift = true}).text, "site.example");
    // The affixes apply to any text without a scheme, not only to single words.
    EXPECT_EQ(Typed("a.b/c", {.ctrl = true}).text, "https://a.b/c.test/");
    // A scheme wins over the modifiers.
    EXPECT_EQ(Typed("http://h.test/", {.ctrl = true}).text, "http://h.test/");
}

TEST_F(CompleteTypedTest, AddressForms) {
    struct Row {
        const char* in;
        TypedAction action;
        const char* out;
    };
    const Row rows[] = {
        {"localhost", TypedAction::Navigate, "http://localhost"},
        {"ftp.h.test", TypedAction::Navigate, "ftp://ftp.h.test"},
        {"h.test", TypedAction::Navigate, "http://h.test"},
        {"h.test:8080/a", TypedAction::Navigate, "h.test:8080/a"}, // ":" past 0: kept
        {"http://user@h.test/", TypedAction::Navigate, "http://user@h.test/"},
        {"user@h.test", TypedAction::Search, "user@h.test"},
        {"www.user@h.test", TypedAction::Navigate, "http://www.user@h.test"},
        {"@h.test", TypedAction::Navigate, "http://@h.test"}, // "@" at index 0
        {"\\\\server\\share", TypedAction::Navigate, "\\\\server\\share"},
        {"C:\\dir\\f.htm", TypedAction::Navigate, "C:/dir/f.htm"},
        {"file:C:\\dir", TypedAction::Navigate, "file:C:/dir"},
        {"/tmp/page.html", TypedAction::Navigate, "file:///tmp/page.html"},
        {"dir/page", TypedAction::Navigate, "http://dir/page"},
        {".hidden", TypedAction::Search, ".hidden"}, // a "." at index 0 only
        {"word", TypedAction::Search, "word"},
        {"two words", TypedAction::Search, "two words"},
        {"res://x/e.htm#http://h.test/p", TypedAction::Navigate, "http://h.test/p"},
        {"", TypedAction::Nothing, ""},
        {" \t\r\n ", TypedAction::Nothing, ""},
    };
    for (const Row& r : rows) {
        const TypedResult got = Typed(r.in);
        EXPECT_EQ(got.action, r.action) << "input: " << r.in;
        EXPECT_EQ(got.text, r.out) << "input: " << r.in;
    }
}

TEST_F(CompleteTypedTest, ErrorPageTargetIsShown) {
    const TypedResult got = Typed("res://x/e.htm#file://C:\\d\\f.htm");
    EXPECT_EQ(got.action, TypedAction::Navigate);
    EXPECT_EQ(got.text, "file:///C:/d/f.htm");
    EXPECT_EQ(got.showInAddressBar, "file:///C:/d/f.htm");
}

TEST_F(CompleteTypedTest, KeywordShortcutRunsTheNamedEngine) {
    engines = {{"wiki", "http://w.test/?q=%s"},
               {"u8", "http://u.test/?q=%u&again=%u"},
               {"wiki", "http://second.test/?q=%s"}};
    // "%s" takes the keyword in the locale's character set: UTF-8 here.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // The locale is changed for the whole process, so its name was copied first: a later setlocale
    // call may overwrite the returned string. If this call fails the locale is unchanged, so
    // leaving the test here needs no restore.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    TypedResult got = Typed("wiki  caf\xC3\xA9 au lait");
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(got.action, TypedAction::Navigate);
    // The blanks between name and keyword are dropped, while those inside it become "%20". The two
    // UTF-8 bytes of the accented letter are escaped one by one as "%C3%A9".
    EXPECT_EQ(got.text, "http://w.test/?q=caf%C3%A9%20au%20lait");
    EXPECT_EQ(got.showInAddressBar, got.text);

    got = Typed("u8 a&b");
    // Both "%u" marks are filled. The "&" must be escaped as "%26", or the keyword would end early
    // and start a new query parameter.
    EXPECT_EQ(got.text, "http://u.test/?q=a%26b&again=a%26b");

    // The name alone, another name, or Ctrl/Shift held: no shortcut.
    EXPECT_EQ(Typed("wiki").action, TypedAction::Search);
    EXPECT_EQ(Typed("Wiki cats").action, TypedAction::Search);
    // With Ctrl held the whole text, blank included, is wrapped in the affixes, which shows that
    // the engine name was not looked at.
    EXPECT_EQ(Typed("wiki cats", {.ctrl = true}).text, "http://www.wiki cats.com");
    // Alt alone keeps the shortcut and asks for a new window.
    got = Typed("wiki cats", {.alt = true});
    EXPECT_EQ(got.text, "http://w.test/?q=cats");
    EXPECT_TRUE(got.newWindow);
}

TEST_F(CompleteTypedTest, OutsideTextsStopBeforeCompletion) {
    FakeShell shell;
    OutsideRules rules;
    rules.shell = &shell;
    rules.openFolderOut = true;
    rules.programFolder = "/opt/ravelo/";
    // Passes the rules by address, so changes made to them further down apply to the later calls.
    const auto typed = [&](const char* text) {
        return CompleteTyped(text, {}, domains, engines, &rules);
    };
    TypedResult got = typed("  C:\\Windows  ");
    EXPECT_EQ(got.action, TypedAction::Outside);
    EXPECT_EQ(got.outside, OutsideDecision::Handled);
    EXPECT_EQ(shell.opened, std::vector<std::string>{"C:\\Windows"});

    // The program folder form carries into the navigation.
    got = typed("./Resource/a.htm");
    EXPECT_EQ(got.action, TypedAction::Navigate);
    EXPECT_EQ(got.text, "file:///opt/ravelo/Resource/a.htm");

    rules.ftpOpenType = 2;
    rules.ftpExePath = "/bin/ftp";
    shell.runResult = false;
    got = typed("ftp.h.test");
    // A failed start still ends as Outside, so the FTP URL is not loaded in the page behind the
    // error; the reason is in the outside field.
    EXPECT_EQ(got.action, TypedAction::Outside);
    EXPECT_EQ(got.outside, OutsideDecision::FtpError);
}

// An item picked from a list is taken as a finished address: "word" is loaded, not searched for,
// and "h.test\\a" gets neither a scheme nor new slashes. Trimming, the error page target and the
// outside check still apply.
TEST(UrlFormsTest, ChosenItemsAreNotCompleted) {
    EXPECT_EQ(CompleteChosen("word").action, TypedAction::Navigate);
    EXPECT_EQ(CompleteChosen("word").text, "word");
    EXPECT_EQ(CompleteChosen(" h.test\\a ").text, "h.test\\a");
    const TypedResult err = CompleteChosen("res://x#http://h.test/");
    EXPECT_EQ(err.text, "http://h.test/");
    EXPECT_EQ(err.showInAddressBar, "http://h.test/");
    EXPECT_EQ(CompleteChosen("").action, TypedAction::Nothing);
    FakeShell shell;
    OutsideRules rules;
    rules.shell = &shell;
    rules.openFolderOut = true;
    EXPECT_EQ(CompleteChosen("file:///tmp/", &rules).action, TypedAction::Outside);
}

// ---- bad input ----

TEST(UrlFormsTest, BadInputGivesSaneResults) {
    // Strings with zero bytes are built with an explicit length, since a plain literal would end
    // at the first one. The length 18 also takes in the literal's closing zero. "C:", a zero byte
    // and ".exe" looks like a program at both ends, yet must not be started.
    std::vector<std::string> inputs = {
        std::string(100 * 1024, 'a'),
        "http://" + std::string(100 * 1024, 'b') + ".com/",
        "http://h.test/" + std::string(50 * 1024, '/'),
        std::string(100 * 1024, '\\'),
        std::string(100 * 1024, '%'),
        std::string(100 * 1024, '.'),
        "C:" + std::string(100 * 1024, '\\'),
        std::string("http://h.test/\0x\0", 18),
        std::string("\0", 1),
        std::string("C:\0.exe", 7),
        "http://a\x01@b.test/",
        "\x01\x01\x01",
        "http://h.test/\xC3\x28\xFF\xFE",
        "\xFF\xFE\xFD",
        "http://h.test:99999999999999999999999/",
        "http://h.test:-1/",
        "http://[::1]:0/",
        "res://#",
        "res://",
        "%",
        "://",
        ":",
        "/",
        "//",
    };
    // Each scheme is placed at the start, in a query, in a path, between blanks, behind an error
    // page's "#" and behind a 0x01 marker.
    for (const char* script : {"javascript:", "vbscript:", "mailto:"}) {
        const std::string s = script;
        inputs.push_back(s + "alert(1)");
        inputs.push_back("http://h.test/?a=" + s);
        inputs.push_back("h.test/" + s);
        inputs.push_back("  " + s + "x  ");
        inputs.push_back("res://x#" + s + "x");
        // The literal is split because a hex escape takes in each hex digit that follows: "\x01b"
        // in one piece would be the single byte 0x1b.
        inputs.push_back("a\x01"
                         "b" +
                         s);
    }
    // One fake serves all the inputs and is not cleared, so the check after the loop covers the
    // whole run.
    FakeShell shell;
    OutsideRules rules;
    rules.shell = &shell;
    rules.openFolderOut = true;
    // With a program set, an input wrongly taken for FTP would show up as a recorded start.
    rules.ftpOpenType = 2;
    rules.ftpExePath = "/bin/ftp";
    const std::vector<SearchEngineTemplate> engines = {{"e", "http://e.test/?q=%u"}};
    for (const std::string& in : inputs) {
        // Cut to 40 bytes so that a failure does not print an input of 100 KB.
        const std::string label = in.substr(0, 40);
        const std::string parent = ParentUrl(in);
        EXPECT_LE(parent.size(), in.size() + 3) << label;
        const std::string root = RootUrl(in);
        EXPECT_LE(root.size(), in.size() + 3) << label;
        EXPECT_LE(UpMenuUrls(in).size(), 10u) << label;
        const int kind = UrlKind(in, "http://192.168.");
        EXPECT_TRUE(kind >= 0 && kind <= 3) << label;
        const std::string folder = SiteFolderName(in);
        // The length 12 makes the closing zero byte part of the search set; without it the literal
        // would be read up to "\n" only.
        EXPECT_EQ(folder.find_first_of(std::string("\\/:*?\"<>|\r\n\0", 12)), std::string::npos)
            << label;
        EXPECT_NE(folder, ".");
        EXPECT_NE(folder, "..");
        const std::string jump = JumpTarget(in);
        // The target must be cut from the end of the input, not rebuilt, so it has to be a tail of
        // it even for broken bytes.
        EXPECT_TRUE(in.ends_with(jump)) << label;
        // The results of these two calls are not compared; the calls merely have to come back
        // without a crash.
        NormalizeForCompare(in);
        ErrorPageTarget(in);
        // A script or mail scheme anywhere never opens a window.
        if (HasForbiddenScheme(TrimNewWindowUrl(in))) {
            EXPECT_FALSE(FixNewWindowUrl(in)) << label;
            // Refusal has to hold here as well, although the outside check gets the text first and
            // may rewrite it.
            EXPECT_FALSE(FixNewWindowUrl(in, rules).url) << label;
        }
        for (TypedModifiers mods : {TypedModifiers{}, TypedModifiers{.ctrl = true},
                                    TypedModifiers{.shift = true}, TypedModifiers{.alt = true}}) {
            const TypedResult r = CompleteTyped(in, mods, DomainAffixes{}, engines, &rules);
            // Text that comes out empty has to be reported as Nothing or Outside, so a caller may
            // load or search for the result without testing it again.
            if (r.action == TypedAction::Navigate || r.action == TypedAction::Search)
                EXPECT_FALSE(r.text.empty()) << label;
        }
    }
    // None of these is a program on a drive path or an FTP URL: nothing was started.
    EXPECT_TRUE(shell.runs.empty());
}

} // namespace
} // namespace ravelo
