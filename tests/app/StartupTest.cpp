/*
 * Checks the choices a start makes before its first page appears: which page action fits the
 * input, what an argument naming a shortcut opens, and how a crashed session replaces the saved
 * one and is read back. The decision tests run on plain values, while the others build real files
 * in a TempDir of their own and pass the paths to the functions under test. Crash recovery leaves
 * its result in LastVisit.ini, the same kind of file the last test parses into pages.
 */
#include "app/Startup.h"

#include <gtest/gtest.h>

#include "support/Unprivileged.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Owns one folder and deletes it with its contents when it leaves scope. The folder name contains
// the running test's name, and gtest has no current test outside a test, so create it only inside
// a test body.
class TempDir {
  public:
    TempDir() {
        path_ =
            fs::temp_directory_path() /
            ("ravelo-startup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before the destructor may have left a folder of this name, and its old
        // files would mix with the new ones.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void WriteFile(const fs::path& p, const std::string& text) {
    // Binary mode keeps \r\n as given. The unnamed stream closes at the end of the statement, so
    // the text can be read once the function returns.
    std::ofstream(p, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StartupFirstPages, TableOfStarts) {
    using A = FirstPagesAction;
    // Several rows differ from another in one value, so a failure points at one rule. With mode 6
    // the third value alone turns CrashRecovery into Nothing, and with mode 2 the last flag
    // decides between the dialog and Nothing.
    struct Case {
        FirstPagesInput in;
        A expected;
    } cases[] = {
        {{true, true, 1, 2, true}, A::OpenFileArgument}, // a file argument wins over recovery
        {{false, true, 1, 6, false}, A::CrashRecovery},  // crash recovery whatever the mode says
        {{false, false, 1, 1, false}, A::HomePage},      // a second instance never recovers
        {{false, true, 0, 0, false}, A::BlankPage},
        {{false, true, 0, 1, false}, A::HomePage},
        {{false, true, 0, 2, true}, A::LastVisitDialog},
        {{false, true, 0, 2, false}, A::Nothing}, // empty LastVisit.ini: no page at all
        {{false, true, 0, 3, false}, A::LastVisitDirect},
        {{false, true, 0, 4, false}, A::StartupFavorites},
        {{false, true, 0, 5, false}, A::StartupGroup},
        {{false, true, 0, 6, false}, A::Nothing},
        {{false, true, 0, 42, false}, A::Nothing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecideFirstPages(c.in), c.expected)
            << "mode " << c.in.startupMode << " running " << c.in.running;
    }
}

TEST(StartupFirstPages, KeepOnePagePostsBlankOnlyForModesThatOpenSomething) {
    // Both arguments must agree: mode 6 gives false although the first argument is 1, and a first
    // argument of 0 gives false although mode 1 opens a page.
    EXPECT_TRUE(PostsKeepOneBlankPage(1, 1));
    EXPECT_TRUE(PostsKeepOneBlankPage(1, 2));
    EXPECT_FALSE(PostsKeepOneBlankPage(1, 0));
    EXPECT_FALSE(PostsKeepOneBlankPage(1, 6));
    EXPECT_FALSE(PostsKeepOneBlankPage(0, 1));
}

TEST(StartupShortcut, UrlShortcutIsReplacedByItsUrl) {
    TempDir dir;
    // The upper-case extension shows that the match ignores case.
    const fs::path shortcut = dir.path() / "Site.URL";
    WriteFile(shortcut, "[InternetShortcut]\r\nURL=http://127.0.0.1:8080/page.html\r\n");
    WriteFile(dir.path() / "NoKey.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
    fs::create_directory(dir.path() / "Folder.url");
    fs::create_symlink(dir.path() / "gone.url", dir.path() / "Dangling.url");
    // Opening a pipe to read waits for a writer, so a resolver that opened it plainly would hang
    // here rather than fail.
    ASSERT_EQ(::mkfifo((dir.path() / "Pipe.url").c_str(), 0600), 0);

    struct Case {
        std::string name;
        std::string arg;
        std::optional<std::string> opens; // nothing: the start or hand-off opens nothing
    } cases[] = {
        {"shortcut", shortcut.string(), "http://127.0.0.1:8080/page.html"},
        {"url", "http://127.0.0.1/x.html", "http://127.0.0.1/x.html"},
        {"missing non-shortcut file", (dir.path() / "missing.html").string(),
         (dir.path() / "missing.html").string()},
        {"shortcut without URL key", (dir.path() / "NoKey.url").string(), ""},
        {"missing shortcut", (dir.path() / "missing.url").string(), std::nullopt},
        {"folder", (dir.path() / "Folder.url").string(), std::nullopt},
        {"dangling link", (dir.path() / "Dangling.url").string(), std::nullopt},
        {"pipe is never opened", (dir.path() / "Pipe.url").string(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveOpenArgument(c.arg), c.opens) << c.name;
    EXPECT_TRUE(IsUrlShortcut(shortcut.string()));
    EXPECT_FALSE(IsUrlShortcut("url"));
    EXPECT_FALSE(IsUrlShortcut("page.urls"));
}

TEST(StartupShortcut, UnreadableShortcutOpensNothing) {
    TempDir dir;
    const fs::path shortcut = dir.path() / "Locked.url";
    WriteFile(shortcut, "[InternetShortcut]\r\nURL=http://127.0.0.1:8080/page.html\r\n");
    ASSERT_EQ(::chmod(shortcut.c_str(), 0), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(ResolveOpenArgument(shortcut.string()), std::nullopt);
        return;
    }
    // Root reads any file: ask as an unprivileged user, who can reach the folder but not the file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // The optional is folded into a number for the helper to report: 0 is the wanted nullopt.
    EXPECT_EQ(test::RunUnprivileged([&] { return ResolveOpenArgument(shortcut.string()) ? 1 : 0; }),
              0)
        << "1: the unreadable shortcut yielded a text";
}

TEST(StartupCrashRecovery, VisitingBecomesLastVisit) {
    TempDir dir;
    WriteFile(dir.path() / "LastVisit.ini", "[LastVisit]\r\nurl0=http://old/\r\n");
    WriteFile(dir.path() / "Visiting.ini", "[LastVisit]\r\nurl0=http://127.0.0.1/crashed\r\n");
    RecoverCrashedSession(dir.path());
    EXPECT_FALSE(fs::exists(dir.path() / "Visiting.ini"));
    EXPECT_EQ(ReadFile(dir.path() / "LastVisit.ini"),
              "[LastVisit]\r\nurl0=http://127.0.0.1/crashed\r\n");

    // A second crash before the next snapshot finds no Visiting.ini: the recovered session
    // is offered again, not lost.
    RecoverCrashedSession(dir.path());
    // The missing Visiting.ini must leave LastVisit.ini untouched rather than empty it.
    EXPECT_EQ(ReadFile(dir.path() / "LastVisit.ini"),
              "[LastVisit]\r\nurl0=http://127.0.0.1/crashed\r\n");
}

TEST(StartupLastVisit, ReadsUntilFirstMissingKeyWithLockState) {
    TempDir dir;
    const fs::path file = dir.path() / "LastVisit.ini";
    WriteFile(file, "[LastVisit]\r\nurl0=http://127.0.0.1/a\r\nstate0=4\r\nurl1=\r\n"
                    "url2=http://127.0.0.1/c\r\nstate2=1\r\nurl4=http://127.0.0.1/skipped\r\n");
    const auto pages = ReadLastVisitPages(file);
    // url1 is present but empty, so it counts as a page; url3 is missing, so reading stops there
    // and url4 is never reached. That gives three pages.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].url, "http://127.0.0.1/a");
    // state0=4 means locked, while state2=1 and the absent state1 do not.
    EXPECT_TRUE(pages[0].locked);
    EXPECT_EQ(pages[1].url, "");
    EXPECT_FALSE(pages[1].locked);
    EXPECT_EQ(pages[2].url, "http://127.0.0.1/c");
    EXPECT_FALSE(pages[2].locked);
    EXPECT_TRUE(ReadLastVisitPages(dir.path() / "none.ini").empty());
}

} // namespace
} // namespace ravelo
