// Group files, "order.txt", the group list and the naming rules, on small real files.
#include "groups/GroupFile.h"
#include "groups/GroupList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "view/DownloadOptions.h"

namespace fs = std::filesystem;

namespace ravelo {
namespace {

// Each test gets a fresh temporary directory, writes small files there with Write, runs the group
// functions on them and checks the result through those functions, IniFile or the raw bytes from
// Read. No state passes from one test to the next, so file names may repeat between tests.
class GroupFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable string.
        // dir_ takes the finished name only after the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "rv-groups-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there and does not throw out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path Write(const std::string& name, const std::string& text) const {
        const fs::path p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Binary mode keeps CR LF as given, and an existing file
        // is overwritten, which lets a loop reuse one name.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string Read(const fs::path& p) {
        // A file that cannot be opened reads as an empty string here, not as an error.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

// The defaults stand for an entry with neither a state nor a download key: checked, and -1. That
// lets Entry("A", url) compare equal to what the readers give for a bare name and address.
PageEntry Entry(std::string name, std::string url, bool state = true, int download = -1) {
    return PageEntry{std::move(name), std::move(url), state, download};
}

TEST_F(GroupFilesTest, ReadingStopsAtTheFirstIncompleteEntry) {
    const fs::path g = Write("g.cgp", "[Group]\r\nname0=A\r\nurl0=http://a/\r\nname1=B\r\n"
                                      "name2=C\r\nurl2=http://c/\r\n");
    // Number 1 has a name but no address, so both readers return A alone although number 2 is
    // complete.
    EXPECT_EQ(ReadGroupEntries(g), std::vector<PageEntry>{Entry("A", "http://a/")});
    EXPECT_EQ(ReadGroupEntriesToOpen(g), std::vector<PageEntry>{Entry("A", "http://a/")});
    // Adding takes number 1, the first that is not complete: entry 2 is never looked at.
    EXPECT_EQ(AddToGroupFile(g, Entry("C", "http://c/")), AddResult::Added);
    const IniFile ini(g);
    EXPECT_EQ(ini.GetString("Group", "name1"), "C");
    EXPECT_EQ(ini.GetString("Group", "url1"), "http://c/");
    // Filling number 1 closes the gap, so the old number 2 is reached again: A, the new C and the
    // old C. The duplicate check had stopped at the gap as well, or the new C would have been
    // refused.
    EXPECT_EQ(ReadGroupEntries(g).size(), 3u);
}

TEST_F(GroupFilesTest, OpeningReadsTheStateFirst) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> opened;
    };
    // The state is looked at before the address. With state0=0 and no address the reader moves on
    // to number 1; with no state key the entry counts as checked, and the missing address ends the
    // reading.
    const std::vector<Case> cases = {
        {"unchecked entries are skipped, the rest open in file order",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\nname1=B\r\nurl1=http://b/\r\nstate1=0\r\n"
         "name2=C\r\nurl2=http://c/\r\ndownload2=16\r\n",
         {"http://a/", "http://c/"}},
        {"every entry unchecked opens nothing",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\nstate0=0\r\nname1=B\r\nurl1=http://b/\r\n"
         "state1=0\r\n",
         {}},
        {"an unchecked entry without address does not end the reading",
         "[Group]\r\nstate0=0\r\nname1=B\r\nurl1=http://b/\r\n",
         {"http://b/"}},
        {"a checked entry without address ends it",
         "[Group]\r\nname0=A\r\nname1=B\r\nurl1=http://b/\r\n",
         {}},
        {"a state other than 0 is checked",
         "[Group]\r\nname0=A\r\nurl0=http://a/\r\nstate0=7\r\n",
         {"http://a/"}},
    };
    for (const Case& c : cases) {
        const fs::path g = Write("open.cgp", c.text);
        std::vector<std::string> urls;
        for (const PageEntry& e : ReadGroupEntriesToOpen(g))
            urls.push_back(e.url);
        EXPECT_EQ(urls, c.opened) << c.name;
    }
    // The loop compares addresses only, so the first case is read again for its download values. B
    // is skipped, which puts C at index 1 with its 16, while A has no key and gives -1.
    const fs::path g = Write("bits.cgp", cases[0].text);
    const auto opened = ReadGroupEntriesToOpen(g);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].download, -1);
    EXPECT_EQ(opened[1].download, 16);
}

