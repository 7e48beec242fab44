#pragma once
// Every option of the program as one plain member named like its key, the catalogue that ties
// each member to its section, type, default, load stage and place in the saved set (all from
// Options.def), the background saver and the exit save.
//
// Threads: only the user-interface thread changes a Settings object. The background saver
// works on its own copy.
#include <array>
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
inline constexpr std::size_t kLoadStageCount = 5;

// Whether SaveSettings writes a key: never, always, or only while the side bar exists.
enum class SaveWhen { Never, Always, WhileSideBar };

struct OptionDef {
    std::string_view section;
    std::string_view key;
    OptionType type;
    LoadStage stage;
    int intDefault;
    std::string_view strDefault;
    int Settings::*intMember;         // Int and Bool
    std::string Settings::*strMember; // Str
    SaveWhen save = SaveWhen::Never;
    int savePosition = 0; // place in SaveSettings' order from 1; 0 when not saved there
};

// The whole catalogue, in load order within each stage.
const std::vector<OptionDef>& OptionCatalogue();
// Case-insensitive lookup; nullptr when the key is not in the catalogue.
const OptionDef* FindOption(std::string_view section, std::string_view key);

// One step of SaveSettings: a catalogue key, or (option == nullptr) the rewrite of the typed
// search keywords in section SearchKey.
struct SaveStep {
    const OptionDef* option;
};
// The saved set in the order SaveSettings writes it.
const std::vector<SaveStep>& SaveOrder();
// The stage in which the typed search keywords are read.
LoadStage SearchKeywordsStage();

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

// Windows of the main frame at close time, as the exit save needs them. An empty field means
// this run has no such window or mode: the file keeps its value.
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
    std::optional<int> autoHide;    // set when the auto-hide mode exists
    std::optional<int> fullScreen;  // set when the full-screen mode exists
    bool mainMaximized = false;
    bool mainMinimized = false;
    WindowRect mainRect; // window rectangle when neither maximized nor minimized
    bool mainVisible = true;
    int enableProxy = 0;
    // Writes the BandBar layout (owned by the bars) into the file, inside the exit batch.
    std::function<void(IniFile&)> writeBandBarLayout;
    std::vector<bool> tabRebarBandVisible; // bandb0, bandb1, ... of section Bands; empty: none
    std::optional<bool> statusBarVisible;  // set when the status bar's visibility is applied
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
    RegistryStore* Registry() const { return registry_; }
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
    // Whether the stage has been read in this run. Saves write no key of a stage not read yet,
    // so an early exit leaves the file's values of the later stages as they are.
    bool StageLoaded(LoadStage stage) const { return loaded_[static_cast<std::size_t>(stage)]; }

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
    // Writes the saved set in its fixed order (SaveOrder) inside one batch (one rewrite of the
    // file), skipping keys of stages not loaded. Returns false when the file could not be
    // written; nothing is reported.
    bool SaveSettings(IniFile& ini) const;
    // Writes the window and bar state of the close, in its fixed order, one rewrite; also
    // updates the members concerned. A minimized main window writes no placement; an empty
    // field of `windows` and a key of a stage not loaded write nothing.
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
    // Folders resolved from the stored forms (each ends with '/'; SkinFolder as resolved).
    std::string GroupFolder, SkinFolder, AutoSaveFolder, SortSaveRoot, ImageFolder;

    // ---- options: one member per catalogue row, with the row's default ----
#define RAVELO_OPTION_MEMBER_Int int
#define RAVELO_OPTION_MEMBER_Bool int
#define RAVELO_OPTION_MEMBER_Str std::string
#define RAVELO_OPTION(section, key, type, def, stage, save) RAVELO_OPTION_MEMBER_##type key{def};
#define RAVELO_OPTION_AS(section, key, member, type, def, stage, save)                             \
    RAVELO_OPTION_MEMBER_##type member{def};
#define RAVELO_SEARCH_KEYWORDS(stage, save)
#include "app/Options.def"
#undef RAVELO_SEARCH_KEYWORDS
#undef RAVELO_OPTION_AS
#undef RAVELO_OPTION
#undef RAVELO_OPTION_MEMBER_Str
#undef RAVELO_OPTION_MEMBER_Bool
#undef RAVELO_OPTION_MEMBER_Int

  private:
    void LoadStageKeys(const IniFile& ini, LoadStage stage);
    std::string programFolder_;
    std::string documentsFolder_;
    RegistryStore* registry_ = nullptr;
    bool dirty_ = false;
    std::array<bool, kLoadStageCount> loaded_{};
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

// Work a save does before the saved set (the proxy list when its own dirty flag is set). It
// runs on the saving thread, so it owns copies of everything it writes; false or an exception
// ends the save quietly.
using SaveFirstJob = std::function<bool()>;
// Builds that job on the user-interface thread when a save starts, from the state of that
// moment; an empty job means nothing to save first.
using SaveFirstSource = std::function<SaveFirstJob()>;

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
    // Who builds the job that runs before each save; none by default. UI thread only.
    void SetSaveFirst(SaveFirstSource source) { saveFirst_ = std::move(source); }
    // One idle pass; call on the user-interface thread.
    IdleResult OnIdle(Settings& settings);
    // Waits for the running save, if any.
    void Wait();
    // Waits for a running save, then saves `settings` (its job first) on this thread (exit).
    bool SaveNow(const Settings& settings);
    bool Busy() const { return busy_.load(); }
    std::uint64_t SavesStarted() const { return started_; }
    // Result of the last finished background save.
    bool LastSaveOk() const { return lastOk_.load(); }

  private:
    SaveFirstJob MakeSaveFirstJob() const;
    IdleResult FavoritesPass(Settings& settings, IdleResult r);
    std::filesystem::path path_;
    SaveFirstSource saveFirst_;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> lastOk_{true};
    std::uint64_t started_ = 0;
    int favoritesPasses_ = 0;
};

} // namespace ravelo
