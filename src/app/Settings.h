#pragma once
// Every option of the program as one plain member named like its key, the catalogue that ties
// each member to its section, type and default, the four load stages, the saved set, the
// background saver and the exit save.
//
// Threads: only the user-interface thread changes a Settings object. The background saver
// works on its own copy.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/IniFile.h"

namespace ravelo {

class RegistryStore;
class Settings;

enum class OptionType { Int, Bool, Str };

// When a key is read. AfterFirstPages holds AutoHide and FullScreen, read once the first pages
// are open. Keys that are read by their own window when it opens (collector, link list and
// monitor positions) are loaded in Deferred so the members hold the file's values too.
enum class LoadStage { Early, MainWindow, AfterMainWindow, AfterFirstPages, Deferred };

struct OptionDef {
    std::string_view section;
    std::string_view key;
    OptionType type;
    LoadStage stage;
    int intDefault;
    std::string_view strDefault;
    int Settings::*intMember;         // Int and Bool
    std::string Settings::*strMember; // Str
};

// The whole catalogue, in load order within each stage.
const std::vector<OptionDef>& OptionCatalogue();
// Case-insensitive lookup; nullptr when the key is not in the catalogue.
const OptionDef* FindOption(std::string_view section, std::string_view key);

struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// What the main window does with the stored placement when it is first shown.
struct MainWindowPlacement {
    bool applyRect = false; // false: keep the default placement (whole screen)
    WindowRect rect;
    bool showMaximized = false;
};
MainWindowPlacement PlacementAtLoad(int top, int left, int width, int height, int zoomed);

// Program folder + rest when `value` begins with ".\" or "./"; else `value` unchanged.
// `programFolder` must end with '/'.
std::string ResolveRelativePath(std::string_view programFolder, std::string_view value);
// Appends '/' unless the text already ends in one; a trailing '\' is turned into '/'.
std::string WithTrailingSlash(std::string path);

// Windows of the main frame at close time, as the exit save needs them.
struct ExitWindowState {
    std::optional<WindowRect> collector; // set when the collector window exists
    std::optional<WindowRect> linkList;  // set when the link list window exists
    bool linkListMaximized = false;
    struct Monitor {
        int shown = 1;
        int top = 0;
        int left = 0;
    };
    std::optional<Monitor> monitor; // set when the monitor window exists
    int autoHide = 0;
    int fullScreen = 0;
    bool mainMaximized = false;
    bool mainMinimized = false;
    WindowRect mainRect; // window rectangle when neither maximized nor minimized
    bool mainVisible = true;
    int enableProxy = 0;
    // Writes the BandBar layout (owned by the bars) into the file, inside the exit batch.
    std::function<void(IniFile&)> writeBandBarLayout;
    std::vector<bool> tabRebarBandVisible; // bandb0, bandb1, ... of section Bands
    bool statusBarVisible = true;
};

class Settings {
  public:
    // `programFolder`: the executable's folder. `documentsFolder`: the user's documents folder,
    // empty when unknown (the save folders then default into the program folder).
    // `registry`: engine registry values (DefaultProperty default, Silent, Save Directory);
    // may be null. It is not owned and must outlive the loads.
    explicit Settings(std::filesystem::path programFolder = {},
                      std::filesystem::path documentsFolder = {},
                      RegistryStore* registry = nullptr);

    void SetProgramFolder(const std::filesystem::path& folder);
    void SetDocumentsFolder(const std::filesystem::path& folder);
    void SetRegistry(RegistryStore* registry) { registry_ = registry; }
    const std::string& ProgramFolder() const { return programFolder_; } // ends with '/'

