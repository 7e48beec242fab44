/*
 * Checks how closed pages and open tabs are saved to ini files, read back and listed as rows for
 * the page manager. Entries are numbered from 0 and the readers stop at the first gap, so the
 * writers have to number without holes and clear out old entries. A ring or a list of tabs goes
 * through a save function into a file, and a fresh IniFile on the same path shows what reached the
 * disk. The remaining tests cover the timer logic that decides when a snapshot is due, the rows
 * that replace the ring, and a writer process killed in the middle of its work.
 */
#include "session/SessionFiles.h"
#include "session/PageManagerRows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The folder name holds the process id and the test name, so tests running side by side do not
// share files. A leftover folder of the same name is removed first.
class SessionFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("ravelo-session-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the whole file. The temporary stream is closed at the end of its statement, so the
    // text is on disk before the path is returned.
    fs::path Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

std::vector<std::string> Titles(const ClosedPages& ring) {
    std::vector<std::string> out;
    for (const ClosedPage& p : ring.OldestFirst())
        out.push_back(p.title + "|" + p.url);
    return out;
}

TEST_F(SessionFilesTest, ClosedPagesFromFilesOfEveryShape) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> expected; // title|url, oldest first
    };
    // An entry needs a name: the first missing or empty one ends the list. A missing or empty url
    // still gives an entry, but the last one. Section and key names are matched without case, and
    // blanks and quotes around a value are removed.
    const std::vector<Case> cases = {
        {"complete",
         "[LastClose]\nname0=A\nurl0=http://a/\nname1=B\nurl1=http://b/\n",
         {"A|http://a/", "B|http://b/"}},
        {"a gap ends the list",
         "[LastClose]\nname0=A\nurl0=http://a/\nname2=C\nurl2=http://c/\n",
         {"A|http://a/"}},
        {"an empty name ends it",
         "[LastClose]\nname0=\nurl0=http://a/\nname1=B\nurl1=http://b/\n",
         {}},
        {"a missing url is the last entry",
         "[LastClose]\nname0=A\nname1=B\nurl1=http://b/\n",
         {"A|"}},
        {"an empty url is the last entry",
         "[LastClose]\nname0=A\nurl0=\nname1=B\nurl1=http://b/\n",
         {"A|"}},
        {"names and cases as the profile reads them",
         "[lastclose]\nNAME0 =  A b \nURL0=\"http://a/\"\n",
         {"A b|http://a/"}},
        {"no section", "[Other]\nname0=A\nurl0=http://a/\n", {}},
        {"no file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Write("LastClose.ini", c.text);
        // An empty text stands for no file at all, so the file just written is removed again; this
        // also clears what the case before left.
        if (c.text.empty()) fs::remove(file);
        ClosedPages ring;
        LoadClosedPages(ring, IniFile(file));
        EXPECT_EQ(Titles(ring), c.expected);
        EXPECT_EQ(ReadClosedPages(IniFile(file)).size(), c.expected.size());
    }
}

TEST_F(SessionFilesTest, LongListsKeepTheirLastEntriesAndLongValuesAreCut) {
    std::string text = "[LastClose]\n";
    const std::string longTitle(5000, 'T');
    for (int i = 0; i < 10000; ++i) {
        const std::string n = std::to_string(i);
        // Entry 9990 gets the long title. The ring keeps the last 23 of the 10000 entries, so its
        // oldest is 9977 and entry 9990 sits at index 13.
        text += "name" + n + "=" + (i == 9990 ? longTitle : "t" + n) + "\n";
        text += "url" + n + "=http://127.0.0.1/" + n + "\n";
    }
    const fs::path file = Write("LastClose.ini", text);
    ClosedPages ring;
    LoadClosedPages(ring, IniFile(file));
    ASSERT_EQ(ring.Count(), ClosedPages::kMaxEntries);
    const auto pages = ring.OldestFirst();
    EXPECT_EQ(pages.front().url, "http://127.0.0.1/9977");
    EXPECT_EQ(pages.back().url, "http://127.0.0.1/9999");
    EXPECT_EQ(pages[13].title, std::string(2047, 'T')) << "2047 characters at most";
    // The page manager lists all of them, newest first.
    const auto rows = LastClosedRows(IniFile(file));
    // The row list is read from the file itself, so the limit of the ring does not apply to it.
    ASSERT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows.front().title, "t9999");
    EXPECT_EQ(rows.back().title, "t0");
}

