#pragma once
// The menus of the program, described once: main menu (menu bar), tray menu and tab context menu,
// plus the three drag menus. Other code refers to items by position, so the positions below hold:
//   main menu  0 "&File"  1 "&Edit"  2 "&View"  3 "F&avorites"  4 "&Groups"  5 "&Tools"
//              6 "&Window"  7 "&Help"
//   File       item 0 the "&New" menu (0 Blank Page, 1 sep, 2 Home Page, 3 From Clipboard, 4 sep,
//              5 Selected Text, 6 Selected Links, 7 sep, 8 Current Page, 9 Current Up Page,
//              10 Current Root Page: the NewWindow setting indexes it); item 3 the "&Save" menu,
//              whose items from position 7 on (after its second separator) are the sort folders
//   View       item 4 "Te&xt Size" (the fifth sub-menu), item 9 "&Undo Close" whose first three
//              items are "Set Undo Close...", "&Undo Recently Close\tAlt+Z", a separator
//   Favorites  items 0..3 fixed, favorites from position 4
//   Groups     items 0..3 fixed ("Set &Groups...", "&Save Windows As Group...", popup
//              "&Add To Group", separator), groups from position 4
//   Tools      item 4 "&More Tools", item 5 "Ski&n" (three fixed items), item 10 the search-engine
//              menu (three fixed items, engines from position 3)
//   Window     tab entries from position 9
//   tray menu  one pop-up (item 0): the menu shown at the tray icon
//   tab menu   the entries themselves, top level
//   drag menus the entries themselves, top level; their language sections are "MenuDragImage",
//              "MenuDragLink" and "MenuDragText"
#include "app/Language.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravelo {

struct MenuItem {
    enum class Kind { Command, Popup, Separator };
    Kind kind = Kind::Command;
    int id = 0;       // command number (Command only)
    std::string text; // with "&"; for a command the accelerator follows a tab
    std::vector<MenuItem> items;
};

MenuItem MainMenu();
MenuItem TrayMenu();
MenuItem TabMenu();
MenuItem DragImageMenu(); // menu 309
MenuItem DragLinkMenu();  // menu 311
MenuItem DragTextMenu();  // menu 312

namespace menupos {
inline constexpr int File = 0, Edit = 1, View = 2, Favorites = 3, Groups = 4, Tools = 5, Window = 6,
                     Help = 7;
inline constexpr int FileNew = 0, FileSave = 3, SaveSortFoldersFrom = 7;
inline constexpr int ViewTextSize = 4, ViewUndoClose = 9, UndoCloseEntriesFrom = 3;
inline constexpr int FavoritesFrom = 4, GroupsFrom = 4, GroupsAddToGroup = 2;
inline constexpr int ToolsMoreTools = 4, ToolsSkin = 5, SkinEntriesFrom = 3;
inline constexpr int ToolsSearchEngines = 10, SearchEnginesFrom = 3;
inline constexpr int WindowTabsFrom = 9;
inline constexpr int TabAddToGroup = 2;
inline constexpr int DragLinkAddToGroup = 11, DragTextAllSearch = 14;
} // namespace menupos

// Item at a position path from the root (nullptr when a step is missing).
const MenuItem* MenuAt(const MenuItem& root, std::initializer_list<int> path);

// Translates texts from a language file section ("MenuMain", "MenuTray", "MenuTab"): a pop-up is
// keyed by "X" and its position at each level ("X2X4"), a command by its number; "\t" escapes
// become tabs; separators and items without a number keep their text.
void TranslateMenu(MenuItem& root, std::string_view section, const Language& lang);

// The menu bar label of top-level item `pos`: [MenuMain] "X<pos>" (size 63), else the item's text.
std::string MenuBarLabel(const MenuItem& mainRoot, int pos, const Language& lang);

// Every command of the main menu as "Popup \ Sub \ Item" (translated, "&" removed, each text cut
// at its tab) with its number, depth first; the first entry is "None" with 0. A dynamically
// filled item ends the walk of its pop-up.
std::vector<std::pair<std::string, int>> MenuPathLabels(const MenuItem& mainRoot,
                                                        const Language& lang);

// The plain name of a command as the main menu shows it ("&" removed, cut at the tab), "" when
// the menu does not hold the command.
std::string MenuCommandName(const MenuItem& mainRoot, int id);

} // namespace ravelo