    // ---- load stages (see LoadStage; each reads exactly the keys of its stage) ----
    // ForbidMult, GroupPath, UseLngFile, LngFile, SkinPath; sets GroupFolder and SkinFolder.
    void LoadEarly(const IniFile& ini);
    // Bar, tab and favorites keys; SkinName falls back to "default" when that skin folder
    // does not exist.
    void LoadMainWindow(const IniFile& ini);
    // Filter, placement, proxy, tab display, page view keys, StartupMode ... UseTargetFrameName.
    // DefaultProperty defaults from the registry; Silent is copied to the registry's
    // "Disable Script Debugger" when it differs.
    void LoadAfterMainWindow(const IniFile& ini);
    // AutoHide and FullScreen.
    void LoadAfterFirstPages(const IniFile& ini);
    // The rest; resolves the three save folders, reads the typed search keywords and sets the
    // registry's "Save Directory" when DefaultDir is not empty.
    void LoadDeferred(const IniFile& ini);
    // All stages in order (tests, tools).
    void LoadAll(const IniFile& ini);

    // Relative-path rule with this object's program folder.
    std::string ResolvePath(std::string_view value) const;
    // Recomputes GroupFolder, SkinFolder, AutoSaveFolder, SortSaveRoot, ImageFolder from the
    // stored forms.
    void ResolveFolders();

    // Placement of the main window from top/left/width/height/Zoomed.
    MainWindowPlacement MainPlacement() const {
        return PlacementAtLoad(top, left, width, height, Zoomed);
    }

    // ---- dirty flags ----
    void MarkDirty() { dirty_ = true; }
    bool IsDirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

    // ---- saving ----
    // Writes the saved set in its fixed order inside one batch (one rewrite of the file).
    // Returns false when the file could not be written; nothing is reported.
    bool SaveSettings(IniFile& ini) const;
    // Writes the window and bar state of the close, in its fixed order, one rewrite; also
    // updates the members concerned. A minimized main window writes no placement.
    bool SaveAtExit(IniFile& ini, const ExitWindowState& windows);
    // EnableFilter at exit: recomputed from the four switches when any is on, else kept.
    void UpdateEnableFilterAtExit();
    // The toolbar's master filter command. Callers MarkDirty afterwards.
    void ToggleAllFilters();
    int FilterSwitchBits() const;

    // Copies Silent to the registry's "Disable Script Debugger" ("yes"/"no") when it differs.
    // Returns true when it wrote.
    bool SyncScriptDebugger() const;
    // 0x10/0x20/0x40 for "Display Inline Images"/"Display Inline Videos"/
    // "Play_Background_Sounds" equal to "yes"; 0 without a registry.
    static int DefaultPropertyFromRegistry(const RegistryStore* registry);

    // ---- state that is not an option ----
    int FavoritesMenuDirty = 0;              // 1 or 2 after favorites changes; served by idle
    bool ExpBarExists = false;               // the side bar exists: ExpWidth is saved
    std::vector<std::string> SearchKeywords; // [SearchKey] key0.., newest first
    // Saves the proxy list when its own dirty flag is set; runs first in SaveSettings, on the
    // thread that saves (the background worker included), so it must use data it owns.
    std::function<void()> SaveProxyListFirst;
    // Folders resolved from the stored forms (each ends with '/'; SkinFolder as resolved).
    std::string GroupFolder, SkinFolder, AutoSaveFolder, SortSaveRoot, ImageFolder;