TEST_F(SessionFilesTest, BinaryJunkIsReadAsFarAsItIsSound) {
    // The fixed seed gives the same junk bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::string text = "[LastClose]\nname0=kept\nurl0=http://127.0.0.1/kept\n";
        text += "[LastVisit]\nurl0=http://127.0.0.1/v\nstate0=4\n";
        for (int i = 0; i < 4000; ++i)
            text += static_cast<char>(random() % 256);
        Write("junk.ini", text);
        const IniFile file(dir_ / "junk.ini");
        ClosedPages ring;
        LoadClosedPages(ring, file);
        // The junk may happen to form further lines or sections, so only a lower limit on the
        // count and the first, well-formed entry are checked.
        ASSERT_GE(ring.Count(), 1);
        EXPECT_EQ(ring.OldestFirst().front().url, "http://127.0.0.1/kept");
        const auto rows = ReadSessionRows(file);
        ASSERT_GE(rows.size(), 1u);
        EXPECT_EQ(rows.front().state, 4);
    }
}

TEST_F(SessionFilesTest, ClosedPagesSaveOldestFirstAndAnEmptyRingRemovesTheSection) {
    Write("LastClose.ini", "[Keep]\na=1\n[LastClose]\nname0=old\nurl0=http://old/\nname1=x\n");
    IniFile file(dir_ / "LastClose.ini");
    ClosedPages ring;
    // Of 30 pushes the ring keeps numbers 7 to 29. They are saved renumbered from 0, so name0 is
    // t7, url22 ends in 29 and there is no name23.
    for (int i = 0; i < 30; ++i)
        ring.Push("http://127.0.0.1/" + std::to_string(i), "t" + std::to_string(i));
    ASSERT_TRUE(SaveClosedPages(ring, file));
    EXPECT_EQ(file.GetString("Keep", "a"), "1");
    EXPECT_EQ(file.GetString("LastClose", "name0"), "t7");
    EXPECT_EQ(file.GetString("LastClose", "url22"), "http://127.0.0.1/29");
    EXPECT_EQ(file.GetString("LastClose", "name23", "none"), "none");
    ClosedPages again;
    // Loads through a new IniFile, so the comparison is with what was written to disk and not with
    // what file holds.
    LoadClosedPages(again, IniFile(dir_ / "LastClose.ini"));
    EXPECT_EQ(Titles(again), Titles(ring));

    ring.Clear();
    ASSERT_TRUE(SaveClosedPages(ring, file));
    EXPECT_TRUE(file.GetSection("LastClose").empty());
    // The section header has to go as well, not just its entries, while [Keep] stays.
    EXPECT_EQ(Read("LastClose.ini").find("LastClose"), std::string::npos);
    EXPECT_EQ(file.GetString("Keep", "a"), "1");
}

TEST_F(SessionFilesTest, SessionRowsSkipWhatCannotBeRestored) {
    struct Case {
        SessionPage page;
        bool written;
    };
    auto page = [](std::string url, int image = 0) {
        SessionPage p;
        p.url = std::move(url);
        p.tabImage = image;
        p.title = "title of " + p.url;
        return p;
    };
    SessionPage noView = page("http://127.0.0.1/noview");
    noView.hasView = false;
    SessionPage closing = page("http://127.0.0.1/closing");
    closing.closing = true;
    SessionPage fixed = page("http://127.0.0.1/fixed", 4);
    fixed.fixedTitle = "Fixed";
    // Left out are tabs with no URL, with no view, or already closing, and the blank page. The
    // blank page is matched by its exact spelling, so "About:Blank" and "about:blank#x" are
    // written.
    const std::vector<Case> cases = {
        {page("about:blank"), false},
        {page("http://127.0.0.1/a", 5), true},
        {page(""), false},
        {noView, false},
        {closing, false},
        {page("About:Blank", 9), true},
        {fixed, true},
        {page("about:blank#x"), true},
    };
    std::vector<SessionPage> tabs;
    std::vector<SessionRow> expected;
    for (const Case& c : cases) {
        tabs.push_back(c.page);
        // A fixed title takes the place of the page's own title in the row.
        if (c.written)
            expected.push_back({c.page.tabImage,
                                c.page.fixedTitle.empty() ? c.page.title : c.page.fixedTitle,
                                c.page.url});
    }
    EXPECT_EQ(SessionRows(tabs), expected);

    // One rewrite of the file per snapshot, whatever it held before.
    Write("Visiting.ini",
          "[LastVisit]\nurl0=http://old/\nurl1=http://old/1\nurl7=x\n[Other]\nk=v\n");
    IniFile file(dir_ / "Visiting.ini");
    const auto before = file.RewriteCount();
    ASSERT_TRUE(SaveSession(tabs, file));
    EXPECT_EQ(file.RewriteCount(), before + 1);
    EXPECT_EQ(ReadSessionRows(IniFile(dir_ / "Visiting.ini")), expected);
    // The old section held url7 but the new one has four rows, so a leftover key would show up
    // here.
    EXPECT_EQ(file.GetString("LastVisit", "url7", "gone"), "gone");
    EXPECT_EQ(file.GetString("Other", "k"), "v");
    // Skipped tabs use up no number: the written rows are a, About:Blank, fixed and about:blank#x,
    // so the fixed tab is number 2. A hole would make the readers stop early.
    EXPECT_EQ(file.GetString("LastVisit", "state2"), "4");
    EXPECT_EQ(file.GetString("LastVisit", "name2"), "Fixed");
}

