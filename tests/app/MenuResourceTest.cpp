/*
 * Checks the built-in menu trees by position, text and command id, then the functions that
 * translate and name their items, and finally the language files in the source tree. Many tests
 * build a fresh menu, step to an item with At or walk the tree with ForEachItem, and compare it
 * with values written here. Translations key a sub-menu by its path of positions and a command by
 * its number. Inserting an item before a sub-menu therefore changes that sub-menu's key, while a
 * command keeps its key wherever it goes.
 */
#include "app/MenuResource.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using K = MenuItem::Kind;

// Turns a wrong position into an exception, which gtest reports as a failure of the running test,
// so callers can use the result without a null check. The menu passed as root must outlive the
// returned reference.
const MenuItem& At(const MenuItem& root, std::initializer_list<int> path) {
    const MenuItem* item = MenuAt(root, path);
    if (!item) throw std::runtime_error("no menu item at that position");
    return *item;
}

// The expected text doubles as the message, so a failed kind or id check still tells which item
// was meant.
void ExpectCommand(const MenuItem& item, int id, const std::string& text) {
    EXPECT_EQ(item.kind, K::Command) << text;
    EXPECT_EQ(item.id, id) << text;
    EXPECT_EQ(item.text, text);
}

// Walks depth first: an item is passed to fn before its own children, and the starting menu itself
// is not passed. Separators and pop-ups are passed too, so a caller that wants commands has to
// test the kind.
void ForEachItem(const MenuItem& menu, const std::function<void(const MenuItem&)>& fn) {
    for (const MenuItem& item : menu.items) {
        fn(item);
        if (item.kind == K::Popup) ForEachItem(item, fn);
    }
}

TEST(MenuResourceTest, MainMenuTopLevel) {
    const MenuItem root = MainMenu();
    // Stops the test on a wrong count, because the loop below reads eight positions.
    ASSERT_EQ(root.items.size(), 8u);
    const char* titles[] = {"&File",   "&Edit",  "&View",   "F&avorites",
                            "&Groups", "&Tools", "&Window", "&Help"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(At(root, {i}).kind, K::Popup);
        EXPECT_EQ(At(root, {i}).text, titles[i]);
    }
    // Ties the constants to the titles just checked: index 2 is "&View" and index 5 is "&Tools".
    // Paths written with a plain 2 or 5 in later tests rest on the same numbers.
    EXPECT_EQ(menupos::View, 2);
    EXPECT_EQ(menupos::Tools, 5);
}

TEST(MenuResourceTest, NewMenuMatchesTheNewWindowSetting) {
    const MenuItem root = MainMenu();
    const MenuItem& m = At(root, {menupos::File, menupos::FileNew});
    ASSERT_EQ(m.kind, K::Popup);
    ASSERT_EQ(m.items.size(), 11u);
    // A zero marks a separator, here at positions 1, 4 and 7. The ids are compared index by index,
    // so a moved separator fails as well as a moved command.
    const int ids[] = {cmd::BlankPage,
                       0,
                       cmd::HomePage,
                       cmd::FromClipboard,
                       0,
                       cmd::SelectedText,
                       cmd::SelectedLinks,
                       0,
                       cmd::CurrentPage,
                       cmd::CurrentUpPage,
                       cmd::CurrentRootPage};
    for (int i = 0; i < 11; ++i) {
        if (ids[i] == 0)
            EXPECT_EQ(m.items[i].kind, K::Separator) << i;
        else
            EXPECT_EQ(m.items[i].id, ids[i]) << i;
    }
}

TEST(MenuResourceTest, SaveMenuSortFoldersFollowTheSecondSeparator) {
    const MenuItem root = MainMenu();
    const MenuItem& save = At(root, {menupos::File, menupos::FileSave});
    ASSERT_EQ(save.kind, K::Popup);
    // The fixed items must end exactly where SaveSortFoldersFrom begins, so that the first item
    // appended gets that position. Adding a fixed item means raising the constant too.
    EXPECT_EQ(save.items.size(), static_cast<std::size_t>(menupos::SaveSortFoldersFrom));
    int separators = 0;
    for (const MenuItem& item : save.items)
        separators += item.kind == K::Separator;
    EXPECT_EQ(separators, 2);
    EXPECT_EQ(save.items.back().kind, K::Separator);
    std::set<int> ids;
    for (const MenuItem& item : save.items)
        ids.insert(item.id);
    EXPECT_TRUE(ids.count(cmd::AutoSaveAll)); // its update step fills the folders
}

