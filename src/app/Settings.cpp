/*
 * Loads the options in stages, derives folders from them, and writes them back: as a full save, as
 * the exit save, from the options dialog or on a worker thread. Loading and saving both follow the
 * option catalogue, and each finished stage is recorded in loaded_ so that a save leaves keys of
 * unread stages alone. Writes are gathered between BeginBatch and Commit, whose result tells
 * whether the save worked. BackgroundSaver takes a snapshot of the dirty settings at idle time and
 * hands it to one worker at a time.
 */
#include "app/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/RegistryStore.h"

namespace ravelo {

namespace {

constexpr std::size_t kStringBuffer = 4096;
// Applies to writing only; loading reads on until the first empty key.
constexpr int kMaxSearchKeywords = 20;
constexpr std::string_view kSettings = "Settings";

std::string FolderString(const std::filesystem::path& p) {
    // An empty path has to stay empty, because WithTrailingSlash would turn it into "/" and
    // ResolveFolders tests for emptiness.
    if (p.empty()) return {};
    return WithTrailingSlash(p.generic_string());
}

void Write(IniFile& ini, const Settings& s, const OptionDef& d) {
    // The type alone decides which member pointer is followed; the compile-time check on the
    // catalogue guarantees that it is the one that is set.
    if (d.type == OptionType::Str)
        ini.WriteString(d.section, d.key, s.*d.strMember);
    else
        ini.WriteInt(d.section, d.key, s.*d.intMember);
}

bool SameValue(const Settings& a, const Settings& b, const OptionDef& d) {
    return d.type == OptionType::Str ? a.*d.strMember == b.*d.strMember
                                     : a.*d.intMember == b.*d.intMember;
}

void Copy(Settings& to, const Settings& from, const OptionDef& d) {
    if (d.type == OptionType::Str)
        to.*d.strMember = from.*d.strMember;
    else
        to.*d.intMember = from.*d.intMember;
}

const OptionDef& Def(std::string_view section, std::string_view key) {
    const OptionDef* d = FindOption(section, key);
    // The exit save names catalogue keys only; a miss is a programming error caught by tests.
    if (!d) std::abort();
    return *d;
}

// One save run: the job first, then the saved set. A failure anywhere ends it quietly; on the
// worker an escaping exception would end the program.
bool RunSave(const std::filesystem::path& path, const Settings& settings, const SaveFirstJob& job) {
    try {
        // The job runs before the file is opened, and when it returns false the settings are not
        // written at all. An empty job is simply passed over.
        if (job && !job()) return false;
        IniFile ini(path);
        return settings.SaveSettings(ini);
    } catch (...) {
        return false;
    }
}

} // namespace

MainWindowPlacement PlacementAtLoad(int top, int left, int width, int height, int zoomed) {
    MainWindowPlacement p;
    // A width of 0 means there is no usable rectangle. Tops from -20 to 1999 are accepted. The
    // rectangle is filled in either way, so callers have to check applyRect before using it.
    p.applyRect = width != 0 && top >= -20 && top < 2000;
    p.rect = WindowRect{left, top, width, height};
    p.showMaximized = zoomed != 0;
    return p;
}

std::string ResolveRelativePath(std::string_view programFolder, std::string_view value) {
    // The dot and its slash are both dropped, so programFolder must end in a slash: "C:/App/" and
    // ".\skin" give "C:/App/skin". A value starting with ".." does not match and is returned
    // unchanged.
    if (value.size() >= 2 && value[0] == '.' && (value[1] == '\\' || value[1] == '/'))
        return std::string(programFolder) + std::string(value.substr(2));
    return std::string(value);
}

std::string WithTrailingSlash(std::string path) {
    // An empty path becomes "/". Otherwise only the end is touched: "a/" stays, "a\" and "a" both
    // become "a/", and backslashes inside the path remain.
    if (path.empty() || path.back() == '/') return path.empty() ? std::string("/") : path;
    if (path.back() == '\\')
        path.back() = '/';
    else
        path.push_back('/');
    return path;
}

Settings::Settings(std::filesystem::path programFolder, std::filesystem::path documentsFolder,
                   RegistryStore* registry)
    : registry_(registry) {
    // Each setter derives all folders again. After the first call the save folders still lie under
    // the program folder; the second moves them if a documents folder was given.
    SetProgramFolder(programFolder);
    SetDocumentsFolder(documentsFolder);
}

void Settings::SetProgramFolder(const std::filesystem::path& folder) {
    programFolder_ = FolderString(folder);
    ResolveFolders();
}

void Settings::SetDocumentsFolder(const std::filesystem::path& folder) {
    documentsFolder_ = FolderString(folder);
    ResolveFolders();
}

std::string Settings::ResolvePath(std::string_view value) const {
    return ResolveRelativePath(programFolder_, value);
}

// Computes the folder members from the stored paths, so it has to run again after any of those
// paths or either base folder changes.
void Settings::ResolveFolders() {
    GroupFolder =
        GroupPath.empty() ? programFolder_ + "groups/" : WithTrailingSlash(ResolvePath(GroupPath));
    SkinFolder = SkinPath.empty() ? programFolder_ + "skin/" : ResolvePath(SkinPath);
    // Built-in save folders go under the documents folder, or under the program folder when there
    // is none. A stored ".\" path is still resolved against the program folder.
    const std::string& base = documentsFolder_.empty() ? programFolder_ : documentsFolder_;
    auto saveFolder = [&](const std::string& stored, const char* fallback) {
        return stored.empty() ? base + fallback : WithTrailingSlash(ResolvePath(stored));
    };
    AutoSaveFolder = saveFolder(DefaultDir, "My Html/");
    SortSaveRoot = saveFolder(DefaultDirSort, "My Html Sort/");
    ImageFolder = saveFolder(ImagePath, "My Pictures/");
}

// Reads the keys of one stage and leaves the members of other stages untouched. An absent key gets
// its default from the catalogue.
void Settings::LoadStageKeys(const IniFile& ini, LoadStage stage) {
    for (const OptionDef& d : OptionCatalogue()) {
        if (d.stage != stage) continue;
        if (d.type == OptionType::Str) {
            this->*d.strMember = ini.GetString(d.section, d.key, d.strDefault, kStringBuffer);
        } else {
            int def = d.intDefault;
            // This default comes from the registry instead of the catalogue; a value in the file
            // still takes precedence.
            if (d.intMember == &Settings::DefaultProperty)
                def = DefaultPropertyFromRegistry(registry_);
            this->*d.intMember = ini.GetInt(d.section, d.key, def);
        }
    }
    if (stage == SearchKeywordsStage()) {
        // Cleared first so that loading the stage again does not add the list twice. Keys must be
        // numbered without gaps: with key0, key1 and key3 in the file, only two are read.
        SearchKeywords.clear();
        for (int i = 0;; ++i) {
            std::string k =
                ini.GetString("SearchKey", "key" + std::to_string(i), "", kStringBuffer);
            if (k.empty()) break;
            SearchKeywords.push_back(std::move(k));
        }
    }
    // From here on the save functions may write this stage's keys.
    loaded_[static_cast<std::size_t>(stage)] = true;
}

void Settings::LoadEarly(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::Early);
    ResolveFolders();
}

