/*
 * Builds favorites menus from real temporary folders and order records and compares them with
 * expected text. Most tests put files, and where needed a record, in place first, then call Build
 * and read the model through Lines and ChildFolder. The model is a flat list of entries that refer
 * to each other by index, with the root at 0, while favorites and folders also carry numbers from
 * which their menu commands are derived. The remaining tests cover finding the favorites and links
 * folders, shortening menu text and breaking long menus into columns.
 */
#include "favorites/FavoritesMenu.h"

#include <gtest/gtest.h>

#include "FavoritesFixtures.h"
#include "favorites/FavoritesListing.h"
#include "favorites/FavoritesPaths.h"
#include "favorites/MenuOrder.h"
#include "platform/RegistryStore.h"
#include "support/Unprivileged.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The menu as lines: favorites by text, folders as "[name]", the fixed items by their role.
std::vector<std::string> Lines(const FavoritesMenuModel& m, std::size_t id) {
    std::vector<std::string> out;
    // Children are indices into m.entries, kept in menu order.
    for (std::size_t c : m.entries[id].children) {
        const FavEntry& e = m.entries[c];
        switch (e.kind) {
        case FavEntryKind::Favorite:
            out.push_back(e.text);
            break;
        case FavEntryKind::Folder:
            out.push_back("[" + e.text + "]");
            break;
        case FavEntryKind::Separator:
            out.push_back("-");
            break;
        case FavEntryKind::OpenAll:
            // The command goes into the line so that one comparison checks both the item's place
            // and its number.
            out.push_back("OpenAll " + std::to_string(e.command));
            break;
        case FavEntryKind::AddUrlHere:
            out.push_back("AddHere " + std::to_string(e.command));
            break;
        case FavEntryKind::Disabled:
            out.push_back("(disabled)");
            break;
        }
    }
    return out;
}

// Matches the entry's name rather than its text, which may have been shortened. On a miss the test
// fails but the root's index is returned, so the caller can go on indexing within range.
std::size_t ChildFolder(const FavoritesMenuModel& m, std::size_t id, std::string_view name) {
    for (std::size_t c : m.entries[id].children)
        if (m.entries[c].kind == FavEntryKind::Folder && m.entries[c].name == name) return c;
    ADD_FAILURE() << "no folder " << name;
    return 0;
}

// The registry file lives in userDir_, apart from the favorites in dir_, so it never turns up in a
// listing.
class FavoritesMenuTest : public ::testing::Test {
  protected:
    // With header false both fixed items are off and the lines show only what is on disk.
    FavoritesBuildOptions Options(bool header = false) const {
        FavoritesBuildOptions o;
        o.favoritesFolder = dir_.Slashed();
        o.displayOpenAll = header;
        o.displayAddFav = header;
        return o;
    }
    fs::path At(std::string_view rel) const { return dir_.Path() / rel; }
    // Missing parent folders are created on the way, so "News/Tech/one.url" makes both folders
    // too.
    void Url(std::string_view rel) { test::WriteUrlFile(At(rel), "http://x.example/"); }
    FavoritesMenuModel Build(const FavoritesBuildOptions& o) {
        return BuildFavoritesMenus(o, &registry_);
    }

    test::TempFolder dir_;
    test::TempFolder userDir_;
    // Must stay declared after userDir_, because its initializer needs that folder's path.
    IniRegistryStore registry_{userDir_.Path() / "Registry.ini"};
};

