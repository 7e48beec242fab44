/*
 * Runs the settings code against real ini files in a temporary program folder and checks what is
 * read, what is written and in which order. The option catalogue drives the broad checks: it gives
 * each key's section, type, load stage and member, so loops over it cover keys that no test names.
 * Loading goes through five stages, and the save tests load first because a save leaves the keys
 * of unread stages untouched. The later tests drive the background saver through OnIdle, using a
 * gate that holds a save midway so that overlaps and snapshots can be observed without timing
 * guesses.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "platform/RegistryStore.h"

namespace fs = std::filesystem;
using namespace ravelo;

namespace {

// Gives each test its own directory tree, so no test sees another's ini file. SetUp only fixes the
// path of the ini file. Until a test calls Put or saves, the file does not exist, and several
// tests rely on that.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string that ends with them.
        std::string tmpl = (fs::temp_directory_path() / "rv-set-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        prog_ = dir_ / "prog";
        docs_ = dir_ / "docs";
        fs::create_directories(prog_ / "User");
        fs::create_directories(docs_);
        iniPath_ = prog_ / "User" / "Ravelo.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The trailing slash matters: Settings returns folders as strings and the tests compare them
    // character by character, with forward slashes.
    std::string P() const { return prog_.generic_string() + "/"; }
    std::string D() const { return docs_.generic_string() + "/"; }
    // Replaces the whole file. Binary mode keeps line ends exactly as the test spells them.
    void Put(std::string_view text) const {
        std::ofstream out(iniPath_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Text() const {
        std::ifstream in(iniPath_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Keys of a section in file order.
    std::vector<std::string> KeysOf(std::string_view section) const {
        // Opens the path anew, so the result reflects what was saved to disk and not what a test's
        // own IniFile object holds. Keys keep their spelling, which is how a test can tell Height
        // from height.
        IniFile ini(iniPath_);
        std::vector<std::string> keys;
        for (auto& [k, v] : ini.GetSection(section))
            keys.push_back(k);
        return keys;
    }
    fs::path dir_, prog_, docs_, iniPath_;
};

// Turns either kind of option into text so that one comparison serves both. The type decides which
// member pointer may be followed; the catalogue test below checks that this pointer is set.
std::string Value(const Settings& s, const OptionDef& d) {
    return d.type == OptionType::Str ? s.*d.strMember : std::to_string(s.*d.intMember);
}

// Two entries with the same key, or two keys bound to one member, would make one value silently
// replace another on load, so both are checked for repeats.
TEST(OptionCatalogueTest, EveryKeyOnceWithItsOwnMember) {
    std::set<std::string> names;
    // Member pointers have no order, only equality.
    std::vector<int Settings::*> ints;
    std::vector<std::string Settings::*> strs;
    for (const OptionDef& d : OptionCatalogue()) {
        std::string name = std::string(d.section) + "/" + std::string(d.key);
        // Lookup ignores case, so Top and top would be the same key and must collide here too. The
        // cast to unsigned char is needed because tolower is undefined for negative values other
        // than EOF.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(names.insert(name).second) << name;
        if (d.type == OptionType::Str) {
            ASSERT_NE(d.strMember, nullptr) << name;
            EXPECT_EQ(std::find(strs.begin(), strs.end(), d.strMember), strs.end()) << name;
            strs.push_back(d.strMember);
        } else {
            ASSERT_NE(d.intMember, nullptr) << name;
            EXPECT_EQ(std::find(ints.begin(), ints.end(), d.intMember), ints.end()) << name;
            ints.push_back(d.intMember);
        }
    }
    // A key is unique only together with its section: height exists in both Settings and LinkList
    // and must lead to different members. An unknown key gives null.
    EXPECT_EQ(FindOption("SETTINGS", "height")->intMember, &Settings::height);
    EXPECT_EQ(FindOption("LinkList", "height")->intMember, &Settings::LinkListHeight);
    EXPECT_EQ(FindOption("Settings", "NoSuchKey"), nullptr);
}

// Pins defaults that apply when the ini file lacks a key. Expected values are text, so numbers and
// strings share one table.
TEST(OptionCatalogueTest, DefaultsOfAFreshObject) {
    Settings s;
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Settings", "StartupMode", "2"},
        {"Settings", "ConfirmExit", "1"},
        {"Settings", "Zoomed", "1"},
        {"Settings", "top", "50"},
        {"Settings", "width", "700"},
        {"Settings", "height", "500"},
        {"Settings", "ShowHideKey", "192"},
        {"Settings", "LDbClickTabBlank", "32772"},
        {"TabStyle", "UnSelColor", "-1"},
        {"TabStyle", "TabStyle", "1"},
        {"Settings", "EnableFilter", "15"},
        {"Filter", "BlankContent", "<AD>"},
        {"Settings", "FullScreenShow", "588"},
        {"Settings", "ProxyByPass", "<local>"},
        {"Settings", "StatusDispFormat", "L_J_D:E:F"},
        {"Domains", "CSE2", ".com.cn"},
        {"Mouse", "TextDown", "9"},
        {"Collector", "width", "400"},
        {"Monitor", "left", "653"},
        {"Settings", "CleanAllMode", "127"},
        {"Settings", "UseLngFile", "2"},
        {"Settings", "SkinName", "default"},
        {"Settings", "FileTypes", "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;"},
        {"WinButtons", "W5", "1"},
        {"Settings", "DisDownActivex", "1"},
        {"Settings", "BGColor", "#FFFFFF"},
        {"Settings", "MonitorTrans", "180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const OptionDef* d = FindOption(c.section, c.key);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Value(s, *d), c.want);
    }
}

// A file with a non-default value for every key; each stage reads exactly its own keys.
TEST_F(SettingsTest, EachStageReadsItsKeys) {
    // A skin whose folder is missing is replaced by "default" on load. Without this folder
    // SkinName would equal its default and the check that it differs would fail.
    fs::create_directories(prog_ / "myskins" / "v-SkinName");
    {
        IniFile ini(iniPath_);
        ini.BeginBatch();
        int n = 0;
        for (const OptionDef& d : OptionCatalogue()) {
            // Strings become "v-" plus the key, and numbers become the default plus 1000 plus a
            // running count. Each number is therefore at least 1000 away from its default, and a
            // stage that fails to read its key cannot pass by chance.
            if (d.type == OptionType::Str)
                ini.WriteString(d.section, d.key, "v-" + std::string(d.key));
            else
                ini.WriteInt(d.section, d.key, d.intDefault + 1000 + n++);
        }
        // Replaces the "v-SkinPath" written by the loop, so that the skin is looked for in the
        // folder created above.
        ini.WriteString("Settings", "SkinPath", ".\\myskins");
        ASSERT_TRUE(ini.Commit());
    }
    IniFile ini(iniPath_);
    // Holds the expected values after a full load, including those that loading adjusts, so the
    // stages are compared with it and not with the raw file text.
    Settings reference(prog_, docs_);
    reference.LoadAll(ini);
    // Index i here must name the same stage as index i in the array of load functions below,
    // because both are used with one counter.
    const LoadStage order[] = {LoadStage::Early, LoadStage::MainWindow, LoadStage::AfterMainWindow,
                               LoadStage::AfterFirstPages, LoadStage::Deferred};
    for (int upTo = 0; upTo < 5; ++upTo) {
        // A new object for each round: with upTo = 2 it runs the first three stages and leaves the
        // last two unread.
        Settings s(prog_, docs_);
        const Settings defaults(prog_, docs_);
        using Fn = void (Settings::*)(const IniFile&);
        const Fn stages[] = {&Settings::LoadEarly, &Settings::LoadMainWindow,
                             &Settings::LoadAfterMainWindow, &Settings::LoadAfterFirstPages,
                             &Settings::LoadDeferred};
        for (int i = 0; i <= upTo; ++i)
            (s.*stages[i])(ini);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s.StageLoaded(order[i]), i <= upTo) << "stage " << i << " after " << upTo;
        for (const OptionDef& d : OptionCatalogue()) {
            // Converts the option's stage to its position in the order. A stage absent from the
            // array would give 5, which counts as not loaded in every round.
            int stageIndex = static_cast<int>(std::find(order, order + 5, d.stage) - order);
            SCOPED_TRACE(std::string(d.section) + "/" + std::string(d.key) + " after stage " +
                         std::to_string(upTo));
            // Equality with the full load shows that the value is right, and the difference from
            // the default shows that it was really read.
            if (stageIndex <= upTo) {
                EXPECT_EQ(Value(s, d), Value(reference, d));
                EXPECT_NE(Value(s, d), Value(defaults, d));
            } else {
                // A key of a later stage must still hold its default, which catches a stage that
                // reads keys belonging to another.
                EXPECT_EQ(Value(s, d), Value(defaults, d));
            }
        }
    }
    EXPECT_EQ(reference.SkinName, "v-SkinName");
    EXPECT_EQ(reference.SkinFolder, P() + "myskins");
}

// The file sets no SkinPath, so the skin is looked for in the program's own skin folder, where
// "nowhere" does not exist.
TEST_F(SettingsTest, MissingSkinFallsBackToDefault) {
    Put("[Settings]\nSkinName=nowhere\n");
    Settings s(prog_, docs_);
    IniFile ini(iniPath_);
    s.LoadEarly(ini);
    s.LoadMainWindow(ini);
    EXPECT_EQ(s.SkinName, "default");
}

TEST_F(SettingsTest, RelativePathRule) {
    struct Case {
        const char* group;
        const char* skin;
        const char* save;
        std::string wantGroup, wantSkin, wantSave;
    } cases[] = {
        {".\\grp", ".\\skins", ".\\save", P() + "grp/", P() + "skins", P() + "save/"},
        {"./grp/", "./skins/", "./save\\", P() + "grp/", P() + "skins/", P() + "save/"},
        {"/abs/grp", "/abs/skin", "/abs/save", "/abs/grp/", "/abs/skin", "/abs/save/"},
        {"", "", "", P() + "groups/", P() + "skin/", D() + "My Html/"},
        {".", ".x", "..\\up", "./", ".x", "..\\up/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The backslashes go into the file as they are; an ini value is not unescaped here.
        Put(std::string("[Settings]\nGroupPath=") + c.group + "\nSkinPath=" + c.skin +
            "\nDefaultDir=" + c.save + "\n");
        Settings s(prog_, docs_);
        IniFile ini(iniPath_);
        s.LoadAll(ini);
        EXPECT_EQ(s.GroupFolder, c.wantGroup);
        EXPECT_EQ(s.SkinFolder, c.wantSkin);
        EXPECT_EQ(s.AutoSaveFolder, c.wantSave);
        EXPECT_EQ(s.GroupPath, c.group); // the stored form is kept for writing back
    }
}

// Without a documents folder the three save locations move under the program folder, keeping their
// names.
TEST_F(SettingsTest, SaveFolderDefaults) {
    Settings withDocs(prog_, docs_);
    EXPECT_EQ(withDocs.AutoSaveFolder, D() + "My Html/");
    EXPECT_EQ(withDocs.SortSaveRoot, D() + "My Html Sort/");
    EXPECT_EQ(withDocs.ImageFolder, D() + "My Pictures/");
    Settings noDocs(prog_);
    EXPECT_EQ(noDocs.AutoSaveFolder, P() + "My Html/");
    EXPECT_EQ(noDocs.SortSaveRoot, P() + "My Html Sort/");
    EXPECT_EQ(noDocs.ImageFolder, P() + "My Pictures/");
}

// The rows sit on the edges: top 1999 is accepted and 2000 refused, -20 is accepted and -21
// refused. Width 0 blocks the stored rectangle, but -5 does not. A zoomed value of 7 counts as
// maximized just as 1 does.
TEST(PlacementTest, StoredRectangleOnlyWithinBounds) {
    struct Case {
        int top, left, width, height, zoomed;
        bool apply, maximized;
    } cases[] = {
        {50, 50, 700, 500, 1, true, true},   {2000, 50, 700, 500, 0, false, false},
        {1999, 0, 700, 500, 0, true, false}, {-21, 0, 700, 500, 0, false, false},
        {-20, 0, 700, 500, 0, true, false},  {50, 50, 0, 500, 0, false, false},
        {50, 50, -5, 500, 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.width));
        MainWindowPlacement p = PlacementAtLoad(c.top, c.left, c.width, c.height, c.zoomed);
        EXPECT_EQ(p.applyRect, c.apply);
        EXPECT_EQ(p.showMaximized, c.maximized);
        // The rectangle is filled in even when it is not to be applied, so callers must look at
        // applyRect first. Note the order: the function takes top before left, WindowRect takes
        // left before top.
        EXPECT_EQ(p.rect, (WindowRect{c.left, c.top, c.width, c.height}));
    }
}

// The spellings in the file vary on purpose, since reading must ignore case in section and key.
// Loading this one stage is enough for MainPlacement.
TEST_F(SettingsTest, PlacementFromFileReadsHeightWrittenAsHeight) {
    Put("[settings]\nTOP=10\nLeft=20\nWidth=300\nHeight=400\nzoomed=0\n");
    Settings s(prog_);
    IniFile ini(iniPath_);
    s.LoadAfterMainWindow(ini);
    MainWindowPlacement p = s.MainPlacement();
    EXPECT_TRUE(p.applyRect);
    EXPECT_EQ(p.rect, (WindowRect{20, 10, 300, 400}));
    EXPECT_FALSE(p.showMaximized);
}

TEST_F(SettingsTest, RegistryDrivesDefaultPropertyAndFollowsSilent) {
    // An ini-backed store takes the place of the real registry, so the test neither depends on nor
    // changes the machine's settings.
    IniRegistryStore reg(prog_ / "User" / "Registry.ini");
    reg.SetString(kEngineMainKey, "Display Inline Images", "yes");
    reg.SetString(kEngineMainKey, "Display Inline Videos", "no");
    reg.SetString(kEngineMainKey, "Play_Background_Sounds", "yes");
    reg.SetString(kEngineMainKey, "Disable Script Debugger", "no");
    // Two of the three media values are "yes" and the result has two bits set, 0x10 and 0x40. With
    // no store the result is 0.
    EXPECT_EQ(Settings::DefaultPropertyFromRegistry(&reg), 0x50);
    EXPECT_EQ(Settings::DefaultPropertyFromRegistry(nullptr), 0);

    // The file has no DefaultProperty, so the registry supplies it. Silent=1 must turn the script
    // debugger entry from "no" to "yes", and the registry receives the resolved save folder, not
    // the ".\saved" of the file.
    Put("[Settings]\nSilent=1\nDefaultDir=.\\saved\n");
    Settings s(prog_, docs_, &reg);
    IniFile ini(iniPath_);
    s.LoadAll(ini);
    EXPECT_EQ(s.DefaultProperty, 0x50);
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Disable Script Debugger"), "yes");
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Save Directory"), P() + "saved/");
    // Already equal: nothing is written.
    std::uint64_t writes = reg.File().RewriteCount();
    EXPECT_FALSE(s.SyncScriptDebugger());
    EXPECT_EQ(reg.File().RewriteCount(), writes);

    // A DefaultProperty in the file wins over the registry, giving 128 and not 0x50. Silent=0
    // turns the entry back to "no".
    Put("[Settings]\nDefaultProperty=128\nSilent=0\n");
    Settings t(prog_, docs_, &reg);
    // The same IniFile object is used after Put replaced the file underneath it, so it has to
    // notice the change on disk.
    t.LoadAll(ini);
    EXPECT_EQ(t.DefaultProperty, 128);
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Disable Script Debugger"), "no");
}

TEST_F(SettingsTest, SaveSettingsWritesTheSetInOrderInOneRewrite) {
    // key25 lies beyond the gap after key0, so it is never read as a keyword. It is there to show
    // that saving removes old entries and does not merely overwrite the first ones.
    Put("[SearchKey]\nkey0=old\nkey25=stale\n");
    Settings s(prog_);
    IniFile ini(iniPath_);
    s.LoadAll(ini);
    EXPECT_EQ(s.SearchKeywords, std::vector<std::string>{"old"}); // key1 is missing: the list ends
    s.ExpBarExists = true;
    // Written unchanged, the line break would end the value and "[Evil]" would open a section of
    // its own. Saving drops the break, leaving "first[Evil]" on one line.
    s.SearchKeywords = {"first\r\n[Evil]", "second"};
    // Makes 27 keywords in total, more than the 20 that are saved. The last one kept is "k17" at
    // key19.
    for (int i = 0; i < 25; ++i)
        s.SearchKeywords.push_back("k" + std::to_string(i));
    ASSERT_TRUE(s.SaveSettings(ini));
    // The whole set goes out as one batch. Put writes through its own stream and does not count.
    EXPECT_EQ(ini.RewriteCount(), 1u);

    // The file had no Settings section before, so its keys appear in the order in which they were
    // written.
    const std::vector<std::string> want = {"KillPop",
                                           "KillAutoWin",
                                           "KillDupWin",
                                           "KillListWin",
                                           "UseUrlFilter",
                                           "UseFlyingFilter",
                                           "UseDialogFilter",
                                           "EnableFilter",
                                           "DisDownActivex",
                                           "TabSize",
                                           "DefaultWebProxy",
                                           "CurrentProxy",
                                           "CurrentProxyName",
                                           "ProxyByPass",
                                           "ActiveNew",
                                           "LinkInNewWindow",
                                           "StartFolder",
                                           "MultiLineTab",
                                           "NewSequence",
                                           "SkinName",
                                           "ExpBar",
                                           "ExpWidth",
                                           "TextLabel",
                                           "ColorIcon",
                                           "AutoTab",
                                           "MaxTabWidth",
                                           "MinTabWidth",
                                           "DefFontSize",
                                           "DisScrollText",
                                           "AutoScrollAfterDL",
                                           "UseAutoScroll",
                                           "SrSpeed",
                                           "AutoScrollPage",
                                           "StartGroup",
                                           "BGColor",
                                           "AutoRefresh",
                                           "SmallToolbar",
                                           "AnimateIcon",
                                           "LockHomepage",
                                           "MouseCtrlSpeed",
                                           "LockToolbar",
                                           "DefaultCharSet",
                                           "GroupMenuShowMember",
                                           "CloseAllBeforeNewGroup",
                                           "DirectOpenFile",
                                           "OpenInNew",
                                           "DisableBackground",
                                           "AutoRefreshActive",
                                           "PageMax",
                                           "AutoRunExternal",
                                           "SortSaveFolder",
                                           "ShowSortSaveDlg"};
    EXPECT_EQ(KeysOf("Settings"), want);
    EXPECT_EQ(KeysOf("Search"),
              (std::vector<std::string>{"SearchMatchCase", "SearchMatchWhole", "NotSaveKeyword"}));
    EXPECT_EQ(KeysOf("Mouse"), (std::vector<std::string>{"RMouseDrag", "RMouseGesture"}));
    std::vector<std::string> keys = KeysOf("SearchKey");
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys.front(), "key0");
    EXPECT_EQ(keys.back(), "key19");
    EXPECT_EQ(ini.GetString("SearchKey", "key0"), "first[Evil]");
    EXPECT_EQ(ini.GetString("SearchKey", "key25", "none"), "none");
    EXPECT_EQ(ini.GetString("Evil", "x", "none"), "none");
    // The old keyword section is deleted and written again after the keys before it.
    EXPECT_EQ(ini.SectionNames(),
              (std::vector<std::string>{"Settings", "SearchKey", "Search", "Mouse"}));

    // Without the side bar, ExpWidth stays as it is in the file.
    s.ExpBarExists = false;
    // The 200 expected below was stored by the first save. A 999 there would mean the width was
    // written although the side bar is absent.
    s.ExpWidth = 999;
    ASSERT_TRUE(s.SaveSettings(ini));
    EXPECT_EQ(ini.GetInt("Settings", "ExpWidth", 0), 200);
}

TEST_F(SettingsTest, SavedValuesLoadBack) {
    Settings s(prog_);
    IniFile ini(iniPath_);
    // The file does not exist yet, so this changes no values, but it marks the stages as loaded.
    // Without it the save would skip their keys.
    s.LoadAll(ini);
    s.KillPop = 0;
    s.TabSize = 33;
    s.SkinName = "blue";
    s.StartGroup = "Work";
    s.RMouseDrag = 1;
    s.SearchMatchWhole = 1;
    s.SearchKeywords = {"alpha", "beta"};
    ASSERT_TRUE(s.SaveSettings(ini));
    // Must exist before the second object loads, or "blue" would be replaced by "default".
    // Assigning SkinName directly, as above, makes no such check.
    fs::create_directories(prog_ / "skin" / "blue");
    Settings t(prog_);
    t.LoadAll(ini);
    EXPECT_EQ(t.KillPop, 0);
    EXPECT_EQ(t.TabSize, 33);
    EXPECT_EQ(t.SkinName, "blue");
    EXPECT_EQ(t.StartGroup, "Work");
    EXPECT_EQ(t.RMouseDrag, 1);
    EXPECT_EQ(t.SearchMatchWhole, 1);
    EXPECT_EQ(t.SearchKeywords, (std::vector<std::string>{"alpha", "beta"}));
}

TEST_F(SettingsTest, ExitSaveWritesWindowsInOrder) {
    Settings s(prog_);
    s.LoadAll(IniFile(iniPath_));
    ExitWindowState w;
    // The four numbers are left, top, width and height, which is why Collector top is expected to
    // be 2.
    w.collector = WindowRect{1, 2, 3, 4};
    w.linkList = WindowRect{5, 6, 7, 8};
    w.monitor = ExitWindowState::Monitor{0, 11, 12};
    w.autoHide = 1;
    w.fullScreen = 0;
    w.mainRect = WindowRect{10, 20, 640, 480};
    w.enableProxy = 1;
    w.tabRebarBandVisible = {false, true};
    w.statusBarVisible = false;
    bool bandBarCalled = false;
    // The layout is written by the caller's function into the same open batch: the rewrite count
    // stays 1, and BandBar lands between Settings and Bands.
    w.writeBandBarLayout = [&](IniFile& f) {
        bandBarCalled = true;
        f.WriteInt("BandBar", "band0", 0);
    };
    IniFile ini(iniPath_);
    ASSERT_TRUE(s.SaveAtExit(ini, w));
    EXPECT_TRUE(bandBarCalled);
    EXPECT_EQ(ini.RewriteCount(), 1u);
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Collector", "LinkList", "Monitor",
                                                            "Settings", "BandBar", "Bands"}));
    EXPECT_EQ(KeysOf("Collector"), (std::vector<std::string>{"top", "left", "width", "height"}));
    EXPECT_EQ(KeysOf("Monitor"), (std::vector<std::string>{"ShowMonitor", "top", "left"}));
    EXPECT_EQ(KeysOf("Settings"),
              (std::vector<std::string>{"AutoHide", "FullScreen", "Zoomed", "top", "left", "width",
                                        "Height", "Running", "EnableProxy"}));
    EXPECT_EQ(KeysOf("Bands"), (std::vector<std::string>{"bandb0", "bandb1", "Status"}));
    EXPECT_EQ(ini.GetInt("Collector", "top", 0), 2);
    EXPECT_EQ(ini.GetInt("Settings", "height", 0), 480); // written as Height, read as height
    EXPECT_EQ(ini.GetInt("Bands", "Status", 1), 0);
    EXPECT_EQ(ini.GetInt("Bands", "bandb0", 1), 0);
    // The exit save also updates the object in memory, so a later save from it does not bring back
    // the old placement.
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.Zoomed, 0);
}

// A minimized window stores neither its rectangle nor a changed Zoomed, even if it also reports
// maximized. A maximized one stores Zoomed=1 but keeps the old rectangle. A maximized link list
// stores width -1 and keeps its top of 9. A hidden main window stores its rectangle but leaves the
// status bar entry as it was.
TEST_F(SettingsTest, ExitSaveByWindowState) {
    // The stored numbers differ from those of the windows below, so a result of top 1 means kept
    // and 20 means written.
    const std::string before = "[Settings]\nZoomed=0\ntop=1\nleft=2\nwidth=3\nHeight=4\n"
                               "Running=1\n[LinkList]\ntop=9\nwidth=9\n[Bands]\nStatus=1\n";
    struct Case {
        const char* name;
        bool maximized, minimized, visible, linkMax;
        int zoomed, top, height, linkWidth, linkTop, status;
    } cases[] = {
        {"minimized", false, true, true, false, 0, 1, 4, 7, 6, 0},
        // Minimized from maximized: the window reports both states.
        {"minimized maximized", true, true, true, false, 0, 1, 4, 7, 6, 0},
        {"maximized", true, false, true, true, 1, 1, 4, -1, 9, 0},
        {"hidden", false, false, false, false, 0, 20, 480, 7, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The save of the previous round changed the file, so each case starts from the same text
        // again.
        Put(before);
        Settings s(prog_);
        s.LoadAll(IniFile(iniPath_));
        ExitWindowState w;
        w.mainMaximized = c.maximized;
        w.mainMinimized = c.minimized;
        w.mainVisible = c.visible;
        w.mainRect = WindowRect{10, 20, 640, 480};
        w.linkList = WindowRect{5, 6, 7, 8};
        w.linkListMaximized = c.linkMax;
        w.statusBarVisible = false;
        IniFile ini(iniPath_);
        ASSERT_TRUE(s.SaveAtExit(ini, w));
        // The fallback -9 is not expected anywhere, so a key that has vanished shows up as a
        // failure. Running must become 0 whatever the window state.
        EXPECT_EQ(ini.GetInt("Settings", "Zoomed", -9), c.zoomed);
        EXPECT_EQ(ini.GetInt("Settings", "top", -9), c.top);
        EXPECT_EQ(ini.GetInt("Settings", "height", -9), c.height);
        EXPECT_EQ(ini.GetInt("Settings", "Running", -9), 0);
        EXPECT_EQ(ini.GetInt("LinkList", "width", -9), c.linkWidth);
        EXPECT_EQ(ini.GetInt("LinkList", "top", -9), c.linkTop);
        EXPECT_EQ(ini.GetInt("Bands", "Status", -9), c.status);
    }
}

// EnableFilter remembers which filter switches were on, one bit each, so that the master toggle
// can restore them. The URL and flying filters give 2 + 8 = 10.
TEST(FilterSwitchTest, EnableFilterAtExitAndMasterToggle) {
    Settings s;
    s.EnableFilter = 13;
    s.KillPop = s.UseUrlFilter = s.UseDialogFilter = s.UseFlyingFilter = 0;
    s.UpdateEnableFilterAtExit();
    // With nothing switched on there is no choice to remember. Storing 0 would leave the next
    // toggle nothing to restore.
    EXPECT_EQ(s.EnableFilter, 13); // all off: kept

    s.UseUrlFilter = 1;
    s.UseFlyingFilter = 1;
    s.UpdateEnableFilterAtExit();
    EXPECT_EQ(s.EnableFilter, 10);

    s.ToggleAllFilters(); // some on: remember them, all off
    EXPECT_EQ(s.EnableFilter, 10);
    EXPECT_EQ(s.FilterSwitchBits(), 0);
    s.ToggleAllFilters(); // all off: the remembered ones come back
    EXPECT_EQ(s.UseUrlFilter, 1);
    EXPECT_EQ(s.UseFlyingFilter, 1);
    EXPECT_EQ(s.KillPop, 0);
    EXPECT_EQ(s.UseDialogFilter, 0);
}

TEST_F(SettingsTest, OptionsWriteBack) {
    Put("[Settings]\nStartupMode=4\nMinTabWidth=50\nMaxTabWidth=100\n");
    Settings current(prog_, docs_);
    IniFile ini(iniPath_);
    current.LoadAll(ini);
    // Makes the running value differ from the 4 in the file, so the two possible comparisons give
    // different answers.
    current.StartupMode = 1; // the running value is not what the dialog compares with
    // Starting from a copy means that only the fields changed below count as edits.
    Settings edited = current;
    edited.MinTabWidth = 150;  // above MaxTabWidth: refused
    edited.ShowIndex = 0;      // written at once
    edited.TabSize = 12;       // only stored
    edited.CollectorTrans = 4; // refused
    edited.MonitorTrans = 5;   // accepted
    edited.GroupPath = "";     // unchanged, stays empty
    edited.SkinPath = "x";     // changed and too short: the program folder
    edited.StartupMode = 4;    // equals the file: not written
    OptionsApplyResult r = ApplyOptionsDialog(current, edited, ini);
    EXPECT_FALSE(r.writeFailed);
    EXPECT_FALSE(r.startupModeWritten);
    EXPECT_EQ(ini.RewriteCount(), 1u);
    EXPECT_EQ(current.MinTabWidth, 50);
    EXPECT_EQ(ini.GetInt("Settings", "MinTabWidth", 0), 50);
    EXPECT_EQ(current.ShowIndex, 0);
    EXPECT_EQ(ini.GetInt("Settings", "ShowIndex", 1), 0);
    EXPECT_EQ(current.TabSize, 12);
    // TabSize reached the object but not the file. The fallback -1 shows that the key is absent;
    // the dirty flag checked further down leaves it to a later save.
    EXPECT_EQ(ini.GetInt("Settings", "TabSize", -1), -1);
    EXPECT_EQ(current.CollectorTrans, 255);
    EXPECT_EQ(current.MonitorTrans, 5);
    EXPECT_EQ(ini.GetInt("Settings", "MonitorTrans", 0), 5);
    EXPECT_EQ(current.GroupPath, "");
    // The replacement ".\" is stored in that form, and the folder derived from it is the program
    // folder itself.
    EXPECT_EQ(current.SkinPath, ".\\");
    EXPECT_EQ(ini.GetString("Settings", "SkinPath"), ".\\");
    EXPECT_EQ(current.SkinFolder, P());
    EXPECT_TRUE(current.IsDirty());
    // Collected into a set because the order of the list is not part of the check. Refused values
    // and the untouched GroupPath must not appear in it.
    std::set<std::string> changed;
    for (const OptionDef* d : r.changed)
        changed.insert(std::string(d->key));
    EXPECT_EQ(changed, (std::set<std::string>{"ShowIndex", "TabSize", "MonitorTrans", "SkinPath"}));

    // Both tab widths change together: the new maximum allows the new minimum.
    Settings edited2 = current;
    // Against the old maximum of 100 a minimum of 150 would be refused again, so the new maximum
    // of 300 has to count when the minimum is checked.
    edited2.MaxTabWidth = 300;
    edited2.MinTabWidth = 150;
    edited2.StartupMode = 0;
    // Changing the group path also creates the folder on disk, here inside the program folder.
    edited2.GroupPath = ".\\mygroups";
    r = ApplyOptionsDialog(current, edited2, ini);
    EXPECT_EQ(current.MinTabWidth, 150);
    EXPECT_EQ(current.MaxTabWidth, 300);
    EXPECT_TRUE(r.startupModeWritten);
    EXPECT_EQ(ini.GetInt("Settings", "StartupMode", -1), 0);
    EXPECT_TRUE(fs::is_directory(prog_ / "mygroups"));
    EXPECT_EQ(current.GroupFolder, P() + "mygroups/");
}

// Blocks every save inside SaveSettings until released, and records overlaps.
struct SaveGate {
    // Guards the fields below, which the test thread and the saving thread share.
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    // inside is the number of callers currently held, maxInside its highest value, and entered the
    // running total, which never goes down.
    int inside = 0, maxInside = 0, entered = 0;
    void Enter() {
        std::unique_lock lock(mu);
        ++entered;
        maxInside = std::max(maxInside, ++inside);
        // Wakes WaitEntered, which sleeps on the same condition variable. The wait that follows
        // releases the mutex, so the test thread can check the count while this caller is held.
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        --inside;
    }
    // Returns at once if the count has already been reached, so it does not matter whether the
    // test or the save gets there first.
    void WaitEntered(int n) {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return entered >= n; });
    }
    // The gate is not closed again, so saves that come later pass straight through.
    void Open() {
        std::lock_guard lock(mu);
        open = true;
        cv.notify_all();
    }
};

TEST_F(SettingsTest, BackgroundSaverRunsOneSaveAtATimeOnASnapshot) {
    SaveGate gate;
    Settings s(prog_);
    s.LoadAll(IniFile(iniPath_));
    BackgroundSaver saver(iniPath_);
    // The source is asked for a job at each save. The job waits at the gate, which keeps the save
    // unfinished for as long as the test needs. It refers to the gate, which is declared before
    // the saver and so outlives it.
    saver.SetSaveFirst([&] {
        return SaveFirstJob([&] {
            gate.Enter();
            return true;
        });
    });

    EXPECT_FALSE(saver.OnIdle(s).saveStarted); // not dirty
    s.TabSize = 31;
    s.MarkDirty();
    EXPECT_TRUE(saver.OnIdle(s).saveStarted);
    // The flag is cleared when the save starts, not when it ends. A change made during the save
    // can therefore set it again and is not lost.
    EXPECT_FALSE(s.IsDirty());
    // Makes sure that the save is really under way, so the next change certainly falls in the
    // middle of it.
    gate.WaitEntered(1);

    // A second change while the first save still runs: no second save yet.
    s.TabSize = 32;
    s.MarkDirty();
    // A busy saver leaves the flag set, so the change waits for a later idle pass.
    EXPECT_FALSE(saver.OnIdle(s).saveStarted);
    EXPECT_TRUE(s.IsDirty());
    EXPECT_TRUE(saver.Busy());

    gate.Open();
    saver.Wait();
    EXPECT_TRUE(saver.LastSaveOk());
    IniFile ini(iniPath_);
    EXPECT_EQ(ini.GetInt("Settings", "TabSize", 0), 31); // the copy taken at the start

    // The second change was still pending, so it is saved without another MarkDirty. The gate is
    // open by now and does not hold this save.
    EXPECT_TRUE(saver.OnIdle(s).saveStarted);
    saver.Wait();
    EXPECT_EQ(ini.GetInt("Settings", "TabSize", 0), 32);
    EXPECT_EQ(gate.maxInside, 1);
    EXPECT_EQ(saver.SavesStarted(), 2u);
}

// The job that saves first is made on the user-interface thread when the save starts and runs
// on the saving thread before the saved set, with the data of that moment.
TEST_F(SettingsTest, SaveFirstJobRunsFirstOnTheSavingThreadWithItsOwnCopy) {
    Settings s(prog_);
    s.LoadAll(IniFile(iniPath_));
    BackgroundSaver saver(iniPath_);
    SaveGate gate;
    const std::thread::id uiThread = std::this_thread::get_id();
    std::string proxyList = "first list"; // state owned by the user-interface thread
    // The job writes these from the saving thread without a lock. The test reads them only after
    // Wait has returned.
    std::thread::id builtOn, ranOn;
    std::string written;
    // Starts as true so that the false expected later can come only from the job having run.
    bool settingsWrittenBefore = true;
    bool blockInJob = true;
    saver.SetSaveFirst([&] {
        builtOn = std::this_thread::get_id();
        // The two named captures are evaluated when the job is built, on the user-interface
        // thread. The rest is captured by reference and seen as it is when the job runs.
        return SaveFirstJob([&, copy = proxyList, block = blockInJob] {
            ranOn = std::this_thread::get_id();
            // Nothing has created the file up to this point, so its absence proves that the job
            // runs before the settings are written.
            settingsWrittenBefore = fs::exists(iniPath_);
            if (block) gate.Enter();
            written = copy;
            return true;
        });
    });

    s.MarkDirty();
    ASSERT_TRUE(saver.OnIdle(s).saveStarted);
    EXPECT_EQ(builtOn, uiThread);
    // The job is now held before it stores its copy, so the change on the next line comes early
    // enough to show up if the list were shared.
    gate.WaitEntered(1);
    proxyList = "changed while saving"; // the job must not see this
    gate.Open();
    saver.Wait();
    EXPECT_TRUE(saver.LastSaveOk());
    EXPECT_NE(ranOn, uiThread);
    EXPECT_FALSE(settingsWrittenBefore);
    EXPECT_EQ(written, "first list");
    EXPECT_EQ(IniFile(iniPath_).GetInt("Settings", "KillPop", -1), 1);

    // The exit's save runs both on the calling thread.
    blockInJob = false;
    // The first save created the file. It has to go again, or the check for the order would fail.
    fs::remove(iniPath_);
    proxyList = "at exit";
    ASSERT_TRUE(saver.SaveNow(s));
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_FALSE(settingsWrittenBefore);
    EXPECT_EQ(written, "at exit");

    // Without a source there is nothing to save first.
    saver.SetSaveFirst(nullptr);
    // Cleared so that an old job still being run would be noticed by filling it again.
    written.clear();
    s.MarkDirty();
    ASSERT_TRUE(saver.OnIdle(s).saveStarted);
    saver.Wait();
    EXPECT_TRUE(saver.LastSaveOk());
    EXPECT_EQ(written, "");
}

// A failing save ends quietly, on the worker too, writes nothing, and the next change is saved.
TEST_F(SettingsTest, FailingSaveEndsQuietly) {
    // The job is built during OnIdle on the calling thread, so an exception there means that no
    // worker starts. A job that fails or throws later does so on the worker. The explicit bool
    // return type is needed where a lambda only throws, since its type would otherwise be deduced
    // as void.
    struct Case {
        const char* name;
        SaveFirstSource source;
        bool workerStarts;
    } cases[] = {
        {"job fails", [] { return SaveFirstJob([] { return false; }); }, true},
        {"job throws",
         [] { return SaveFirstJob([]() -> bool { throw std::runtime_error("proxy list"); }); },
         true},
        {"building the job throws",
         []() -> SaveFirstJob { throw std::runtime_error("proxy list"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended with a successful save, and the check that nothing was written
        // needs a missing file.
        fs::remove(iniPath_);
        Settings s(prog_);
        s.LoadAll(IniFile(iniPath_));
        BackgroundSaver saver(iniPath_);
        saver.SetSaveFirst(c.source);
        s.MarkDirty();
        EXPECT_EQ(saver.OnIdle(s).saveStarted, c.workerStarts);
        // Also called when no worker was started, in which case it must simply return.
        saver.Wait();
        EXPECT_FALSE(saver.LastSaveOk());
        EXPECT_FALSE(saver.Busy());
        EXPECT_FALSE(saver.SaveNow(s));
        // Neither the worker nor SaveNow may write the settings once the job before them has
        // failed.
        EXPECT_FALSE(fs::exists(iniPath_));

        saver.SetSaveFirst(nullptr);
        s.TabSize = 41;
        s.MarkDirty();
        ASSERT_TRUE(saver.OnIdle(s).saveStarted);
        saver.Wait();
        EXPECT_TRUE(saver.LastSaveOk());
        EXPECT_EQ(IniFile(iniPath_).GetInt("Settings", "TabSize", 0), 41);
    }
}

// A file with a distinct value for every catalogue key and a typed keyword list.
std::map<std::string, std::string> WriteEveryKey(const fs::path& path) {
    // Maps "section/key" to the text written, so that a later test can compare the file entry by
    // entry.
    std::map<std::string, std::string> values;
    IniFile ini(path);
    ini.BeginBatch();
    int n = 0;
    for (const OptionDef& d : OptionCatalogue()) {
        // Numbers are the default plus at least 7, with a growing offset. A default written over
        // one by mistake is therefore visible.
        const std::string v = d.type == OptionType::Str ? "v-" + std::string(d.key)
                                                        : std::to_string(d.intDefault + 7 + n++);
        ini.WriteString(d.section, d.key, v);
        values[std::string(d.section) + "/" + std::string(d.key)] = v;
    }
    ini.WriteString("SearchKey", "key0", "kept keyword");
    ini.WriteString("Settings", "SkinName", "default"); // a skin that exists: no fallback
    values["Settings/SkinName"] = "default";
    // The ASSERT macros return from the function without a value, so they cannot be used in one
    // that returns a map.
    EXPECT_TRUE(ini.Commit());
    return values;
}

// An exit before a stage has been read writes none of its keys: each keeps the file's value.
TEST_F(SettingsTest, SavesKeepKeysOfStagesNotLoaded) {
    using Fn = void (Settings::*)(const IniFile&);
    const Fn stages[] = {&Settings::LoadEarly, &Settings::LoadMainWindow,
                         &Settings::LoadAfterMainWindow, &Settings::LoadAfterFirstPages,
                         &Settings::LoadDeferred};
    // Stops at four because after all five stages no key would be left to check.
    for (int loaded = 1; loaded <= 4; ++loaded) {
        SCOPED_TRACE("stages loaded: " + std::to_string(loaded));
        const auto before = WriteEveryKey(iniPath_);
        Settings s(prog_, docs_);
        {
            IniFile ini(iniPath_);
            for (int i = 0; i < loaded; ++i)
                (s.*stages[i])(ini);
        }
        s.ExpBarExists = true;
        // Memory now differs from the file. The typed list must be held back while the stored one
        // is unread, since saving it would delete the stored keywords.
        s.SearchKeywords = {"typed before the list was read"};
        // The exit names a value for everything it can write.
        ExitWindowState w;
        w.collector = WindowRect{1, 2, 3, 4};
        w.linkList = WindowRect{5, 6, 7, 8};
        w.monitor = ExitWindowState::Monitor{0, 11, 12};
        w.autoHide = 1;
        w.fullScreen = 1;
        w.mainRect = WindowRect{10, 20, 640, 480};
        w.enableProxy = 1;
        w.tabRebarBandVisible = {false};
        w.statusBarVisible = false;
        IniFile ini(iniPath_);
        ASSERT_TRUE(s.SaveAtExit(ini, w));
        // Both kinds of save run on the same file, as each must respect the unread stages by
        // itself.
        ASSERT_TRUE(s.SaveSettings(ini));

        int kept = 0;
        for (const OptionDef& d : OptionCatalogue()) {
            // Keys of stages that were read may rightly have been overwritten, so only the others
            // are compared.
            if (s.StageLoaded(d.stage)) continue;
            const std::string name = std::string(d.section) + "/" + std::string(d.key);
            EXPECT_EQ(ini.GetString(d.section, d.key, "missing"), before.at(name)) << name;
            ++kept;
        }
        // Without this, the loop could skip every key and the test would pass having compared
        // nothing.
        EXPECT_GT(kept, 0);
        EXPECT_EQ(ini.GetString("SearchKey", "key0"), "kept keyword");
        EXPECT_EQ(ini.GetSection("SearchKey").size(), 1u);
    }
}

// An exit field left empty (a mode or window this run does not have) leaves the file's value.
TEST_F(SettingsTest, ExitLeavesTheFileValueOfMissingFeatures) {
    // Most of the stored values are the opposite of what the cases write, so a kept value and a
    // written one can be told apart.
    const std::string file = "[Settings]\nAutoHide=1\nFullScreen=1\nRunning=1\n"
                             "[Bands]\nbandb0=0\nbandb1=0\nStatus=0\n";
    struct Case {
        const char* name;
        std::optional<int> autoHide, fullScreen;
        std::vector<bool> bands;
        std::optional<bool> status;
        const char *wantAutoHide, *wantFullScreen, *wantBand0, *wantBand1, *wantStatus;
    } cases[] = {
        {"nothing known", {}, {}, {}, {}, "1", "1", "0", "0", "0"},
        {"everything known", 0, 0, {true, true}, true, "0", "0", "1", "1", "1"},
        {"one band", {}, 1, {true}, {}, "1", "1", "1", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(file);
        Settings s(prog_);
        IniFile ini(iniPath_);
        s.LoadAll(ini);
        ExitWindowState w;
        // Keeps the main rectangle out of the save; the bands and the status bar are still written
        // for a minimized window.
        w.mainMinimized = true;
        w.autoHide = c.autoHide;
        w.fullScreen = c.fullScreen;
        w.tabRebarBandVisible = c.bands;
        w.statusBarVisible = c.status;
        ASSERT_TRUE(s.SaveAtExit(ini, w));
        EXPECT_EQ(ini.GetString("Settings", "AutoHide"), c.wantAutoHide);
        EXPECT_EQ(ini.GetString("Settings", "FullScreen"), c.wantFullScreen);
        EXPECT_EQ(ini.GetString("Bands", "bandb0"), c.wantBand0);
        EXPECT_EQ(ini.GetString("Bands", "bandb1"), c.wantBand1);
        EXPECT_EQ(ini.GetString("Bands", "Status"), c.wantStatus);
        EXPECT_EQ(ini.GetString("Settings", "Running"), "0");
        // The object must agree with the file afterwards, also where the exit gave no value and
        // the loaded one stays.
        EXPECT_EQ(std::to_string(s.AutoHide), c.wantAutoHide);
        EXPECT_EQ(std::to_string(s.Status), c.wantStatus);
    }
}

// With a rebuild pending, 30 passes report nothing and the 31st hands over the pending value, 2 or
// 1, and clears it. The idle pass between the two rounds has nothing pending and does not shorten
// the next wait, so the second round again takes 31 passes.
TEST_F(SettingsTest, FavoritesRebuildAfterMoreThanThirtyPasses) {
    Settings s(prog_);
    BackgroundSaver saver(iniPath_);
    s.FavoritesMenuDirty = 2;
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(saver.OnIdle(s).favoritesRebuild, 0);
    EXPECT_EQ(saver.OnIdle(s).favoritesRebuild, 2);
    EXPECT_EQ(s.FavoritesMenuDirty, 0);
    EXPECT_EQ(saver.OnIdle(s).favoritesRebuild, 0);
    s.FavoritesMenuDirty = 1;
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(saver.OnIdle(s).favoritesRebuild, 0);
    EXPECT_EQ(saver.OnIdle(s).favoritesRebuild, 1);
    EXPECT_FALSE(fs::exists(iniPath_)); // never dirty: nothing saved
}

} // namespace