TEST(MenuResourceTest, ViewMenuPositions) {
    const MenuItem root = MainMenu();
    const MenuItem& textSize = At(root, {menupos::View, menupos::ViewTextSize});
    ASSERT_EQ(textSize.kind, K::Popup);
    EXPECT_EQ(textSize.text, "Te&xt Size");
    // Counts the sub-menus in front of Text Size without fixing which positions they take, so a
    // plain command among them would not change the result.
    int popupsBefore = 0;
    for (int i = 0; i < menupos::ViewTextSize; ++i)
        popupsBefore += At(root, {menupos::View, i}).kind == K::Popup;
    EXPECT_EQ(popupsBefore, 4); // the fifth sub-menu
    // The five size commands must have consecutive ids in menu order, starting at TextLargest.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(textSize.items[i].id, cmd::TextLargest + i);

    // Position 9 is also the X2X9 key of the translation tests below, so moving this sub-menu
    // changes those too.
    const MenuItem& undo = At(root, {menupos::View, 9});
    ASSERT_EQ(undo.kind, K::Popup);
    EXPECT_EQ(undo.text, "&Undo Close");
    ASSERT_EQ(undo.items.size(), 3u);
    ExpectCommand(undo.items[0], cmd::SetUndoClose, "Set Undo Close...");
    ExpectCommand(undo.items[1], cmd::UndoRecentlyClose, "&Undo Recently Close\tAlt+Z");
    EXPECT_EQ(undo.items[2].kind, K::Separator);
}

TEST(MenuResourceTest, FavoritesAndGroupsFixedItems) {
    const MenuItem root = MainMenu();
    const MenuItem& fav = At(root, {menupos::Favorites});
    ASSERT_EQ(fav.items.size(), 4u);
    ExpectCommand(fav.items[0], cmd::AddToFavorites, "&Add To Favorites...\tCtrl+D");
    ExpectCommand(fav.items[1], cmd::OrganizeFavorites, "&Organize Favorites...");
    ExpectCommand(fav.items[2], cmd::ResetFavoritesOrder, "&Reset Favorites Order");
    EXPECT_EQ(fav.items[3].kind, K::Separator);

    const MenuItem& groups = At(root, {menupos::Groups});
    ASSERT_EQ(groups.items.size(), 4u);
    ExpectCommand(groups.items[0], cmd::SetGroups, "Set &Groups...");
    ExpectCommand(groups.items[1], cmd::SaveWindowsAsGroup, "&Save Windows As Group...");
    EXPECT_EQ(groups.items[2].kind, K::Popup);
    EXPECT_EQ(groups.items[2].text, "&Add To Group");
    EXPECT_EQ(groups.items[3].kind, K::Separator);
}

TEST(MenuResourceTest, ToolsMenuPositions) {
    const MenuItem root = MainMenu();
    EXPECT_EQ(At(root, {menupos::Tools}).text, "&Tools");
    // Here 5 is the Tools position checked in MainMenuTopLevel. As with the save menu, the fixed
    // items must fill the places below SearchEnginesFrom.
    const MenuItem& engines = At(root, {5, 10});
    ASSERT_EQ(engines.kind, K::Popup);
    EXPECT_EQ(engines.items.size(), static_cast<std::size_t>(menupos::SearchEnginesFrom));
    EXPECT_EQ(engines.items[0].id, cmd::SetSearchEngine);

    const MenuItem& skin = At(root, {5, menupos::ToolsSkin});
    EXPECT_EQ(skin.text, "Ski&n");
    ASSERT_EQ(skin.items.size(), 3u);
    EXPECT_EQ(skin.items[0].id, cmd::DisableBackground);
    EXPECT_EQ(skin.items[1].id, cmd::UseDefaultSkin);
    EXPECT_EQ(skin.items[2].kind, K::Separator);

    EXPECT_EQ(At(root, {5, menupos::ToolsMoreTools}).text, "&More Tools");
}

TEST(MenuResourceTest, WindowMenuTabsStartAtNine) {
    const MenuItem root = MainMenu();
    EXPECT_EQ(At(root, {menupos::Window}).items.size(),
              static_cast<std::size_t>(menupos::WindowTabsFrom));
}