TEST_F(GroupFilesTest, AddingTheSameEntryTwiceKeepsOne) {
    const fs::path g = dir_ / "dedupe.cgp";
    struct Step {
        PageEntry entry;
        AddResult result;
    };
    // The steps build on each other in one file that does not exist at the start. Name, address
    // and download value together make an entry the same; a change in one of them is enough for a
    // new number.
    const std::vector<Step> steps = {
        {Entry("Page", "http://x/"), AddResult::Added},
        {Entry("Page", "http://x/"), AddResult::Duplicate},
        {Entry("Other name", "http://x/"), AddResult::Added},
        {Entry("Page", "http://x/", true, 0x10), AddResult::Added},
        {Entry("Page", "http://x/", false, 0x10), AddResult::Duplicate}, // state is not compared
        {Entry("page", "http://x/"), AddResult::Added},                  // names are byte-equal
        {Entry("Off", "http://off/", false), AddResult::Added},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(AddToGroupFile(g, steps[i].entry), steps[i].result) << "step " << i;
    const auto entries = ReadGroupEntries(g);
    // Five of the seven steps add an entry. The two duplicates take no number, so the entry with
    // 0x10 stands at index 2, still checked: the duplicate with state false did not change it.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2], Entry("Page", "http://x/", true, 0x10));
    EXPECT_EQ(entries[4], Entry("Off", "http://off/", false));
    // The raw text is searched because the readers cannot tell a missing key from one that holds
    // the default. "Off" is entry 4 and the only unchecked one.
    const std::string text = Read(g);
    EXPECT_NE(text.find("state4=0"), std::string::npos);
    EXPECT_EQ(text.find("state0"), std::string::npos) << "a checked entry writes no state";
    EXPECT_EQ(text.find("download0"), std::string::npos) << "-1 writes no download key";
}

TEST_F(GroupFilesTest, AddingOverLeftoverKeysGivesTheNewEntryOnly) {
    // Number 1 holds a state and download of an entry that lost its name.
    const fs::path g = Write("left.cgp", "[Group]\r\nname0=A\r\nurl0=http://a/\r\nstate1=0\r\n"
                                         "download1=512\r\n");
    EXPECT_EQ(AddToGroupFile(g, Entry("B", "http://b/")), AddResult::Added);
    // The comparison covers state and download too, so it fails if state1=0 or download1=512
    // outlives the adding.
    EXPECT_EQ(ReadGroupEntries(g)[1], Entry("B", "http://b/"));
}

TEST_F(GroupFilesTest, SetGroupsWritesTheMemberListWhole) {
    const fs::path g = Write("w.cgp", "[Group]\r\nname0=Old\r\nurl0=http://old/\r\nstate0=0\r\n"
                                      "name1=Gone\r\nurl1=http://gone/\r\n[Other]\r\nk=v\r\n");
    const std::vector<PageEntry> rows = {Entry("One", "http://1/", false, 0x90),
                                         Entry("Two", "http://2/")};
    ASSERT_TRUE(WriteGroupFile(g, rows));
    // The rows come back with their order, state and download value, and nothing of "Old" or
    // "Gone" is left among them.
    EXPECT_EQ(ReadGroupEntries(g), rows);
    const IniFile ini(g);
    // The fallback "none" shows that the key is missing: the second row is checked and gets no
    // state key. Sections other than [Group] have to survive the rewrite.
    EXPECT_EQ(ini.GetString("Group", "state1", "none"), "none");
    EXPECT_EQ(ini.GetString("Other", "k"), "v");
    ASSERT_TRUE(WriteGroupFile(g, {}));
    EXPECT_TRUE(fs::exists(g)) << "an emptied group keeps its file";
    EXPECT_TRUE(ReadGroupEntries(g).empty());
}

TEST_F(GroupFilesTest, SavingWindowsAppendsCheckedEntries) {
    const fs::path fresh = dir_ / "fresh.cgp";
    // An empty list still has to create the file.
    ASSERT_TRUE(AppendGroupEntries(fresh, {}));
    EXPECT_TRUE(fs::exists(fresh)) << "the first save creates the file";
    ASSERT_TRUE(AppendGroupEntries(fresh, {Entry("A", "http://a/", true, 0x70)}));
    // Numbering goes on behind the entries already there: A has number 0, B and C become 1 and 2.
    ASSERT_TRUE(AppendGroupEntries(fresh, {Entry("B", "http://b/"), Entry("C", "http://c/")}));
    EXPECT_EQ(ReadGroupEntries(fresh),
              (std::vector<PageEntry>{Entry("A", "http://a/", true, 0x70), Entry("B", "http://b/"),
                                      Entry("C", "http://c/")}));
    // A file without a first name is started again: nothing left in it joins the new entries.
    const fs::path junk = Write("junk.cgp", "[Group]\r\nurl0=http://stale/\r\nstate0=0\r\n");
    ASSERT_TRUE(AppendGroupEntries(junk, {Entry("N", "http://n/")}));
    // This reader is used because it looks at the state: a leftover state0=0 would make it skip
    // the new entry and return nothing.
    EXPECT_EQ(ReadGroupEntriesToOpen(junk), std::vector<PageEntry>{Entry("N", "http://n/")});
    // A folder that does not exist cannot take a group.
    EXPECT_FALSE(AppendGroupEntries(dir_ / "missing" / "x.cgp", {Entry("A", "http://a/")}));
    // Even with no entries to write, success depends on the file being created.
    EXPECT_FALSE(AppendGroupEntries(dir_ / "missing" / "y.cgp", {}));
}

TEST_F(GroupFilesTest, MalformedFilesAreReadAsFarAsTheyAreSound) {
    // Long values are cut as into a 2048-byte buffer.
    const std::string longUrl = "http://x/" + std::string(5000, 'a');
    const fs::path big = Write("long.cgp", "[Group]\r\nname0=N\r\nurl0=" + longUrl + "\r\n");
    const auto longEntries = ReadGroupEntries(big);
    ASSERT_EQ(longEntries.size(), 1u);
    // The address has 9 + 5000 = 5009 characters. 2047 of them remain, since the last place in a
    // 2048-byte buffer belongs to the terminator.
    EXPECT_EQ(longEntries[0].url, longUrl.substr(0, 2047));

    // 10,000 entries.
    std::string text = "[Group]\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "name" + std::to_string(i) + "=P" + std::to_string(i) + "\r\nurl" +
                std::to_string(i) + "=http://h/" + std::to_string(i) + "\r\n";
    const fs::path many = Write("many.cgp", text);
    const auto all = ReadGroupEntries(many);
    ASSERT_EQ(all.size(), 10000u);
    EXPECT_EQ(all.back().url, "http://h/9999");
    EXPECT_EQ(ReadGroupEntriesToOpen(many).size(), 10000u);
    // The match is the last of the 10,000 entries, so the duplicate search has to go through the
    // whole list.
    EXPECT_EQ(AddToGroupFile(many, Entry("P9999", "http://h/9999")), AddResult::Duplicate);

    // Missing keys, gaps, lines without "=", a value that is not a number, binary junk.
    std::mt19937 random(7);
    std::string junk = "[Group]\r\nname0=A\r\nurl0=http://a/\r\ndownload0=zz\r\nstate0=\r\n";
    for (int i = 0; i < 4096; ++i)
        junk.push_back(static_cast<char>(random() & 0xFF));
    // The leading CR LF ends whatever line the junk left open, so that name5 starts a line of its
    // own.
    junk += "\r\nname5=F\r\nurl5=http://f/\r\n";
    const fs::path bad = Write("bad.cgp", junk);
    const auto read = ReadGroupEntries(bad);
    // The count is checked as a range because random bytes could form a key by chance. Entry 0
    // stands before the junk and must be read in full.
    ASSERT_GE(read.size(), 1u);
    EXPECT_EQ(read[0].name, "A");
    EXPECT_EQ(read[0].download, 0) << "a value that is not a number reads 0";
    EXPECT_TRUE(read[0].state) << "an empty state is the default";
    EXPECT_LE(read.size(), 5u);

    // Not a group at all.
    EXPECT_TRUE(ReadGroupEntries(dir_ / "nothing.cgp").empty());
    // A directory passed as the group file gives an empty list, the same as a missing file.
    EXPECT_TRUE(ReadGroupEntries(dir_).empty());
    EXPECT_TRUE(ReadGroupEntriesToOpen(dir_).empty());
}

TEST(GroupOrderTest, OrderFileLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    };
    // Two kinds of bad line differ: an empty one ends the list, while an unusable name is dropped
    // and reading goes on. The backslash counts as a separator too, and the long name has 300 + 4
    // = 304 characters.
    const std::vector<Case> cases = {
        {"lines ended by CR LF", "a.cgp\r\nb.cgp\r\n", {"a.cgp", "b.cgp"}},
        {"a last line without its end is not taken", "a.cgp\r\nb.cgp", {"a.cgp"}},
        {"an empty line ends the list", "a.cgp\r\n\r\nb.cgp\r\n", {"a.cgp"}},
        {"a bare LF is part of the name, the line ends at CR LF",
         "a.cgp\nb.cgp\r\n",
         {"a.cgp\nb.cgp"}},
        {"names that would leave the folder are passed over",
         "../x.cgp\r\n/etc/y.cgp\r\n..\r\nsub\\z.cgp\r\nok.cgp\r\n",
         {"ok.cgp"}},
        {"a line longer than a file name is passed over",
         std::string(300, 'n') + ".cgp\r\nok.cgp\r\n",
         {"ok.cgp"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGroupOrder(c.text), c.names) << c.name;
    // The last name gets its CR LF as well. Without it ParseGroupOrder would drop that name when
    // the text is read back.
    EXPECT_EQ(GroupOrderText({"a.cgp", "b c.cgp"}), "a.cgp\r\nb c.cgp\r\n");
    EXPECT_EQ(ParseGroupOrder(GroupOrderText({"x.cgp", "y.cgp"})),
              (std::vector<std::string>{"x.cgp", "y.cgp"}));
}

TEST_F(GroupFilesTest, GroupListTakesTheOrderFileThenTheFolder) {
    for (const char* name : {"a.cgp", "b.cgp", "c.cgp", "d.cgp", "xb.cgp"})
        Write(name, "[Group]\r\n");
    Write("notes.txt", "x");
    // A directory with the group extension must not be listed; notes.txt does the same for a file
    // with another extension.
    fs::create_directory(dir_ / "folder.cgp");
    // c.cgp ends without a line end: it comes from the scan, after the ordered ones; gone.cgp
    // has no file and stays; b.cgp named whole does not hide xb.cgp.
    Write("order.txt", "d.cgp\r\ngone.cgp\r\nb.cgp\r\nc.cgp");
    const auto list = LoadGroupList(dir_);
    // The next check steps three places into the list, so a shorter one has to stop the test here.
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 3),
              (std::vector<std::string>{"d.cgp", "gone.cgp", "b.cgp"}));
    // The order in which a directory is scanned is not specified, so the scanned part is sorted
    // before it is compared. d.cgp and b.cgp must not turn up a second time.
    std::vector<std::string> rest(list.begin() + 3, list.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"a.cgp", "c.cgp", "xb.cgp"}));

    ASSERT_TRUE(WriteGroupOrder(dir_, {"xb.cgp", "a.cgp"}));
    EXPECT_EQ(Read(dir_ / "order.txt"), "xb.cgp\r\na.cgp\r\n");
    // The new order file takes effect at the next load, with no state kept from the first.
    EXPECT_EQ(LoadGroupList(dir_).front(), "xb.cgp");

    EXPECT_TRUE(LoadGroupList(dir_ / "no such folder").empty());
}

