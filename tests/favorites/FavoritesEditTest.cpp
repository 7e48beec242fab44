// Changes to the favorites folder: every one stays inside the folder, and does all or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/IniFile.h"
#include "favorites/FavoritesEdit.h"
#include "favorites/FavoritesListing.h"
#include "favorites/MenuOrder.h"
#include "platform/RegistryStore.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Each test gets its own tree on disk: Favorites with a.url, News/n.url and an empty News/Deep,
// and beside it Outside with secret.url, which the link Favorites/Out leads to. The tests call the
// edit functions on these real files and then look at the disk, so a refusal is checked by what is
// left untouched as well as by the result.
class FavoritesEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        base_ = fs::temp_directory_path() /
                ("fav-edit-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a folder under the same process id and
        // test name.
        fs::remove_all(base_);
        root_ = base_ / "Favorites";
        outside_ = base_ / "Outside";
        fs::create_directories(root_ / "News" / "Deep");
        fs::create_directories(outside_);
        Touch(root_ / "a.url", "[InternetShortcut]\nURL=http://a/\n");
        Touch(root_ / "News" / "n.url", "[InternetShortcut]\nURL=http://n/\n");
        Touch(outside_ / "secret.url", "[InternetShortcut]\nURL=http://s/\n");
        // By its text root_/Out lies inside the tree, but it resolves to outside_, so a check that
        // only compares path prefixes would accept it.
        fs::create_directory_symlink(outside_, root_ / "Out");
    }
    void TearDown() override { fs::remove_all(base_); }

    // The temporary stream closes at the end of the statement, so the text is on disk on return.
    // An existing file is truncated, which a later test uses to change a.url; the parent folder
    // must already exist.
    static void Touch(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    fs::path base_, root_, outside_;
};

TEST_F(FavoritesEditTest, CleanNameReplacesEveryForbiddenCharacter) {
    // Eleven characters are replaced here, line breaks included, each by one underscore, so the
    // length of the name does not change.
    EXPECT_EQ(CleanFavoriteName("a\\b/c:d*e?f\"g<h>i|j\rk\nl"), "a_b_c_d_e_f_g_h_i_j_k_l");
    EXPECT_EQ(CleanFavoriteName("plain name.x"), "plain name.x");
    EXPECT_EQ(CleanFavoriteName("a:b"), "a_b");
}

TEST_F(FavoritesEditTest, EntryNamesAreSingleEntries) {
    // "..x" is accepted because only the exact names "." and ".." are refused, not names that
    // begin with dots.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"x", true},  {"x.url", true}, {"..x", true},  {"", false},
                 {".", false}, {"..", false},   {"a/b", false}, {"/", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEntryName(c.name), c.ok) << c.name;
    // The explicit length keeps the zero byte in the string; without it the name would end at "a"
    // and be a valid one.
    EXPECT_FALSE(IsEntryName(std::string("a\0b", 3)));
}

TEST_F(FavoritesEditTest, WriteFavoriteFileWritesCleanedNameInsideOnly) {
    const auto file = WriteFavoriteFile(root_, root_ / "News", "a:b", "http://x/");
    ASSERT_TRUE(file);
    // The result is the path really written: "a:b" is cleaned to "a_b" and the extension is added.
    EXPECT_EQ(*file, root_ / "News" / "a_b.url");
    IniFile ini(*file);
    EXPECT_EQ(ini.GetString("InternetShortcut", "URL"), "http://x/");

    // A folder reached through a link out of the tree, an unusable name, an empty URL.
    EXPECT_FALSE(WriteFavoriteFile(root_, root_ / "Out", "x", "http://x/"));
    EXPECT_FALSE(WriteFavoriteFile(root_, outside_, "x", "http://x/"));
    // Cleaning leaves dots alone, so ".." has to be refused by a check of its own.
    EXPECT_FALSE(WriteFavoriteFile(root_, root_, "..", "http://x/"));
    EXPECT_FALSE(WriteFavoriteFile(root_, root_, "", "http://x/"));
    EXPECT_FALSE(WriteFavoriteFile(root_, root_, "x", ""));
    // "/" is cleaned into the name rather than taken as a path step.
    const auto cleaned = WriteFavoriteFile(root_, root_, "../up", "http://x/");
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(*cleaned, root_ / ".._up.url");
    // The refused calls must leave nothing behind: x.url is what a write through Out would have
    // made, and up.url in base_ is where "../up" would have led as a path.
    EXPECT_FALSE(fs::exists(outside_ / "x.url"));
    EXPECT_FALSE(fs::exists(base_ / "up.url"));

    // A link entry of that name is never written through.
    fs::create_symlink(outside_ / "secret.url", root_ / "s.url");
    // The name "s" becomes s.url, the link just made. Opening that path for writing would follow
    // the link and truncate secret.url.
    EXPECT_FALSE(WriteFavoriteFile(root_, root_, "s", "http://evil/"));
    EXPECT_EQ(IniFile(outside_ / "secret.url").GetString("InternetShortcut", "URL"), "http://s/");
}