TEST(MenuResourceTest, TabMenuOrder) {
    const MenuItem tab = TabMenu();
    std::vector<int> ids;
    // Flattens the menu to its commands in display order. Which sub-menu holds a command is lost
    // on the way, so the two At checks at the end look at sub-menu titles separately.
    ForEachItem(tab, [&](const MenuItem& item) {
        if (item.kind == K::Command) ids.push_back(item.id);
    });
    const std::vector<int> expected = {cmd::TabFixedTitle,
                                       cmd::TabNewWindow,
                                       cmd::TabPopupFilter,
                                       cmd::TabFavorite,
                                       cmd::OpenInIe,
                                       cmd::TabProtect,
                                       cmd::TabLock,
                                       cmd::TabForbidAutoNavigate,
                                       cmd::TabMark,
                                       cmd::TabMarkAlikeUrl,
                                       cmd::TabAutoSave,
                                       cmd::TabAutoSortSave,
                                       cmd::Stop,
                                       cmd::Refresh,
                                       cmd::CloseAll,
                                       cmd::CloseAlikeUrlTabs,
                                       cmd::CloseAlikeTitleTabs,
                                       cmd::CloseAllRightTabs,
                                       cmd::CloseAllLeftTabs,
                                       cmd::CloseAllUnmarkedTabs,
                                       cmd::TabCloseAllKeepCurrent,
                                       cmd::TabClose};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(At(tab, {0}).text, "&Assign");
    EXPECT_EQ(At(tab, {menupos::TabAddToGroup}).text, "Add to &Group");
}

TEST(MenuResourceTest, DragMenusPopupPositions) {
    // The temporary menu lives until the end of the full expression, long enough for the
    // comparison to use the reference from At. The image menu is used over several statements and
    // so needs a name.
    EXPECT_EQ(At(DragLinkMenu(), {menupos::DragLinkAddToGroup}).text, "Add to &Group");
    EXPECT_EQ(At(DragTextMenu(), {menupos::DragTextAllSearch}).text, "All &Search");
    const MenuItem image = DragImageMenu();
    ASSERT_EQ(image.items.size(), 9u);
    EXPECT_EQ(image.items[1].kind, K::Separator);
    EXPECT_EQ(image.items[4].kind, K::Separator);
    EXPECT_EQ(image.items[7].kind, K::Separator);
}

TEST(MenuResourceTest, TrayMenuIsOnePopup) {
    const MenuItem tray = TrayMenu();
    ASSERT_EQ(tray.items.size(), 1u);
    std::set<int> ids;
    // Ids of separators and pop-ups land in the set as well, which does no harm because the test
    // asks only whether certain commands are present.
    ForEachItem(tray, [&](const MenuItem& item) { ids.insert(item.id); });
    for (int id : {cmd::HideShow, cmd::FillForm, cmd::LinkList, cmd::AppExit})
        EXPECT_TRUE(ids.count(id)) << id;
}

TEST(MenuResourceTest, EveryMenuCommandIsInTheTable) {
    // The list holds its own menus for the whole loop, so the references stay valid in each round.
    for (const MenuItem& menu :
         {MainMenu(), TrayMenu(), TabMenu(), DragImageMenu(), DragLinkMenu(), DragTextMenu()})
        ForEachItem(menu, [](const MenuItem& item) {
            if (item.kind == K::Command) {
                EXPECT_NE(FindCommand(item.id), nullptr) << item.id;
            }
        });
}

TEST(MenuResourceTest, MainMenuHoldsEachCommandOnce) {
    std::set<int> seen;
    ForEachItem(MainMenu(), [&](const MenuItem& item) {
        if (item.kind == K::Command) {
            // The insert reports false for an id already seen. Uniqueness matters because
            // translations and name lookups go by id alone: two items with one id could not have
            // different texts.
            EXPECT_TRUE(seen.insert(item.id).second) << item.id;
        }
    });
}