TEST_F(GroupFilesTest, GroupListIsBounded) {
    for (int i = 0; i < 300; ++i)
        Write("g" + std::to_string(i) + ".cgp", "");
    // The files are empty, so the scan counts them by name without needing a [Group] section.
    EXPECT_EQ(LoadGroupList(dir_).size(), kMaxScannedGroupFiles);
    // The order file may name more, but the command range holds 256 groups.
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
        names.push_back("o" + std::to_string(i) + ".cgp");
    // None of the 400 names has a file. Ordered names stay even so, and they fill the list to its
    // limit before the scan can add one of the 300 files.
    ASSERT_TRUE(WriteGroupOrder(dir_, names));
    const auto list = LoadGroupList(dir_);
    EXPECT_EQ(list.size(), kMaxGroups);
    EXPECT_EQ(list.front(), "o0.cgp");
}

TEST(GroupNamesTest, NamesThatMayBecomeFiles) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The name with the NUL needs its length given: from the bare literal the string would end at
    // "a", which is a valid name. "." and ".." are refused because they mean folders, while "..."
    // is an ordinary name.
    const std::vector<Case> cases = {
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a*b", false},
        {"a?b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a\rb", false},
        {"a\nb", false},
        {"", false},
        {".", false},
        {"..", false},
        {std::string("a\0b", 3), false},
        {"News", true},
        {"03_03-09.05.07", true},
        {"...", true},
        {"Grüne Seiten", true},
        {"New Group (2)", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidGroupName(c.name), c.valid) << c.name;
}