TEST_F(FavoritesEditTest, RenameStaysInItsFolderAndNeverReplaces) {
    const auto renamed = RenameFavorite(root_, root_ / "a.url", "b.url");
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(fs::exists(root_ / "b.url"));
    EXPECT_FALSE(fs::exists(root_ / "a.url"));

    EXPECT_FALSE(RenameFavorite(root_, root_ / "b.url", "News")); // taken
    // Unlike WriteFavoriteFile, which turns the slash into an underscore, a rename refuses a name
    // that holds one.
    EXPECT_FALSE(RenameFavorite(root_, root_ / "b.url", "../b.url"));
    EXPECT_FALSE(RenameFavorite(root_, root_ / "b.url", ".."));
    EXPECT_FALSE(RenameFavorite(root_, root_ / "missing.url", "c.url"));
    // The file does exist when reached through the link, so the refusal comes from where it lies
    // and not from a missing source.
    EXPECT_FALSE(RenameFavorite(root_, root_ / "Out" / "secret.url", "c.url"));
    EXPECT_TRUE(fs::exists(outside_ / "secret.url"));
    EXPECT_TRUE(fs::exists(root_ / "b.url"));
}

TEST_F(FavoritesEditTest, MoveGoesIntoFoldersOfTheTreeOnly) {
    // The last argument is the folder to move into, not the new path; the entry keeps its name.
    const auto moved = MoveFavorite(root_, root_ / "a.url", root_ / "News" / "Deep");
    ASSERT_TRUE(moved);
    EXPECT_TRUE(fs::exists(root_ / "News" / "Deep" / "a.url"));

    // Never into a folder outside, never into itself or below, never over another entry.
    EXPECT_FALSE(MoveFavorite(root_, root_ / "News" / "n.url", root_ / "Out"));
    EXPECT_FALSE(MoveFavorite(root_, root_ / "News", root_ / "News"));
    // Deep lies below News, so this move would make News a descendant of itself.
    EXPECT_FALSE(MoveFavorite(root_, root_ / "News", root_ / "News" / "Deep"));
    // This takes the name n.url in the root. A plain rename on POSIX would silently replace the
    // file.
    Touch(root_ / "n.url", "x");
    EXPECT_FALSE(MoveFavorite(root_, root_ / "News" / "n.url", root_));
    EXPECT_TRUE(fs::exists(root_ / "News" / "n.url"));
    EXPECT_FALSE(MoveFavorite(root_, outside_ / "secret.url", root_));
    EXPECT_TRUE(fs::exists(outside_ / "secret.url"));

    // A folder moves with what it holds.
    ASSERT_TRUE(fs::create_directory(root_ / "Box"));
    ASSERT_TRUE(MoveFavorite(root_, root_ / "News", root_ / "Box"));
    // a.url went into Deep at the start of the test, so finding it here shows that nested contents
    // travel along.
    EXPECT_TRUE(fs::exists(root_ / "Box" / "News" / "Deep" / "a.url"));
}

TEST_F(FavoritesEditTest, DeleteRemovesLinksNotTheirTargetsAndNeverTheRoot) {
    // The link itself is an entry of the tree and may be deleted, although nothing may be moved or
    // written through it.
    EXPECT_TRUE(DeleteFavorite(root_, root_ / "Out"));
    // symlink_status does not follow links, so this asks about the link entry itself, whatever its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "Out")));
    EXPECT_TRUE(fs::exists(outside_ / "secret.url"));

    EXPECT_TRUE(DeleteFavorite(root_, root_ / "News"));
    EXPECT_FALSE(fs::exists(root_ / "News"));
    EXPECT_TRUE(DeleteFavorite(root_, root_ / "a.url"));
    EXPECT_FALSE(fs::exists(root_ / "a.url"));

    EXPECT_FALSE(DeleteFavorite(root_, root_));
    // This is the root under another spelling, which a comparison with the text of root_ would
    // miss.
    EXPECT_FALSE(DeleteFavorite(root_, root_ / "."));
    EXPECT_FALSE(DeleteFavorite(root_, outside_ / "secret.url"));
    EXPECT_TRUE(fs::exists(root_));
}

