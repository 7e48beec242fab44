#include "app/Settings.h"

#include <cstdlib>
#include <system_error>

#include "platform/RegistryStore.h"

namespace ravelo {

namespace {

constexpr std::size_t kStringBuffer = 4096;
constexpr int kMaxSearchKeywords = 20;
constexpr std::string_view kSettings = "Settings";

std::string FolderString(const std::filesystem::path& p) {
    if (p.empty()) return {};
    return WithTrailingSlash(p.generic_string());
}

void Write(IniFile& ini, const Settings& s, const OptionDef& d) {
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
    // The saved set names catalogue keys only; a miss is a programming error caught by tests.
    if (!d) std::abort();
    return *d;
}

} // namespace

MainWindowPlacement PlacementAtLoad(int top, int left, int width, int height, int zoomed) {
    MainWindowPlacement p;
    p.applyRect = width != 0 && top >= -20 && top < 2000;
    p.rect = WindowRect{left, top, width, height};
    p.showMaximized = zoomed != 0;
    return p;
}

std::string ResolveRelativePath(std::string_view programFolder, std::string_view value) {
    if (value.size() >= 2 && value[0] == '.' && (value[1] == '\\' || value[1] == '/'))
        return std::string(programFolder) + std::string(value.substr(2));
    return std::string(value);
}

std::string WithTrailingSlash(std::string path) {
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
    for (const OptionDef& d : OptionCatalogue()) {
        if (d.type == OptionType::Str)
            this->*d.strMember = std::string(d.strDefault);
        else
            this->*d.intMember = d.intDefault;
    }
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

void Settings::ResolveFolders() {
    GroupFolder =
        GroupPath.empty() ? programFolder_ + "groups/" : WithTrailingSlash(ResolvePath(GroupPath));
    SkinFolder = SkinPath.empty() ? programFolder_ + "skin/" : ResolvePath(SkinPath);
    const std::string& base = documentsFolder_.empty() ? programFolder_ : documentsFolder_;
    auto saveFolder = [&](const std::string& stored, const char* fallback) {
        return stored.empty() ? base + fallback : WithTrailingSlash(ResolvePath(stored));
    };
    AutoSaveFolder = saveFolder(DefaultDir, "My Html/");
    SortSaveRoot = saveFolder(DefaultDirSort, "My Html Sort/");
    ImageFolder = saveFolder(ImagePath, "My Pictures/");
}

void Settings::LoadStageKeys(const IniFile& ini, LoadStage stage) {
    for (const OptionDef& d : OptionCatalogue()) {
        if (d.stage != stage) continue;
        if (d.type == OptionType::Str) {
            this->*d.strMember = ini.GetString(d.section, d.key, d.strDefault, kStringBuffer);
        } else {
            int def = d.intDefault;
            if (d.intMember == &Settings::DefaultProperty)
                def = DefaultPropertyFromRegistry(registry_);
            this->*d.intMember = ini.GetInt(d.section, d.key, def);
        }
    }
}

void Settings::LoadEarly(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::Early);
    ResolveFolders();
}

void Settings::LoadMainWindow(const IniFile& ini) {
    LoadStageKeys(ini, LoadStage::MainWindow);
    std::error_code ec;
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
    SearchKeywords.clear();
    for (int i = 0;; ++i) {
        std::string k = ini.GetString("SearchKey", "key" + std::to_string(i), "", kStringBuffer);
        if (k.empty()) break;
        SearchKeywords.push_back(std::move(k));
    }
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

bool Settings::SyncScriptDebugger() const {
    if (!registry_) return false;
    const char* want = Silent ? "yes" : "no";
    auto now = registry_->GetString(kEngineMainKey, "Disable Script Debugger");
    if (now && *now == want) return false;
    return registry_->SetString(kEngineMainKey, "Disable Script Debugger", want);
}

int Settings::FilterSwitchBits() const {
    return (KillPop ? 1 : 0) | (UseUrlFilter ? 2 : 0) | (UseDialogFilter ? 4 : 0) |
           (UseFlyingFilter ? 8 : 0);
}

void Settings::UpdateEnableFilterAtExit() {
    if (int bits = FilterSwitchBits()) EnableFilter = bits;
}

void Settings::ToggleAllFilters() {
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
    // A failure ends the save quietly; on the worker an escaping exception would end the program.
    try {
        if (SaveProxyListFirst) SaveProxyListFirst();
    } catch (...) {
        return false;
    }
    static constexpr std::string_view before[] = {
        "KillPop",         "KillAutoWin",     "KillDupWin",       "KillListWin",    "UseUrlFilter",
        "UseFlyingFilter", "UseDialogFilter", "EnableFilter",     "DisDownActivex", "TabSize",
        "DefaultWebProxy", "CurrentProxy",    "CurrentProxyName", "ProxyByPass",    "ActiveNew",
        "LinkInNewWindow", "StartFolder",     "MultiLineTab",     "NewSequence",    "SkinName",
        "ExpBar"};
    static constexpr std::string_view middle[] = {
        "TextLabel",      "ColorIcon",     "AutoTab",           "MaxTabWidth",   "MinTabWidth",
        "DefFontSize",    "DisScrollText", "AutoScrollAfterDL", "UseAutoScroll", "SrSpeed",
        "AutoScrollPage", "StartGroup",    "BGColor",           "AutoRefresh",   "SmallToolbar",
        "AnimateIcon",    "LockHomepage",  "MouseCtrlSpeed",    "LockToolbar"};
    struct Key {
        std::string_view section, key;
    };
    static constexpr Key after[] = {{kSettings, "DefaultCharSet"},
                                    {kSettings, "GroupMenuShowMember"},
                                    {kSettings, "CloseAllBeforeNewGroup"},
                                    {kSettings, "DirectOpenFile"},
                                    {kSettings, "OpenInNew"},
                                    {kSettings, "DisableBackground"},
                                    {kSettings, "AutoRefreshActive"},
                                    {"Search", "SearchMatchCase"},
                                    {"Search", "SearchMatchWhole"},
                                    {"Search", "NotSaveKeyword"},
                                    {kSettings, "PageMax"},
                                    {kSettings, "AutoRunExternal"},
                                    {"Mouse", "RMouseDrag"},
                                    {"Mouse", "RMouseGesture"},
                                    {kSettings, "SortSaveFolder"},
                                    {kSettings, "ShowSortSaveDlg"}};

    ini.BeginBatch();
    for (std::string_view k : before)
        Write(ini, *this, Def(kSettings, k));
    if (ExpBarExists) Write(ini, *this, Def(kSettings, "ExpWidth"));
    for (std::string_view k : middle)
        Write(ini, *this, Def(kSettings, k));
    ini.DeleteSection("SearchKey");
    for (int i = 0; i < kMaxSearchKeywords && i < static_cast<int>(SearchKeywords.size()); ++i) {
        // IniFile drops CR and LF from values, so a keyword cannot add keys.
        ini.WriteString("SearchKey", "key" + std::to_string(i), SearchKeywords[i]);
    }
    for (const Key& k : after)
        Write(ini, *this, Def(k.section, k.key));
    return ini.Commit();
}

bool Settings::SaveAtExit(IniFile& ini, const ExitWindowState& w) {
    ini.BeginBatch();
    // Writes a tool window's rectangle and keeps the members in step with the file.
    auto rect = [&](std::string_view section, const WindowRect& r, int& t, int& l, int& wd,
                    int& h) {
        ini.WriteInt(section, "top", t = r.top);
        ini.WriteInt(section, "left", l = r.left);
        ini.WriteInt(section, "width", wd = r.width);
        ini.WriteInt(section, "height", h = r.height);
    };
    if (w.collector)
        rect("Collector", *w.collector, CollectorTop, CollectorLeft, CollectorWidth,
             CollectorHeight);
    if (w.linkList) {
        if (w.linkListMaximized)
            ini.WriteInt("LinkList", "width", LinkListWidth = -1);
        else
            rect("LinkList", *w.linkList, LinkListTop, LinkListLeft, LinkListWidth, LinkListHeight);
    }
    if (w.monitor) {
        ini.WriteInt("Monitor", "ShowMonitor", w.monitor->shown);
        ini.WriteInt("Monitor", "top", w.monitor->top);
        ini.WriteInt("Monitor", "left", w.monitor->left);
        ShowMonitor = w.monitor->shown;
        MonitorTop = w.monitor->top;
        MonitorLeft = w.monitor->left;
    }
    AutoHide = w.autoHide;
    FullScreen = w.fullScreen;
    ini.WriteInt(kSettings, "AutoHide", AutoHide);
    ini.WriteInt(kSettings, "FullScreen", FullScreen);
    // A window minimized from maximized reports both; minimized wins, so nothing is written.
    if (w.mainMinimized) {
    } else if (w.mainMaximized) {
        Zoomed = 1;
        ini.WriteInt(kSettings, "Zoomed", 1);
    } else {
        Zoomed = 0;
        top = w.mainRect.top;
        left = w.mainRect.left;
        width = w.mainRect.width;
        height = w.mainRect.height;
        ini.WriteInt(kSettings, "Zoomed", 0);
        ini.WriteInt(kSettings, "top", top);
        ini.WriteInt(kSettings, "left", left);
        ini.WriteInt(kSettings, "width", width);
        ini.WriteInt(kSettings, "Height", height);
    }
    Running = 0;
    ini.WriteInt(kSettings, "Running", 0);
    EnableProxy = w.enableProxy;
    ini.WriteInt(kSettings, "EnableProxy", EnableProxy);
    if (w.writeBandBarLayout) w.writeBandBarLayout(ini);
    for (std::size_t i = 0; i < w.tabRebarBandVisible.size(); ++i)
        ini.WriteInt("Bands", "bandb" + std::to_string(i), w.tabRebarBandVisible[i] ? 1 : 0);
    if (!w.tabRebarBandVisible.empty()) bandb0 = w.tabRebarBandVisible[0] ? 1 : 0;
    if (w.mainVisible) {
        Status = w.statusBarVisible ? 1 : 0;
        ini.WriteInt("Bands", "Status", Status);
    }
    return ini.Commit();
}

OptionsApplyResult ApplyOptionsDialog(Settings& current, const Settings& edited, IniFile& ini) {
    OptionsApplyResult result;
    Settings e = edited;
    bool pathChanged = false;
    bool groupPathChanged = false;
    for (std::string Settings::*m :
         {&Settings::SkinPath, &Settings::GroupPath, &Settings::DefaultDir,
          &Settings::DefaultDirSort, &Settings::ImagePath}) {
        if (e.*m == current.*m) continue;
        // An emptied path field means the program folder, not the built-in default.
        if ((e.*m).size() < 2) e.*m = ".\\";
        if (e.*m == current.*m) continue;
        pathChanged = true;
        if (m == &Settings::GroupPath) groupPathChanged = true;
    }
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
        if (d.intMember == &Settings::StartupMode) continue;
        if (SameValue(current, e, d)) continue;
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
    result.writeFailed = !ini.Commit();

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
    Wait();
}

void BackgroundSaver::Wait() {
    if (worker_.joinable()) worker_.join();
}

BackgroundSaver::IdleResult BackgroundSaver::OnIdle(Settings& settings) {
    IdleResult r;
    if (settings.IsDirty() && !busy_.load()) {
        Wait(); // the last worker has finished; reap it
        settings.ClearDirty();
        auto snapshot = std::make_shared<const Settings>(settings);
        busy_ = true;
        try {
            worker_ = std::thread([this, snapshot] {
                bool ok = false;
                try {
                    IniFile ini(path_);
                    ok = snapshot->SaveSettings(ini);
                } catch (...) {
                }
                lastOk_ = ok;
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
    if (settings.FavoritesMenuDirty != 0) {
        if (++favoritesPasses_ > 30) {
            r.favoritesRebuild = settings.FavoritesMenuDirty;
            settings.FavoritesMenuDirty = 0;
            favoritesPasses_ = 0;
        }
    } else {
        favoritesPasses_ = 0;
    }
    return r;
}

bool BackgroundSaver::SaveNow(const Settings& settings) {
    Wait();
    IniFile ini(path_);
    return settings.SaveSettings(ini);
}

} // namespace ravelo