TEST(GroupNamesTest, TimeStampName) {
    std::tm t{};
    // tm_mon counts from 0, so 2 is printed as 03. Each part is padded to two digits, and the year
    // does not appear.
    t.tm_mon = 2; // March
    t.tm_mday = 3;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(GroupTimeStampName(t), "03_03-09.05.07");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    EXPECT_EQ(GroupTimeStampName(t), "12_31-23.59.58");
    // The time is parted by dots because a colon is not allowed in a group name.
    EXPECT_TRUE(IsValidGroupName(GroupTimeStampName(t)));
}

TEST(GroupNamesTest, NewGroupNameTakesTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> taken;
        std::string name;
    };
    // The plain name is tried first, then the numbers from 1 up. With 1 and 3 taken the gap at 2
    // is used, not the number after the highest.
    const std::vector<Case> cases = {
        {{}, "New Group"},
        {{"Other"}, "New Group"},
        {{"New Group"}, "New Group (1)"},
        {{"New Group", "New Group (1)", "New Group (3)"}, "New Group (2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewGroupName(c.taken, "New Group"), c.name);
}

TEST(GroupNamesTest, MenuTexts) {
    // The index counts from 0 and the shown number from 1, padded to at least two digits: 0 gives
    // "01", 255 gives "256". The limit applies to the name without its number and extension.
    EXPECT_EQ(GroupMenuText(0, "News.cgp", 50), "01. News");
    EXPECT_EQ(GroupMenuText(11, "x.cgp", 50), "12. x");
    EXPECT_EQ(GroupMenuText(255, "x.cgp", 50), "256. x");
    EXPECT_EQ(GroupMenuText(0, "abcdefgh.cgp", 5), "01. abcde...");
    // A name shorter than the extension leaves only the number.
    EXPECT_EQ(GroupMenuText(0, "abc", 5), "01. ");
    // A cut never leaves half a UTF-8 sequence ("ü" is two bytes).
    EXPECT_EQ(GroupMemberMenuText("aüb", 2), "a...");
    // "aüb" has 4 bytes. A limit of 3 just holds "aü"; a limit of 2 would split the "ü", so the
    // cut moves back to "a". A text exactly as long as the limit stays whole.
    EXPECT_EQ(GroupMemberMenuText("aüb", 3), "aü...");
    EXPECT_EQ(GroupMemberMenuText("short", 5), "short");
    EXPECT_EQ(GroupNameOfFile("Work.cgp"), "Work");
}

// The "URL in Group" boxes use the download page's mapping.
TEST(GroupDownloadBitsTest, BoxesAndBits) {
    DownloadBoxes none;
    // Three boxes set a bit when ticked (0x10, 0x20, 0x40), the other three when not ticked (0x80,
    // 0x100, 0x200). No ticks therefore do not give 0.
    EXPECT_EQ(DefaultPropertyOf(none), 0x80 | 0x100 | 0x200);
    DownloadBoxes all{true, true, true, true, true, true};
    EXPECT_EQ(DefaultPropertyOf(all), 0x10 | 0x20 | 0x40);
    DownloadBoxes images = none;
    images.images = true;
    images.scripts = true;
    // The images box adds 0x10, and the scripts box takes away 0x80.
    EXPECT_EQ(DefaultPropertyOf(images), 0x10 | 0x100 | 0x200);
    // Steps of 0x10 below 0x400 give 64 values, which are all the combinations of the six bits.
    // Each must survive the way to boxes and back.
    for (int bits = 0; bits < 0x400; bits += 0x10)
        EXPECT_EQ(DefaultPropertyOf(BoxesOf(bits)), bits) << bits;
}

} // namespace
} // namespace ravelo