TEST_F(SessionFilesTest, SessionReadersStopAtTheFirstMissingOrEmptyUrl) {
    // Entry 1 has an unreadable state and no name, which become 0 and an empty text. The empty
    // url2 ends the list, so url3 is not reached.
    Write("LastVisit.ini", "[LastVisit]\nurl0=http://a/\nstate0=4\nname0=A\n"
                           "url1=http://b/\nstate1=junk\n"
                           "url2=\nname2=C\nurl3=http://d/\n");
    const auto rows = ReadSessionRows(IniFile(dir_ / "LastVisit.ini"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (SessionRow{4, "A", "http://a/"}));
    EXPECT_EQ(rows[1], (SessionRow{0, "", "http://b/"}));
    const auto listed = LastVisitingRows(IniFile(dir_ / "LastVisit.ini"));
    ASSERT_EQ(listed.size(), 2u);
    // The row with state 4 opens locked, the one with state 0 does not.
    EXPECT_TRUE(OpensLocked(listed[0]));
    EXPECT_FALSE(OpensLocked(listed[1]));
}

TEST(SnapshotTicker, CountsOnlyWhileShownAndWritesOnlyWhenActiveAndChanged) {
    struct Case {
        const char* what;
        bool shown, active, dirty;
        int ticks;     // how many ticks of this kind
        int refreshes; // expected command refreshes
        int snapshots; // expected snapshots
        int counterAfter;
    };
    // The counter moves on ticks while the window is shown and returns to 0 on the 41st. An active
    // window refreshes its commands on every second tick of a cycle, 21 times in 41 ticks, so 82
    // ticks make two cycles and 42 refreshes.
    const std::vector<Case> cases = {
        {"hidden or minimized: the counter stands still", false, true, true, 100, 0, 0, 0},
        {"active and changed: the 41st tick writes", true, true, true, 41, 21, 1, 0},
        {"forty ticks are not enough", true, true, true, 40, 20, 0, 40},
        {"nothing changed: no write", true, true, false, 82, 42, 0, 0},
        {"inactive: counted, no refresh, no write", true, false, true, 82, 0, 0, 0},
        {"two cycles write twice", true, true, true, 82, 42, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnapshotTicker ticker;
        int refreshes = 0, snapshots = 0;
        for (int i = 0; i < c.ticks; ++i) {
            const auto tick = ticker.OnTick(c.shown, c.active, c.dirty);
            refreshes += tick.refreshCommands;
            snapshots += tick.takeSnapshot;
            // A snapshot may come only on a tick that also refreshes the commands.
            EXPECT_FALSE(tick.takeSnapshot && !tick.refreshCommands);
        }
        EXPECT_EQ(refreshes, c.refreshes);
        EXPECT_EQ(snapshots, c.snapshots);
        EXPECT_EQ(ticker.Counter(), c.counterAfter);
    }
    // Minimized in between: the count goes on where it stood, and an inactive window at 40
    // lets the chance pass until the next cycle.
    SnapshotTicker ticker;
    // Brings the counter to 40, so the next shown tick is the one that could write.
    for (int i = 0; i < 40; ++i)
        ticker.OnTick(true, true, true);
    // A hidden tick leaves the counter at 40 and does not use up the chance.
    EXPECT_FALSE(ticker.OnTick(false, true, true).takeSnapshot);
    EXPECT_EQ(ticker.Counter(), 40);
    // This shown but inactive tick is the 41st: it ends the cycle without a snapshot. Forty more
    // ticks then pass without one, and the tick after them writes.
    EXPECT_FALSE(ticker.OnTick(true, false, true).takeSnapshot);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(ticker.OnTick(true, true, true).takeSnapshot);
    EXPECT_TRUE(ticker.OnTick(true, true, true).takeSnapshot);
}

TEST(PageManagerRows, ListsAndTheRingReplacedFromPageThree) {
    std::vector<OpenTab> tabs(4);
    tabs[0] = {1, true, false, "about:blank", 0, "blank", ""};
    tabs[1] = {2, true, true, "http://closing/", 0, "c", ""};
    tabs[2] = {3, true, false, "http://a/", 4, "a", "Fixed A"};
    tabs[3] = {4, true, false, "", 0, "empty", ""};
    const auto rows = CurrentVisitingRows(tabs);
    // The closing tab and the one with an empty URL are left out. A blank page is listed here,
    // unlike in the saved session rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].url, "about:blank");
    EXPECT_EQ(rows[1].title, "Fixed A");
    // The row carries the number of its tab, 3, and not its position in the list, so it can be
    // traced back to the tab.
    EXPECT_EQ(rows[1].page, 3u);
    EXPECT_EQ(rows[1].image, 4);

    ClosedPages ring;
    for (const char* u : {"http://1/", "http://2/", "http://3/"})
        ring.Push(u, u);
    auto closed = CurrentClosedRows(ring);
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed.front().url, "http://3/");
    // The user deleted the middle row and OK replaces the ring: the first row is the newest.
    closed.erase(closed.begin() + 1);
    // The rows run newest first and the ring oldest first, so the order has to be turned round:
    // rows 3, 1 make a ring with 1 as its oldest and 3 as its newest.
    ReplaceRing(ring, closed);
    ASSERT_EQ(ring.Count(), 2);
    EXPECT_EQ(ring.Head(), 0);
    EXPECT_EQ(ring.Url(ring.SlotsNewestFirst().front()), "http://3/");
    EXPECT_EQ(ring.OldestFirst().front().url, "http://1/");
}

// A writer killed at any moment leaves the previous or the next complete snapshot, never a
// part of one.
TEST_F(SessionFilesTest, SnapshotKilledWhileWritingIsNeverTruncated) {
    const fs::path visiting = dir_ / "Visiting.ini";
    // Builds the same tabs for the same generation number, so the parent can work out what the
    // child wrote. The number of tabs varies from 200 to 206 and the URLs differ in length, so a
    // mixture of two generations would not match either.
    auto snapshot = [](int generation) {
        std::vector<SessionPage> tabs(200 + generation % 7);
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            tabs[i].url = "http://127.0.0.1/" + std::to_string(generation) + "/" +
                          std::string(100 + i % 50, 'p') + std::to_string(i);
            // The title carries the generation, for example "g3002", and is how the parent learns
            // which snapshot it found.
            tabs[i].title = "g" + std::to_string(generation);
        }
        return tabs;
    };
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            IniFile file(visiting);
            // The child saves without end, from generation 3000 in round 3, until the parent kills
            // it.
            for (int generation = round * 1000;; ++generation) {
                SaveSession(snapshot(generation), file);
                const char done = 1;
                // One byte tells the parent that a save has returned. _exit leaves the child at
                // once, without running the test program's exit handlers a second time.
                if (::write(ready[1], &done, 1) != 1) ::_exit(1);
            }
        }
        ::close(ready[1]);
        // Let it finish a few writes, then kill it somewhere inside the next ones.
        char byte;
        // Waits for one to four finished saves, so at least one complete snapshot exists before
        // the kill. If the child ends early, read returns 0 and the assertion fails instead of
        // hanging.
        for (int i = 0; i < 1 + round % 4; ++i)
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::kill(child, SIGKILL);
        // waitpid returns once the child is gone, so nothing is writing when the file is read
        // below.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);

        const IniFile file(visiting);
        const auto rows = ReadSessionRows(file);
        ASSERT_FALSE(rows.empty());
        // Cuts the "g" from "g3002" and rebuilds generation 3002. Comparing all rows with it
        // catches a file that was cut short or mixed, whichever generation survived.
        const std::string generation = rows.front().name.substr(1);
        const auto expected = SessionRows(snapshot(std::stoi(generation)));
        EXPECT_EQ(rows, expected) << "round " << round;
    }
}

} // namespace
} // namespace ravelo
