/*
 * Drives a PageView through the fakes to pin down how download bits travel: from the settings into
 * a new view, through toggles, favorites and the download-all mode, out to the engine page and on
 * to windows opened from it. The view keeps its bits without the 0x400 that DisDownActivex adds on
 * the way to the page, so view and page are checked against different numbers. The last tests
 * leave the view aside and check the helpers that turn boxes into bits and keep choices in
 * registry and ini files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/Commands.h"
#include "platform/RegistryStore.h"
#include "view/DownloadOptions.h"
#include "view/FakePage.h"

namespace ravelo {
namespace {

using namespace std::chrono_literals;
using testing::FakeBrowser;
using testing::FakeWindow;

NavigationRequest Nav(std::string url) {
    NavigationRequest r;
    r.url = std::move(url);
    return r;
}

// One loaded page window with its own bits (images, videos, sounds) and ActiveX downloads off.
class DownloadControlTest : public ::testing::Test {
  protected:
    FakeBrowser browser;
    FakeWindow* w = nullptr;

    DownloadControlTest() {
        // The settings must be in place before Open(), because the view gives its page a first set
        // of bits while it is being built. 0x70 is images 0x10, videos 0x20 and sounds 0x40; with
        // DisDownActivex on, the page receives 0x470.
        browser.settings.DefaultProperty = 0x70;
        browser.settings.DisDownActivex = 1;
        browser.settings.KillAutoWin = 0;
        browser.settings.OpenFolderOut = 0;
        w = &browser.Open();
        w->host.visible = true;
        w->view->SetFirstShowPending(false);
    }
    PageView& View() { return *w->view; }
    // Plays a whole load by hand. The fake page only records Navigate and raises no events, so the
    // view has to be told of each stage in order. The location is set first because the fake
    // answers LocationUrl() from that field.
    void Loaded(const std::string& url) {
        w->page.location = url;
        View().Navigate(url);
        View().OnBeforeNavigate(Nav(url));
        View().OnNavigateComplete(0, url);
        View().OnDocumentComplete(0, url);
    }
};

TEST_F(DownloadControlTest, NewViewAnswersDefaultPropertyWithActiveXDownloadsAdded) {
    for (int disDown : {0, 1}) {
        FakeBrowser b;
        b.settings.DefaultProperty = 0x10 | 0x80;
        b.settings.DisDownActivex = disDown;
        FakeWindow& fw = b.Open();
        EXPECT_EQ(fw.view->downloadFlags(), 0x90);
        EXPECT_EQ(fw.view->chosenDownloadFlags(), 0x90);
        EXPECT_FALSE(fw.view->flagsFixed());
        ASSERT_FALSE(fw.page.downloadControl.empty());
        EXPECT_EQ(fw.page.downloadControl.back(), disDown ? 0x490 : 0x90);
    }
}

TEST_F(DownloadControlTest, ToggleCommandsFlipTheirBitApplyAndReloadUnlessCtrl) {
    // checkedWhenSet gives the sense of a bit. The bits 0x10 to 0x40 let something load, so a set
    // bit shows the check mark; 0x80 to 0x200 switch something off, so a set bit takes the mark
    // away from its command.
    struct Case {
        int command, bit;
        bool checkedWhenSet;
    } cases[] = {
        {cmd::ShowImages, 0x10, true},   {cmd::PlayVideos, 0x20, true},
        {cmd::PlaySounds, 0x40, true},   {cmd::EnableScripts, 0x80, false},
        {cmd::EnableJava, 0x100, false}, {cmd::EnableActiveX, 0x200, false},
    };
    Loaded("http://a.example/page.html");
    for (const Case& c : cases) {
        // The round with Ctrl undoes the one without, so each command starts from 0x70. For
        // ShowImages, 0x70 ^ 0x10 = 0x60 sends 0x460 to the page, then 0x60 ^ 0x10 = 0x70 sends
        // 0x470.
        for (bool ctrl : {false, true}) {
            const int before = View().downloadFlags();
            const std::size_t refreshes = w->page.refreshes.size();
            // The lock is set in both rounds, so that its state afterwards tells whether a reload
            // took place.
            View().SetNavigationLocked(true);
            EXPECT_EQ(View().DownloadCommandChecked(c.command),
                      ((before & c.bit) != 0) == c.checkedWhenSet);
            ASSERT_TRUE(View().ToggleDownloadCommand(c.command, ctrl));
            EXPECT_EQ(View().downloadFlags(), before ^ c.bit) << c.command;
            EXPECT_EQ(View().chosenDownloadFlags(), before ^ c.bit);
            EXPECT_EQ(w->page.downloadControl.back(), (before ^ c.bit) | 0x400);
            EXPECT_EQ(View().DownloadCommandChecked(c.command),
                      ((before & c.bit) == 0) == c.checkedWhenSet);
            if (ctrl) {
                // The page stays as it is until the next navigation.
                EXPECT_EQ(w->page.refreshes.size(), refreshes);
                EXPECT_TRUE(View().navigationLocked());
            } else {
                ASSERT_EQ(w->page.refreshes.size(), refreshes + 1);
                EXPECT_EQ(w->page.refreshes.back(), 0);
                EXPECT_FALSE(View().navigationLocked()) << "the reload clears the lock";
                EXPECT_EQ(w->host.tabImages.back(), 1);
            }
        }
        EXPECT_EQ(View().downloadFlags(), 0x70) << "two flips give the bits back";
    }
    EXPECT_FALSE(View().ToggleDownloadCommand(cmd::Refresh, false));
    EXPECT_FALSE(View().DownloadCommandChecked(cmd::Refresh));
}

TEST_F(DownloadControlTest, ReloadAfterAChangeKnowsBlankAndErrorPages) {
    // The blank page is not reloaded.
    View().SetCurrentUrl("about:blank");
    View().ToggleDownloadCommand(cmd::ShowImages, false);
    EXPECT_TRUE(w->page.refreshes.empty());

    // An error page goes to the address it stands for, shown in the address bar when active.
    for (bool active : {false, true}) {
        w->page.navigations.clear();
        w->host.addresses.clear();
        // The text after # is the address that failed to load. The view navigates there, because
        // refreshing would only load the error page again.
        View().SetCurrentUrl("res://ieframe.dll/dnserror.htm#http://down.example/x.html");
        w->host.addressText = "res://ieframe.dll/dnserror.htm#http://down.example/x.html";
        View().SetActive(active);
        View().ReloadForDownloadFlags();
        EXPECT_EQ(w->page.navigations, std::vector<std::string>{"http://down.example/x.html"});
        EXPECT_EQ(w->host.addresses.size(), active ? 1u : 0u);
        EXPECT_TRUE(w->page.refreshes.empty());
    }
}

TEST_F(DownloadControlTest, RightClickFlipAppliesWithoutReload) {
    Loaded("http://a.example/page.html");
    View().FlipDownloadBit(0x10);
    EXPECT_EQ(View().downloadFlags(), 0x60);
    EXPECT_EQ(View().chosenDownloadFlags(), 0x60);
    EXPECT_EQ(w->page.downloadControl.back(), 0x460);
    EXPECT_TRUE(w->page.refreshes.empty());
}

TEST_F(DownloadControlTest, FixedFlagsOfAFavoriteAreKeptByTheDownloadAllMode) {
    browser.settings.DownAll = 1;
    // Setting the flags directly marks them as fixed, which a view built from the defaults is not.
    // Zero counts as a real choice here, not as nothing set.
    View().SetDownloadFlags(0);
    EXPECT_TRUE(View().flagsFixed());
    EXPECT_EQ(View().chosenDownloadFlags(), 0);
    EXPECT_EQ(w->page.downloadControl.back(), 0x400);
    View().OnBeforeNavigate(Nav("file:///home/u/a.htm"));
    EXPECT_EQ(View().downloadFlags(), 0) << "a local page downloads nothing for this window";
}

TEST_F(DownloadControlTest, DownloadAllModeTellsThePageBeforeItLoads) {
    // The fixture's window already holds 0x70, the same as the 112 expected below, so it could not
    // show the mode at work. This window starts from 0x10, and with DisDownActivex at 0 no 0x400
    // is mixed in.
    FakeBrowser b;
    b.settings.DownAll = 1;
    b.settings.DefaultProperty = 0x10;
    b.settings.DisDownActivex = 0;
    b.settings.OpenFolderOut = 0;
    FakeWindow& fw = b.Open();
    fw.view->SetCurrentUrl("http://www.a.com/");
    fw.view->OnBeforeNavigate(Nav("file:///home/u/a.htm"));
    EXPECT_EQ(fw.page.downloadControl.back(), 112);
    fw.view->SetCurrentUrl("file:///home/u/a.htm");
    fw.view->OnBeforeNavigate(Nav("http://www.b.com/"));
    EXPECT_EQ(fw.page.downloadControl.back(), 0x10) << "the window's own choice comes back";
}

TEST_F(DownloadControlTest, WindowsOpenedFromThePageTakeItsBitsBeforeTheyNavigate) {
    Loaded("http://a.example/page.html");
    // With Ctrl neither toggle reloads the page, and the bits go from 0x70 to 0x60 and then to
    // 0xE0.
    View().ToggleDownloadCommand(cmd::ShowImages, true);
    View().ToggleDownloadCommand(cmd::EnableScripts, true);
    const int bits = View().downloadFlags(); // 0x60 | 0x80

    // A link opened in a new window by the program.
    browser.settings.LinkInNewWindow = 1;
    View().OnMouseDown(MouseButton::Left, 2, 2);
    browser.clock.Advance(50ms);
    View().OnMouseUp(MouseButton::Left, 2, 2, false, false);
    browser.clock.Advance(10ms);
    ASSERT_TRUE(View().OnBeforeNavigate(Nav("http://a.example/other.html")));
    FakeWindow& linked = *browser.windows.back();
    // If no window was opened, windows.back() is still the first one, and the checks below would
    // compare it with itself.
    ASSERT_NE(&linked, w);
    EXPECT_EQ(linked.view->downloadFlags(), bits);
    // The fake page stores the bits it held at its first navigation, so this checks the order:
    // 0x4E0 has to arrive before the address does.
    EXPECT_EQ(linked.page.bitsAtFirstNavigation, bits | 0x400);

    // A window the engine asks for.
    PageView* made = View().OnNewWindow();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->downloadFlags(), bits);
    EXPECT_EQ(browser.WindowOf(made)->page.downloadControl.back(), bits | 0x400);
}

TEST_F(DownloadControlTest, ScriptErrorGoesToTheStatusBarOnlyWhenSilent) {
    for (int silent : {1, 0}) {
        browser.settings.Silent = silent;
        w->host.statusStrings.clear();
        View().OnScriptError();
        EXPECT_EQ(w->host.statusStrings, silent ? std::vector<int>{62007} : std::vector<int>{});
    }
}

// ---- the options behind the "Download" page ----

TEST(DownloadOptionsTest, BoxesAndBitsRoundTrip) {
    for (int bits : {0, 0x10, 0x70, 0x80, 0x100, 0x200, 0x3F0, 0x70 | 0x200, 0x20 | 0x100}) {
        EXPECT_EQ(DefaultPropertyOf(BoxesOf(bits)), bits) << bits;
    }
    DownloadBoxes all;
    all.images = all.sounds = all.videos = all.activeX = all.java = all.scripts = true;
    // Ticking everything gives just 0x10 | 0x20 | 0x40, because the boxes for ActiveX, Java and
    // scripts add their bit only when unticked. With no box ticked those three remain: 0x80 |
    // 0x100 | 0x200 = 0x380.
    EXPECT_EQ(DefaultPropertyOf(all), 0x70);
    EXPECT_EQ(DefaultPropertyOf(DownloadBoxes{}), 0x380);
    // Bits the page has no box for are not kept.
    EXPECT_EQ(DefaultPropertyOf(BoxesOf(0x470)), 0x70);
}

// A folder on disk that lives as long as the object. Create it inside a running test, since
// current_test_info() is null outside one, and declare it before the stores that use it: locals
// are destroyed in reverse order, so the folder goes last.
class TempFolder {
  public:
    TempFolder() {
        path_ =
            std::filesystem::temp_directory_path() /
            ("rv-download-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short can leave a folder of the same name, and its old files would
        // spoil tests that start with nothing stored.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST(DownloadOptionsTest, EngineWideSwitchesLiveInTheRegistry) {
    TempFolder dir;
    IniRegistryStore registry(dir.Path() / "Registry.ini");
    // Nothing stored: animations count as off (not "yes"), Flash as on (not 1024).
    EXPECT_FALSE(AnimationsEnabled(registry));
    EXPECT_TRUE(FlashEnabled(registry));

    ToggleAnimations(registry);
    EXPECT_EQ(registry.GetString(kEngineMainKey, "Play_Animations"), "yes");
    ToggleAnimations(registry);
    EXPECT_EQ(registry.GetString(kEngineMainKey, "Play_Animations"), "no");
    registry.SetString(kEngineMainKey, "Play_Animations", "YES");
    EXPECT_FALSE(AnimationsEnabled(registry)) << "only \"yes\" is on";

    // Flash is off only at the exact value 1024. 1025 contains that bit yet counts as on, and
    // toggling it writes plain 1024, so the extra 1 is not kept.
    ToggleFlash(registry);
    EXPECT_EQ(registry.GetDword(kFlashCompatibilityKey, "Compatibility Flags"), 1024u);
    EXPECT_FALSE(FlashEnabled(registry));
    ToggleFlash(registry);
    EXPECT_EQ(registry.GetDword(kFlashCompatibilityKey, "Compatibility Flags"), 0u);
    registry.SetDword(kFlashCompatibilityKey, "Compatibility Flags", 1025);
    EXPECT_TRUE(FlashEnabled(registry));
    ToggleFlash(registry);
    EXPECT_EQ(registry.GetDword(kFlashCompatibilityKey, "Compatibility Flags"), 1024u);

    // The values are read back from the file by a fresh store.
    IniRegistryStore again(dir.Path() / "Registry.ini");
    // The first store is still alive, so the value has to be in the file already and cannot be
    // waiting for its destructor.
    EXPECT_FALSE(FlashEnabled(again));
}

TEST(DownloadOptionsTest, ManagerListStopsAtTheFirstGapAndSavesOnlyChanges) {
    TempFolder dir;
    const auto file = dir.Path() / "DownManager.ini";
    {
        // The inner block closes the stream, so the text is flushed before IniFile reads it. S2 is
        // empty but still counts as an entry; S3 is absent, which ends the list before S4 is
        // reached.
        std::ofstream out(file);
        out << "[DownManager]\nManagerIndex=2\nS1=<script>a(\"%download_url\")</script>\nS2=\n"
               "S4=<script>never()</script>\nMonitorFileType=.zip;.RAR\n";
    }
    IniFile ini(file);
    EXPECT_EQ(DownloadManagerEntries(ini),
              (std::vector<std::string>{"<script>a(\"%download_url\")</script>", ""}));
    EXPECT_EQ(DownloadManagerIndex(ini), 2);
    EXPECT_EQ(MonitoredFileTypes(ini), ".zip;.RAR");

    const auto rewrites = ini.RewriteCount();
    // The index equals the stored one, so the single rewrite comes from the types, where .zip;.RAR
    // turns into .ZIP;.RAR.
    EXPECT_TRUE(SaveDownloadManagerChoice(ini, 2, ".zip;.RAR"));
    EXPECT_EQ(ini.RewriteCount(), rewrites + 1) << "the types are written upper-cased";
    EXPECT_EQ(MonitoredFileTypes(ini), ".ZIP;.RAR");
    EXPECT_TRUE(SaveDownloadManagerChoice(ini, 2, ".zip;.rar"));
    EXPECT_EQ(ini.RewriteCount(), rewrites + 1) << "nothing changed, nothing written";
    EXPECT_TRUE(SaveDownloadManagerChoice(ini, 1, ".ZIP;.RAR"));
    EXPECT_EQ(IniFile(file).GetInt("DownManager", "ManagerIndex", 0), 1);

    // A missing file lists nothing and has the built-in types.
    IniFile none(dir.Path() / "missing.ini");
    EXPECT_TRUE(DownloadManagerEntries(none).empty());
    EXPECT_EQ(MonitoredFileTypes(none), ".ZIP;.RAR;.EXE");
}

} // namespace
} // namespace ravelo