void Settings::LoadMainWindow(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::MainWindow);
    std::error_code ec;
    // Relies on SkinFolder having been resolved already. With the error code, a folder that cannot
    // be examined counts as missing and the default skin is used, instead of an exception during
    // start-up.
    if (SkinName.empty() || !std::filesystem::is_directory(SkinFolder + "/" + SkinName, ec))
        SkinName = "default";
}

void Settings::LoadAfterMainWindow(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::AfterMainWindow);
    SyncScriptDebugger();
}

void Settings::LoadAfterFirstPages(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::AfterFirstPages);
}

void Settings::LoadDeferred(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::Deferred);
    ResolveFolders();
    // Only a folder chosen in the settings is passed on to the engine. It is sent after
    // ResolveFolders, so the registry gets the resolved path and not a stored ".\" form.
    if (!DefaultDir.empty() && registry_)
        registry_->SetString(kEngineMainKey, "Save Directory", AutoSaveFolder);
}

void Settings::LoadAll(const IniFile& ini) {
    LoadEarly(ini);
    LoadMainWindow(ini);
    LoadAfterMainWindow(ini);
    LoadAfterFirstPages(ini);
    LoadDeferred(ini);
}

// Builds the default from the engine's own switches. Only the exact text "yes" sets a bit; a
// missing value or no registry counts as off. Images and sounds on with videos off give 0x10 +
// 0x40 = 0x50.
int Settings::DefaultPropertyFromRegistry(const RegistryStore* registry) {
    if (!registry) return 0;
    auto yes = [&](std::string_view name) {
        auto v = registry->GetString(kEngineMainKey, name);
        return v && *v == "yes";
    };
    int bits = 0;
    if (yes("Display Inline Images")) bits |= 0x10;
    if (yes("Display Inline Videos")) bits |= 0x20;
    if (yes("Play_Background_Sounds")) bits |= 0x40;
    return bits;
}