TEST_F(FavoritesMenuTest, ListingAndOrderEdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::string> files; // ending in "/": a folder
        // The flag of an item is true for a folder and false for a file.
        std::vector<OrderItem> order;   // written for the root when not empty
        bool showHidden = false;
        std::vector<std::string> menu;
    };
    const std::string longName(60, 'n');
    // In the mixed case the record lists k.url, News and gone.url. The first two lead the menu,
    // gone.url is dropped because no such file exists, and the unrecorded Alpha and j follow in
    // default order, folders before favorites.
    const Case cases[] = {
        {"sorted without case", {"b.url", "A.url", "c.lnk"}, {}, false, {"A", "b", "c"}},
        {"the record's entries first",
         {"b.url", "A.url", "c.lnk"},
         {{"c.lnk", false}, {"b.url", false}},
         false,
         {"c", "b", "A"}},
        {"long names cut to 50 bytes",
         {longName + ".url"},
         {},
         false,
         {std::string(50, 'n') + "..."}},
        {"upper-case URL counts, upper-case LNK does not",
         {"X.URL", "Y.LNK", "z.txt"},
         {},
         false,
         {"X"}},
        {"hidden entries left out",
         {".hidden/", ".h.url", "v.url", "Shown/"},
         {},
         false,
         {"[Shown]", "v"}},
        {"hidden entries shown on request",
         {".hidden/", ".h.url", "v.url"},
         {},
         true,
         {"[.hidden]", ".h", "v"}},
        {"folders with case, then favorites",
         {"b/", "B/", "a/", "Z.url", "a.url"},
         {},
         false,
         {"[a]", "[b]", "[B]", "a", "Z"}},
        {"a recorded folder among recorded files",
         {"News/", "Alpha/", "k.url", "j.url"},
         {{"k.url", false}, {"News", true}, {"gone.url", false}},
         false,
         {"k", "[News]", "[Alpha]", "j"}},
        {"record names match without case",
         {"Readme.URL", "b.url"},
         {{"README.url", false}},
         false,
         {"Readme", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        IniRegistryStore registry(userDir_.Path() / "Case.ini");
        // Case.ini outlives a single case. Without the reset, the root record of one case, such as
        // c.lnk before b.url, would order the menus of the cases after it.
        ResetAllFolderOrders(registry);
        for (const std::string& f : c.files) {
            if (f.ends_with('/'))
                fs::create_directories(folder.Path() / f);
            else
                test::WriteUrlFile(folder.Path() / f, "http://e.example/");
        }
        if (!c.order.empty()) ASSERT_TRUE(WriteFolderOrder(registry, "", c.order));
        FavoritesBuildOptions o;
        o.favoritesFolder = folder.Slashed();
        o.displayOpenAll = o.displayAddFav = false;
        o.showHidden = c.showHidden;
        const FavoritesMenuModel m = BuildFavoritesMenus(o, &registry);
        EXPECT_EQ(Lines(m, 0), c.menu);
    }
}

TEST_F(FavoritesMenuTest, OrderRecordsOfSubfoldersUseTheirRelativePath) {
    Url("News/Tech/one.url");
    Url("News/Tech/two.url");
    Url("News/Tech/three.url");
    // The record is stored under the path below the favorites folder, without a slash at either
    // end. It leaves out one.url, which therefore comes last.
    ASSERT_TRUE(WriteFolderOrder(registry_, "News/Tech",
                                 std::vector<OrderItem>{{"two.url", false}, {"three.url", false}}));
    const FavoritesMenuModel m = Build(Options());
    const std::size_t tech = ChildFolder(m, ChildFolder(m, 0, "News"), "Tech");
    EXPECT_EQ(Lines(m, tech), (std::vector<std::string>{"two", "three", "one"}));
}

TEST_F(FavoritesMenuTest, NumberingFolderListAndFixedItems) {
    // Root: r1, r2 and folders A (with a1 and the folder A/Inner with i1) and Empty.
    Url("r2.url");
    // Made after r2.url but numbered before it, so the numbers follow the sorted listing and not
    // the order of creation.
    Url("r1.url");
    Url("A/a1.url");
    Url("A/Inner/i1.url");
    fs::create_directories(At("Empty"));
    const FavoritesMenuModel m = Build(Options(true));

    // The root's favorites are numbered first in enumeration order, then the folders' as they
    // are built; a folder joins the folder list when its sub-menu is done, the root last.
    ASSERT_EQ(m.items.size(), 4u);
    EXPECT_EQ(m.items[0].filename(), "r1.url");
    EXPECT_EQ(m.items[1].filename(), "r2.url");
    EXPECT_EQ(m.items[2].filename(), "a1.url");
    EXPECT_EQ(m.items[3].filename(), "i1.url");
    const std::string root = dir_.Slashed();
    // A folder's place in this list is its number: Inner 0, A 1, Empty 2, root 3. It is added to
    // 4096 for the "Open All" command and to 25344 for "Add Here", so the root shows 4099 and
    // 25347.
    EXPECT_EQ(m.folders,
              (std::vector<std::string>{root + "A/Inner/", root + "A/", root + "Empty/", root}));
    EXPECT_EQ(Lines(m, 0), (std::vector<std::string>{"AddHere 25347", "OpenAll 4099", "-", "[A]",
                                                     "[Empty]", "r1", "r2"}));
    const std::size_t a = ChildFolder(m, 0, "A");
    EXPECT_EQ(Lines(m, a),
              (std::vector<std::string>{"AddHere 25345", "OpenAll 4097", "-", "[Inner]", "a1"}));
    // A folder without favorites has no "Open All URL" item.
    EXPECT_EQ(Lines(m, ChildFolder(m, 0, "Empty")),
              (std::vector<std::string>{"AddHere 25346", "-"}));

    // Commands of favorites start at 5120, so 5122 is item 2.
    const FavEntry* a1 = m.FavoriteForCommand(5122);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->path.filename(), "a1.url");
    // With four items the last command is 5123; the next one has to give null rather than read
    // past the list.
    EXPECT_EQ(m.FavoriteForCommand(5124), nullptr);
    EXPECT_EQ(m.FolderForCommand(4097), root + "A/");
    EXPECT_EQ(m.FolderForCommand(25347), root);
    // One past the root's 4099, so no folder belongs to it.
    EXPECT_EQ(m.FolderForCommand(4100), std::nullopt);
    EXPECT_EQ(m.ItemPath(5121)->filename(), "r2.url");

    // Without the fixed items the root is not in the folder list.
    FavoritesBuildOptions plain = Options(false);
    const FavoritesMenuModel p = Build(plain);
    // Inner, A and Empty remain.
    EXPECT_EQ(p.folders.size(), 3u);
    EXPECT_EQ(Lines(p, 0), (std::vector<std::string>{"[A]", "[Empty]", "r1", "r2"}));
    // "Add URL Here..." alone still gets its separator in a folder without favorites.
    plain.displayAddFav = true;
    // The index comes from one build and is used on another. This works only because the tree and
    // options are the same, so both builds lay out their entries alike.
    EXPECT_EQ(Lines(Build(plain), ChildFolder(Build(plain), 0, "Empty")),
              (std::vector<std::string>{"AddHere 25346", "-"}));
    plain.displayAddFav = false;
    plain.displayOpenAll = true;
    const FavoritesMenuModel openAllOnly = Build(plain);
    // Empty has no favorites, so "Open All" is left out, and with no fixed item there is no
    // separator either.
    EXPECT_EQ(Lines(openAllOnly, ChildFolder(openAllOnly, 0, "Empty")), std::vector<std::string>{});
}