TEST_F(FavoritesEditTest, NewFolderAndCopyToStartupFolder) {
    const auto made = NewFavoritesFolder(root_, root_ / "News", "Sport");
    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(root_ / "News" / "Sport"));
    EXPECT_FALSE(NewFavoritesFolder(root_, root_ / "News", "Sport")); // exists
    EXPECT_FALSE(NewFavoritesFolder(root_, root_, ".."));
    EXPECT_FALSE(NewFavoritesFolder(root_, root_ / "Out", "x"));
    EXPECT_FALSE(fs::exists(outside_ / "x"));

    // The target lies outside the favorites folder; CopyFavoriteInto takes no root, so it is not
    // bound to the tree.
    const fs::path start = base_ / "Start";
    fs::create_directory(start);
    const auto copy = CopyFavoriteInto(root_ / "a.url", start);
    ASSERT_TRUE(copy);
    EXPECT_EQ(IniFile(*copy).GetString("InternetShortcut", "URL"), "http://a/");
    EXPECT_TRUE(fs::exists(root_ / "a.url")); // a copy, not a move
    // A second copy replaces the first.
    Touch(root_ / "a.url", "[InternetShortcut]\nURL=http://a2/\n");
    ASSERT_TRUE(CopyFavoriteInto(root_ / "a.url", start));
    EXPECT_EQ(IniFile(start / "a.url").GetString("InternetShortcut", "URL"), "http://a2/");
    EXPECT_FALSE(CopyFavoriteInto(root_ / "News", start));
    // A missing target folder is a failure; it is not created for the copy.
    EXPECT_FALSE(CopyFavoriteInto(root_ / "a.url", base_ / "NoSuchFolder"));
}

// The names of a folder in menu order, as the menus read it back from the record.
std::vector<std::string> MenuNames(const fs::path& folder, const RegistryStore& registry,
                                   const std::string& rel) {
    const FolderListing listing = ListFavoritesFolder(folder, false);
    // The record is looked up by the folder's path relative to the root, which is "" for the root
    // itself. Without a record ArrangeFolder gets a null pointer and falls back to the sorted
    // order.
    const auto record = ReadFolderOrder(registry, rel);
    std::vector<std::string> names;
    for (const OrderItem& item :
         OrderItemsOf(listing, ArrangeFolder(listing, record ? &*record : nullptr)))
        names.push_back(item.name);
    return names;
}

TEST_F(FavoritesEditTest, MoveInFolderOrderWritesTheRecordTheMenusFollow) {
    IniRegistryStore registry(base_ / "Registry.ini");
    Touch(root_ / "b.url", "[InternetShortcut]\nURL=http://b/\n");
    fs::remove(root_ / "Out"); // the link out is no entry of the menus here
    // Without a record: the folder first, then the favorites sorted.
    ASSERT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"News", "a.url", "b.url"}));
    // No record exists yet, so the move starts from the sorted order and stores the whole result.
    // The step of -1 takes b.url from third place to second.
    ASSERT_TRUE(MoveInFolderOrder(root_, root_ / "b.url", -1, registry, false));
    EXPECT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"News", "b.url", "a.url"}));
    // A step can swap a folder with a favorite: once there is a record, folders no longer have to
    // come first.
    ASSERT_TRUE(MoveInFolderOrder(root_, root_ / "News", +1, registry, false));
    EXPECT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"b.url", "News", "a.url"}));
    // At either end nothing moves and nothing is written.
    EXPECT_FALSE(MoveInFolderOrder(root_, root_ / "b.url", -1, registry, false));
    EXPECT_FALSE(MoveInFolderOrder(root_, root_ / "a.url", +1, registry, false));
    EXPECT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"b.url", "News", "a.url"}));
    // A subfolder has its own record; the root's stays as it was.
    Touch(root_ / "News" / "m.url", "[InternetShortcut]\nURL=http://m/\n");
    // Sorted, the folder reads Deep, m.url, n.url; one step up puts n.url before m.url.
    ASSERT_TRUE(MoveInFolderOrder(root_, root_ / "News" / "n.url", -1, registry, false));
    EXPECT_EQ(MenuNames(root_ / "News", registry, "News"),
              (std::vector<std::string>{"Deep", "n.url", "m.url"}));
    EXPECT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"b.url", "News", "a.url"}));
    EXPECT_FALSE(MoveInFolderOrder(root_, outside_ / "secret.url", -1, registry, false));
}

TEST_F(FavoritesEditTest, RenameKeepsTheEntrysPlaceInTheRecord) {
    IniRegistryStore registry(base_ / "Registry.ini");
    Touch(root_ / "b.url", "[InternetShortcut]\nURL=http://b/\n");
    fs::remove(root_ / "Out");
    ASSERT_TRUE(MoveInFolderOrder(root_, root_ / "b.url", -1, registry, false));
    ASSERT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"News", "b.url", "a.url"}));
    // "z.url" would sort last; it keeps the renamed file's place.
    ASSERT_TRUE(RenameFavoriteKeepingPlace(root_, root_ / "b.url", "z.url", &registry, false));
    // The record holds names, so a rename on disk alone would make z.url an unrecorded entry,
    // listed after the recorded ones as News, a.url, z.url.
    EXPECT_EQ(MenuNames(root_, registry, ""), (std::vector<std::string>{"News", "z.url", "a.url"}));
    // Without a record nothing is written.
    ASSERT_TRUE(
        RenameFavoriteKeepingPlace(root_, root_ / "News" / "n.url", "k.url", &registry, false));
    EXPECT_FALSE(ReadFolderOrder(registry, "News"));
}

} // namespace
} // namespace ravelo