TEST(MenuResourceTest, TranslateMenuByPathAndNumber) {
    MenuItem root = MainMenu();
    Language lang;
    // Keys starting with X follow positions from the top, so X2X9 is item 9 of top-level item 2; a
    // bare number is a command id. The doubled backslash puts a backslash and a t into the text,
    // which TranslateMenu turns into a tab. The literal is split before the last e because a hex
    // escape takes every hex digit after it, and \x9F would swallow that letter.
    lang.SetText("[MenuMain]\r\n"
                 "X2=&Ansicht\r\n"
                 "X2X4=&Textgr\xC3\xB6\xC3\x9F"
                 "e\r\n"
                 "X2X9=&Wiederherstellen\r\n"
                 "32975=&Zuletzt geschlossen\\tAlt+Z\r\n"
                 "X0X1=nothing\r\n" // position 1 of File is a command: no pop-up key applies
                 "32776=Aus C:\\neu \\r\\tF4\r\n" // menu texts know only the tab escape
                 "[MenuTab]\r\n"
                 "X2=Wrong section\r\n");
    TranslateMenu(root, "MenuMain", lang);
    EXPECT_EQ(At(root, {2}).text, "&Ansicht");
    EXPECT_EQ(At(root, {2, 4}).text, "&Textgr\xC3\xB6\xC3\x9F"
                                     "e");
    EXPECT_EQ(At(root, {2, 9}).text, "&Wiederherstellen");
    EXPECT_EQ(At(root, {2, 9, 1}).text, "&Zuletzt geschlossen\tAlt+Z");
    // The X0X1 entry has no effect: item 1 of File is a command and would be translated by its
    // number.
    EXPECT_EQ(At(root, {0, 1}).text, "&Open...\tCtrl+O");
    std::string closeText;
    ForEachItem(root, [&](const MenuItem& item) {
        if (item.kind == K::Command && item.id == cmd::Close) closeText = item.text;
    });
    // Of the three backslash sequences in entry 32776 just the \t becomes a tab; the \n in C:\neu
    // and the \r stay as two characters each.
    EXPECT_EQ(closeText, "Aus C:\\neu \\r\tF4");
    EXPECT_EQ(At(root, {0}).text, "&File");

    // Without a language nothing changes.
    MenuItem plain = MainMenu();
    TranslateMenu(plain, "MenuMain", Language{});
    EXPECT_EQ(At(plain, {2}).text, "&View");
}

TEST(MenuResourceTest, MenuBarLabelUsesSize63) {
    const MenuItem root = MainMenu();
    Language lang;
    lang.SetText("[MenuMain]\r\nX1=" + std::string(100, 'e') + "\r\n");
    // Size 63 leaves 62 characters plus room for a closing zero, so 62 of the 100 letters come
    // back. Label 0 has no X0 entry and falls back to the built-in text, ampersand included.
    EXPECT_EQ(MenuBarLabel(root, 1, lang), std::string(62, 'e'));
    EXPECT_EQ(MenuBarLabel(root, 0, lang), "&File");
}

TEST(MenuResourceTest, MenuPathLabels) {
    const MenuItem root = MainMenu();
    Language lang;
    auto labels = MenuPathLabels(root, lang);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0], (std::pair<std::string, int>{"None", 0}));
    EXPECT_EQ(labels[1],
              (std::pair<std::string, int>{"File \\ New \\ Blank Page", cmd::BlankPage}));
    auto has = [&](const std::string& text, int id) {
        return std::find(labels.begin(), labels.end(), std::make_pair(text, id)) != labels.end();
    };
    EXPECT_TRUE(has("View \\ Undo Close \\ Undo Recently Close", cmd::UndoRecentlyClose));

    lang.SetText("[MenuMain]\r\nX2=&Ansicht\r\nX2X9=&Wieder\r\n32975=&Zuletzt\\tAlt+Z\r\n"
                 "[StringTable]\r\n61348=Keiner\r\n");
    labels = MenuPathLabels(root, lang);
    EXPECT_EQ(labels[0].first, "Keiner");
    auto translated = std::find_if(labels.begin(), labels.end(), [](const auto& p) {
        return p.second == cmd::UndoRecentlyClose;
    });
    // Stops before the iterator is dereferenced if the command is missing.
    ASSERT_NE(translated, labels.end());
    EXPECT_EQ(translated->first, "Ansicht \\ Wieder \\ Zuletzt");
}

TEST(MenuResourceTest, MenuCommandName) {
    EXPECT_EQ(MenuCommandName(MainMenu(), cmd::SaveAs), "Save As...");
    // TabClose belongs to the tab menu, so a search of the main menu finds nothing and gives an
    // empty name.
    EXPECT_EQ(MenuCommandName(MainMenu(), cmd::TabClose), "");
}