TEST_F(FavoritesMenuTest, BarsTakeTheRootAndTheLinksFolder) {
    test::WriteUrlFile(At("top.url"), "http://top.example/");
    Url("Links/l1.url");
    Url("Links/Sub/deep.url");
    Url("Other/o.url");
    FavoritesBuildOptions o = Options(true);
    // registry_ holds no folder name here, so the search falls back to the standard names and
    // finds Links.
    o.linksFolder = LinksFolder(true, "", o.favoritesFolder, "/", &registry_);
    ASSERT_EQ(o.linksFolder, dir_.Slashed() + "Links/");
    const FavoritesMenuModel m = Build(o);
    // The fixed items are switched on for the menus, yet the bar takes only the real entries of
    // the root.
    EXPECT_EQ(m.favoritesBarNames, (std::vector<std::string>{"Links", "Other", "top"}));
    // Only direct children go on the links bar: Sub appears as a folder, and deep.url stays in its
    // sub-menu.
    EXPECT_EQ(m.linksBarNames, (std::vector<std::string>{"Sub", "l1"}));
    ASSERT_EQ(m.favoritesBar.size(), 3u);
    EXPECT_EQ(m.entries[m.favoritesBar[2]].tooltip, "http://top.example/");
    // The bar reuses the entry of the menu, so its command is the same 5120 plus item number.
    EXPECT_EQ(m.entries[m.favoritesBar[2]].command, m.entries[m.favoritesBar[2]].item + 5120);
    EXPECT_EQ(m.entries[m.linksBar[0]].kind, FavEntryKind::Folder);

    // A links folder outside the favorites folder still fills the links bar, numbered after.
    test::TempFolder outside;
    test::WriteUrlFile(outside.Path() / "ext.url", "http://ext.example/");
    fs::create_directories(outside.Path() / "Nested");
    o.linksFolder = outside.Slashed();
    const FavoritesMenuModel m2 = Build(o);
    EXPECT_EQ(m2.linksBarNames, (std::vector<std::string>{"Nested", "ext"}));
    const FavEntry& ext = m2.entries[m2.linksBar[1]];
    // The four favorites inside the tree take 0 to 3, so ext.url gets 4, the last number.
    EXPECT_EQ(ext.item, static_cast<int>(m2.items.size()) - 1);
    // Its folders lie outside the favorites folder: they hold the disabled item only.
    const std::size_t nested = m2.linksBar[0];
    // The expected number is taken from the folder's own place in the list, which depends on how
    // many folders were built before it.
    EXPECT_EQ(Lines(m2, nested), (std::vector<std::string>{
                                     "AddHere " + std::to_string(25344 + m2.entries[nested].folder),
                                     "-", "(disabled)"}));
}