// True only when the registry was changed. No registry, a value that already fits and a failed
// write all give false.
bool Settings::SyncScriptDebugger() const {
    if (!registry_) return false;
    const char* want = Silent ? "yes" : "no";
    auto now = registry_->GetString(kEngineMainKey, "Disable Script Debugger");
    if (now && *now == want) return false;
    return registry_->SetString(kEngineMainKey, "Disable Script Debugger", want);
}

// Packs the four switches into one number: pop-up and dialog filters on give 1 + 4 = 5.
int Settings::FilterSwitchBits() const {
    return (KillPop ? 1 : 0) | (UseUrlFilter ? 2 : 0) | (UseDialogFilter ? 4 : 0) |
           (UseFlyingFilter ? 8 : 0);
}

void Settings::UpdateEnableFilterAtExit() {
    // When all filters are off, the old value is kept, so EnableFilter remembers the last
    // combination that had something on.
    if (int bits = FilterSwitchBits()) EnableFilter = bits;
}

void Settings::ToggleAllFilters() {
    // With any filter on, the combination is stored and all are switched off; with none on, the
    // stored one comes back. Switches worth 5 are thus saved as EnableFilter = 5, cleared, and set
    // again by the next call. A stored value of 0 turns nothing on.
    if (int bits = FilterSwitchBits()) {
        EnableFilter = bits;
        KillPop = UseUrlFilter = UseDialogFilter = UseFlyingFilter = 0;
    } else {
        KillPop = (EnableFilter & 1) ? 1 : 0;
        UseUrlFilter = (EnableFilter & 2) ? 1 : 0;
        UseDialogFilter = (EnableFilter & 4) ? 1 : 0;
        UseFlyingFilter = (EnableFilter & 8) ? 1 : 0;
    }
}

bool Settings::SaveSettings(IniFile& ini) const {
    ini.BeginBatch();
    for (const SaveStep& step : SaveOrder()) {
        if (!step.option) {
            // Keywords not read in this run are the file's: keep them.
            if (!StageLoaded(SearchKeywordsStage())) continue;
            // Removes the old list first. If five keywords shrank to three, key3 and key4 would
            // otherwise stay in the file and be read back next time.
            ini.DeleteSection("SearchKey");
            const int n = std::min(kMaxSearchKeywords, static_cast<int>(SearchKeywords.size()));
            // IniFile drops CR and LF from values, so a keyword cannot add keys.
            for (int i = 0; i < n; ++i)
                ini.WriteString("SearchKey", "key" + std::to_string(i), SearchKeywords[i]);
            continue;
        }
        const OptionDef& d = *step.option;
        // Members of an unread stage do not hold the file's values, so writing them would replace
        // what the user has stored.
        if (!StageLoaded(d.stage)) continue;
        if (d.save == SaveWhen::WhileSideBar && !ExpBarExists) continue;
        Write(ini, *this, d);
    }
    return ini.Commit();
}

