/*
 * Drives PageView through its engine callbacks by hand and checks its return values together with
 * what the fake page, host, shell and popup lists recorded. A load is played in the engine's
 * order: OnBeforeNavigate, OnNavigateComplete, then OnDocumentComplete, and a true result from
 * OnBeforeNavigate means the navigation was cancelled. Rules that depend on time read the fake
 * browser's clock, which the tests move forward themselves, so nothing here sleeps. Table-driven
 * tests mostly build a new FakeBrowser for each case to start from empty records, while the others
 * use the window opened by the fixture. The last two tests check the download manager's loading
 * and text functions without a view.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/Commands.h"
#include "urlbar/UrlForms.h"
#include "view/DownloadManager.h"
#include "view/FakePage.h"

namespace ravelo {
namespace {

using namespace std::chrono_literals;
using testing::FakeBrowser;
using testing::FakeWindow;

// The defaults describe a plain link: no target frame and no post data. Tests pass the later
// arguments only where the target name or the post flag decides the result.
NavigationRequest Nav(std::string url, std::string target = {}, bool post = false) {
    NavigationRequest r;
    r.url = std::move(url);
    r.targetFrameName = std::move(target);
    r.hasPostData = post;
    return r;
}

// Gives each test one open window. The members are initialised in the order they are declared, so
// browser has to stay first: w refers to a window it opened and view to the PageView inside that
// window.
class PageViewTest : public ::testing::Test {
  protected:
    FakeBrowser browser;
    FakeWindow& w = browser.Open();
    PageView& view = *w.view;

    PageViewTest() {
        // OnNavigateComplete closes a view whose host is hidden, so without this line the
        // fixture's window would be gone after its first load. Clearing the pending first show
        // makes it behave as a window already on screen.
        w.host.visible = true;
        view.SetFirstShowPending(false);
        browser.settings.KillAutoWin = 0; // each test turns on what it looks at
    }
    // A click takes 60 ms of fake time: 50 ms between press and release, then 10 ms more, so that
    // a navigation that follows comes shortly after the release. Tests that count time between
    // clicks have to include these 60 ms.
    void Click(int x = 5, int y = 6) {
        view.OnMouseDown(MouseButton::Left, x, y);
        browser.clock.Advance(50ms);
        view.OnMouseUp(MouseButton::Left, x, y, false, false);
        browser.clock.Advance(10ms);
    }
    // A page that has loaded url in this view.
    void Loaded(const std::string& url) {
        // The location is set before the callbacks because the view reads it from the page while
        // handling them. Calling Navigate first marks the load as the program's own, which keeps
        // it from being taken for a clicked link and sent to a new window.
        w.page.location = url;
        view.Navigate(url);
        view.OnBeforeNavigate(Nav(url));
        view.OnNavigateComplete(0, url);
        view.OnDocumentComplete(0, url);
    }
    std::size_t Windows() const { return browser.windows.size(); }
    FakeWindow& Last() { return *browser.windows.back(); }
};

// ---- spoofed URLs ----

TEST_F(PageViewTest, SpoofedUrlAsksAndNoClosesYesShowsTheTypedUrl) {
    // The hex escape ends at the @ because that is not a hex digit. In a URL the text before the @
    // is user information, so the real host is evil.example although the string seems to start
    // with the bank's address.
    const std::string spoof = "http://bank.example\x01@evil.example/";
    // With confirmation on, the question is asked once: answer false cancels the navigation and
    // closes the window, answer true lets it go on. With confirmation off there is no question and
    // the navigation goes on.
    struct Case {
        int confirm;
        bool answer, cancelled, asked;
    } cases[] = {{1, false, true, true}, {1, true, false, true}, {0, false, false, false}};
    for (const Case& c : cases) {
        FakeBrowser b;
        FakeWindow& fw = b.Open();
        b.settings.ConfirmUnsafePage = c.confirm;
        fw.host.spoofAnswer = c.answer;
        fw.host.visible = true;
        fw.view->SetActive(true);
        // The engine reports the real host here. The checks further down need this to differ from
        // the spoofed string, or they could not tell which of the two the view shows.
        fw.page.location = "http://evil.example/";
        EXPECT_EQ(fw.view->OnBeforeNavigate(Nav(spoof)), c.cancelled) << c.confirm << c.answer;
        EXPECT_EQ(fw.host.spoofQuestions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(fw.view->closing(), c.cancelled);
        EXPECT_EQ(fw.host.closeRequests, c.cancelled ? 1 : 0);
        if (!c.cancelled) {
            EXPECT_EQ(fw.view->GetUrl(), spoof);
            fw.view->OnTitleChange("Bank");
            // Stops the test if no address was shown, since back() on an empty vector is undefined
            // behaviour.
            ASSERT_FALSE(fw.host.addresses.empty());
            EXPECT_EQ(fw.host.addresses.back(), spoof);
        }
    }
    // Without the marker the engine's location counts again.
    FakeBrowser b;
    FakeWindow& fw = b.Open();
    fw.page.location = "http://a.example/";
    fw.view->OnBeforeNavigate(Nav("http://a.example/@x"));
    EXPECT_EQ(fw.view->GetUrl(), "http://a.example/");
}

// ---- target frame names ----

TEST_F(PageViewTest, NamedWindowIsReusedByAFreshWindow) {
    // A navigation with a target name gives that name to the view it happens in. Later requests
    // for the same name are matched against it, so this window has to become "side" before the
    // next one opens.
    Loaded("http://a.example/");
    view.OnBeforeNavigate(Nav("http://a.example/x", "side"));
    EXPECT_EQ(view.targetName(), "side");

    FakeWindow& fresh = browser.Open();
    // The fresh window gives up its own navigation, closes, and passes the URL to the window
    // already called "side". The user ends up with one window for that name instead of two.
    EXPECT_TRUE(fresh.view->OnBeforeNavigate(Nav("http://b.example/", "side")));
    EXPECT_TRUE(fresh.view->closing());
    EXPECT_EQ(w.page.navigations.back(), "http://b.example/");

    // A window with open-mode bits, or a name of no window, keeps the navigation.
    FakeWindow& marked = browser.Open();
    // Open-mode bits mean this window was asked for on purpose, so it does not hand its page over.
    // It takes the name as well, which leaves two views called "side".
    marked.host.openBits = openmode::NewWindow;
    EXPECT_FALSE(marked.view->OnBeforeNavigate(Nav("http://c.example/", "side")));
    EXPECT_EQ(marked.view->targetName(), "side");
    FakeWindow& unnamed = browser.Open();
    EXPECT_FALSE(unnamed.view->OnBeforeNavigate(Nav("http://d.example/", "_No__Name3")));
    EXPECT_EQ(unnamed.view->targetName(), "");
}

// ---- links in new windows ----

TEST_F(PageViewTest, LinkInNewWindowOpensOnceWithinTheClickWindow) {
    // Covers three clicks on one link. Each click's navigation is cancelled in the old window, but
    // only the first and third open a new one.
    browser.settings.LinkInNewWindow = 1;
    Loaded("http://a.example/page.html");
    const std::string link = "http://a.example/other.html";

    Click();
    EXPECT_TRUE(view.OnBeforeNavigate(Nav(link)));
    ASSERT_EQ(Windows(), 2u);
    EXPECT_EQ(Last().page.navigations, std::vector<std::string>{link});
    // The view asked for this window itself, so it is not marked as opened by the engine, and the
    // browser saw the request flag as false. Windows made through OnNewWindow carry true instead.
    EXPECT_FALSE(Last().view->openedByEngine());
    EXPECT_EQ(browser.openRequests, std::vector<bool>{false});

    // The second click of a quick pair follows the same link again: ignored.
    browser.clock.Advance(200ms);
    Click();
    // This comes 260 ms after the first request, 200 ms plus the 60 ms of a click. The result must
    // still be true: if the repeat were merely let through, the old window would leave its page.
    EXPECT_TRUE(view.OnBeforeNavigate(Nav(link)));
    EXPECT_EQ(Windows(), 2u);

    // Later, a click opens it again.
    browser.clock.Advance(1500ms);
    Click();
    // Now 1560 ms have passed since the ignored request and 1820 ms since the first, so the same
    // URL counts as a new wish of the user.
    EXPECT_TRUE(view.OnBeforeNavigate(Nav(link)));
    EXPECT_EQ(Windows(), 3u);
}

TEST_F(PageViewTest, NewWindowRuleKeepsJumpsScriptsPostsAndLateNavigations) {
    browser.settings.LinkInNewWindow = 1;
    // A jump inside the current page stays, but the page's name has to match right up to the #:
    // page.htmlx#part only shares a beginning with page.html and opens a window. Scripts, form
    // posts and a URL with mailto: anywhere in it, even in the query, also stay.
    struct Case {
        const char* url;
        bool post;
        std::chrono::milliseconds after; // from the click
        bool newWindow;
    } cases[] = {
        {"http://a.example/page.html#part", false, 0ms, false},
        {"http://a.example/page.htmlx#part", false, 0ms, true},
        {"javascript:void(0)", false, 0ms, false},
        {"http://a.example/x?u=mailto:a", false, 0ms, false},
        {"http://a.example/form", true, 0ms, false},
        {"http://a.example/late", false, 1300ms, false},
        {"http://a.example/soon", false, 1000ms, true},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.LinkInNewWindow = 1;
        FakeWindow& fw = b.Open();
        fw.view->SetFirstShowPending(false);
        // Sets the page against which the jumps are compared. It is done before the mouse events,
        // so this load is not itself taken for the result of a click.
        fw.view->Navigate("http://a.example/page.html");
        fw.view->OnBeforeNavigate(Nav("http://a.example/page.html"));
        fw.view->OnMouseDown(MouseButton::Left, 1, 1);
        fw.view->OnMouseUp(MouseButton::Left, 1, 1, false, false);
        // The extra 5 ms put the navigation after the release instead of at the same instant. The
        // two timed cases are thus tested at 1005 ms, which still opens a window, and at 1305 ms,
        // which is too late.
        b.clock.Advance(c.after + 5ms);
        const bool cancelled = fw.view->OnBeforeNavigate(Nav(c.url, "", c.post));
        EXPECT_EQ(cancelled, c.newWindow) << c.url;
        EXPECT_EQ(b.windows.size(), c.newWindow ? 2u : 1u) << c.url;
    }
}

TEST_F(PageViewTest, LockedWindowOpensClickedLinksInNewWindows) {
    // With the setting off, the lock alone has to be what sends clicked links to new windows.
    browser.settings.LinkInNewWindow = 0;
    w.host.locked = true;
    Loaded("http://a.example/");
    // A navigation of the program's own stays.
    view.Navigate("http://a.example/typed");
    // Navigate was called for this URL just before, so a locked window accepts it. Without that
    // exception an address typed by the user could not be loaded in a locked window.
    EXPECT_FALSE(view.OnBeforeNavigate(Nav("http://a.example/typed")));
    EXPECT_EQ(Windows(), 1u);

    Click();
    EXPECT_TRUE(view.OnBeforeNavigate(Nav("http://b.example/")));
    ASSERT_EQ(Windows(), 2u);
    EXPECT_EQ(Last().page.navigations.back(), "http://b.example/");

    // A link already open elsewhere shows that tab instead.
    browser.popups.duplicates["http://c.example/"] = 4;
    browser.clock.Advance(2s);
    Click();
    // The navigation is cancelled although no window is made: the host is asked to bring tab 4 to
    // the front, so the window count stays at 2.
    EXPECT_TRUE(view.OnBeforeNavigate(Nav("http://c.example/")));
    EXPECT_EQ(Windows(), 2u);
    EXPECT_EQ(w.host.activatedTabs, std::vector<int>{4});

    // No window to be had: the navigation stays.
    browser.refuseWindows = true;
    browser.clock.Advance(2s);
    Click();
    // Cancelling here would lose the click, as there is no other window to show the page. The
    // locked window therefore loads the link itself.
    EXPECT_FALSE(view.OnBeforeNavigate(Nav("http://d.example/")));
}

TEST_F(PageViewTest, OpenModeBitsGoToTheNewWindow) {
    // The Foreground and Background bits settle whether the new window becomes active, and
    // ActiveNew decides only when neither is given. So Background with ActiveNew 1 stays inactive,
    // while NewWindow alone with ActiveNew 1 becomes active.
    struct Case {
        int bits, activeNew;
        bool foreground, active;
    } cases[] = {{openmode::NewWindow, 0, false, false},
                 {openmode::NewWindow, 1, false, true},
                 {openmode::NewWindow | openmode::Foreground, 0, true, true},
                 {openmode::NewWindow | openmode::Background, 1, false, false}};
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.ActiveNew = c.activeNew;
        FakeWindow& fw = b.Open();
        fw.view->SetFirstShowPending(false);
        fw.view->OnMouseDown(MouseButton::Left, 1, 1);
        b.clock.Advance(10ms);
        fw.view->SetOpenMode(c.bits);
        EXPECT_TRUE(fw.view->OnBeforeNavigate(Nav("http://x.example/")));
        ASSERT_EQ(b.windows.size(), 2u);
        FakeWindow& nw = *b.windows.back();
        // The bits move along with the link: the new window's host gets them, and the old view's
        // open mode goes back to 0 so that its next navigation is an ordinary one.
        EXPECT_EQ(nw.host.openBits, c.bits);
        EXPECT_EQ(nw.host.foreground, c.foreground);
        EXPECT_EQ(nw.view->isActive(), c.active) << c.bits << c.activeNew;
        EXPECT_EQ(fw.view->openMode(), 0);
        // Its first navigation shows it, in front as the bits say.
        nw.view->OnBeforeNavigate(Nav("http://x.example/"));
        // The first navigation uses the bits up. The host is shown once, with the value saying
        // whether it comes to the front, and then the bits are cleared and the tab image is reset.
        ASSERT_TRUE(nw.host.shownFirst.has_value());
        EXPECT_EQ(*nw.host.shownFirst, c.active);
        EXPECT_EQ(nw.host.openBits, 0);
        EXPECT_EQ(nw.host.tabImages.back(), 0);
        EXPECT_EQ(nw.host.firstShowRefreshes, 1);
    }
}

// ---- new windows asked by the engine ----

TEST_F(PageViewTest, ClickWindowDecidesWhetherAWindowIsAutomatic) {
    // A window request counts as the user's own when it comes soon after a click, when the last
    // input kind is 2, or when Ctrl is held. 500 ms after a click is soon enough; 2000 ms on a
    // finished page is not, even if the click hit a link.
    struct Case {
        const char* what;
        bool click;
        std::chrono::milliseconds after;
        const char* linkAtClick;
        int inputKind; // set before the request
        bool ctrl;
        bool automatic;
    } cases[] = {
        {"no input", false, 0ms, "", 0, false, true},
        {"right after a click", true, 500ms, "", 0, false, false},
        {"late, on a link of a finished page", true, 2000ms, "http://x.example/", 0, false, true},
        {"late, on nothing", true, 2000ms, "", 0, false, true},
        {"too late", true, 5000ms, "http://x.example/", 0, false, true},
        {"own script", false, 0ms, "", 2, false, false},
        {"ctrl held", false, 0ms, "", 0, true, false},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.KillPop = b.settings.KillAutoWin = 1;
        FakeWindow& fw = b.Open();
        // The page has to be finished for the late cases: they check that a link under an old
        // click does not excuse a window once loading is over.
        fw.view->SetProgress(viewprogress::Done);
        // Set before the mouse events, so that the link is already there whether the view looks it
        // up at the click or at the request.
        fw.page.linkAtPoint = c.linkAtClick;
        fw.host.ctrl = c.ctrl;
        if (c.click) {
            fw.view->OnMouseDown(MouseButton::Left, 3, 4);
            fw.view->OnMouseUp(MouseButton::Left, 3, 4, false, false);
        }
        b.clock.Advance(c.after);
        // Done after the clock has moved, so the input kind is the latest thing the view knows
        // when the engine asks for a window. Zero means the case leaves the kind alone.
        if (c.inputKind) fw.view->SetLastInputKind(c.inputKind);
        PageView* nv = fw.view->OnNewWindow();
        // An automatic window is still created, because its address is not known yet. The request
        // only sets a mark on the new view, and the decision is made at that view's first
        // navigation.
        ASSERT_NE(nv, nullptr) << c.what;
        EXPECT_EQ(nv->checkAsAutoPopup(), c.automatic) << c.what;
        EXPECT_TRUE(nv->openedByEngine());
        EXPECT_EQ(nv->progress(), 0);
        EXPECT_EQ(b.openRequests.back(), true);
        EXPECT_EQ(fw.host.recordedOpened.back(), nv);
    }
}

TEST_F(PageViewTest, AfterARightClickFilterRefreshJudgesTheLinkThere) {
    struct Case {
        int filterRefresh;
        const char* link;
        bool automatic;
    } cases[] = {{0, "", false},
                 {1, "", true},
                 {1, "javascript:go()", false},
                 {1, "www.x.example", false},
                 {1, "news:x", true}};
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.KillPop = b.settings.KillAutoWin = 1;
        b.settings.FilterRefresh = c.filterRefresh;
        FakeWindow& fw = b.Open();
        fw.view->SetProgress(viewprogress::Done);
        fw.page.linkAtPoint = c.link;
        fw.view->OnMouseDown(MouseButton::Right, 7, 8);
        b.clock.Advance(100ms);
        PageView* nv = fw.view->OnNewWindow();
        ASSERT_NE(nv, nullptr);
        EXPECT_EQ(nv->checkAsAutoPopup(), c.automatic) << c.filterRefresh << c.link;
    }
}

TEST_F(PageViewTest, AutomaticPopupIsCheckedAtItsFirstNavigation) {
    // No mouse or key event is sent in this test, so each window requested below is marked as
    // automatic.
    browser.settings.KillPop = browser.settings.KillAutoWin = 1;
    view.SetProgress(viewprogress::Done);
    // A popup is blocked only if its address is not excepted and the confirmation, true here,
    // agrees to block it. If either fails, the window is shown like any other.
    struct Case {
        bool excepted, confirm, blocked;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        // The cases share one browser, so the exception list and the record are emptied each time.
        // Windows pile up across the cases, which is why the popup's own window is found through
        // WindowOf.
        browser.popups.excepted.clear();
        if (c.excepted) browser.popups.excepted.insert("http://ads.example/pop");
        browser.popups.confirm = c.confirm;
        browser.popups.recorded.clear();
        PageView* nv = view.OnNewWindow();
        ASSERT_NE(nv, nullptr);
        ASSERT_TRUE(nv->checkAsAutoPopup());
        FakeWindow& pw = *browser.WindowOf(nv);
        EXPECT_EQ(nv->OnBeforeNavigate(Nav("http://ads.example/pop")), c.blocked);
        // The mark is cleared after the first check whatever the verdict, so later navigations of
        // an accepted popup are not judged again.
        EXPECT_FALSE(nv->checkAsAutoPopup());
        EXPECT_EQ(nv->closing(), c.blocked);
        EXPECT_EQ(pw.host.shownFirst.has_value(), !c.blocked);
        if (c.blocked) {
            // Blocked automatic popups are recorded with kind 0. A page refused because it is
            // listed gets kind 2 in the test for listed pages.
            EXPECT_EQ(browser.popups.recorded,
                      (std::vector<std::pair<std::string, int>>{{"http://ads.example/pop", 0}}));
            EXPECT_EQ(browser.popups.confirmations.back(),
                      std::make_pair(std::string("http://ads.example/pop"), true));
            // Its window was refused and goes without ever being shown.
            EXPECT_EQ(nv->OnNewWindow(), nullptr);
        }
    }
}

TEST_F(PageViewTest, AutomaticWindowWithAKnownAddressIsJudgedBeforeItIsMade) {
    browser.settings.KillPop = browser.settings.KillAutoWin = 1;
    view.SetProgress(viewprogress::Done);
    // The same verdicts as for a popup judged at its first navigation, but here OnNewWindow is
    // given the URL. A refusal can therefore return null without creating a window that would have
    // to be closed again.
    struct Case {
        bool excepted, confirm, made;
    } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        browser.popups.excepted.clear();
        if (c.excepted) browser.popups.excepted.insert("http://ads.example/pop");
        browser.popups.confirm = c.confirm;
        browser.popups.recorded.clear();
        // Windows accepted in earlier cases are still in the list, so the check compares against
        // the count just before the request instead of a fixed number.
        const std::size_t before = browser.windows.size();
        PageView* nv = view.OnNewWindow("http://ads.example/pop");
        EXPECT_EQ(nv != nullptr, c.made);
        EXPECT_EQ(browser.windows.size(), before + (c.made ? 1 : 0));
        if (!c.made) {
            EXPECT_EQ(browser.popups.recorded,
                      (std::vector<std::pair<std::string, int>>{{"http://ads.example/pop", 0}}));
        } else {
            // Already judged: its first navigation is not asked again.
            EXPECT_FALSE(nv->checkAsAutoPopup());
            EXPECT_TRUE(browser.popups.recorded.empty());
        }
    }
}

TEST_F(PageViewTest, WindowOfTheDownloadManagerScriptIsNotAPopup) {
    browser.settings.KillPop = browser.settings.KillAutoWin = 1;
    // The fields are the manager's index, its script element and the file types it takes. The
    // index is not zero, so a manager is selected.
    browser.manager = {1,
                       "<script language=\"javascript\">send('%download_url','%download_info')"
                       "</script>",
                       ".ZIP;.EXE"};
    view.SetProgress(viewprogress::Done);
    // The link under the cursor differs from the requested URL on purpose: the script below must
    // receive the link's address and text, not a.zip.
    w.page.linkUnderCursor = PageLink{"http://x.example/a'b.zip", "Get \"it\""};
    EXPECT_TRUE(view.OnBeforeNavigate(Nav("http://x.example/a.zip")));
    ASSERT_EQ(w.page.scripts.size(), 1u);
    EXPECT_EQ(w.page.scripts[0], "send('http://x.example/a\\'b.zip','Get \\\"it\\\"')");
    PageView* nv = view.OnNewWindow();
    ASSERT_NE(nv, nullptr);
    // The manager's script may open a window of its own, and that one must not be blocked as a
    // popup. The permission is used up by this request, so the next window is judged as usual.
    EXPECT_FALSE(nv->checkAsAutoPopup());
    // Only that once.
    PageView* again = view.OnNewWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->checkAsAutoPopup());
}

TEST_F(PageViewTest, DownloadFromAWindowWithoutDocumentRunsInTheActivePage) {
    browser.manager = {1, "<script language=javascript>get('%download_url')</script>", ".EXE"};
    FakeWindow& active = browser.Open();
    browser.active = &active;
    // A view without a document has nowhere to run the script. It is run in the browser's active
    // page instead, and the empty window, which was only there for the download, closes.
    w.page.document = false;
    EXPECT_TRUE(view.OnBeforeNavigate(Nav("http://x.example/setup.exe")));
    EXPECT_TRUE(view.closing());
    EXPECT_TRUE(w.page.scripts.empty());
    EXPECT_EQ(active.page.scripts, std::vector<std::string>{"get('http://x.example/setup.exe')"});
    // Ctrl held or a type not listed: the engine takes it.
    FakeWindow& other = browser.Open();
    // Only the last extension counts: a.exe.txt is a .txt file, so the .exe inside its name does
    // not send it to the manager.
    EXPECT_FALSE(other.view->OnBeforeNavigate(Nav("http://x.example/a.exe.txt")));
    other.host.ctrl = true;
    EXPECT_FALSE(other.view->OnBeforeNavigate(Nav("http://x.example/setup.exe")));
}

TEST_F(PageViewTest, DuplicatePopupClosesAndShowsTheOpenTab) {
    browser.settings.KillPop = browser.settings.KillDupWin = 1;
    browser.popups.duplicates["http://a.example/dup"] = 2;
    Click();
    PageView* nv = view.OnNewWindow();
    ASSERT_NE(nv, nullptr);
    FakeWindow& pw = *browser.WindowOf(nv);
    EXPECT_TRUE(nv->OnBeforeNavigate(Nav("http://a.example/dup")));
    EXPECT_TRUE(nv->blockedAsPopup());
    // The tab is activated through the popup's own host, not through that of the window which
    // opened it.
    EXPECT_EQ(pw.host.activatedTabs, std::vector<int>{2});
    EXPECT_TRUE(nv->closing());
    EXPECT_FALSE(pw.host.shownFirst.has_value());

    // Not a duplicate: shown, and only the first navigation is tested.
    PageView* ok = view.OnNewWindow();
    FakeWindow& okw = *browser.WindowOf(ok);
    EXPECT_FALSE(ok->OnBeforeNavigate(Nav("http://a.example/new")));
    EXPECT_TRUE(okw.host.shownFirst.has_value());
    // This URL is the known duplicate, yet it is accepted: the popup has already made its first
    // navigation, and from then on the user may go where they like in it.
    EXPECT_FALSE(ok->OnBeforeNavigate(Nav("http://a.example/dup")));
    EXPECT_TRUE(okw.host.activatedTabs.empty());
}

TEST_F(PageViewTest, ListedPageIsRefusedAtNavigationAndAtCompletion) {
    browser.settings.KillPop = browser.settings.KillListWin = 1;
    browser.popups.listed.insert("http://ads.example/");
    // The list applies even to a load the program started itself, unlike the rule for locked
    // windows, which lets such a load pass.
    view.Navigate("http://ads.example/");
    EXPECT_TRUE(view.OnBeforeNavigate(Nav("http://ads.example/")));
    EXPECT_TRUE(view.closing());
    EXPECT_EQ(browser.popups.recorded.back(),
              std::make_pair(std::string("http://ads.example/"), 2));

    FakeWindow& other = browser.Open();
    other.page.location = "http://ads.example/";
    // OnBeforeNavigate is left out here, so this checks the second barrier: a listed page that got
    // past the first one is still refused when it completes, and the progress ends at Done.
    other.view->OnNavigateComplete(0, "http://ads.example/");
    other.view->OnDocumentComplete(0, "http://ads.example/");
    EXPECT_TRUE(other.view->closing());
    EXPECT_EQ(other.view->progress(), viewprogress::Done);
}

TEST_F(PageViewTest, HiddenOrBlockedWindowClosesAtNavigationComplete) {
    w.host.visible = false;
    w.page.location = "http://a.example/";
    view.OnNavigateComplete(0, "http://a.example/");
    EXPECT_TRUE(view.closing());
    // A window that closes because it is hidden does not count as a change to the saved session.
    EXPECT_EQ(w.host.sessionDirty, 0);

    FakeWindow& shown = browser.Open();
    shown.host.visible = true;
    shown.page.location = "https://a.example/";
    shown.view->SetActive(true);
    // The URL is https in each case, so the result must come from the protocol name the engine
    // reports. That name depends on the language of the system, hence the Chinese forms next to
    // the English one.
    struct Case {
        const char* protocol;
        bool secure;
    } cases[] = {{"HyperText Transfer Protocol with Privacy", true},
                 {"安全私人验证协议", true},
                 {"保密超文本传输协议", true},
                 {"HyperText Transfer Protocol", false}};
    for (const Case& c : cases) {
        shown.page.protocol = c.protocol;
        shown.view->OnNavigateComplete(0, "https://a.example/");
        EXPECT_EQ(shown.view->securePage(), c.secure) << c.protocol;
        EXPECT_EQ(shown.host.secure, c.secure);
    }
    EXPECT_FALSE(shown.view->closing());
    // One mark for each of the four completed navigations of the visible window.
    EXPECT_EQ(shown.host.sessionDirty, 4);
}

// ---- completion ----

TEST_F(PageViewTest, BlankPageShowsAUrlFromTheClipboard) {
    // Mode 1 shows clipboard text only if it looks like a URL, mode 2 shows other text as well,
    // and mode 0 ignores the clipboard. Where nothing fits, the address stays about:blank.
    struct Case {
        int mode;
        const char* clip;
        const char* shown;
    } cases[] = {{1, "www.x.example", "www.x.example"},
                 {1, "hello there", "about:blank"},
                 {2, "hello there", "hello there"},
                 {0, "www.x.example", "about:blank"},
                 {1, "", "about:blank"},
                 {2, "C:\\", "C:\\"}};
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.BlankMonitorClip = c.mode;
        FakeWindow& fw = b.Open();
        fw.view->SetActive(true);
        fw.host.clipboard = c.clip;
        fw.page.location = "about:blank";
        fw.view->OnNavigateComplete(0, "about:blank");
        fw.view->OnDocumentComplete(0, "about:blank");
        // Compares the whole list, so the address bar has to be written exactly once: showing
        // about:blank first and the clipboard text after it would fail.
        EXPECT_EQ(fw.host.addresses, std::vector<std::string>{c.shown}) << c.mode << c.clip;
        EXPECT_EQ(fw.host.lastShownProgress.back(), -1);
    }
}

TEST_F(PageViewTest, TopDocumentCompletionRunsTheCompletionSteps) {
    browser.settings.LockHomepage = 1;
    view.SetActive(true);
    view.SetPendingCommand(cmd::SaveAs);
    w.page.location = "http://a.example/";
    // The number identifies the browser object a callback is about. The first one to complete its
    // navigation, 7, is the top page, and 8 is a frame inside it. Only the document completion of
    // 7 may finish the page.
    view.OnNavigateComplete(7, "http://a.example/");
    view.OnNavigateComplete(8, "http://a.example/frame");
    // A frame completes first: nothing of the page's completion yet.
    view.OnDocumentComplete(8, "http://a.example/frame");
    EXPECT_TRUE(w.host.addresses.empty());
    EXPECT_EQ(view.pendingCommand(), cmd::SaveAs);
    view.OnDocumentComplete(7, "http://a.example/");
    EXPECT_EQ(w.host.addresses, std::vector<std::string>{"http://a.example/"});
    EXPECT_EQ(view.currentUrl(), "http://a.example/");
    EXPECT_EQ(view.progress(), viewprogress::Done);
    // The pending save had to wait for the whole page. It is sent once, after the window has been
    // activated, and then cleared so that the next load does not repeat it.
    EXPECT_EQ(w.host.sent, std::vector<int>{cmd::SaveAs});
    EXPECT_EQ(w.host.activations, 1);
    EXPECT_EQ(view.pendingCommand(), 0);
    EXPECT_EQ(w.host.guards, 1);
    EXPECT_EQ(w.host.imageReloads, 1);
    EXPECT_TRUE(w.page.scripts.empty()); // not a window the engine opened
}

TEST_F(PageViewTest, EnginePopupGetsItsScrollBarsBack) {
    // Being opened by the engine is what makes the difference: the fixture's own window completes
    // a page without running a script, while this one runs exactly one that turns scroll bars on.
    PageView* nv = view.OnNewWindow();
    FakeWindow& pw = *browser.WindowOf(nv);
    pw.page.location = "http://a.example/pop";
    nv->OnNavigateComplete(0, "http://a.example/pop");
    nv->OnDocumentComplete(0, "http://a.example/pop");
    ASSERT_EQ(pw.page.scripts.size(), 1u);
    EXPECT_NE(pw.page.scripts[0].find("'scroll','yes'"), std::string::npos);
}

// ---- progress and tab images ----

TEST_F(PageViewTest, ProgressArithmeticAndTabImages) {
    // Progress is a percentage capped at 100: 250 of 200 would be 125 and gives 100. A maximum
    // below 100 or a negative progress gives -10. The image follows in thirds: 33 is still image
    // 1, 34 is image 2 and 68 is image 3.
    struct Step {
        int progress, max;
        int expectProgress;
        int expectIcon;
    };
    const Step steps[] = {
        {0, 100, 0, 1},     {33, 100, 33, 1},           {34, 100, 34, 2}, {68, 100, 68, 3},
        {250, 200, 100, 3}, {1000000, 10000000, 10, 1}, {50, 99, -10, 1}, {10, 100, 10, 1},
        {-1, 100, -10, 1},  {10, 100, 10, 1},           {0, 0, -10, 5},
    };
    w.page.location = "http://a.example/";
    // A real address is needed for the last step: on about:blank the finished image 5 would not be
    // set.
    view.SetCurrentUrl("http://a.example/");
    // The steps run on one view and build on each other, so their order is part of the test.
    for (const Step& s : steps) {
        view.OnProgressChange(s.progress, s.max);
        EXPECT_EQ(view.progress(), s.expectProgress) << s.progress << "/" << s.max;
        EXPECT_EQ(view.tabIcon(), s.expectIcon) << s.progress << "/" << s.max;
    }
}

TEST_F(PageViewTest, FinishedProgressImageByWindowState) {
    // Progress 0 of 0 means finished; 5 of 0 does not and leaves the image alone. A finished tab
    // gets 5 if inactive, -1 if active, 4 if locked and 6 if protected. A tab that had image 0, or
    // shows about:blank, keeps what it has.
    struct Case {
        bool active, locked, isProtected;
        int iconBefore, progress, max;
        const char* url;
        int expectIcon;
    } cases[] = {
        {false, false, false, 3, 0, 0, "http://a/", 5},
        {false, false, false, 3, 5, 0, "http://a/", 3},
        {false, false, false, 3, 0, 0, "about:blank", 3},
        {false, false, false, 0, 0, 0, "http://a/", 0},
        {true, false, false, 3, 0, 0, "http://a/", -1},
        {true, false, false, 0, 0, 0, "http://a/", 0},
        {true, true, false, 3, 0, 0, "http://a/", 4},
        {false, false, true, 3, 0, 0, "http://a/", 6},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.UseFlyingFilter = 1;
        FakeWindow& fw = b.Open();
        fw.host.tabStyle = 2;
        fw.view->SetActive(c.active);
        fw.host.locked = c.locked;
        fw.host.isProtected = c.isProtected;
        fw.view->SetCurrentUrl(c.url);
        fw.view->SetTabIcon(c.iconBefore);
        fw.view->SetProgress(50);
        fw.view->OnProgressChange(c.progress, c.max);
        EXPECT_EQ(fw.view->tabIcon(), c.expectIcon) << c.active << c.iconBefore << c.url;
        // A change of sign re-lays the tabs out in style 2.
        const bool signChange = c.iconBefore * c.expectIcon <= 0 && c.iconBefore != c.expectIcon;
        // From 3 to -1 the product is -3, so the tabs are laid out again. From 0 to 0 the product
        // is 0 as well, but nothing changed, and from 3 to 5 the sign stays the same.
        EXPECT_EQ(fw.host.relayouts, signChange ? 1 : 0);
        // The filter runs on a real finish only, and also when the tab image stays as it was.
        EXPECT_EQ(fw.host.filters, c.progress == 0 && c.max == 0 ? 1 : 0);
    }
}

TEST_F(PageViewTest, CompletionFocusesThePageOrTheAddressBar) {
    // A finished page takes the focus, unless the user is already in the address bar, where it
    // would interrupt their typing. A blank page sends the focus to the address bar, as there is
    // nothing to read.
    struct Case {
        const char* url;
        bool focusInBar;
        int page, address;
    } cases[] = {
        {"http://a/", false, 1, 0}, {"http://a/", true, 0, 0}, {"about:blank", false, 0, 1}};
    for (const Case& c : cases) {
        FakeBrowser b;
        FakeWindow& fw = b.Open();
        fw.view->SetActive(true);
        fw.view->SetCurrentUrl(c.url);
        fw.host.focusInBar = c.focusInBar;
        fw.view->OnProgressChange(0, 0);
        EXPECT_EQ(fw.host.focusPage, c.page) << c.url << c.focusInBar;
        EXPECT_EQ(fw.host.focusAddress, c.address);
    }
}

// ---- title ----

TEST_F(PageViewTest, TitleSetsCaptionTabLabelAndAddress) {
    // ShowIndex puts the tab number in front, giving "3-News". A title chosen by the user wins
    // over the page's: no label is set and the caption flag is false, although the caption is not
    // forbidden in that case.
    struct Case {
        int forbidMainTitle, showIndex, autoTab;
        bool customTitle;
        std::vector<std::string> labels;
        bool caption;
        int relayouts;
    } cases[] = {{0, 1, 1, false, {"3-News"}, true, 0},
                 {1, 0, 0, false, {"News"}, false, 1},
                 {0, 1, 1, true, {}, false, 0}};
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.ForbidMainTitle = c.forbidMainTitle;
        b.settings.ShowIndex = c.showIndex;
        b.settings.AutoTab = c.autoTab;
        FakeWindow& fw = b.Open();
        fw.host.tabNumber = 3;
        fw.host.customTitle = c.customTitle;
        fw.view->SetActive(true);
        fw.page.location = "http://a.example/";
        fw.view->OnTitleChange("News");
        EXPECT_EQ(fw.host.tabLabels, c.labels);
        EXPECT_EQ(fw.host.titles.back(), std::make_pair(std::string("News"), c.caption));
        EXPECT_EQ(fw.host.storedUrl, "http://a.example/");
        EXPECT_EQ(fw.host.addresses, std::vector<std::string>{"http://a.example/"});
        EXPECT_EQ(fw.host.relayouts, c.relayouts);
        // The same URL again does not touch the address bar.
        fw.view->OnTitleChange("News 2");
        EXPECT_EQ(fw.host.addresses.size(), 1u);
    }
}

// ---- own history ----

std::string PageUrl(int i) {
    return "http://h.example/" + std::to_string(i);
}

TEST_F(PageViewTest, OwnHistoryAfterTwoStepsBackThenNavigateKeepsNineEntries) {
    // Plays one complete load. The history length, the location and the two command states are set
    // before OnNavigateComplete, because from them the view works out whether it moved within its
    // history or reached a new page. The title is T plus whatever follows the last slash.
    auto load = [&](const std::string& url, int length, bool back, bool forward) {
        w.page.historyLength = length;
        w.page.location = url;
        view.OnCommandStateChange(enginecmd::Back, back);
        view.OnCommandStateChange(enginecmd::Forward, forward);
        view.OnNavigateComplete(0, url);
        view.OnTitleChange("T" + url.substr(url.rfind('/') + 1));
        view.OnDocumentComplete(0, url);
    };
    for (int i = 1; i <= 12; ++i)
        load(PageUrl(i), i, i > 1, false);
    auto back = view.BackMenu();
    // Page 12 is current, so the menu starts with 11 and, being limited to nine entries, ends with
    // 3.
    ASSERT_EQ(back.size(), 9u);
    EXPECT_EQ(back[0].url, PageUrl(11));
    EXPECT_EQ(back[0].title, "T11");
    EXPECT_EQ(back[8].url, PageUrl(3));

    view.GoToBackEntry(1); // two steps
    // Menu positions count from 0 at the nearest page, so entry 1 means two steps, and the engine
    // is told to go back twice.
    EXPECT_EQ(w.page.backs, 2);
    // The length is still 12 and both directions are possible, which tells the view that it moved
    // inside its history. The menu now holds 9 down to 1, so the view must have kept pages 1 and 2
    // although the earlier menu did not show them.
    load(PageUrl(10), 12, true, true);
    back = view.BackMenu();
    ASSERT_EQ(back.size(), 9u);
    EXPECT_EQ(back[0].url, PageUrl(9));
    ASSERT_FALSE(view.ForwardMenu().empty());
    EXPECT_EQ(view.ForwardMenu()[0].url, PageUrl(11));

    // Leaving page 10 for a new page cuts off 11 and 12: ten old pages and the new one make a
    // length of 11, and Forward is no longer possible. The back menu then runs from 10 down to 2.
    load("http://h.example/new", 11, true, false);
    back = view.BackMenu();
    ASSERT_EQ(back.size(), 9u);
    EXPECT_EQ(back[0].url, PageUrl(10));
    EXPECT_EQ(back[0].title, "T10");
    EXPECT_TRUE(view.ForwardMenu().empty());
}

TEST_F(PageViewTest, TravelLogServesTheMenusWhenPresent) {
    testing::FakeTravelLog log;
    // Twelve entries are more than the menu shows, and each second one has no title, so both the
    // limit of nine and the use of the URL as title are covered.
    for (int i = 0; i < 12; ++i)
        log.back.push_back({i % 2 ? "" : "T", PageUrl(i)});
    log.ahead.push_back({"A", PageUrl(99)});
    w.page.log = &log;
    w.page.historyLength = 5;
    w.page.location = PageUrl(1);
    view.OnNavigateComplete(0, PageUrl(1));
    const auto back = view.BackMenu();
    ASSERT_EQ(back.size(), 9u);
    EXPECT_EQ(back[1].title, PageUrl(1)); // untitled: its URL
    EXPECT_EQ(view.ForwardMenu().size(), 1u);
    view.GoToBackEntry(2);
    view.GoToForwardEntry(0);
    // Entry 2 of the back menu is three steps back, hence -3, and entry 0 of the forward menu is
    // one step ahead. The log makes the jump in one go, which is why no single back step is
    // counted.
    EXPECT_EQ(log.offsets, (std::vector<int>{-3, 1}));
    EXPECT_EQ(w.page.backs, 0);
}

// ---- web proxy ----

TEST_F(PageViewTest, WebProxyRewritesTheUrl) {
    // %s inserts the URL percent-encoded and %S inserts it as it is; a template without either
    // gets the URL appended. A %s at the very start is not treated as a placeholder. URLs that
    // already go through the proxy and ftp URLs are left alone, and with proxyOnly they are not
    // loaded at all.
    struct Case {
        const char* proxy;
        const char* url;
        bool proxyOnly;
        std::vector<std::string> navigated;
    } cases[] = {
        {"http://p.example/?u=%s",
         "http://a.com/b",
         false,
         {"http://p.example/?u=http%3A%2F%2Fa.com%2Fb"}},
        {"http://p.example/%S", "www.a.com/x", false, {"http://p.example/http://www.a.com/x"}},
        {"http://p.example/go?", "https://a.com", false, {"http://p.example/go?https://a.com"}},
        {"%shttp://p.example/", "http://a.com", false, {"%shttp://p.example/http://a.com"}},
        {"http://p.example/?u=", "http://p.example/?u=x", false, {"http://p.example/?u=x"}},
        {"http://p.example/?u=", "http://p.example/?u=x", true, {}},
        {"http://p.example/?u=", "ftp://a.com/", false, {"ftp://a.com/"}},
        {"http://p.example/?u=", "ftp://a.com/", true, {}},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        FakeWindow& fw = b.Open();
        fw.view->SetWebProxy(true, c.proxy);
        fw.view->Navigate(c.url, c.proxyOnly);
        EXPECT_EQ(fw.page.navigations, c.navigated) << c.proxy << " " << c.url;
        // The view remembers the address that was asked for, not the rewritten one. This and the
        // Started state hold even where proxyOnly kept the page from being loaded.
        EXPECT_EQ(fw.view->currentUrl(), c.url);
        EXPECT_EQ(fw.view->progress(), viewprogress::Started);
    }
}

TEST_F(PageViewTest, EnableWebProxyCommand) {
    // With no template set, the command still counts as handled, but it shows a message and the
    // proxy stays off.
    EXPECT_TRUE(view.RunCommand(cmd::EnableWebProxy));
    EXPECT_EQ(w.host.messages, std::vector<int>{viewmsg::SelectProxyFirst});
    EXPECT_FALSE(view.CommandChecked(cmd::EnableWebProxy));

    browser.settings.DefaultWebProxy = "http://p.example/?u=";
    view.SetCurrentUrl("http://a.com/");
    view.RunCommand(cmd::EnableWebProxy);
    EXPECT_TRUE(view.CommandChecked(cmd::EnableWebProxy));
    EXPECT_EQ(view.webProxyTemplate(), "http://p.example/?u=");
    // Switching the proxy on loads the current page again through it.
    EXPECT_EQ(w.page.navigations, std::vector<std::string>{"http://p.example/?u=http://a.com/"});
    view.RunCommand(cmd::EnableWebProxy);
    EXPECT_FALSE(view.webProxyOn());

    view.SetCurrentUrl("about:blank");
    view.RunCommand(cmd::EnableWebProxy);
    EXPECT_TRUE(view.webProxyOn());
    // Still the one navigation from the first switch-on: neither turning the proxy off nor turning
    // it on over a blank page loads anything.
    EXPECT_EQ(w.page.navigations.size(), 1u);
}

// ---- status text ----

TEST_F(PageViewTest, DisScrollTextKeepsOnlyTheEnginesTexts) {
    // The filter drops scrolling texts written by page scripts and keeps those that look like the
    // engine's. A scheme has to come early: :// at position 10 passes, at position 11 it does not.
    // Messages in Chinese are recognised too.
    struct Case {
        const char* text;
        bool shown;
    } cases[] = {
        {"Done", true},
        {"http://a.example/page", true},
        {"Welcome to my home page!!!", false},
        {"0123456789a://x", false},
        {"0123456789://x", true},
        {"about:blank", true},
        {"Shortcut to x", true},
        {"正在打开网页 http", true},
        {"3 项剩余", true},
        {"2 items remaining", true},
        {"go mailto:x@y", true},
        {"javascript:void(0)", true},
        {"download of x", true},
        {"Downloads", false},
    };
    for (const Case& c : cases) {
        for (int filter : {0, 1}) {
            FakeBrowser b;
            b.settings.DisScrollText = filter;
            FakeWindow& fw = b.Open();
            fw.view->SetActive(true);
            fw.view->OnStatusTextChange(c.text);
            const bool expect = filter == 0 || c.shown;
            EXPECT_EQ(fw.host.statusTexts.size(), expect ? 1u : 0u) << filter << " " << c.text;
        }
    }
    // Inactive windows show nothing; two empty texts in a row show once.
    view.OnStatusTextChange("Done");
    EXPECT_TRUE(w.host.statusTexts.empty());
    view.SetActive(true);
    // This first empty text is dropped as well, since nothing has been shown that it could clear.
    // After "x" an empty text does matter, because it wipes the old one, and the one after it is
    // dropped again.
    view.OnStatusTextChange("");
    view.OnStatusTextChange("x");
    view.OnStatusTextChange("");
    view.OnStatusTextChange("");
    EXPECT_EQ(w.host.statusTexts, (std::vector<std::string>{"x", ""}));
}

// ---- outside the view: FTP and folders ----

TEST_F(PageViewTest, FtpAndFolderUrlsGoOutside) {
    struct Case {
        int ftpType;
        const char* exe;
        bool runs;
        const char* url;
        bool cancelled;
        std::vector<std::string> opened;
        std::vector<std::string> args;
        std::vector<int> messages;
    } cases[] = {
        {1, "", true, "ftp://h.example/f", true, {"ftp://h.example/f"}, {}, {}},
        {2, "/opt/ftp", true, "ftp.h.example/pub", true, {}, {"ftp://ftp.h.example/pub"}, {}},
        {2,
         "/nonexistent/ftp",
         false,
         "ftp://h.example/",
         true,
         {},
         {"ftp://h.example/"},
         {viewmsg::FtpOpenError}},
        {2, "", true, "ftp://h.example/", true, {}, {}, {}},
        {0, "", true, "ftp://h.example/", false, {}, {}, {}},
        {0, "", true, "file:///home/u/docs/", true, {"file:///home/u/docs/"}, {}, {}},
        {0, "", true, "file:///home/u/a.htm", false, {}, {}, {}},
        {0, "", true, "C:", true, {"C:"}, {}, {}},
        {0, "", true, "file:///home/u.d/x", true, {"file:///home/u.d/x"}, {}, {}},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.FtpOpenType = c.ftpType;
        b.settings.FtpExePath = c.exe;
        b.shell.runResult = c.runs;
        FakeWindow& fw = b.Open();
        EXPECT_EQ(fw.view->OnBeforeNavigate(Nav(c.url)), c.cancelled) << c.url;
        EXPECT_EQ(b.shell.opened, c.opened) << c.url;
        // The list of runs is empty in the cases where no program is started, so its first element
        // is read only if there is one. A failed start is recorded too, and its navigation stays
        // cancelled.
        EXPECT_EQ(b.shell.runs.empty() ? std::vector<std::string>{} : b.shell.runs[0].args, c.args)
            << c.url;
        EXPECT_EQ(fw.host.messages, c.messages) << c.url;
    }
}

// ---- keys and commands ----

TEST_F(PageViewTest, CtrlLeftRightSwitchWindowsUnlessTypingInAField) {
    // Inside a text field these keys move the cursor by words, so the view must leave them to the
    // page there. The return value says whether the key was used up, and it must be true exactly
    // when a command was posted.
    struct Case {
        int key;
        bool ctrl;
        TextField field;
        std::vector<int> posted;
    } cases[] = {{viewkey::Left, true, TextField::None, {cmd::PreviousWindow}},
                 {viewkey::Right, true, TextField::None, {cmd::NextWindow}},
                 {viewkey::Left, true, TextField::Input, {}},
                 {viewkey::Right, true, TextField::TextArea, {}},
                 {viewkey::Right, false, TextField::None, {}}};
    for (const Case& c : cases) {
        FakeBrowser b;
        FakeWindow& fw = b.Open();
        fw.page.textField = c.field;
        EXPECT_EQ(fw.view->OnKeyDown(c.key, c.ctrl), !c.posted.empty());
        EXPECT_EQ(fw.host.posted, c.posted);
    }
}

TEST_F(PageViewTest, EnterCountsAsInputForTheClickWindow) {
    browser.settings.KillPop = browser.settings.KillAutoWin = 1;
    view.SetProgress(viewprogress::Done);
    // Both calls return false so that the page still receives the key, but the view remembers it
    // as input. A window that a form or link opens 100 ms later is then not taken for a popup.
    EXPECT_FALSE(view.OnKeyDown(viewkey::Enter, false));
    EXPECT_FALSE(view.OnKeyUp(viewkey::Enter));
    browser.clock.Advance(100ms);
    EXPECT_FALSE(view.OnNewWindow()->checkAsAutoPopup());
}

TEST_F(PageViewTest, ViewCommands) {
    const std::pair<int, EngineCommand> engine[] = {
        {cmd::EditCopy, EngineCommand::Copy},      {cmd::EditCut, EngineCommand::Cut},
        {cmd::EditPaste, EngineCommand::Paste},    {cmd::EditSelectAll, EngineCommand::SelectAll},
        {cmd::EditFind, EngineCommand::Find},      {cmd::SaveAs, EngineCommand::SaveAs},
        {cmd::SaveHtml, EngineCommand::SaveHtml},  {cmd::PageSetup, EngineCommand::PageSetup},
        {cmd::Property, EngineCommand::Properties}};
    for (const auto& [id, command] : engine) {
        EXPECT_TRUE(view.RunCommand(id));
        EXPECT_EQ(w.page.commands.back(), command) << id;
    }
    // Switching windows is not the view's job, so it reports the command as not handled.
    EXPECT_FALSE(view.RunCommand(cmd::NextWindow));

    // Going back depends on what the engine last reported. Until it reports that Back is possible,
    // the command is disabled, and running it must not reach the page.
    EXPECT_FALSE(view.CommandEnabled(cmd::Back));
    view.RunCommand(cmd::Back);
    EXPECT_EQ(w.page.backs, 0);
    view.OnCommandStateChange(enginecmd::Back, true);
    view.OnCommandStateChange(enginecmd::Forward, true);
    EXPECT_TRUE(view.CommandEnabled(cmd::Back));
    EXPECT_TRUE(view.CommandEnabled(cmd::Forward));
    view.RunCommand(cmd::Back);
    view.RunCommand(cmd::Forward);
    EXPECT_EQ(w.page.backs, 1);
    EXPECT_EQ(w.page.forwards, 1);
}

TEST_F(PageViewTest, PageScriptClosingItsWindowClosesThePageWindow) {
    view.OnControlDestroyed();
    EXPECT_TRUE(view.closing());
    EXPECT_EQ(w.host.closeRequests, 1);
}

// ---- download-all mode ----

TEST_F(PageViewTest, DownloadAllModeChoosesFlagsByKindOfPage) {
    // The change between kinds of page decides. With DownAll 1, going from the web to a local file
    // gives 112, while the intranet counts as web. With DownAll 2, going from a local file to the
    // intranet gives 112 as well. Otherwise the DefaultProperty value is used.
    struct Case {
        int downAll;
        const char* from;
        const char* to;
        int expect;
    } cases[] = {
        {1, "http://www.a.com/", "file:///home/u/a.htm", 112},
        {1, "file:///home/u/a.htm", "http://www.a.com/", 0x10},
        {1, "file:///home/u/a.htm", "http://intranet/x", 0x10},
        {2, "file:///home/u/a.htm", "http://intranet/x", 112},
        {2, "http://intranet/", "http://www.a.com/", 0x10},
        {0, "http://www.a.com/", "file:///home/u/a.htm", 0x10},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.DownAll = c.downAll;
        b.settings.DefaultProperty = 0x10;
        b.settings.OpenFolderOut = 0;
        FakeWindow& fw = b.Open();
        fw.view->SetCurrentUrl(c.from);
        // The first call loads the page the user comes from, so that the second one is a real
        // change from one kind to the other.
        fw.view->OnBeforeNavigate(Nav(c.from));
        fw.view->OnBeforeNavigate(Nav(c.to));
        EXPECT_EQ(fw.view->downloadFlags(), c.expect) << c.downAll << c.from << " " << c.to;
    }
}

// ---- DownManager.ini ----

TEST(DownloadManagerTest, LoadsTheSelectedManager) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("ravelo-dm-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    // ManagerIndex picks the script, so 2 reads S2. The two characters \n in the file become a CR
    // LF pair, and the types are turned to upper case. Index 0, an index without a script such as
    // 3, and an empty file all give no manager and the default types.
    struct Case {
        const char* text;
        int index;
        const char* script;
        const char* types;
    } cases[] = {
        {"[DownManager]\nManagerIndex=2\nS1=<script>a</script>\nS2=<script>x\\ny</script>\n"
         "MonitorFileType=.zip;.iso\n",
         2, "<script>x\r\ny</script>", ".ZIP;.ISO"},
        {"[DownManager]\nManagerIndex=0\nS1=<script>a</script>\n", 0, "", ".ZIP;.RAR;.EXE"},
        {"[DownManager]\nManagerIndex=3\nS1=<script>a</script>\n", 0, "", ".ZIP;.RAR;.EXE"},
        {"", 0, "", ".ZIP;.RAR;.EXE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto path = dir / ("DownManager" + std::to_string(n++) + ".ini");
        // The unnamed stream is destroyed at the end of this statement, which writes and closes
        // the file before it is read on the next line.
        std::ofstream(path) << c.text;
        const DownloadManager m = LoadDownloadManager(IniFile(path));
        EXPECT_EQ(m.managerIndex, c.index) << c.text;
        EXPECT_EQ(m.script, c.script);
        EXPECT_EQ(m.monitorFileType, c.types);
    }
    std::filesystem::remove_all(dir);
}

TEST(DownloadManagerTest, MonitoredTypesAndSafeScriptValues) {
    const std::pair<const char*, bool> types[] = {
        {"http://a/x.zip", true}, {"http://a/x.ZIP", true},     {"http://a/x.zi", false},
        {"http://a/x.exe", true}, {"http://a/x.zipx", false},   {"http://a/x", false},
        {"http://a/x.rar", true}, {"http://a/x.zip?a=1", false}};
    // Extensions are compared as whole entries, without regard to case, and the list may use
    // semicolons or spaces. So .zi does not match .ZIP, and .zipx matches neither .ZIP nor .ZIPX2.
    // A query after the name means the URL no longer ends in the type.
    for (const auto& [url, monitored] : types)
        EXPECT_EQ(IsMonitoredFileType(url, ".ZIPX2;.ZIP;.RAR .EXE", false), monitored) << url;

    // Besides quotes and backslashes, < and > are written as \x3C and \x3E, so a link text
    // containing </script> cannot end the script element. The line break becomes \n, because a raw
    // one would break the string.
    EXPECT_EQ(FillManagerScript("f('%download_url',\"%download_info\")", "http://a/'+alert(1)+'\\",
                                "</script>\n\"x\""),
              "f('http://a/\\'+alert(1)+\\'\\\\',\"\\x3C/script\\x3E\\n\\\"x\\\"\")");
    // A value holding a placeholder stays as it is.
    EXPECT_EQ(FillManagerScript("%download_url|%download_info", "%download_info", "i"),
              "%download_info|i");
    // The literal is split because b is a hex digit and would otherwise be read as part of \xa8.
    // The three bytes e2 80 a8 are U+2028, which JavaScript treats as a line end, so it has to be
    // escaped like one.
    EXPECT_EQ(JsStringContent("a\x01\xe2\x80\xa8"
                              "b"),
              "a\\x01\\u2028b");

    // Tag, attribute name and language are matched without regard to case, and the language is
    // returned in lower case. An element without a language, or with one other than JavaScript,
    // gives no result, so its code would not be run.
    const auto element = ParseScriptElement("<SCRIPT Language=\"JavaScript\">go()</Script>");
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(element->language, "javascript");
    EXPECT_EQ(element->code, "go()");
    EXPECT_FALSE(ParseScriptElement("<script>go()</script>").has_value());
    EXPECT_FALSE(ParseScriptElement("<script language=vbscript></script>").has_value());
}

} // namespace
} // namespace ravelo
