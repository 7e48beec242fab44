/*
 * Describes the menus as trees of MenuItem values and offers lookups, translation and label lists
 * over them. The small helpers C, S and P build commands, separators and pop-ups, and the menu
 * functions nest them into a new tree on each call. Positions in a tree carry meaning: menupos
 * indexes them, and translation keys for pop-ups are made from them, so moving an item affects
 * both. TranslateMenu rewrites texts in place, while MenuPathLabels works on a copy.
 */
#include "app/MenuResource.h"

#include "app/Commands.h"
#include "app/StringTable.h"

#include <initializer_list>

namespace ravelo {

namespace {

using K = MenuItem::Kind;

// Takes the text from the command table. An unknown number still gives an item, with empty text,
// so the positions of the items after it do not shift.
MenuItem C(int id) {
    const CommandInfo* info = FindCommand(id);
    return MenuItem{K::Command, id, info ? std::string(info->text) : std::string(), {}};
}
// For places where the menu's wording differs from the command table. A translation can still
// replace this text, since it is found by the command number.
MenuItem C(int id, std::string text) {
    return MenuItem{K::Command, id, std::move(text), {}};
}
// A separator is an ordinary element of the list and counts as a position. In the File menu it is
// the one after OpenFile, at 2, that puts "&Save" at 3.
MenuItem S() {
    return MenuItem{K::Separator, 0, {}, {}};
}
// A pop-up has number 0 and is known by its position alone. An empty item list is allowed and
// reserves the place for entries added at run time.
MenuItem P(std::string text, std::vector<MenuItem> items) {
    return MenuItem{K::Popup, 0, std::move(text), std::move(items)};
}

MenuItem FileMenu() {
    using namespace cmd;
    // "&New" has to stay at 0 and "&Save" at 3. Inside "&Save" the fixed items take positions 0 to
    // 6, the last being the trailing separator, which is why SaveSortFoldersFrom is 7.
    return P("&File",
             {
                 P("&New",
                   {C(BlankPage), S(), C(HomePage), C(FromClipboard), S(), C(SelectedText),
                    C(SelectedLinks), S(), C(CurrentPage), C(CurrentUpPage), C(CurrentRootPage)}),
                 C(OpenFile),
                 S(),
                 // Items from position 7 (after the second separator) are the sort folders.
                 P("&Save", {C(SaveAs), C(SaveHtml), S(), C(AutoSave), C(AutoSaveAll),
                             C(AutoSaveSort), S()}),
                 C(SaveWholeContent),
                 S(),
                 C(PageByEmail),
                 C(LinkByEmail),
                 S(),
                 C(Close),
                 C(CloseAll),
                 C(CloseAllKeepCurrent),
                 S(),
                 C(PageSetup),
                 C(Property),
                 C(ImportExport),
                 C(WorkOffline),
                 S(),
                 C(AppExit),
             });
}

MenuItem EditMenu() {
    using namespace cmd;
    return P("&Edit",
             {C(EditCut), C(EditCopy), C(EditPaste), S(), C(EditSelectAll), S(), C(EditFind),
              C(FindKeywordInPage), C(HighlightKeyword), S(), C(SearchSelectedText),
              C(HighlightSelectedText), C(FindNextSelectedText), C(FindPreviousSelectedText), S(),
              C(MatchCase), C(MatchWholeWord), C(NotSaveKeyword)});
}

MenuItem ViewMenu() {
    using namespace cmd;
    // Counting from "&Toolbars" at 0, "Te&xt Size" is 4 and "&Undo Close" is 9, as menupos says. A
    // new item placed before either one means changing those constants and the position keys in
    // the language files.
    return P(
        "&View",
        {
            P("&Toolbars",
              {C(ViewToolbar), C(ViewExternalToolbar), C(ViewAddressBar), C(ViewSearchBar),
               C(ViewFavoritesBar), C(ViewLinkBar), C(ViewTabBar), C(ViewSystemBar), C(ViewMenuBar),
               C(ViewStatusBar), C(ViewFavoritesSideBar), S(), C(DisableScrollText),
               C(LockToolbars), C(CustomizeToolbar)}),
            P("&Go To", {C(Back), C(Forward), C(Up)}),
            P("&Download Control", {C(ShowImages), C(PlayVideos), C(PlaySounds), C(EnableScripts),
                                    C(EnableJava), C(EnableActiveX), S(), C(DisableDownloadActiveX),
                                    C(DisableAnimations), C(DisableDownloadFlash)}),
            P("En&coding", {C(EncWesternEuropean),
                            C(EncWesternAlphabet),
                            C(EncWesternAlphabetIso),
                            S(),
                            C(EncChineseGb2312),
                            C(EncChineseHz),
                            C(EncChineseBig5),
                            C(EncJapaneseShiftJis),
                            C(EncJapaneseEuc),
                            C(EncJapaneseAuto),
                            C(EncKoreanAuto),
                            C(EncKoreanEuc),
                            C(EncKoreanIso),
                            S(),
                            C(EncCentralEuropeanDos),
                            C(EncCyrillicDos),
                            C(EncCentralEuropeanIso),
                            C(EncLatin3Iso),
                            C(EncBalticIso),
                            C(EncCyrillicIso),
                            C(EncArabicIso),
                            C(EncGreekIso),
                            C(EncHebrewIso),
                            C(EncCyrillicKoi8r),
                            S(),
                            C(EncUnicode),
                            C(EncUnicodeBigEndian),
                            C(EncUtf7),
                            C(EncUtf8),
                            S(),
                            C(EncCentralEuropeanWin),
                            C(EncCyrillicWin),
                            C(EncGreekWin),
                            C(EncTurkish),
                            C(EncHebrewWin),
                            C(EncArabicWin),
                            C(EncBalticWin),
                            C(EncVietnameseWin),
                            C(EncThaiWin),
                            S(),
                            C(EncUserDefined)}),
            // The fifth sub-menu: the tool bar's "Text Size" button drops it down.
            P("Te&xt Size", {C(TextLargest), C(TextLarge), C(TextMedium), C(TextSmall),
                             C(TextSmallest), S(), C(TextIncrease), C(TextDecrease)}),
            P("&Zoom", {C(Zoom50), C(Zoom100), C(Zoom150), S(), C(ZoomMore), C(ZoomLess)}),
            P("Auto &Scroll", {C(AutoScrollCurrent),
                               C(AutoScrollAll),
                               C(AutoScrollAfterDownload),
                               S(),
                               C(MouseControlSpeed),
                               C(ScrollSlow),
                               C(ScrollMedium),
                               C(ScrollFast),
                               S(),
                               C(ScrollOnceLine),
                               C(ScrollOnceQuarter),
                               C(ScrollOnceHalf),
                               C(ScrollOncePage),
                               S(),
                               C(ScrollPageUp),
                               C(ScrollPageDown),
                               C(ScrollPageTop),
                               C(ScrollPageBottom),
                               C(ScrollPageLeft),
                               C(ScrollPageRight)}),
            C(FullScreen),
            C(AutoHide),
            // Item 9; closed pages follow its first three items.
            P("&Undo Close", {C(SetUndoClose), C(UndoRecentlyClose), S()}),
            S(),
            C(Stop),
            C(Refresh),
            C(CompletelyRefresh),
            C(RefreshAll),
            C(StopAll),
        });
}

MenuItem FavoritesMenu() {
    using namespace cmd;
    // Three commands and a separator fill positions 0 to 3, so the first favorite goes to
    // FavoritesFrom, 4.
    return P("F&avorites", {C(AddToFavorites), C(OrganizeFavorites), C(ResetFavoritesOrder), S()});
}

MenuItem GroupsMenu() {
    using namespace cmd;
    // The empty pop-up is at position 2, GroupsAddToGroup. The separator after it ends the fixed
    // part, and groups follow from position 4.
    return P("&Groups", {C(SetGroups), C(SaveWindowsAsGroup), P("&Add To Group", {}), S()});
}

MenuItem ToolsMenu() {
    using namespace cmd;
    // "&More Tools" is 4, "Ski&n" is 5 and, with the separators at 6 and 9 counted, "S&earch
    // Engine" is 10. The skin and engine menus each end their fixed part with a separator at 2, so
    // added entries start at 3.
    return P(
        "&Tools",
        {
            P("&Proxy", {C(EnableProxy), C(SetProxy), C(UseIeProxy), S(), C(EnableWebProxy), S(),
                         C(ImportProxy), C(ExportProxy), S(), C(InternetOptions)}),
            P("&Filter", {C(EnableFilterPopup), C(EnableFilterContent), C(EnableFilterDialog),
                          C(EnableFilterFlying), S(), C(AddToPopupFilter), C(SetAdFilter)}),
            P("F&orm Data", {C(FillForm), C(SaveForm), C(SaveGeneralForm), S(), C(SetFormData)}),
            P("&Clean System",
              {C(CleanCookies), C(CleanHistory), C(CleanCache), C(CleanFormData),
               C(CleanTypedAddress), C(CleanTypedSearch), C(CleanUndoClose), S(), C(CleanAll)}),
            P("&More Tools",
              {C(Collector), S(), C(MouseDragPage), C(MouseGesture), S(), C(OpenLink),
               C(OpenLinkForeground), C(OpenLinkBackground), S(), C(ActivateNewWindow),
               C(OpenLinksInNewWindow), S(), C(HideShow), C(Monitor)}),
            // Skins are listed after the first three items.
            P("Ski&n", {C(DisableBackground), C(UseDefaultSkin), S()}),
            S(),
            C(LinkList),
            C(PageManager),
            S(),
            // Position 10: engines are listed from its fourth item on.
            P("S&earch Engine", {C(SetSearchEngine), C(DeleteKeyword), S()}),
            S(),
            C(SelectLanguage),
            C(Options),
        });
}

MenuItem WindowMenu() {
    using namespace cmd;
    // The separators at 5 and 8 and the "&Tab" pop-up at 6 count too, which makes 9 the first free
    // position, WindowTabsFrom.
    return P(
        "&Window",
        {
            C(WindowCascade), C(WindowTileHorz), C(WindowTileVert), C(WindowRestore),
            C(WindowMinimize), S(),
            P("&Tab", {C(PreviousWindow), C(NextWindow), S(), C(LockTab), C(ProtectTab), C(MarkTab),
                       C(ForbidAutoNavigate), S(), C(CloseAllLeftTabs), C(CloseAllRightTabs),
                       C(CloseAlikeUrlTabs), C(CloseAlikeTitleTabs), C(CloseAllUnmarkedTabs)}),
            C(CurrentVisitingWindows), S(),
            // One entry per tab from position 9.
        });
}

MenuItem HelpMenu() {
    return P("&Help", {C(cmd::AppAbout)});
}

// Tells numbers of entries that are filled in at run time from those of fixed commands. Both ends
// of each range belong to it. CollectLabels stops at such an entry, so a new kind of run-time
// entry in the main menu needs its range here.
bool IsDynamicId(int id) {
    return (id >= cmd::AddToGroupFirst && id <= 25112) ||
           (id >= cmd::AddUrlHereFirst && id <= cmd::AddUrlHereLast) ||
           (id >= cmd::SearchEngineFirst && id <= cmd::SearchEngineLast);
}

// Walks one level of the tree and calls itself for each pop-up. `path` is the key of the pop-up
// that owns these items, empty at the top. Texts are replaced in place, and an item whose key is
// not found keeps the text it has.
void TranslateItems(std::vector<MenuItem>& items, const std::string& path, std::string_view section,
                    const Language& lang) {
    // The loop needs the index because the position goes into the key. Separators and commands are
    // counted too, though they get no position key.
    for (std::size_t p = 0; p < items.size(); ++p) {
        MenuItem& item = items[p];
        bool found = false;
        if (item.kind == K::Popup) {
            // The key grows by one part per level: View is at 2 and gives "X2", and "Te&xt Size"
            // at 4 inside it gives "X2X4".
            const std::string key = path + "X" + std::to_string(p);
            std::string text = lang.LookupText(section, key, nullptr, 512, &found);
            if (found) item.text = ReplaceEscapes(text, Escapes::Tab);
            // Goes down even when the pop-up's own text was not found, so its items can be
            // translated without it.
            TranslateItems(item.items, key, section, lang);
        } else if (item.kind == K::Command && item.id != 0) {
            std::string text =
                lang.LookupText(section, std::to_string(item.id), nullptr, 512, &found);
            if (found) item.text = ReplaceEscapes(text, Escapes::Tab);
        }
    }
}

// Cuts the accelerator off first and then removes the "&" marks, so "&Undo Recently Close\tAlt+Z"
// becomes "Undo Recently Close".
std::string PlainText(std::string_view text) {
    return StripAmpersands(MenuTextWithoutAccel(text));
}

// Appends one entry per numbered command in menu order. Pop-ups add no entry of their own; their
// plain text is put in front of the labels below them.
void CollectLabels(const std::vector<MenuItem>& items, const std::string& prefix,
                   std::vector<std::pair<std::string, int>>& out) {
    for (const MenuItem& item : items) {
        if (item.kind == K::Popup) {
            CollectLabels(item.items, prefix + PlainText(item.text) + " \\ ", out);
        } else if (item.kind == K::Command) {
            // Returns rather than continues: whatever follows the first run-time entry in this
            // pop-up is left out, while the caller's loop goes on with the next item one level up.
            if (IsDynamicId(item.id)) return;
            // The list uses number 0 for its "None" entry, so an item without a number must not
            // appear under it.
            if (item.id == 0) continue;
            out.emplace_back(prefix + PlainText(item.text), item.id);
        }
    }
}

// Searches depth first in menu order and gives the first match, entering a pop-up before looking
// at the items after it. The pointer refers into `menu` and is good only while that tree lives and
// its item lists are not changed.
const MenuItem* FindCommandItem(const MenuItem& menu, int id) {
    for (const MenuItem& item : menu.items) {
        if (item.kind == K::Command && item.id == id) return &item;
        if (item.kind == K::Popup)
            if (const MenuItem* found = FindCommandItem(item, id)) return found;
    }
    return nullptr;
}

} // namespace

MenuItem MainMenu() {
    // The root is a pop-up without text that merely holds the top level. The order here is what
    // menupos::File to menupos::Help stand for, and it also gives the keys "X0" to "X7".
    return P("", {FileMenu(), EditMenu(), ViewMenu(), FavoritesMenu(), GroupsMenu(), ToolsMenu(),
                  WindowMenu(), HelpMenu()});
}

MenuItem TrayMenu() {
    using namespace cmd;
    // Unlike the tab and drag menus, this one has an extra level: the root holds a single pop-up,
    // and the entries shown at the icon are inside it, at path {0}.
    return P(
        "", {P("Tray", {C(HideShow, "&Hide/Show Ravelo"), S(), C(BlankPage), C(HomePage),
                        C(FromClipboard), S(), C(FillForm), C(LinkList), C(Collector), S(),
                        C(EnableFilterPopup), C(WorkOffline), S(), C(CloseAll), S(), C(AppExit)})});
}

MenuItem TabMenu() {
    using namespace cmd;
    // The empty "Add to &Group" pop-up has to stay at position 2, TabAddToGroup, behind "&Assign"
    // and "&Send to".
    return P("", {
                     P("&Assign", {C(TabFixedTitle)}),
                     P("&Send to", {C(TabNewWindow), C(TabPopupFilter), C(TabFavorite)}),
                     P("Add to &Group", {}),
                     C(OpenInIe),
                     S(),
                     C(TabProtect),
                     C(TabLock),
                     C(TabForbidAutoNavigate),
                     C(TabMark),
                     C(TabMarkAlikeUrl),
                     S(),
                     C(TabAutoSave),
                     C(TabAutoSortSave),
                     S(),
                     C(Stop),
                     C(Refresh),
                     S(),
                     P("Close &All",
                       {C(CloseAll, "Close All"), C(CloseAlikeUrlTabs), C(CloseAlikeTitleTabs),
                        C(CloseAllRightTabs), C(CloseAllLeftTabs), C(CloseAllUnmarkedTabs)}),
                     C(TabCloseAllKeepCurrent),
                     C(TabClose),
                 });
}

MenuItem DragImageMenu() {
    using namespace cmd;
    return P("", {C(DragShowImage), S(), C(DragOpenUrl), C(DragShowUrl), S(), C(DragEditUrl),
                  C(DragCopyUrl), S(), C(DragAddToFilter)});
}

MenuItem DragLinkMenu() {
    using namespace cmd;
    // With the separators at 2, 6 and 9 counted, the empty "Add to &Group" pop-up is at 11,
    // DragLinkAddToGroup. Several texts are given here because the same commands read differently
    // in the other drag menus.
    return P("", {C(DragOpenUrl, "Open"),
                  C(DragOpenOtherSide),
                  S(),
                  C(DragOpenForeground),
                  C(DragOpenBackground),
                  C(DragOpenInIe),
                  S(),
                  C(OpenJumpUrl),
                  C(DragOpenFtpUrl),
                  S(),
                  C(DragLinkToCollector),
                  P("Add to &Group", {}),
                  C(DragAddToFilter, "Add to Ad Content Filter..."),
                  C(DragAddToFavorite),
                  S(),
                  C(DragEditImageUrl),
                  S(),
                  C(DragEditUrl, "Edit &URL ..."),
                  C(DragCopyUrl, "Copy URL"),
                  S(),
                  C(DragEditText),
                  C(DragCopyText)});
}

MenuItem DragTextMenu() {
    using namespace cmd;
    // The separators at 2, 6, 9 and 12 count, which puts the empty "All &Search" pop-up at 14,
    // DragTextAllSearch. An item added above it moves it away from that constant.
    return P("", {C(DragOpenUrl, "Open"),
                  C(DragOpenOtherSide),
                  S(),
                  C(DragOpenForeground),
                  C(DragOpenBackground),
                  C(DragOpenInIe, "Open in &Internet Explorer"),
                  S(),
                  C(DragOpenSelectedLinks),
                  C(DragOpenFtpUrl),
                  S(),
                  C(DragTextToCollector),
                  C(DragAddToFilter, "Add to Ad Content Filter..."),
                  S(),
                  C(DragSearch),
                  P("All &Search", {}),
                  C(DragHighlight),
                  C(DragFindInPage),
                  S(),
                  C(DragSaveText),
                  C(DragAutoSaveText),
                  S(),
                  C(DragEditText),
                  C(DragCopyText)});
}

// Follows one position per level: {2, 4} from the main menu's root gives View and then "Te&xt
// Size". An empty path gives the root itself. The result points into `root`, so it must not be
// kept after the tree is changed or destroyed.
const MenuItem* MenuAt(const MenuItem& root, std::initializer_list<int> path) {
    const MenuItem* cur = &root;
    for (int pos : path) {
        // Commands and separators have no items, so a path that tries to go through one ends here
        // with nullptr, as does a negative or too large position.
        if (pos < 0 || static_cast<std::size_t>(pos) >= cur->items.size()) return nullptr;
        cur = &cur->items[static_cast<std::size_t>(pos)];
    }
    return cur;
}

// Changes the caller's tree, and without an active language leaves it as it is. Pop-up keys use
// the positions at the time of the call, so entries inserted in front of a pop-up would give it
// another key. The root's own text is not looked up.
void TranslateMenu(MenuItem& root, std::string_view section, const Language& lang) {
    if (!lang.Active()) return;
    TranslateItems(root.items, "", section, lang);
}

// Looks up just one label, so the bar can be drawn from an untranslated tree. The language entry
// wins; otherwise the text stored in `mainRoot` is used as it stands, "&" included.
std::string MenuBarLabel(const MenuItem& mainRoot, int pos, const Language& lang) {
    bool found = false;
    std::string text = lang.LookupText("MenuMain", "X" + std::to_string(pos), nullptr, 63, &found);
    if (found) return ReplaceEscapes(text, Escapes::Tab);
    const MenuItem* item = MenuAt(mainRoot, {pos});
    // A position outside the menu gives an empty label instead of an error, provided the language
    // has no entry for it either.
    return item ? item->text : std::string();
}

std::vector<std::pair<std::string, int>> MenuPathLabels(const MenuItem& mainRoot,
                                                        const Language& lang) {
    // Translation works in place, so it is done on a copy and the caller's menu keeps its texts.
    MenuItem copy = mainRoot;
    TranslateMenu(copy, "MenuMain", lang);
    std::vector<std::pair<std::string, int>> out;
    // Added before the walk so that "None" is first. CollectLabels skips number 0, which leaves
    // this as the one entry with it.
    out.emplace_back(lang.LoadString(str::NoneText), 0);
    CollectLabels(copy.items, "", out);
    return out;
}

// Uses the texts as they are in the given tree: to get a translated name, the caller passes a tree
// that TranslateMenu has already been through.
std::string MenuCommandName(const MenuItem& mainRoot, int id) {
    const MenuItem* item = FindCommandItem(mainRoot, id);
    return item ? PlainText(item->text) : std::string();
}

} // namespace ravelo