bool Settings::SaveAtExit(IniFile& ini, const ExitWindowState& w) {
    // A key whose stage this run has not read keeps the file's value (and the member its own).
    auto loaded = [&](std::string_view section, std::string_view key) {
        return StageLoaded(Def(section, key).stage);
    };
    // Updates the member and the file together, so that a later full save writes the same value.
    // The names must be in the catalogue, because Def ends the program on a miss.
    auto put = [&](std::string_view section, std::string_view key, int& member, int value) {
        if (!loaded(section, key)) return;
        member = value;
        ini.WriteInt(section, key, value);
    };
    ini.BeginBatch();
    auto rect = [&](std::string_view section, const WindowRect& r, int& t, int& l, int& wd,
                    int& h) {
        put(section, "top", t, r.top);
        put(section, "left", l, r.left);
        put(section, "width", wd, r.width);
        put(section, "height", h, r.height);
    };
    if (w.collector)
        rect("Collector", *w.collector, CollectorTop, CollectorLeft, CollectorWidth,
             CollectorHeight);
    if (w.linkList) {
        // For a maximized window the width -1 serves as the mark, and the stored top, left and
        // height stay as they were.
        if (w.linkListMaximized)
            put("LinkList", "width", LinkListWidth, -1);
        else
            rect("LinkList", *w.linkList, LinkListTop, LinkListLeft, LinkListWidth, LinkListHeight);
    }
    if (w.monitor) {
        put("Monitor", "ShowMonitor", ShowMonitor, w.monitor->shown);
        put("Monitor", "top", MonitorTop, w.monitor->top);
        put("Monitor", "left", MonitorLeft, w.monitor->left);
    }
    if (w.autoHide) put(kSettings, "AutoHide", AutoHide, *w.autoHide);
    if (w.fullScreen) put(kSettings, "FullScreen", FullScreen, *w.fullScreen);
    // A window minimized from maximized reports both; minimized wins, so nothing is written.
    // The placement is one unit: all of it or none.
    if (!w.mainMinimized && loaded(kSettings, "Zoomed") && loaded(kSettings, "height")) {
        if (w.mainMaximized) {
            // Only the flag is written, so the last normal rectangle stays in the file.
            put(kSettings, "Zoomed", Zoomed, 1);
        } else {
            put(kSettings, "Zoomed", Zoomed, 0);
            put(kSettings, "top", top, w.mainRect.top);
            put(kSettings, "left", left, w.mainRect.left);
            put(kSettings, "width", width, w.mainRect.width);
            put(kSettings, "Height", height, w.mainRect.height);
        }
    }
    put(kSettings, "Running", Running, 0);
    put(kSettings, "EnableProxy", EnableProxy, w.enableProxy);
    // Called inside the open batch, so the layout it writes is committed with everything else.
    if (w.writeBandBarLayout) w.writeBandBarLayout(ini);
    // The tab rebar's bands are read and written as one set, with bandb0.
    if (!w.tabRebarBandVisible.empty() && loaded("Bands", "bandb0")) {
        for (std::size_t i = 0; i < w.tabRebarBandVisible.size(); ++i)
            ini.WriteInt("Bands", "bandb" + std::to_string(i), w.tabRebarBandVisible[i] ? 1 : 0);
        // The first band also has a member of its own, which must agree with the file. The check
        // for an empty list above makes index 0 valid.
        bandb0 = w.tabRebarBandVisible[0] ? 1 : 0;
    }
    if (w.mainVisible && w.statusBarVisible) put("Bands", "Status", Status, *w.statusBarVisible);
    return ini.Commit();
}

// Takes the dialog's values over into `current`, writes the changed keys and lists them in
// `changed`. Values that fail a check are passed over one by one, and the rest still apply.
OptionsApplyResult ApplyOptionsDialog(Settings& current, const Settings& edited, IniFile& ini) {
    OptionsApplyResult result;
    Settings e = edited;
    bool pathChanged = false;
    bool groupPathChanged = false;
    for (std::string Settings::*m :
         {&Settings::SkinPath, &Settings::GroupPath, &Settings::DefaultDir,
          &Settings::DefaultDirSort, &Settings::ImagePath}) {
        // An untouched path is left alone first, so one that was empty all along keeps meaning the
        // built-in folder.
        if (e.*m == current.*m) continue;
        // An emptied path field means the program folder, not the built-in default.
        if ((e.*m).size() < 2) e.*m = ".\\";
        // Compared again because the replacement may equal the old value: with ".\" stored,
        // clearing the field gives ".\" once more and nothing has changed.
        if (e.*m == current.*m) continue;
        pathChanged = true;
        if (m == &Settings::GroupPath) groupPathChanged = true;
    }
    // Keys in this list are copied to `current` and reported as changed, but not written here;
    // MarkDirty below leaves them to a later full save.
    static const std::string_view storedOnly[] = {
        "ActiveNew",   "NewSequence", "AutoRefreshActive", "TabSize",
        "MaxTabWidth", "MinTabWidth", "MultiLineTab",      "AutoTab"};
    auto isStoredOnly = [](const OptionDef& d) {
        if (d.section != kSettings) return false;
        for (std::string_view k : storedOnly)
            if (d.key == k) return true;
        return false;
    };

    ini.BeginBatch();
    for (const OptionDef& d : OptionCatalogue()) {
        // The start mode is compared with the file instead of the running value, so it is dealt
        // with after the loop.
        if (d.intMember == &Settings::StartupMode) continue;
        if (SameValue(current, e, d)) continue;
        // A minimum above the edited maximum is dropped and the current minimum stays.
        if (d.intMember == &Settings::MinTabWidth && e.MinTabWidth > e.MaxTabWidth) continue;
        if ((d.intMember == &Settings::CollectorTrans || d.intMember == &Settings::MonitorTrans) &&
            e.*d.intMember <= 4)
            continue;
        Copy(current, e, d);
        result.changed.push_back(&d);
        if (!isStoredOnly(d)) Write(ini, current, d);
    }
    // Start mode is kept in the file, not taken from the running state.
    if (e.StartupMode != ini.GetInt(kSettings, "StartupMode", 2)) {
        ini.WriteInt(kSettings, "StartupMode", e.StartupMode);
        result.startupModeWritten = true;
    }
    current.StartupMode = e.StartupMode;
    // A failed commit is only reported; `current` keeps the new values all the same.
    result.writeFailed = !ini.Commit();

    // Has to follow the copying above, because the folders are derived from the paths now in
    // `current`. The group folder created next depends on it.
    if (pathChanged) current.ResolveFolders();
    if (groupPathChanged) {
        std::error_code ec;
        std::filesystem::create_directories(current.GroupFolder, ec);
    }
    current.MarkDirty();
    return result;
}

