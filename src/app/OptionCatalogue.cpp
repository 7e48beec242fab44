// The option catalogue: every key of Ravelo.ini held in Settings, with its section, type,
// default, load stage and member. Within a stage the order is the order of reading.
#include <cctype>

#include "base/AsciiText.h"

#include "app/Settings.h"

namespace ravelo {

namespace {

constexpr LoadStage E = LoadStage::Early;
constexpr LoadStage M = LoadStage::MainWindow;
constexpr LoadStage A = LoadStage::AfterMainWindow;
constexpr LoadStage P = LoadStage::AfterFirstPages;
constexpr LoadStage D = LoadStage::Deferred;

OptionDef Int(std::string_view sec, std::string_view key, int Settings::*m, int def, LoadStage s) {
    return {sec, key, OptionType::Int, s, def, {}, m, nullptr};
}
OptionDef Bool(std::string_view sec, std::string_view key, int Settings::*m, int def, LoadStage s) {
    return {sec, key, OptionType::Bool, s, def, {}, m, nullptr};
}
OptionDef Str(std::string_view sec, std::string_view key, std::string Settings::*m,
              std::string_view def, LoadStage s) {
    return {sec, key, OptionType::Str, s, 0, def, nullptr, m};
}

#define RV_I(sec, key, def, st) Int(sec, #key, &Settings::key, def, st)
#define RV_B(sec, key, def, st) Bool(sec, #key, &Settings::key, def, st)
#define RV_S(sec, key, def, st) Str(sec, #key, &Settings::key, def, st)

constexpr std::string_view S = "Settings";

std::vector<OptionDef> Build() {
    return {
        // Early
        RV_B(S, ForbidMult, 0, E),
        RV_S(S, GroupPath, "", E),
        RV_I(S, UseLngFile, 2, E),
        RV_S(S, LngFile, "", E),
        RV_S(S, SkinPath, "", E),
        // Main window creation
        RV_B(S, LockToolbar, 0, M),
        RV_S(S, SkinName, "default", M),
        RV_I(S, FullScreenShow, 588, M),
        RV_I(S, AutoHideShow, 588, M),
        RV_I("TabStyle", TabPos, 0, M),
        RV_B("WinButtons", W0, 1, M),
        RV_B("WinButtons", W1, 1, M),
        RV_B("WinButtons", W2, 1, M),
        RV_B("WinButtons", W3, 1, M),
        RV_B("WinButtons", W4, 1, M),
        RV_B("WinButtons", W5, 1, M),
        RV_B(S, SingleMenu, 0, M),
        RV_B(S, CompactFavBar, 0, M),
        RV_B(S, FavShowUrl, 1, M),
        RV_B(S, DisplayAddFav, 1, M),
        RV_B(S, DisplayOpenAll, 1, M),
        RV_B(S, ShowHiddenFav, 0, M),
        RV_B(S, UseDefaultFavPath, 1, M),
        RV_S(S, FavPath, "", M),
        RV_B(S, UseDefaultLinkPath, 1, M),
        RV_S(S, LinkPath, "", M),
        RV_I(S, MenuSize, 50, M),
        RV_B(S, SmallToolbar, 0, M),
        RV_B(S, TextLabel, 0, M),
        RV_B(S, ColorIcon, 1, M),
        RV_B(S, ShowToolbarLabel, 1, M),
        RV_B(S, ShowAddressBarButton, 1, M),
        RV_B(S, ShowSearchBarButton, 1, M),
        RV_B(S, ComboShowIcon, 1, M),
        RV_S(S, FileTypes, "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;", M),
        RV_B("Bands", Status, 1, M),
        RV_B("Bands", bandb0, 1, M),
        RV_B(S, MultiLineTab, 1, M),
        RV_B(S, AutoTab, 1, M),
        RV_I("TabStyle", TabStyle, 1, M),
        RV_B(S, DisableBackground, 0, M),
        RV_I("TabStyle", UnSelColor, -1, M),
        RV_I("TabStyle", UnSelFontColor, -1, M),
        RV_I("TabStyle", SelFontColor, -1, M),
        RV_I("TabStyle", SepColor, -1, M),
        RV_I(S, ShowHideModifiers, 2, M),
        RV_I(S, ShowHideKey, 192, M),
        RV_B(S, MenuLoadLastClose, 1, M),
        // After the main window exists: filter and pop-up keys
        RV_B(S, KillPop, 1, A),
        RV_B(S, KillAutoWin, 1, A),
        RV_B(S, KillDupWin, 1, A),
        RV_B(S, KillListWin, 1, A),
        RV_B(S, NotConfirmPopupFilter, 1, A),
        RV_B(S, PlayPopupFilterSound, 1, A),
        RV_I(S, PopupBound, 120, A),
        RV_B(S, FilterRefresh, 0, A),
        RV_B(S, NotFilterClickDialog, 1, A),
        RV_B(S, UseUrlFilter, 1, A),
        RV_B(S, UseDialogFilter, 1, A),
        RV_B(S, UseFlyingFilter, 1, A),
        RV_I(S, EnableFilter, 15, A),
        RV_B("Filter", KillBlank, 1, A),
        RV_S("Filter", BlankContent, "<AD>", A),
        // window placement
        RV_I(S, top, 50, A),
        RV_I(S, left, 50, A),
        RV_I(S, width, 700, A),
        RV_I(S, height, 500, A),
        RV_B(S, Zoomed, 1, A),
        RV_I(S, TabSize, 20, A),
        // proxy keys
        RV_B(S, EnableProxy, 0, A),
        RV_S(S, CurrentProxy, "", A),
        RV_S(S, CurrentProxyName, "", A),
        RV_S(S, ProxyByPass, "<local>", A),
        RV_S(S, DefaultWebProxy, "", A),
        RV_B(S, ActiveNew, 0, A),
        RV_B(S, OpenFolderOut, 1, A),
        RV_S(S, StartFolder, "", A),
        RV_S(S, StartGroup, "", A), // start mode 5 needs it before the first pages
        RV_I(S, NewSequence, 1, A),
        RV_I(S, ExpWidth, 200, A),
        RV_S(S, ExpBar, "", A),
        // tab display keys
        RV_B(S, ShowIndex, 1, A),
        RV_B(S, ShowDot, 1, A),
        RV_B(S, ShowRead, 1, A),
        RV_B(S, ShowFavIcon, 1, A),
        RV_I(S, MaxTabWidth, 100, A),
        RV_I(S, MinTabWidth, 50, A),
        RV_B(S, Silent, 1, A),
        // display, scroll and colour keys
        RV_I(S, DefFontSize, 2, A),
        RV_S(S, BGColor, "#FFFFFF", A),
        RV_B(S, ReloadUnShownImage, 1, A),
        RV_B(S, DisScrollText, 0, A),
        RV_B(S, AutoScrollAfterDL, 0, A),
        RV_B(S, UseAutoScroll, 0, A),
        RV_I(S, AutoScrollPage, 0, A),
        RV_I(S, SrSpeed, 1, A),
        RV_I(S, SpeedSeed, 100, A),
        RV_I(S, AutoRefresh, 60, A),
        RV_B(S, AnimateIcon, 1, A),
        RV_B(S, LockHomepage, 0, A),
        RV_B(S, MouseCtrlSpeed, 0, A),
        RV_B(S, DisDownActivex, 1, A),
        RV_I(S, DownAll, 0, A),
        RV_I(S, CollectorTrans, 255, A),
        RV_I(S, MonitorTrans, 180, A),
        // page windows (batch opening)
        RV_I(S, Interval, 0, A),
        RV_B(S, FilteBlank, 0, A),
        // start-up
        RV_I(S, StartupMode, 2, A),
        RV_I(S, MaxWins, 100, A),
        RV_B(S, Running, 0, A),
        RV_I(S, PageMax, 1, A),
        RV_B(S, KeepOnePage, 0, A),
        RV_B(S, AutoRunExternal, 0, A),
        RV_B(S, ConfirmUnsafePage, 1, A),
        RV_I(S, DefaultProperty, 0, A), // default computed from the registry at load
        RV_B(S, UseTargetFrameName, 1, A),
        // After the first pages
        RV_B(S, AutoHide, 0, P),
        RV_B(S, FullScreen, 0, P),
        // Deferred
        RV_I(S, DefaultCharSet, 0, D),
        RV_B(S, DirectOpenFile, 1, D),
        RV_B(S, OpenInNew, 1, D),
        RV_B(S, GroupMenuShowMember, 1, D),
        RV_B(S, CloseAllBeforeNewGroup, 0, D),
        RV_B(S, ShowTrayIcon, 1, D),
        RV_B(S, MinimizeToTray, 1, D),
        RV_B(S, CloseToTray, 1, D),
        RV_B(S, CloseAllWhenCloseToTray, 0, D),
        RV_S(S, StatusDispFormat, "L_J_D:E:F", D),
        RV_B("CloseMode", CloseCleanCache, 0, D),
        RV_B("CloseMode", CloseCleanCookies, 0, D),
        RV_B("CloseMode", CloseCleanFormData, 0, D),
        RV_B("CloseMode", CloseCleanHistory, 0, D),
        RV_B("CloseMode", CloseCleanTypedAddress, 0, D),
        RV_B("CloseMode", CloseCleanTypedSearch, 0, D),
        RV_B("CloseMode", CloseCleanUndoClose, 0, D),
        RV_B(S, AutoRefreshActive, 1, D),
        RV_B(S, EncryptStringItem, 0, D),
        RV_B(S, ConfirmExitDowning, 1, D),
        RV_B(S, ForbidMainTitle, 0, D),
        RV_B("Collector", OutputSaveTime, 1, D),
        RV_B("Collector", OutputSaveFilter, 1, D),
        RV_B("Collector", OutputSaveUrlFilter, 0, D),
        RV_B("Collector", OutputSavePage, 1, D),
        RV_B("Collector", OutputSaveImg, 1, D),
        RV_B("Collector", OutputSaveText, 1, D),
        RV_B("Collector", OutputAutoClean, 0, D),
        RV_B("Collector", CollectorAddtoBottom, 0, D),
        RV_B("Search", SearchMatchCase, 0, D),
        RV_B("Search", SearchMatchWhole, 0, D),
        RV_B("Search", NotSaveKeyword, 0, D),
        RV_S(S, FormMainPwd, "", D),
        RV_B(S, ActiveNewAddress, 1, D),
        RV_I("FtpOpen", FtpOpenType, 1, D),
        RV_S("FtpOpen", FtpExePath, "", D),
        RV_B(S, AddressInNewWindow, 0, D),
        RV_B(S, LinkInNewWindow, 0, D),
        RV_B(S, FavInNewWindow, 1, D),
        RV_B(S, HisInNewWindow, 1, D),
        RV_B(S, FileInNewWindow, 1, D),
        RV_B(S, HomeInNewWindow, 1, D),
        RV_B(S, ActiveFileNew, 1, D),
        RV_B(S, GoProxyMenu, 1, D),
        RV_S(S, DefaultDir, "", D),
        RV_S(S, DefaultDirSort, "", D),
        RV_S(S, ImagePath, "", D),
        RV_I(S, AutoSave, 2, D),
        RV_B(S, CateWithSite, 1, D),
        RV_B(S, ImgCateWithSite, 1, D),
        RV_I(S, ClickClose, 0, D),
        RV_B(S, ConfirmExit, 1, D),
        RV_I(S, CloseSequence, 2, D),
        RV_B(S, ConfirmCloseLock, 1, D),
        RV_B(S, ConfirmCloseAll, 1, D),
        RV_B(S, ConfirmCloseAllKeepCur, 1, D),
        RV_I(S, NewWindow, 0, D),
        RV_I(S, AllowDBC, 1, D),
        RV_I(S, AllowMC, 4, D),
        RV_I(S, AllowRC, 5, D),
        RV_I(S, LDbClickTabBlank, 32772, D),
        RV_I(S, RDbClickTabBlank, 32773, D),
        RV_B("Mouse", WheelTab, 1, D),
        RV_B("Mouse", WheelOnTab, 0, D),
        RV_I("Mouse", LDbClick, 0, D),
        RV_I("Mouse", LButtonDown, 0, D),
        RV_I("Mouse", MButtonDown, 0, D),
        RV_I("Mouse", RButtonDown, 0, D),
        RV_I("Mouse", LeftRight, 0, D),
        RV_I("Mouse", RightLeft, 0, D),
        RV_B("Mouse", ShowGesture, 1, D),
        RV_B("Mouse", RMouseGesture, 1, D),
        RV_B("Mouse", RMouseDrag, 0, D),
        RV_B("Mouse", SimuDragLink, 1, D),
        RV_I("Mouse", ImgUp, 6, D),
        RV_I("Mouse", ImgDown, 1, D),
        RV_I("Mouse", ImgLeft, 3, D),
        RV_I("Mouse", ImgRight, 1, D),
        RV_I("Mouse", TextUp, 7, D),
        RV_I("Mouse", TextDown, 9, D),
        RV_I("Mouse", TextLeft, 2, D),
        RV_I("Mouse", TextRight, 3, D),
        RV_I("Mouse", LinkUp, 9, D),
        RV_I("Mouse", LinkDown, 3, D),
        RV_I("Mouse", LinkLeft, 2, D),
        RV_I("Mouse", LinkRight, 3, D),
        RV_I(S, MenuStyle, 1, D),
        RV_I(S, BlankMonitorClip, 1, D),
        RV_S("Domains", CE1, "http://www.", D),
        RV_S("Domains", CE2, ".com", D),
        RV_S("Domains", SE1, "http://www.", D),
        RV_S("Domains", SE2, ".net", D),
        RV_S("Domains", CSE1, "http://www.", D),
        RV_S("Domains", CSE2, ".com.cn", D),
        RV_I(S, CleanAllMode, 127, D),
        RV_B(S, NameByTitle, 1, D),
        RV_S(S, SortSaveFolder, "", D),
        RV_B(S, SavePageByDate, 0, D),
        RV_B(S, ShowSortSaveDlg, 1, D),
        RV_B("Shortcuts", UseIeKey, 0, D),
        RV_I("Monitor", ShowMonitor, 1, D),
        // window positions, also read by each window when it opens
        Int("Monitor", "top", &Settings::MonitorTop, 180, D),
        Int("Monitor", "left", &Settings::MonitorLeft, 653, D),
        Int("Collector", "top", &Settings::CollectorTop, 300, D),
        Int("Collector", "left", &Settings::CollectorLeft, 360, D),
        Int("Collector", "width", &Settings::CollectorWidth, 400, D),
        Int("Collector", "height", &Settings::CollectorHeight, 220, D),
        Int("LinkList", "top", &Settings::LinkListTop, 130, D),
        Int("LinkList", "left", &Settings::LinkListLeft, 90, D),
        Int("LinkList", "width", &Settings::LinkListWidth, 628, D),
        Int("LinkList", "height", &Settings::LinkListHeight, 380, D),
    };
}

#undef RV_I
#undef RV_B
#undef RV_S

} // namespace

const std::vector<OptionDef>& OptionCatalogue() {
    static const std::vector<OptionDef> table = Build();
    return table;
}

const OptionDef* FindOption(std::string_view section, std::string_view key) {
    for (const OptionDef& d : OptionCatalogue())
        if (EqualNoCase(d.section, section) && EqualNoCase(d.key, key)) return &d;
    return nullptr;
}

} // namespace ravelo