TEST_F(FavoritesMenuTest, LinksFolderSearchOrder) {
    struct Case {
        std::vector<std::string> folders;
        // A null pointer leaves the value unset, while "" stores an empty one; in both cases the
        // standard names are tried.
        const char* registryName; // nullptr: none
        std::string expected;     // relative, "" for none
    };
    // "Links" wins over "links", and so do the escaped names. A name from the registry comes
    // before them all and may end in a backslash, but "../etc" is passed over and the search goes
    // on.
    const Case cases[] = {
        {{"Links", "links"}, nullptr, "Links/"},
        {{"links", "\xe9\x93\xbe\xe6\x8e\xa5"}, nullptr, "\xe9\x93\xbe\xe6\x8e\xa5/"},
        {{"links", "\xe9\x80\xa3\xe7\xb5\x90"}, nullptr, "\xe9\x80\xa3\xe7\xb5\x90/"},
        {{"\xe9\x8f\x88\xe6\x8e\xa5"}, nullptr, "\xe9\x8f\x88\xe6\x8e\xa5/"},
        {{"Links", "Mine"}, "Mine\\", "Mine/"},
        {{"Links"}, "", "Links/"},
        {{"Links"}, "../etc", "Links/"},
        {{"Other"}, nullptr, ""},
    };
    for (const Case& c : cases) {
        test::TempFolder fav;
        test::TempFolder user;
        IniRegistryStore registry(user.Path() / "Registry.ini");
        for (const std::string& f : c.folders)
            fs::create_directories(fav.Path() / f);
        if (c.registryName) registry.SetString(kToolbarKey, "LinksFolderName", c.registryName);
        const std::string found = LinksFolder(true, "", fav.Slashed(), "/", &registry);
        EXPECT_EQ(found, c.expected.empty() ? "" : fav.Slashed() + c.expected)
            << (c.registryName ? c.registryName : "-");
    }
    // With the first argument false the given path is used, "./" is taken from the program folder,
    // and a slash is added at the end. The registry may then be null.
    EXPECT_EQ(LinksFolder(false, "./Bar", "/fav/", "/prog/", nullptr), "/prog/Bar/");
    EXPECT_EQ(LinksFolder(false, "", "/fav/", "/prog/", nullptr), "");
}

TEST_F(FavoritesMenuTest, FavoritesFolderResolution) {
    const FavoritesFolderResult def = FavoritesFolder(true, "", userDir_.Slashed(), "/prog/");
    EXPECT_EQ(def.folder, userDir_.Slashed() + "Favorites/");
    EXPECT_FALSE(def.failed);
    // userDir_ starts out empty, so the call itself must have created the folder.
    EXPECT_TRUE(fs::is_directory(def.folder));
    // Backslashes in the setting are read as slashes.
    EXPECT_EQ(FavoritesFolder(false, ".\\Fav", "/u/", "/prog/").folder, "/prog/Fav/");
    EXPECT_EQ(FavoritesFolder(false, "./Fav/", "/u/", "/prog/").folder, "/prog/Fav/");
    EXPECT_EQ(FavoritesFolder(false, "/abs/f", "/u/", "/prog/").folder, "/abs/f/");
    EXPECT_EQ(FavoritesFolder(false, "", "/u/", "/prog/").folder, "");
    // A user folder where nothing can be made.
    test::WriteBytes(userDir_.Path() / "file", "x");
    // "file" is a regular file, so no folder can be made below it. This fails for root as well,
    // which a folder with its permissions removed would not ensure.
    EXPECT_TRUE(FavoritesFolder(true, "", userDir_.Slashed() + "file/", "/p/").failed);

    // An empty result means the favorites folder itself, whereas nullopt means a path outside it.
    EXPECT_EQ(RelativeFavoritesPath("/f/", "/f/"), "");
    EXPECT_EQ(RelativeFavoritesPath("/f/", "/f/a/b/"), "a/b");
    EXPECT_EQ(RelativeFavoritesPath("/f", "/f/a/../b"), "b");
    // "/fa" begins with the text "/f" but is a different folder, so whole path components have to
    // match.
    EXPECT_EQ(RelativeFavoritesPath("/f/", "/fa/b"), std::nullopt);
    // The text begins with "/f/", but the path resolves to "/g"; it has to be normalized before
    // the comparison.
    EXPECT_EQ(RelativeFavoritesPath("/f/", "/f/../g"), std::nullopt);
}

