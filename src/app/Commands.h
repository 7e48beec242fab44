#pragma once
// Every command number of the program with its menu text and keys. Menus, accelerators, tool bars,
// gesture and drag tables, stored settings and language files all refer to these numbers, so they
// never change. The list itself lives in Commands.def.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

namespace cmd {
#define RAVELO_COMMAND(name, id, text, keys) inline constexpr int name = id;
#include "app/Commands.def"
#undef RAVELO_COMMAND

// Ranges filled at run time; a number stays valid until its menu is rebuilt.
inline constexpr int WindowListFirst = 3072, WindowListLast = 3321; // Window menu, one per tab
inline constexpr int SkinFirst = 3840, SkinLast = 4095;             // Tools > Skin
inline constexpr int OpenAllFirst = 4096, OpenAllLast = 4351;       // favorites "Open All URL"
inline constexpr int TranslationProxyFirst = 4352, TranslationProxyLast = 4607;
inline constexpr int WebProxyFirst = 4608, WebProxyLast = 4863;
inline constexpr int FavoriteFirst = 5120, FavoriteLast = 24575;
inline constexpr int GroupFirst = 24576, GroupLast = 24831;           // open a group
inline constexpr int AddToGroupFirst = 24832, AddToGroupLast = 25087; // add the page to a group
inline constexpr int ClosedPageFirst = 25088, ClosedPageLast = 25111; // the closed-page ring (24)
inline constexpr int AddUrlHereFirst = 25344, AddUrlHereLast = 25599; // favorites "Add URL Here..."
inline constexpr int ProxyMenuFirst = 25600, ProxyMenuLast = 26111;   // proxy drop-down entries
inline constexpr int GroupMemberFirst = 26112, GroupMemberLast = 30207;
inline constexpr int SearchEngineFirst = 30208, SearchEngineLast = 30719; // main menu and buttons
inline constexpr int DragSearchEngineFirst = 30720, DragSearchEngineLast = 31231;
inline constexpr int UpMenuFirst = 31232, UpMenuLast = 31241; // the Up drop-down (10)
inline constexpr int SortFolderFirst = 31488, SortFolderLast = 31743; // File > Save sort folders
inline constexpr int HistoryMenuFirst = 31744, HistoryMenuLast = 31752; // Back/Forward drop-downs
} // namespace cmd

struct CommandInfo {
    int id;
    std::string_view text;  // menu text with "&"; an accelerator follows a tab
    std::string_view accel; // the accelerator text shown after the tab ("" when none)
    std::string_view keys;  // keys bound to the command, ", "-separated ("" when none)
};

// nullptr for a number that is not in the table.
const CommandInfo* FindCommand(int id);
std::span<const CommandInfo> AllCommands();

// The text without the accelerator part and without "&" ("&Save As...\tCtrl+S" -> "Save As...").
std::string_view MenuTextWithoutAccel(std::string_view text);
std::string StripAmpersands(std::string_view text);

// Splits a ", "-separated key list into single key texts.
std::vector<std::string_view> SplitKeys(std::string_view keys);

} // namespace ravelo