    // ---- options: start-up, instance and exit ----
    int ForbidMult{}, StartupMode{};
    std::string StartFolder, StartGroup;
    int Running{}, ConfirmExit{}, ConfirmExitDowning{}, AutoHide{}, FullScreen{}, Zoomed{};
    int top{}, left{}, width{}, height{};
    int MenuLoadLastClose{}, ShowHideModifiers{}, ShowHideKey{};
    int ShowTrayIcon{}, MinimizeToTray{}, CloseToTray{}, CloseAllWhenCloseToTray{};
    // page windows
    int NewSequence{}, CloseSequence{}, ActiveNew{}, ActiveFileNew{}, ActiveNewAddress{};
    int AddressInNewWindow{}, LinkInNewWindow{}, FavInNewWindow{}, HisInNewWindow{};
    int FileInNewWindow{}, HomeInNewWindow{}, NewWindow{}, Interval{}, MaxWins{};
    int KeepOnePage{}, BlankMonitorClip{}, OpenFolderOut{}, UseTargetFrameName{}, FilteBlank{};
    int PageMax{}, DirectOpenFile{}, OpenInNew{};
    // tab strip ([Mouse] WheelTab, WheelOnTab; [TabStyle] TabStyle .. SepColor)
    int MultiLineTab{}, AutoTab{}, TabSize{}, MaxTabWidth{}, MinTabWidth{};
    int ShowIndex{}, ShowDot{}, ShowRead{}, ShowFavIcon{}, ClickClose{};
    int AllowDBC{}, AllowMC{}, AllowRC{}, LDbClickTabBlank{}, RDbClickTabBlank{};
    int WheelTab{}, WheelOnTab{};
    int TabStyle{}, TabPos{}, UnSelColor{}, UnSelFontColor{}, SelFontColor{}, SepColor{};
    // page window state
    int ConfirmCloseLock{}, ConfirmCloseAll{}, ConfirmCloseAllKeepCur{};
    int AutoRefresh{}, AutoRefreshActive{}, ForbidMainTitle{}, AnimateIcon{};
    // language
    int UseLngFile{};
    std::string LngFile;
    // paths, skins, bars, display modes, cleaning, menus
    std::string SkinPath, SkinName, GroupPath;
    int LockToolbar{}, SmallToolbar{}, TextLabel{}, ColorIcon{};
    int ShowToolbarLabel{}, ShowAddressBarButton{}, ShowSearchBarButton{}, ComboShowIcon{};
    int GoProxyMenu{}, FullScreenShow{}, AutoHideShow{}, DisableBackground{};
    int MenuStyle{}, MenuSize{};
    std::string ExpBar;
    int ExpWidth{};
    std::string FileTypes;
    int W0{}, W1{}, W2{}, W3{}, W4{}, W5{};                                   // [WinButtons]
    int Status{}, bandb0{};                                                   // [Bands]
    int CollectorTop{}, CollectorLeft{}, CollectorWidth{}, CollectorHeight{}; // [Collector]
    int LinkListTop{}, LinkListLeft{}, LinkListWidth{}, LinkListHeight{};     // [LinkList]
    int ShowMonitor{}, MonitorTop{}, MonitorLeft{};                           // [Monitor]
    int CleanAllMode{};
    // [CloseMode]
    int CloseCleanCache{}, CloseCleanCookies{}, CloseCleanFormData{}, CloseCleanHistory{};
    int CloseCleanTypedAddress{}, CloseCleanTypedSearch{}, CloseCleanUndoClose{};
    int UseIeKey{}; // [Shortcuts]
    // page view, download and scrolling ([FtpOpen] FtpOpenType, FtpExePath)
    int DefaultProperty{}, DownAll{}, DisDownActivex{}, ReloadUnShownImage{};
    int ConfirmUnsafePage{}, Silent{}, DefFontSize{}, DefaultCharSet{};
    std::string BGColor;
    int AutoScrollAfterDL{}, UseAutoScroll{}, AutoScrollPage{}, SrSpeed{}, SpeedSeed{};
    int MouseCtrlSpeed{}, LockHomepage{}, AutoRunExternal{};
    int FtpOpenType{};
    std::string FtpExePath;
    // filtering ([Filter] KillBlank, BlankContent)
    int KillPop{}, KillAutoWin{}, KillDupWin{}, KillListWin{}, NotConfirmPopupFilter{};
    int PlayPopupFilterSound{}, PopupBound{}, FilterRefresh{}, NotFilterClickDialog{};
    int UseUrlFilter{}, UseDialogFilter{}, UseFlyingFilter{}, EnableFilter{};
    int KillBlank{};
    std::string BlankContent;
    // favorites and groups
    int SingleMenu{}, CompactFavBar{}, FavShowUrl{}, DisplayAddFav{}, DisplayOpenAll{};
    int ShowHiddenFav{}, UseDefaultFavPath{};
    std::string FavPath;
    int UseDefaultLinkPath{};
    std::string LinkPath;
    int GroupMenuShowMember{}, CloseAllBeforeNewGroup{};
    // [Mouse]: gestures and drag
    int LDbClick{}, LButtonDown{}, MButtonDown{}, RButtonDown{}, LeftRight{}, RightLeft{};
    int ShowGesture{}, RMouseGesture{}, RMouseDrag{}, SimuDragLink{};
    int ImgUp{}, ImgDown{}, ImgLeft{}, ImgRight{};
    int TextUp{}, TextDown{}, TextLeft{}, TextRight{};
    int LinkUp{}, LinkDown{}, LinkLeft{}, LinkRight{};
    // proxy
    int EnableProxy{};
    std::string CurrentProxy, CurrentProxyName, ProxyByPass, DefaultWebProxy;
    // [Search] and [Domains]
    int SearchMatchCase{}, SearchMatchWhole{}, NotSaveKeyword{};
    std::string CE1, CE2, SE1, SE2, CSE1, CSE2;
    // forms, saving, collector ([Collector] Output* and CollectorAddtoBottom)
    std::string FormMainPwd;
    int EncryptStringItem{}, AutoSave{}, CateWithSite{}, ImgCateWithSite{}, NameByTitle{};
    int SavePageByDate{};
    std::string DefaultDir, DefaultDirSort, ImagePath, SortSaveFolder;
    int ShowSortSaveDlg{}, CollectorTrans{}, MonitorTrans{};
    int OutputSaveTime{}, OutputSaveFilter{}, OutputSaveUrlFilter{}, OutputSavePage{};
    int OutputSaveImg{}, OutputSaveText{}, OutputAutoClean{}, CollectorAddtoBottom{};
    // status bar
    std::string StatusDispFormat;
    int DisScrollText{};

