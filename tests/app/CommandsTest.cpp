/*
 * Checks the tables of commands and built-in strings for unique numbers and exact texts, and the
 * dispatcher that runs a handler for a command number. The table tests walk AllCommands and
 * AllBuiltinStrings in full and then pin chosen entries, so a new entry is covered by the general
 * rules without a change here. The dispatcher tests register small lambdas that record what ran,
 * which shows which of several matching handlers was chosen.
 */
#include "app/Commands.h"
#include "app/CommandDispatcher.h"
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace ravelo {
namespace {

TEST(CommandsTest, NumbersAreUniqueAndFindable) {
    std::set<int> seen;
    for (const CommandInfo& c : AllCommands()) {
        EXPECT_TRUE(seen.insert(c.id).second) << "duplicate command " << c.id;
        // Compares addresses: the lookup has to return the table's own entry, not a copy. With a
        // repeated number at least one of the two entries would fail here.
        EXPECT_EQ(FindCommand(c.id), &c);
        EXPECT_FALSE(c.text.empty()) << c.id;
    }
    EXPECT_EQ(FindCommand(12345), nullptr);
}

TEST(CommandsTest, NoCommandInsideADynamicRange) {
    // Both ends belong to a range. The list is kept by hand, so a range added to cmd is checked
    // once it is entered here too.
    const std::pair<int, int> ranges[] = {
        {cmd::WindowListFirst, cmd::WindowListLast},
        {cmd::SkinFirst, cmd::SkinLast},
        {cmd::OpenAllFirst, cmd::OpenAllLast},
        {cmd::TranslationProxyFirst, cmd::TranslationProxyLast},
        {cmd::WebProxyFirst, cmd::WebProxyLast},
        {cmd::FavoriteFirst, cmd::FavoriteLast},
        {cmd::GroupFirst, cmd::GroupLast},
        {cmd::AddToGroupFirst, cmd::AddToGroupLast},
        {cmd::ClosedPageFirst, cmd::ClosedPageLast},
        {cmd::AddUrlHereFirst, cmd::AddUrlHereLast},
        {cmd::ProxyMenuFirst, cmd::ProxyMenuLast},
        {cmd::GroupMemberFirst, cmd::GroupMemberLast},
        {cmd::SearchEngineFirst, cmd::SearchEngineLast},
        {cmd::DragSearchEngineFirst, cmd::DragSearchEngineLast},
        {cmd::SortFolderFirst, cmd::SortFolderLast},
    };
    for (const CommandInfo& c : AllCommands())
        for (auto [first, last] : ranges)
            EXPECT_FALSE(c.id >= first && c.id <= last) << c.id << " in " << first;
}

TEST(CommandsTest, AcceleratorTextFollowsTheTab) {
    const CommandInfo* close = FindCommand(cmd::Close);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text, "&Close\tF4");
    // The accelerator is the part of the text behind the tab, and empty when there is no tab. It
    // is the key shown in the menu, while the keys field may bind more, such as Ctrl+W for Close.
    EXPECT_EQ(close->accel, "F4");
    EXPECT_EQ(FindCommand(cmd::UndoRecentlyClose)->accel, "Alt+Z");
    EXPECT_EQ(FindCommand(cmd::OrganizeFavorites)->accel, "");
    EXPECT_EQ(MenuTextWithoutAccel("&Save As...\tCtrl+S"), "&Save As...");
    EXPECT_EQ(StripAmpersands("Save &HTML... && more"), "Save HTML... & more");
}

TEST(CommandsTest, KnownNumbersKeepTheirTexts) {
    const std::map<int, std::string> expected = {
        {32772, "&Blank Page\tF1"},
        {32975, "&Undo Recently Close\tAlt+Z"},
        {32803, "&Add To Favorites...\tCtrl+D"},
        {57634, "&Copy\tCtrl+C"},
        {33208, "A&uto Save (Sort)...\tCtrl/Alt+U"},
        {33221, "Hightl&ight Selected Text\tCtrl+I"},
        {32820, "Enable Filter &Popup Ad Window\tAlt+P"},
        {33120, "Current Visiting &Windows...\tAlt+W"},
        {59393, "&Status Bar"},
    };
    for (const auto& [id, text] : expected) {
        // Stops before the next line would read through a null pointer.
        ASSERT_NE(FindCommand(id), nullptr) << id;
        EXPECT_EQ(FindCommand(id)->text, text);
    }
}

TEST(CommandsTest, NoKeyIsBoundTwice) {
    std::map<std::string, int> owner;
    for (const CommandInfo& c : AllCommands())
        for (std::string_view key : SplitKeys(c.keys)) {
            // emplace leaves an existing entry alone, so on a clash it->second is still the first
            // command and the message names both. The key is a view, so the map stores its own
            // copy of the text.
            auto [it, fresh] = owner.emplace(std::string(key), c.id);
            EXPECT_TRUE(fresh) << key << " bound to " << it->second << " and " << c.id;
        }
    EXPECT_EQ(owner.at("Ctrl+W"), cmd::Close);
    EXPECT_EQ(owner.at("Alt+U"), cmd::AutoSaveSort);
    EXPECT_EQ(owner.at("Ctrl+U"), cmd::AutoSaveSort);
}

TEST(CommandsTest, SplitKeys) {
    EXPECT_EQ(SplitKeys(""), std::vector<std::string_view>{});
    EXPECT_EQ(SplitKeys("F4, Ctrl+W, Ctrl+PgDown"),
              (std::vector<std::string_view>{"F4", "Ctrl+W", "Ctrl+PgDown"}));
    // The space inside a key name does not split it.
    EXPECT_EQ(SplitKeys("Ctrl+Numpad +"), std::vector<std::string_view>{"Ctrl+Numpad +"});
}

TEST(StringTableTest, NumbersUniqueAndTextsExact) {
    std::set<int> seen;
    for (const StringInfo& s : AllBuiltinStrings())
        EXPECT_TRUE(seen.insert(s.id).second) << "duplicate string " << s.id;
    EXPECT_STREQ(BuiltinString(str::SpoofingUrl),
                 "This maybe is a \"Spoofing Vulnerability\" URL. ");
    EXPECT_STREQ(BuiltinString(str::ReallyBrowse), "Do you really want to browse ?");
    EXPECT_STREQ(BuiltinString(str::UserListFilter), "User List  Filter => ");
    EXPECT_STREQ(BuiltinString(str::RunScriptError), "Run script  error !");
    EXPECT_STREQ(BuiltinString(str::AppTitle), "Tessaline");
    EXPECT_STREQ(BuiltinString(str::GestureUp), "U");
    // An unknown number gives empty text rather than null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(BuiltinString(1), "");
    // Walking by number relies on the seven day names having consecutive numbers.
    for (int id = str::Sunday; id <= str::Saturday; ++id)
        EXPECT_STRNE(BuiltinString(id), "");
    for (int id = str::SpeedInvalid; id <= str::SpeedFaster; ++id)
        EXPECT_STRNE(BuiltinString(id), "");
}

TEST(CommandDispatcherTest, SingleNumbersWinOverRanges) {
    CommandDispatcher d;
    std::vector<int> calls;
    d.OnRange(cmd::FavoriteFirst, cmd::FavoriteLast, [&](int id) { calls.push_back(id); });
    // This number also lies in the range registered before it. The single handler records -1 in
    // place of the number, so the expected list shows that it ran alone for FavoriteFirst + 1.
    d.On(cmd::FavoriteFirst + 1, [&] { calls.push_back(-1); });
    EXPECT_TRUE(d.Execute(cmd::FavoriteFirst));
    EXPECT_TRUE(d.Execute(cmd::FavoriteFirst + 1));
    EXPECT_TRUE(d.Execute(cmd::FavoriteLast));
    EXPECT_FALSE(d.Execute(cmd::FavoriteLast + 1));
    EXPECT_EQ(calls, (std::vector<int>{cmd::FavoriteFirst, -1, cmd::FavoriteLast}));
    EXPECT_TRUE(d.Handles(cmd::FavoriteFirst + 7));
    EXPECT_FALSE(d.Handles(cmd::Close));
}

TEST(CommandDispatcherTest, LaterRegistrationReplacesAndRemoveForgets) {
    CommandDispatcher d;
    int which = 0;
    d.On(cmd::Close, [&] { which = 1; });
    d.On(cmd::Close, [&] { which = 2; });
    d.Execute(cmd::Close);
    EXPECT_EQ(which, 2);
    d.OnRange(100, 200, [&](int) { which = 3; });
    // 155 lies in both ranges and goes to the later one, while 120 lies just in the first and
    // still reaches it.
    d.OnRange(150, 160, [&](int) { which = 4; });
    d.Execute(155);
    EXPECT_EQ(which, 4);
    d.Execute(120);
    EXPECT_EQ(which, 3);
    d.Remove(cmd::Close);
    EXPECT_FALSE(d.Execute(cmd::Close));
}

TEST(CommandDispatcherTest, HandlerMayReRegisterItself) {
    CommandDispatcher d;
    int count = 0;
    // The handler replaces its own entry while it is running, so the call must not depend on the
    // stored entry staying in place. The first run adds 1 and the second, by the new handler, adds
    // 10, which makes 11.
    d.On(cmd::Refresh, [&] {
        ++count;
        d.On(cmd::Refresh, [&] { count += 10; });
    });
    d.Execute(cmd::Refresh);
    d.Execute(cmd::Refresh);
    EXPECT_EQ(count, 11);
}

} // namespace
} // namespace ravelo