// The shipped translations cover the menus and the string table.
TEST(MenuResourceTest, ShippedLanguageFilesAreComplete) {
    const fs::path folder = fs::path(RAVELO_SOURCE_DIR) / "resources" / "Language";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".ini") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        Language lang;
        int use = 1;
        ASSERT_TRUE(lang.LoadLanguage(entry.path(), use));
        bool found = false;
        EXPECT_NE(lang.LookupText("Information", "Language", nullptr, 256, &found), "");
        EXPECT_TRUE(found);

        // Only the found flag is looked at here; the returned text is judged in the line-by-line
        // pass further down.
        for (const StringInfo& s : AllBuiltinStrings()) {
            lang.LookupText("StringTable", std::to_string(s.id), nullptr, 512, &found);
            EXPECT_TRUE(found) << "string " << s.id;
        }
        struct Menu {
            const char* section;
            MenuItem root;
        };
        for (const Menu& m :
             {Menu{"MenuMain", MainMenu()}, Menu{"MenuTray", TrayMenu()},
              Menu{"MenuTab", TabMenu()}, Menu{"MenuDragImage", DragImageMenu()},
              Menu{"MenuDragLink", DragLinkMenu()}, Menu{"MenuDragText", DragTextMenu()}}) {
            // Held in a std::function because a lambda cannot call itself by name otherwise. The
            // path grows with each level: the pop-up at position 2 gives X2, and its child pop-up
            // at position 9 gives X2X9, the same keys TranslateMenu uses.
            std::function<void(const MenuItem&, const std::string&)> walk =
                [&](const MenuItem& menu, const std::string& path) {
                    // The position counts separators and commands too, so keys can have gaps
                    // between them.
                    for (std::size_t p = 0; p < menu.items.size(); ++p) {
                        const MenuItem& item = menu.items[p];
                        if (item.kind == K::Popup) {
                            const std::string key = path + "X" + std::to_string(p);
                            lang.LookupText(m.section, key, nullptr, 512, &found);
                            EXPECT_TRUE(found) << m.section << " " << key;
                            walk(item, key);
                        } else if (item.kind == K::Command) {
                            lang.LookupText(m.section, std::to_string(item.id), nullptr, 512,
                                            &found);
                            EXPECT_TRUE(found) << m.section << " " << item.id;
                        }
                    }
                };
            walk(m.root, "");
        }
        for (const char* key : {"1", "2"}) {
            lang.LookupText("StringGeneral", key, nullptr, 512, &found);
            EXPECT_TRUE(found) << "StringGeneral " << key;
        }
        lang.LookupText("DialogSelectLang", "Caption", nullptr, 512, &found);
        EXPECT_TRUE(found);
        // The file is line-based with CR LF: no bare LF or CR anywhere and a final line end.
        const std::string& text = lang.Text();
        // Checks pairs from both sides: an LF needs a CR before it, and a CR needs an LF after it,
        // so neither can stand alone even at the start or end of the text.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
            }
            if (text[i] == '\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
            }
        }
        EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");

        // Every entry line must be reachable by the lookup with exactly its own value: this catches
        // a blank before "=", a value ending in "]" (which ends the section for all keys below it),
        // a key given twice, a section header given twice or named inside an earlier value.
        std::string section;
        std::size_t lineNo = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t end = text.find("\r\n", pos);
            const std::string line = text.substr(pos, end - pos);
            pos = end + 2;
            ++lineNo;
            if (line.empty() || line[0] == ';') continue;
            // A header must have both brackets at the ends of the line. "[MenuMain]" has 10
            // characters, and taking 8 from index 1 leaves "MenuMain".
            if (line.front() == '[' && line.back() == ']') {
                section = line.substr(1, line.size() - 2);
                continue;
            }
            const auto eq = line.find('=');
            ASSERT_NE(eq, std::string::npos) << "line " << lineNo << ": " << line;
            // The split is at the first "=", so a value may contain further ones: "1=a=b" gives
            // key "1" and value "a=b".
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            EXPECT_FALSE(value.empty() || value.back() == ']')
                << "line " << lineNo << ": empty, or ending in ']' (which hides the keys below it)";
            EXPECT_LT(value.size(), 512u) << "line " << lineNo << ": longer than any lookup reads";
            EXPECT_FALSE(key.empty() || key.front() == ' ' || key.back() == ' ')
                << "line " << lineNo << ": blanks around the key are never found";
            // Asks for up to 4096 so that the limit of 512, tested above, does not cut the value
            // and blur the cause. The comparison is with the raw line, so a \t in an entry is
            // still two characters at this level.
            EXPECT_EQ(lang.LookupText(section, key, nullptr, 4096, &found), value)
                << "line " << lineNo << " [" << section << "] " << key;
            EXPECT_TRUE(found) << "line " << lineNo;
        }
    }
    // Without this an empty folder would pass, because the loop would check nothing.
    EXPECT_GE(files, 1);
}

} // namespace
} // namespace ravelo
