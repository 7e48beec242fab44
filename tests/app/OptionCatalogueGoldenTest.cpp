// The option catalogue and the saved set against a table written out by hand from the
// documented catalogue and load stages. The table is not derived from the code: a changed
// default, type, section or stage breaks it.
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ravelo;

namespace {

using T = OptionType;
using S = LoadStage;

// One hand-written row per option, filled in field order, as in {"Settings", "TabSize", T::Int,
// "20", S::AfterMainWindow}. Rows are looked up by section and key, so their order in the table
// does not affect the result. Whether an option is saved is not held here; kSaveOrder covers that.
struct Golden {
    // Part of the option's identity, not just a heading: the key top occurs in Settings,
    // Collector, LinkList and Monitor, with the defaults 50, 300, 130 and 180.
    const char* section;
    // Compared byte for byte, so the lower-case width and the mixed-case TabSize must be spelled
    // just so.
    const char* key;
    // Bool and Int options share the integer fields of OptionDef, so a Bool listed as Int would
    // still match its default text. The separate type check is what tells them apart.
    OptionType type;
    // Text lets one field serve all types. Numbers must be written as std::to_string prints them:
    // "-1" and "50" match, while "+50" or "050" would not.
    const char* def; // the default as the file would hold it
    // AfterFirstPages is the rare value in this table; AutoHide and FullScreen alone carry it.
    LoadStage stage;
};

// In the order of the documented catalogue. A comment marks where the program departs from it
// on purpose.
const Golden kCatalogue[] = {
    // start-up, instance and exit
    {"Settings", "ForbidMult", T::Bool, "0", S::Early},
    {"Settings", "StartupMode", T::Int, "2", S::AfterMainWindow},
    {"Settings", "StartFolder", T::Str, "", S::AfterMainWindow},
    // No stage named; start mode 5 opens the group with the first pages.
    {"Settings", "StartGroup", T::Str, "", S::AfterMainWindow},
    {"Settings", "Running", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "ConfirmExit", T::Bool, "1", S::Deferred},
    {"Settings", "ConfirmExitDowning", T::Bool, "1", S::Deferred},
    {"Settings", "AutoHide", T::Bool, "0", S::AfterFirstPages},
    {"Settings", "FullScreen", T::Bool, "0", S::AfterFirstPages},
    {"Settings", "Zoomed", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "top", T::Int, "50", S::AfterMainWindow},
    {"Settings", "left", T::Int, "50", S::AfterMainWindow},
    {"Settings", "width", T::Int, "700", S::AfterMainWindow},
    {"Settings", "height", T::Int, "500", S::AfterMainWindow},
    {"Settings", "MenuLoadLastClose", T::Bool, "1", S::MainWindow},
    {"Settings", "ShowHideModifiers", T::Int, "2", S::MainWindow},
    {"Settings", "ShowHideKey", T::Int, "192", S::MainWindow},
    {"Settings", "ShowTrayIcon", T::Bool, "1", S::Deferred},
    {"Settings", "MinimizeToTray", T::Bool, "1", S::Deferred},
    {"Settings", "CloseToTray", T::Bool, "1", S::Deferred},
    {"Settings", "CloseAllWhenCloseToTray", T::Bool, "0", S::Deferred},
    // page windows
    {"Settings", "NewSequence", T::Int, "1", S::AfterMainWindow},
    {"Settings", "CloseSequence", T::Int, "2", S::Deferred},
    {"Settings", "ActiveNew", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "ActiveFileNew", T::Bool, "1", S::Deferred},
    {"Settings", "ActiveNewAddress", T::Bool, "1", S::Deferred},
    {"Settings", "AddressInNewWindow", T::Bool, "0", S::Deferred},
    {"Settings", "LinkInNewWindow", T::Bool, "0", S::Deferred},
    {"Settings", "FavInNewWindow", T::Bool, "1", S::Deferred},
    {"Settings", "HisInNewWindow", T::Bool, "1", S::Deferred},
    {"Settings", "FileInNewWindow", T::Bool, "1", S::Deferred},
    {"Settings", "HomeInNewWindow", T::Bool, "1", S::Deferred},
    {"Settings", "NewWindow", T::Int, "0", S::Deferred},
    // No stage named; a start mode may open a batch with the first pages.
    {"Settings", "Interval", T::Int, "0", S::AfterMainWindow},
    {"Settings", "MaxWins", T::Int, "100", S::AfterMainWindow},
    {"Settings", "KeepOnePage", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "BlankMonitorClip", T::Int, "1", S::Deferred},
    {"Settings", "OpenFolderOut", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "UseTargetFrameName", T::Bool, "1", S::AfterMainWindow},
    // No stage named; the first pages may already reuse a pending window.
    {"Settings", "FilteBlank", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "PageMax", T::Int, "1", S::AfterMainWindow},
    {"Settings", "DirectOpenFile", T::Bool, "1", S::Deferred},
    {"Settings", "OpenInNew", T::Bool, "1", S::Deferred},
    // tab strip
    {"Settings", "MultiLineTab", T::Bool, "1", S::MainWindow},
    {"Settings", "AutoTab", T::Bool, "1", S::MainWindow},
    {"Settings", "TabSize", T::Int, "20", S::AfterMainWindow},
    {"Settings", "MaxTabWidth", T::Int, "100", S::AfterMainWindow},
    {"Settings", "MinTabWidth", T::Int, "50", S::AfterMainWindow},
    {"Settings", "ShowIndex", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "ShowDot", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "ShowRead", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "ShowFavIcon", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "ClickClose", T::Int, "0", S::Deferred},
    {"Settings", "AllowDBC", T::Int, "1", S::Deferred},
    {"Settings", "AllowMC", T::Int, "4", S::Deferred},
    {"Settings", "AllowRC", T::Int, "5", S::Deferred},
    {"Settings", "LDbClickTabBlank", T::Int, "32772", S::Deferred},
    {"Settings", "RDbClickTabBlank", T::Int, "32773", S::Deferred},
    {"Mouse", "WheelTab", T::Bool, "1", S::Deferred},
    {"Mouse", "WheelOnTab", T::Bool, "0", S::Deferred},
    {"TabStyle", "TabStyle", T::Int, "1", S::MainWindow},
    {"TabStyle", "TabPos", T::Int, "0", S::MainWindow},
    {"TabStyle", "UnSelColor", T::Int, "-1", S::MainWindow},
    {"TabStyle", "UnSelFontColor", T::Int, "-1", S::MainWindow},
    {"TabStyle", "SelFontColor", T::Int, "-1", S::MainWindow},
    {"TabStyle", "SepColor", T::Int, "-1", S::MainWindow},
    // page window state
    {"Settings", "ConfirmCloseLock", T::Bool, "1", S::Deferred},
    {"Settings", "ConfirmCloseAll", T::Bool, "1", S::Deferred},
    {"Settings", "ConfirmCloseAllKeepCur", T::Bool, "1", S::Deferred},
    {"Settings", "AutoRefresh", T::Int, "60", S::AfterMainWindow},
    {"Settings", "AutoRefreshActive", T::Bool, "1", S::Deferred},
    {"Settings", "ForbidMainTitle", T::Bool, "0", S::Deferred},
    {"Settings", "AnimateIcon", T::Bool, "1", S::AfterMainWindow},
    // language
    {"Settings", "UseLngFile", T::Int, "2", S::Early},
    {"Settings", "LngFile", T::Str, "", S::Early},
    // paths, skins, bars, display modes, cleaning and menus
    {"Settings", "SkinPath", T::Str, "", S::Early},
    {"Settings", "SkinName", T::Str, "default", S::MainWindow},
    {"Settings", "GroupPath", T::Str, "", S::Early},
    {"Settings", "LockToolbar", T::Bool, "0", S::MainWindow},
    {"Settings", "SmallToolbar", T::Bool, "0", S::MainWindow},
    {"Settings", "TextLabel", T::Bool, "0", S::MainWindow},
    {"Settings", "ColorIcon", T::Bool, "1", S::MainWindow},
    {"Settings", "ShowToolbarLabel", T::Bool, "1", S::MainWindow},
    {"Settings", "ShowAddressBarButton", T::Bool, "1", S::MainWindow},
    {"Settings", "ShowSearchBarButton", T::Bool, "1", S::MainWindow},
    {"Settings", "ComboShowIcon", T::Bool, "1", S::MainWindow},
    {"Settings", "GoProxyMenu", T::Bool, "1", S::Deferred},
    {"Settings", "FullScreenShow", T::Int, "588", S::MainWindow},
    {"Settings", "AutoHideShow", T::Int, "588", S::MainWindow},
    {"Settings", "DisableBackground", T::Bool, "0", S::MainWindow},
    {"Settings", "MenuStyle", T::Int, "1", S::Deferred},
    // No stage named; a menu bar key, read with the bars.
    {"Settings", "MenuSize", T::Int, "50", S::MainWindow},
    {"Settings", "ExpBar", T::Str, "", S::AfterMainWindow},
    {"Settings", "ExpWidth", T::Int, "200", S::AfterMainWindow},
    // Documented as read on demand; read with the bars so that a folder side bar restored at
    // start has it.
    {"Settings", "FileTypes", T::Str, "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;", S::MainWindow},
    {"WinButtons", "W0", T::Bool, "1", S::MainWindow},
    {"WinButtons", "W1", T::Bool, "1", S::MainWindow},
    {"WinButtons", "W2", T::Bool, "1", S::MainWindow},
    {"WinButtons", "W3", T::Bool, "1", S::MainWindow},
    {"WinButtons", "W4", T::Bool, "1", S::MainWindow},
    {"WinButtons", "W5", T::Bool, "1", S::MainWindow},
    {"Bands", "Status", T::Bool, "1", S::MainWindow},
    {"Bands", "bandb0", T::Bool, "1", S::MainWindow},
    // Window positions are documented as read on demand by their window; the members hold them
    // from the deferred stage on.
    {"Collector", "top", T::Int, "300", S::Deferred},
    {"Collector", "left", T::Int, "360", S::Deferred},
    {"Collector", "width", T::Int, "400", S::Deferred},
    {"Collector", "height", T::Int, "220", S::Deferred},
    {"LinkList", "top", T::Int, "130", S::Deferred},
    {"LinkList", "left", T::Int, "90", S::Deferred},
    {"LinkList", "width", T::Int, "628", S::Deferred},
    {"LinkList", "height", T::Int, "380", S::Deferred},
    {"Monitor", "ShowMonitor", T::Int, "1", S::Deferred},
    // No stage named: read with ShowMonitor, which shows the window.
    {"Monitor", "top", T::Int, "180", S::Deferred},
    {"Monitor", "left", T::Int, "653", S::Deferred},
    {"Settings", "CleanAllMode", T::Int, "127", S::Deferred},
    {"CloseMode", "CloseCleanCache", T::Bool, "0", S::Deferred},
    {"CloseMode", "CloseCleanCookies", T::Bool, "0", S::Deferred},
    {"CloseMode", "CloseCleanFormData", T::Bool, "0", S::Deferred},
    {"CloseMode", "CloseCleanHistory", T::Bool, "0", S::Deferred},
    {"CloseMode", "CloseCleanTypedAddress", T::Bool, "0", S::Deferred},
    {"CloseMode", "CloseCleanTypedSearch", T::Bool, "0", S::Deferred},
    {"CloseMode", "CloseCleanUndoClose", T::Bool, "0", S::Deferred},
    {"Shortcuts", "UseIeKey", T::Bool, "0", S::Deferred},
    // page view, download and scrolling
    // Documented default: from the engine's registry, 0 when unreadable. The table holds the
    // unreadable case; the load computes the rest.
    {"Settings", "DefaultProperty", T::Int, "0", S::AfterMainWindow},
    {"Settings", "DownAll", T::Int, "0", S::AfterMainWindow},
    {"Settings", "DisDownActivex", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "ReloadUnShownImage", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "ConfirmUnsafePage", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "Silent", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "DefFontSize", T::Int, "2", S::AfterMainWindow},
    {"Settings", "DefaultCharSet", T::Int, "0", S::Deferred},
    {"Settings", "BGColor", T::Str, "#FFFFFF", S::AfterMainWindow},
    {"Settings", "AutoScrollAfterDL", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "UseAutoScroll", T::Bool, "0", S::AfterMainWindow},
    // Listed as bool, but the scrolling commands store 0, 1, 2 or 4 in it.
    {"Settings", "AutoScrollPage", T::Int, "0", S::AfterMainWindow},
    {"Settings", "SrSpeed", T::Int, "1", S::AfterMainWindow},
    {"Settings", "SpeedSeed", T::Int, "100", S::AfterMainWindow},
    {"Settings", "MouseCtrlSpeed", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "LockHomepage", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "AutoRunExternal", T::Bool, "0", S::AfterMainWindow},
    {"FtpOpen", "FtpOpenType", T::Int, "1", S::Deferred},
    {"FtpOpen", "FtpExePath", T::Str, "", S::Deferred},
    // filtering
    {"Settings", "KillPop", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "KillAutoWin", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "KillDupWin", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "KillListWin", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "NotConfirmPopupFilter", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "PlayPopupFilterSound", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "PopupBound", T::Int, "120", S::AfterMainWindow},
    {"Settings", "FilterRefresh", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "NotFilterClickDialog", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "UseUrlFilter", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "UseDialogFilter", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "UseFlyingFilter", T::Bool, "1", S::AfterMainWindow},
    {"Settings", "EnableFilter", T::Int, "15", S::AfterMainWindow},
    {"Filter", "KillBlank", T::Bool, "1", S::AfterMainWindow},
    {"Filter", "BlankContent", T::Str, "<AD>", S::AfterMainWindow},
    // favorites and groups
    {"Settings", "SingleMenu", T::Bool, "0", S::MainWindow},
    {"Settings", "CompactFavBar", T::Bool, "0", S::MainWindow},
    {"Settings", "FavShowUrl", T::Bool, "1", S::MainWindow},
    {"Settings", "DisplayAddFav", T::Bool, "1", S::MainWindow},
    {"Settings", "DisplayOpenAll", T::Bool, "1", S::MainWindow},
    {"Settings", "ShowHiddenFav", T::Bool, "0", S::MainWindow},
    {"Settings", "UseDefaultFavPath", T::Bool, "1", S::MainWindow},
    {"Settings", "FavPath", T::Str, "", S::MainWindow},
    {"Settings", "UseDefaultLinkPath", T::Bool, "1", S::MainWindow},
    {"Settings", "LinkPath", T::Str, "", S::MainWindow},
    {"Settings", "GroupMenuShowMember", T::Bool, "1", S::Deferred},
    {"Settings", "CloseAllBeforeNewGroup", T::Bool, "0", S::Deferred},
    // mouse, gestures and drag
    {"Mouse", "LDbClick", T::Int, "0", S::Deferred},
    {"Mouse", "LButtonDown", T::Int, "0", S::Deferred},
    {"Mouse", "MButtonDown", T::Int, "0", S::Deferred},
    {"Mouse", "RButtonDown", T::Int, "0", S::Deferred},
    {"Mouse", "LeftRight", T::Int, "0", S::Deferred},
    {"Mouse", "RightLeft", T::Int, "0", S::Deferred},
    {"Mouse", "ShowGesture", T::Bool, "1", S::Deferred},
    {"Mouse", "RMouseGesture", T::Bool, "1", S::Deferred},
    {"Mouse", "RMouseDrag", T::Bool, "0", S::Deferred},
    {"Mouse", "SimuDragLink", T::Bool, "1", S::Deferred},
    {"Mouse", "ImgUp", T::Int, "6", S::Deferred},
    {"Mouse", "ImgDown", T::Int, "1", S::Deferred},
    {"Mouse", "ImgLeft", T::Int, "3", S::Deferred},
    {"Mouse", "ImgRight", T::Int, "1", S::Deferred},
    {"Mouse", "TextUp", T::Int, "7", S::Deferred},
    {"Mouse", "TextDown", T::Int, "9", S::Deferred},
    {"Mouse", "TextLeft", T::Int, "2", S::Deferred},
    {"Mouse", "TextRight", T::Int, "3", S::Deferred},
    {"Mouse", "LinkUp", T::Int, "9", S::Deferred},
    {"Mouse", "LinkDown", T::Int, "3", S::Deferred},
    {"Mouse", "LinkLeft", T::Int, "2", S::Deferred},
    {"Mouse", "LinkRight", T::Int, "3", S::Deferred},
    // proxy
    {"Settings", "EnableProxy", T::Bool, "0", S::AfterMainWindow},
    {"Settings", "CurrentProxy", T::Str, "", S::AfterMainWindow},
    {"Settings", "CurrentProxyName", T::Str, "", S::AfterMainWindow},
    {"Settings", "ProxyByPass", T::Str, "<local>", S::AfterMainWindow},
    {"Settings", "DefaultWebProxy", T::Str, "", S::AfterMainWindow},
    // search and URL completion
    {"Search", "SearchMatchCase", T::Bool, "0", S::Deferred},
    {"Search", "SearchMatchWhole", T::Bool, "0", S::Deferred},
    {"Search", "NotSaveKeyword", T::Bool, "0", S::Deferred},
    {"Domains", "CE1", T::Str, "http://www.", S::Deferred},
    {"Domains", "CE2", T::Str, ".com", S::Deferred},
    {"Domains", "SE1", T::Str, "http://www.", S::Deferred},
    {"Domains", "SE2", T::Str, ".net", S::Deferred},
    {"Domains", "CSE1", T::Str, "http://www.", S::Deferred},
    {"Domains", "CSE2", T::Str, ".com.cn", S::Deferred},
    // forms, saving and collector
    {"Settings", "FormMainPwd", T::Str, "", S::Deferred},
    {"Settings", "EncryptStringItem", T::Bool, "0", S::Deferred},
    {"Settings", "AutoSave", T::Int, "2", S::Deferred},
    {"Settings", "CateWithSite", T::Bool, "1", S::Deferred},
    {"Settings", "ImgCateWithSite", T::Bool, "1", S::Deferred},
    {"Settings", "NameByTitle", T::Bool, "1", S::Deferred},
    {"Settings", "SavePageByDate", T::Bool, "0", S::Deferred},
    // The save folders are stored empty; the load turns an empty one into its documented folder.
    {"Settings", "DefaultDir", T::Str, "", S::Deferred},
    {"Settings", "DefaultDirSort", T::Str, "", S::Deferred},
    {"Settings", "ImagePath", T::Str, "", S::Deferred},
    {"Settings", "SortSaveFolder", T::Str, "", S::Deferred},
    {"Settings", "ShowSortSaveDlg", T::Bool, "1", S::Deferred},
    {"Settings", "CollectorTrans", T::Int, "255", S::AfterMainWindow},
    {"Settings", "MonitorTrans", T::Int, "180", S::AfterMainWindow},
    {"Collector", "OutputSaveTime", T::Bool, "1", S::Deferred},
    {"Collector", "OutputSaveFilter", T::Bool, "1", S::Deferred},
    {"Collector", "OutputSaveUrlFilter", T::Bool, "0", S::Deferred},
    {"Collector", "OutputSavePage", T::Bool, "1", S::Deferred},
    {"Collector", "OutputSaveImg", T::Bool, "1", S::Deferred},
    {"Collector", "OutputSaveText", T::Bool, "1", S::Deferred},
    {"Collector", "OutputAutoClean", T::Bool, "0", S::Deferred},
    {"Collector", "CollectorAddtoBottom", T::Bool, "0", S::Deferred},
    // status bar
    {"Settings", "StatusDispFormat", T::Str, "L_J_D:E:F", S::Deferred},
    // No stage named; read with the display keys.
    {"Settings", "DisScrollText", T::Bool, "0", S::AfterMainWindow},
};

// What SaveSettings writes, in its order. "[SearchKey]" is the rewrite of the typed keywords;
// a "?" marks a key written only while the side bar exists.
const char* const kSaveOrder[] = {
    "Settings/KillPop",
    "Settings/KillAutoWin",
    "Settings/KillDupWin",
    "Settings/KillListWin",
    "Settings/UseUrlFilter",
    "Settings/UseFlyingFilter",
    "Settings/UseDialogFilter",
    "Settings/EnableFilter",
    "Settings/DisDownActivex",
    "Settings/TabSize",
    "Settings/DefaultWebProxy",
    "Settings/CurrentProxy",
    "Settings/CurrentProxyName",
    "Settings/ProxyByPass",
    "Settings/ActiveNew",
    "Settings/LinkInNewWindow",
    "Settings/StartFolder",
    "Settings/MultiLineTab",
    "Settings/NewSequence",
    "Settings/SkinName",
    "Settings/ExpBar",
    "Settings/ExpWidth?",
    "Settings/TextLabel",
    "Settings/ColorIcon",
    "Settings/AutoTab",
    "Settings/MaxTabWidth",
    "Settings/MinTabWidth",
    "Settings/DefFontSize",
    "Settings/DisScrollText",
    "Settings/AutoScrollAfterDL",
    "Settings/UseAutoScroll",
    "Settings/SrSpeed",
    "Settings/AutoScrollPage",
    "Settings/StartGroup",
    "Settings/BGColor",
    "Settings/AutoRefresh",
    "Settings/SmallToolbar",
    "Settings/AnimateIcon",
    "Settings/LockHomepage",
    "Settings/MouseCtrlSpeed",
    "Settings/LockToolbar",
    "[SearchKey]",
    "Settings/DefaultCharSet",
    "Settings/GroupMenuShowMember",
    "Settings/CloseAllBeforeNewGroup",
    "Settings/DirectOpenFile",
    "Settings/OpenInNew",
    "Settings/DisableBackground",
    "Settings/AutoRefreshActive",
    "Search/SearchMatchCase",
    "Search/SearchMatchWhole",
    "Search/NotSaveKeyword",
    "Settings/PageMax",
    "Settings/AutoRunExternal",
    "Mouse/RMouseDrag",
    "Mouse/RMouseGesture",
    "Settings/SortSaveFolder",
    "Settings/ShowSortSaveDlg",
};

// Builds the one spelling by which both tests match options: Mouse and WheelTab give
// Mouse/WheelTab. The entries of kSaveOrder are typed in this form, so another separator would
// have to be changed there as well. No section name in the tables contains a slash, so two
// different pairs there cannot give the same name.
std::string Name(std::string_view section, std::string_view key) {
    // Copies the characters of both views, so the result stays valid after the views are gone. The
    // conversions are spelled out because a string_view does not turn into a std::string by
    // itself.
    return std::string(section) + "/" + std::string(key);
}

// Gives a catalogue default in the text form of Golden::def. Types other than Str are read from
// intDefault, so a Bool of 1 gives "1" and a colour of -1 gives "-1".
std::string DefaultText(const OptionDef& d) {
    return d.type == T::Str ? std::string(d.strDefault) : std::to_string(d.intDefault);
}

// Reads the current value from a Settings object through the member pointer in the catalogue row,
// in the same text form as DefaultText. Both results can then be held against one golden text: for
// MenuSize each has to be "50".
std::string MemberText(const Settings& s, const OptionDef& d) {
    // The dot binds tighter than .*, so the member pointer is taken from d first and then applied
    // to s. Just the pointer that fits the type is applied; the other one is left alone.
    return d.type == T::Str ? s.*d.strMember : std::to_string(s.*d.intMember);
}

// Turns a stage into a word so that a failed comparison prints names such as Early and Deferred
// instead of bare enum values. It returns C strings, which is why the tests use EXPECT_STREQ: that
// compares characters, where EXPECT_EQ on two pointers would compare addresses.
const char* StageName(LoadStage s) {
    // With no default label, a compiler that warns about unhandled enum values can point here when
    // a stage is added.
    switch (s) {
    case S::Early:
        return "Early";
    case S::MainWindow:
        return "MainWindow";
    case S::AfterMainWindow:
        return "AfterMainWindow";
    case S::AfterFirstPages:
        return "AfterFirstPages";
    case S::Deferred:
        return "Deferred";
    }
    // Reached for a value without a case above. Two such values would both read "?" and compare
    // equal, so each stage needs its own case to be told apart.
    return "?";
}

// Compares in both directions: a golden row must be in the catalogue with the same type, default
// and stage, and a catalogue entry must have a golden row. Adding an option therefore takes a row
// in the table above as well as the catalogue entry.
TEST(OptionCatalogueGoldenTest, EveryRowAsDocumented) {
    // Exact spelling: the key is written to the file as it is named here.
    std::map<std::string, const OptionDef*> byName;
    // The map keeps addresses of catalogue entries, which relies on OptionCatalogue handing out
    // lasting storage and not a fresh copy for each call.
    for (const OptionDef& d : OptionCatalogue())
        byName[Name(d.section, d.key)] = &d;
    // Indexing the map overwrites on a repeated name, so a repeat leaves it smaller than the
    // catalogue: three entries with two alike give a map of two. The test stops here, since the
    // lookups below would see just the last of the repeats.
    ASSERT_EQ(byName.size(), OptionCatalogue().size()) << "a key is listed twice";

    // Default-constructed and not loaded from a file, so its members hold what Settings itself
    // starts with.
    const Settings fresh;
    // Collects the row names for two uses: a failed insert reveals a repeated row, and the
    // finished set serves the reverse check after the loop.
    std::set<std::string> golden;
    for (const Golden& g : kCatalogue) {
        const std::string name = Name(g.section, g.key);
        // Adds the option's name to each failure in this round, which the type, default and stage
        // checks need because they carry no message of their own.
        SCOPED_TRACE(name);
        EXPECT_TRUE(golden.insert(name).second) << "listed twice in the golden table";
        auto it = byName.find(name);
        // An assertion and not an expectation, because the next line dereferences the iterator,
        // which must not be the end of the map. The first missing option therefore ends the test,
        // and neither the later rows nor the reverse check are run.
        ASSERT_NE(it, byName.end()) << "missing from the catalogue";
        const OptionDef& d = *it->second;
        EXPECT_EQ(d.type, g.type);
        EXPECT_EQ(DefaultText(d), g.def);
        EXPECT_STREQ(StageName(d.stage), StageName(g.stage));
        // The default lives in two places, the catalogue row and the initial value of the Settings
        // member, and both are held against the same text. If Collector/top went from 300 to 310
        // in the catalogue alone, the DefaultText check would fail and this one would pass; with
        // the member alone changed it would be the other way round.
        EXPECT_EQ(MemberText(fresh, d), g.def) << "a fresh Settings holds another default";
    }
    // The loop above starts from the golden rows and so cannot notice an option that has none. The
    // map is sorted, so several such options are reported in order of name.
    for (const auto& [name, d] : byName)
        EXPECT_TRUE(golden.count(name)) << name << " is in the catalogue but not documented";
}

// Writes the save steps out as text to compare them with kSaveOrder, then checks that the options
// outside that order are marked as not saved. The two halves keep SaveOrder in agreement with the
// save and savePosition fields of the catalogue.
TEST(OptionCatalogueGoldenTest, SaveSettingsOrder) {
    std::vector<std::string> got;
    // Holds addresses, not names, so an option counts as saved only if its step points at the
    // catalogue entry itself. A step pointing at a copy would leave the real entry looking unsaved
    // in the last loop.
    std::set<const OptionDef*> saved;
    for (const SaveStep& step : SaveOrder()) {
        // A step without an option stands for the keyword rewrite. It has no OptionDef, so it has
        // to leave the round before the pointer is dereferenced below. Its marker still fixes its
        // place, between Settings/LockToolbar and Settings/DefaultCharSet.
        if (!step.option) {
            got.push_back("[SearchKey]");
            continue;
        }
        const OptionDef& d = *step.option;
        saved.insert(&d);
        // Folds the save condition into the text: ExpWidth, marked WhileSideBar, becomes
        // "Settings/ExpWidth?". Adding or dropping that condition breaks the comparison even when
        // the order is unchanged.
        got.push_back(Name(d.section, d.key) + (d.save == SaveWhen::WhileSideBar ? "?" : ""));
        // A step for an option marked Never would contradict itself. The entry just pushed serves
        // as the message and names the option.
        EXPECT_NE(d.save, SaveWhen::Never) << got.back();
    }
    // The array is copied into a vector so that one comparison covers the number of steps, their
    // order and their names.
    EXPECT_EQ(got, std::vector<std::string>(std::begin(kSaveOrder), std::end(kSaveOrder)));
    for (const OptionDef& d : OptionCatalogue()) {
        // What remains are options with no save step, such as Settings/top, which has a golden row
        // but no entry in kSaveOrder.
        if (saved.count(&d)) continue;
        // Catches an option that was given a save condition but no step in the order.
        EXPECT_EQ(d.save, SaveWhen::Never) << Name(d.section, d.key);
        // Zero is the position expected of an option outside the order, so a number left behind
        // after its step is removed fails here.
        EXPECT_EQ(d.savePosition, 0) << Name(d.section, d.key);
    }
    // The keywords are read with the deferred stage; an exit before it keeps the file's list.
    EXPECT_STREQ(StageName(SearchKeywordsStage()), "Deferred");
}

} // namespace