BackgroundSaver::BackgroundSaver(std::filesystem::path iniPath) : path_(std::move(iniPath)) {}

BackgroundSaver::~BackgroundSaver() {
    // Destroying a std::thread that is still joinable ends the program, and the worker uses
    // members of this object.
    Wait();
}

void BackgroundSaver::Wait() {
    if (worker_.joinable()) worker_.join();
}

SaveFirstJob BackgroundSaver::MakeSaveFirstJob() const {
    return saveFirst_ ? saveFirst_() : SaveFirstJob{};
}

// Meant to be called on each idle pass. It starts at most one save, and counts towards the
// favorites rebuild whether or not a save began.
BackgroundSaver::IdleResult BackgroundSaver::OnIdle(Settings& settings) {
    IdleResult r;
    // While a worker is busy the dirty flag stays set, so changes made in the meantime are saved
    // by a later pass.
    if (settings.IsDirty() && !busy_.load()) {
        Wait(); // the last worker has finished; reap it
        // Cleared before the copy is taken: any later change sets the flag again and leads to
        // another save.
        settings.ClearDirty();
        // Both are made here, on the user-interface thread; the worker only reads its copies.
        auto snapshot = std::make_shared<const Settings>(settings);
        SaveFirstJob job;
        try {
            job = MakeSaveFirstJob();
        } catch (...) {
            // The job could not be built: this save ends quietly, as a failing job would.
            lastOk_ = false;
            return FavoritesPass(settings, r);
        }
        // Set before the thread exists. Set afterwards, it could overwrite the false of a worker
        // that had already finished, and no background save would start again.
        busy_ = true;
        try {
            worker_ = std::thread([this, snapshot, job = std::move(job)] {
                // The result is stored before busy_ is cleared, so whoever sees the worker as
                // finished also finds its outcome.
                lastOk_ = RunSave(path_, *snapshot, job);
                busy_ = false;
            });
            ++started_;
            r.saveStarted = true;
        } catch (const std::system_error&) {
            // No thread now: keep the change for a later pass instead of never saving again.
            busy_ = false;
            settings.MarkDirty();
        }
    }
    return FavoritesPass(settings, r);
}

BackgroundSaver::IdleResult BackgroundSaver::FavoritesPass(Settings& settings, IdleResult r) {
    if (settings.FavoritesMenuDirty != 0) {
        // Waits for more than 30 passes in a row with the menu dirty: passes 1 to 30 only count,
        // and the 31st hands the value over and clears it.
        if (++favoritesPasses_ > 30) {
            r.favoritesRebuild = settings.FavoritesMenuDirty;
            settings.FavoritesMenuDirty = 0;
            favoritesPasses_ = 0;
        }
    } else {
        // A pass with a clean menu starts the count afresh.
        favoritesPasses_ = 0;
    }
    return r;
}

bool BackgroundSaver::SaveNow(const Settings& settings) {
    // Lets a running worker finish first, so that two saves do not write the file at once and an
    // older snapshot cannot land on top of this one.
    Wait();
    SaveFirstJob job;
    try {
        job = MakeSaveFirstJob();
    } catch (...) {
        return false;
    }
    // Runs on the calling thread and returns the outcome directly; the dirty flag and lastOk_ are
    // left as they are.
    return RunSave(path_, settings, job);
}

} // namespace ravelo