  private:
    void LoadStageKeys(const IniFile& ini, LoadStage stage);
    std::string programFolder_;
    std::string documentsFolder_;
    RegistryStore* registry_ = nullptr;
    bool dirty_ = false;
};

// Options dialog closed with OK: stores each changed value of `edited` in `current` and
// writes it to the file at once (in one rewrite), except ActiveNew, NewSequence,
// AutoRefreshActive, TabSize, MaxTabWidth, MinTabWidth, MultiLineTab, AutoTab, which are only
// stored and left to SaveSettings. MinTabWidth is taken only when not greater than the new
// MaxTabWidth; CollectorTrans and MonitorTrans only when greater than 4. StartupMode is
// compared with the file's value and written when it differs. A changed path field shorter
// than two characters becomes ".\". A changed GroupPath creates its folder. Sets the dirty flag.
struct OptionsApplyResult {
    std::vector<const OptionDef*> changed; // stored in `current` (refresh what depends on them)
    bool startupModeWritten = false;
    bool writeFailed = false;
};
OptionsApplyResult ApplyOptionsDialog(Settings& current, const Settings& edited, IniFile& ini);

// Serves the settings-dirty flag and the favorites-menu-dirty value from the idle loop.
// A save runs on a worker thread with a copy of the Settings taken when it starts. When an
// idle pass finds the flag set while a save is still running, the flag stays set and a later
// pass starts the next save: never two at once, and no change is lost.
class BackgroundSaver {
  public:
    explicit BackgroundSaver(std::filesystem::path iniPath);
    ~BackgroundSaver(); // waits for a running save
    BackgroundSaver(const BackgroundSaver&) = delete;
    BackgroundSaver& operator=(const BackgroundSaver&) = delete;

    struct IdleResult {
        bool saveStarted = false;
        int favoritesRebuild = 0; // non-zero: rebuild the favorites menus with this value
    };
    // One idle pass; call on the user-interface thread.
    IdleResult OnIdle(Settings& settings);
    // Waits for the running save, if any.
    void Wait();
    // Waits for a running save, then saves `settings` on this thread (used at exit).
    bool SaveNow(const Settings& settings);
    bool Busy() const { return busy_.load(); }
    std::uint64_t SavesStarted() const { return started_; }
    // Result of the last finished background save.
    bool LastSaveOk() const { return lastOk_.load(); }

  private:
    std::filesystem::path path_;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> lastOk_{true};
    std::uint64_t started_ = 0;
    int favoritesPasses_ = 0;
};

} // namespace ravelo