TEST(MenuText, ShorteningKeepsWholeCharacters) {
    // The limit counts bytes before the dots, so a cut text can be three bytes longer than it. In
    // the case with limit 4 the text has 5 bytes and a cut at 4 would split the last character, so
    // it goes back to 2 and gives "ab...".
    const std::pair<std::pair<std::string, int>, std::string> cases[] = {
        {{"short", 50}, "short"},
        {{std::string(50, 'x'), 50}, std::string(50, 'x')},
        {{std::string(51, 'x'), 50}, std::string(50, 'x') + "..."},
        {{"ab\xe4\xb8\xad", 4}, "ab..."},            // cut inside a 3-byte character
        {{"abc\xe4\xb8\xad", 6}, "abc\xe4\xb8\xad"}, // fits exactly
        {{"abc\xe4\xb8\xadz", 6}, "abc\xe4\xb8\xad..."},
        {{"\xff\xfe\xfd", 2}, "\xff\xfe..."}, // stray bytes are single characters
        {{"abc", 0}, "..."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ShortenMenuText(in.first, in.second), out) << in.first;
}

TEST(MenuText, ColumnBreaks) {
    // Small values share a minimum of 20: 10 gives it here and 12 does in the column cases below,
    // while 18 gives 22.
    EXPECT_EQ(MenuItemHeight(10), 20);
    EXPECT_EQ(MenuItemHeight(18), 22);
    // 1000 px less four 25 px captions: 900 usable, 45 items of 20 px per column.
    EXPECT_TRUE(MenuColumnBreaks(45, 12, 1000, 25).empty());
    // A break is the index of the first item of a new column, so the 46th item, index 45, starts
    // the second one.
    EXPECT_EQ(MenuColumnBreaks(46, 12, 1000, 25), (std::vector<std::size_t>{45}));
    EXPECT_EQ(MenuColumnBreaks(100, 12, 1000, 25), (std::vector<std::size_t>{45, 90}));
    // Four captions already take more than the 50 px, so nothing is left to divide. Each column
    // still gets one item.
    EXPECT_EQ(MenuColumnBreaks(3, 12, 50, 25), (std::vector<std::size_t>{1, 2}));
}

TEST_F(FavoritesMenuTest, TwentyThousandFilesAreAllListedAndNumbered) {
    constexpr int kFiles = 20000;
    // Starting at 100000 gives every name six digits, so sorting by text is also sorting by
    // number. The files are empty, since listing and numbering do not depend on their contents.
    for (int i = 0; i < kFiles; ++i)
        test::WriteBytes(At("f" + std::to_string(100000 + i) + ".url"), "");
    const FavoritesMenuModel m = Build(Options());
    ASSERT_EQ(m.items.size(), static_cast<std::size_t>(kFiles));
    ASSERT_EQ(m.Root().children.size(), static_cast<std::size_t>(kFiles));
    // Numbers run without a bound; commands stop at the end of their range.
    const FavEntry& last = m.entries[m.itemEntries[kFiles - 1]];
    EXPECT_EQ(last.item, kFiles - 1);
    // Item 19999 would need command 25119, past the end of the range, so it gets 0, meaning no
    // command.
    EXPECT_EQ(last.command, 0);
    // 5120 + 19455 = 24575 is the last command of the range, which makes room for 19456 favorites.
    EXPECT_EQ(m.entries[m.itemEntries[19455]].command, 24575);
    EXPECT_EQ(m.FavoriteForCommand(24575)->item, 19455);
    EXPECT_EQ(m.entries[m.Root().children.front()].text, "f100000");
}

TEST_F(FavoritesMenuTest, LinkLoopsAndDeepNestingEnd) {
    Url("A/a.url");
    fs::create_directory_symlink(dir_.Path(), At("A/up"));     // back to the root
    fs::create_directory_symlink(At("A"), At("A/self"));       // to itself
    fs::create_directory_symlink(At("A"), At("SecondWayToA")); // a second way in
    // The target does not exist, so this link is not listed at all, not even as a disabled folder.
    fs::create_directory_symlink(At("nowhere"), At("Dangling"));
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "d/";
    Url(deep + "bottom.url");
    const FavoritesMenuModel m = Build(Options());
    const std::size_t a = ChildFolder(m, 0, "A");
    EXPECT_EQ(Lines(m, a), (std::vector<std::string>{"[self]", "[up]", "a"}));
    EXPECT_EQ(Lines(m, ChildFolder(m, a, "up")), (std::vector<std::string>{"(disabled)"}));
    EXPECT_EQ(Lines(m, ChildFolder(m, a, "self")), (std::vector<std::string>{"(disabled)"}));
    // This link is no loop, yet A was already built under its own name. The builder has to
    // remember every folder it has entered, not just the parents of the current one.
    EXPECT_EQ(Lines(m, ChildFolder(m, 0, "SecondWayToA")),
              (std::vector<std::string>{"(disabled)"}));
    EXPECT_EQ(Lines(m, 0), (std::vector<std::string>{"[A]", "[d]", "[SecondWayToA]"}));
    // 64 levels are built; the next one holds the disabled item.
    std::size_t level = ChildFolder(m, 0, "d");
    // This is level 1, and the loop below goes down 63 more, so level ends at the 64th folder.
    for (int i = 1; i < 64; ++i)
        level = ChildFolder(m, level, "d");
    EXPECT_EQ(Lines(m, level), (std::vector<std::string>{"[d]"}));
    EXPECT_EQ(Lines(m, ChildFolder(m, level, "d")), (std::vector<std::string>{"(disabled)"}));
    // Only a.url is counted, and only once despite three links that lead back to it; bottom.url
    // lies below the depth limit.
    EXPECT_EQ(m.items.size(), 1u);
}

TEST_F(FavoritesMenuTest, UnreadableFoldersGiveEmptyMenus) {
    Url("Open/o.url");
    Url("Closed/c.url");
    Url("z.url");
    fs::permissions(At("Closed"), fs::perms::none);
    // Permission bits do not stop root from reading a folder, so the build has to run without
    // privileges to meet the closed one. The outcome comes back as 0 or 1 and is checked outside.
    const int rc = test::RunUnprivileged([&] {
        const FavoritesMenuModel m = BuildFavoritesMenus(Options(), nullptr);
        const std::size_t closed = ChildFolder(m, 0, "Closed");
        // Closed keeps its place in the menu but has no children, not even the disabled item, and
        // c.url gets no number.
        const bool ok = Lines(m, 0) == std::vector<std::string>{"[Closed]", "[Open]", "z"} &&
                        m.entries[closed].children.empty() && m.items.size() == 2;
        return ok ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(FavoritesMenuTest, NamesThatAreNotUtf8KeepTheirBytes) {
    // Neither \xe9 before a space nor \xff is valid UTF-8, so a conversion on the way would change
    // or reject the name.
    const std::string odd = "caf\xe9 \xff";
    Url(odd + ".url");
    fs::create_directories(At("dir\xfe"));
    Url("dir\xfe/in.url");
    const FavoritesMenuModel m = Build(Options());
    EXPECT_EQ(Lines(m, 0), (std::vector<std::string>{"[dir\xfe]", odd}));
    // Item 0 is the file in the root, since the root's favorites are numbered before those of its
    // folders.
    const FavEntry& e = *m.FavoriteForCommand(5120);
    EXPECT_EQ(e.path.filename().string(), odd + ".url");
    // The file can be found again only if the stored path still has exactly the bytes from the
    // disk.
    EXPECT_TRUE(fs::exists(e.path));
}

TEST_F(FavoritesMenuTest, AWrittenOrderIsTheOrderShown) {
    for (const char* f : {"one.url", "two.url", "three.lnk", "Folder/", "Other/"}) {
        // The trailing slash marks a folder. three.lnk gets the contents of a shortcut file, which
        // is enough because the listing goes by extension.
        if (std::string_view(f).ends_with('/'))
            fs::create_directories(At(f));
        else
            Url(f);
    }
    const FolderListing listing = ListFavoritesFolder(dir_.Path(), false);
    std::vector<ArrangedEntry> arranged = ArrangeFolder(listing, nullptr);
    // The default order is Folder, Other, one, three, two. Reversed, the folders come last, which
    // the default never gives, so the menu can only have it from the record.
    std::reverse(arranged.begin(), arranged.end());
    ASSERT_TRUE(WriteFolderOrder(registry_, "", OrderItemsOf(listing, arranged)));
    EXPECT_EQ(Lines(Build(Options()), 0),
              (std::vector<std::string>{"two", "three", "one", "[Other]", "[Folder]"}));
}

} // namespace
} // namespace ravelo
