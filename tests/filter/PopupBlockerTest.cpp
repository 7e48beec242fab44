/*
 * Runs the popup blocker's decisions against fake windows, a fake page and a scripted confirmation
 * dialog. One group of tests calls the blocker directly and reads back what it told the shell:
 * questions asked, sounds, collector lines, activated tabs. Another drives a view through the
 * engine's events (click, new window, navigation, completion), with the blocker plugged in as the
 * browser's decision maker, and checks whether the popup closes or is shown. Blocker, views and
 * tests share the browser's settings and the filter lists, so a change to either takes effect on
 * the next call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/StringTable.h"
#include "filter/FilterList.h"
#include "filter/PopupBlocker.h"
#include "view/FakePage.h"

namespace ravelo {
namespace {

using namespace std::chrono_literals;
using testing::FakeBrowser;
using testing::FakeWindow;

// The windows around the blocker: the fake browser's shown windows are its tabs.
class FakePopupShell final : public PopupShell {
  public:
    // The shell keeps a reference to the browser, so the browser has to be declared first and
    // outlive it.
    explicit FakePopupShell(FakeBrowser& browser) : browser_(browser) {}

    bool ctrl = false;
    int sounds = 0;
    std::optional<Confirmation> answer; // nullopt: a test that must not ask
    std::vector<std::string> asked;
    std::vector<int> written;
    std::vector<std::pair<std::string, int>> collector;
    std::vector<int> activated;
    bool translate = false; // a language file that marks its strings

    bool CtrlHeld() const override { return ctrl; }
    void PlayFilterSound() override { ++sounds; }
    // The question is recorded before the check, so a test can still count it. The expectation is
    // not fatal: with no scripted answer the test is marked failed and goes on with a default
    // Confirmation instead of reading an empty optional.
    Confirmation AskConfirmation(const std::string& url) override {
        asked.push_back(url);
        EXPECT_TRUE(answer.has_value()) << "asked about " << url;
        return answer.value_or(Confirmation{});
    }
    void WriteNotConfirmPopupFilter(int value) override { written.push_back(value); }
    void AddToCollector(const std::string& text, int kind) override {
        collector.emplace_back(text, kind);
    }
    std::string LoadString(int id) const override {
        const std::string text = BuiltinString(id);
        return translate ? "[" + text + "]" : text;
    }
    int TabCount() const override { return static_cast<int>(Tabs().size()); }
    // A tab whose host has no page window still counts in TabCount but yields null here, so
    // callers walking the tabs must check each view. The index itself is not checked.
    const PageView* TabView(int index) const override {
        const FakeWindow* w = Tabs()[static_cast<std::size_t>(index)];
        return w->host.hasWindow ? w->view.get() : nullptr;
    }
    void ActivateTab(int index) override { activated.push_back(index); }

  private:
    // The list is rebuilt on each call, in the order of the browser's windows. Hidden windows get
    // no index, so showing or hiding one can shift the numbers of those after it. The pointers
    // stay owned by the browser.
    std::vector<const FakeWindow*> Tabs() const {
        std::vector<const FakeWindow*> tabs;
        for (const auto& w : browser_.windows)
            if (w->host.visible) tabs.push_back(w.get());
        return tabs;
    }
    FakeBrowser& browser_;
};

// Fills in the URL alone; the request's other fields keep their defaults.
NavigationRequest Nav(std::string url) {
    NavigationRequest r;
    r.url = std::move(url);
    return r;
}

class PopupBlockerTest : public ::testing::Test {
  protected:
    // Declaration order matters: shell and blocker are built from references to the members above
    // them, and settings is just another name for browser.settings. A test that changes settings
    // or lists changes what the blocker reads.
    FakeBrowser browser;
    FilterLists lists;
    FakePopupShell shell{browser};
    PopupBlocker blocker{lists, browser.settings, shell};
    Settings& settings = browser.settings;

    PopupBlockerTest() {
        // From here on the views put their questions to the real blocker, not to a stub.
        browser.decisions = &blocker;
        settings.KillPop = settings.KillAutoWin = settings.KillDupWin = settings.KillListWin = 1;
        // Zero leaves the confirmation dialog on; a test that reaches it must script an answer
        // first.
        settings.NotConfirmPopupFilter = 0;
        settings.PlayPopupFilterSound = 1;
        // One pattern with a wildcard and one without, so that tests can tell prefix matching from
        // whole-URL matching.
        lists.popFilter = {"http://ads.*", "http://listed.example/exact"};
        lists.popUnFilter = {"*friend*"};
    }
    // A shown window that has loaded url.
    FakeWindow& Tab(const std::string& url) {
        FakeWindow& w = browser.Open();
        w.host.visible = true;
        // The window counts as already shown, so its load is not handled as a popup's first
        // navigation. The duplicate test opens the same URL twice this way and relies on both tabs
        // staying.
        w.view->SetFirstShowPending(false);
        // The page must report its address before the events below run, since completion handlers
        // may look at the page and not just at their argument.
        w.page.location = url;
        w.view->Navigate(url);
        w.view->OnBeforeNavigate(Nav(url));
        w.view->OnNavigateComplete(0, url);
        w.view->OnDocumentComplete(0, url);
        return w;
    }
    static PopupShell::Confirmation Answer(bool ok, bool add = false, std::string text = {},
                                           bool dontShow = false) {
        // The braces follow the field order of Confirmation, so reordering its fields would
        // silently swap the two flags.
        return {ok, add, std::move(text), dontShow};
    }
};

// Pins the two list questions separately. Ctrl and the exceptions both turn InPopupFilterList to
// false, while NotInPopupExceptions ignores Ctrl: in the last row the URL is no longer listed, yet
// is still reported as not excepted.
TEST_F(PopupBlockerTest, ListDecisionsLetExceptionsWinAndCtrlPass) {
    struct Case {
        const char* url;
        bool ctrl, listed, notExcepted;
    } cases[] = {
        {"http://ads.example/pop", false, true, true},
        {"http://ads.friend.example/", false, false, false}, // in both lists: never closed
        {"http://listed.example/exact", false, true, true},
        {"http://listed.example/exact2", false, false, true}, // exact means exact
        {"HTTP://ADS.example/", false, false, true},          // case kept
        {"http://ads.example/pop", true, false, true},        // Ctrl held
    };
    for (const Case& c : cases) {
        shell.ctrl = c.ctrl;
        EXPECT_EQ(blocker.InPopupFilterList(c.url), c.listed) << c.url << c.ctrl;
        EXPECT_EQ(blocker.NotInPopupExceptions(c.url), c.notExcepted) << c.url;
    }
}

// The "listed and excepted" row is blocked, so ConfirmPopupBlock does not honour the exceptions
// itself. The view has to rule them out before it calls, which the "excepted opens" row of the
// automatic popup test covers.
TEST_F(PopupBlockerTest, ConfirmationAsksOnlyWhenNothingElseDecides) {
    struct Case {
        const char* what;
        const char* url;
        bool ask;
        int notConfirm, sound;
        std::optional<bool> answerOk; // the dialog's answer; nullopt: it must not be asked
        bool block;
    } cases[] = {
        {"not asking", "http://x.example/", false, 0, 1, std::nullopt, true},
        {"listed", "http://ads.example/a", true, 0, 1, std::nullopt, true},
        {"listed and excepted", "http://ads.friend/", true, 0, 1, std::nullopt, true},
        {"confirmation off", "http://x.example/", true, 1, 1, std::nullopt, true},
        {"blank page", "about:blank", true, 0, 0, std::nullopt, true},
        {"Cancel", "http://x.example/", true, 0, 1, false, false},
        {"OK", "http://x.example/", true, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        // Each row gets its own browser, lists and shell, so counts start at zero and no row
        // inherits an answer or a setting.
        FakeBrowser b;
        FilterLists l;
        l.popFilter = lists.popFilter;
        l.popUnFilter = lists.popUnFilter;
        FakePopupShell sh(b);
        b.settings.NotConfirmPopupFilter = c.notConfirm;
        b.settings.PlayPopupFilterSound = c.sound;
        // The answer is left empty where no dialog is expected, so an unwanted question fails
        // inside the shell as well as in the count below.
        if (c.answerOk) sh.answer = Answer(*c.answerOk);
        // InPopupFilterList returns false while Ctrl is held, so the listed rows would raise the
        // dialog if the confirmation relied on that call.
        sh.ctrl = true; // the confirmation does not look at Ctrl
        PopupBlocker pb(l, b.settings, sh);
        EXPECT_EQ(pb.ConfirmPopupBlock(c.url, c.ask), c.block) << c.what;
        EXPECT_EQ(sh.asked.size(), c.answerOk ? 1u : 0u) << c.what;
        // The sound follows the setting and not the outcome: the "Cancel" row lets the popup open
        // and still expects one sound.
        EXPECT_EQ(sh.sounds, c.sound) << c.what;
        EXPECT_EQ(pb.BlockedCount(), 0) << c.what; // confirming is not recording
    }
}

TEST_F(PopupBlockerTest, OkAddsTheEditedTextOnceAndDontShowAgainIsWrittenAtOnce) {
    shell.answer = Answer(true, true, "http://x.example/*");
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://x.example/pop.html", true));
    // The text as edited in the dialog is stored, not the URL that was asked about. The fixture
    // starts with two patterns, so this one makes three.
    EXPECT_EQ(lists.popFilter.back(), "http://x.example/*");
    EXPECT_TRUE(settings.IsDirty());
    EXPECT_EQ(lists.popFilter.size(), 3u);
    // In effect at once: the same URL is now listed and blocked without asking.
    EXPECT_TRUE(blocker.InPopupFilterList("http://x.example/pop.html"));
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://x.example/pop.html", true));
    EXPECT_EQ(shell.asked.size(), 1u);

    // A text already in the list is not added twice; unchecked adds nothing.
    settings.ClearDirty();
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://y.example/", true));
    shell.answer = Answer(true, true, "http://ads.*");
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://z.example/", true));
    shell.answer = Answer(true, false, "http://w.example/");
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://w.example/", true));
    EXPECT_EQ(lists.popFilter.size(), 3u);
    EXPECT_FALSE(settings.IsDirty());
    EXPECT_TRUE(shell.written.empty());

    // "Don't show the dialog again": the setting is 1 and written now; no more dialogs.
    shell.answer = Answer(true, false, "", true);
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://v.example/", true));
    EXPECT_EQ(settings.NotConfirmPopupFilter, 1);
    // The value goes out through the shell during the call itself, exactly once, without waiting
    // for the settings to be saved.
    EXPECT_EQ(shell.written, std::vector<int>{1});
    // Five questions so far, for the hosts x, y, z, w and v; the call for u must leave the number
    // there.
    const std::size_t asks = shell.asked.size();
    EXPECT_TRUE(blocker.ConfirmPopupBlock("http://u.example/", true));
    EXPECT_EQ(shell.asked.size(), asks);
}

TEST_F(PopupBlockerTest, EveryBlockCountsAndIsOfferedToTheCollector) {
    shell.translate = true;
    settings.OutputSaveFilter = 0; // the collector decides what it keeps; the count still grows
    blocker.RecordBlockedPopup("http://a/", blockreason::Automatic);
    blocker.RecordBlockedPopup("http://b/", blockreason::Listed);
    blocker.RecordBlockedPopup("http://c/", blockreason::Dialog);
    // A reason outside the named ones still counts and is still collected, but gets no prefix.
    blocker.RecordBlockedPopup("http://d/", 7);
    EXPECT_EQ(blocker.BlockedCount(), 4);
    const std::vector<std::pair<std::string, int>> expected = {
        {"[Auto Popup Filter => ]http://a/", 11},
        {"[User List  Filter => ]http://b/", 11},
        {"[Dialog Filter => ]http://c/", 11},
        {"http://d/", 11},
    };
    EXPECT_EQ(shell.collector, expected);
}

// The tabs get indexes 0 to 3 in the order they are opened here. With no view to leave out, the
// search for a.example stops at 0; leaving out the first tab's view moves it on to 2.
TEST_F(PopupBlockerTest, DuplicateTabIsTheFirstOtherTabShowingTheNormalisedUrl) {
    FakeWindow& first = Tab("http://a.example/");
    FakeWindow& local = Tab("file:///C:/pages/x.htm");
    FakeWindow& again = Tab("http://a.example/");
    FakeWindow& gone = Tab("http://g.example/");
    // The tab keeps index 3, but TabView now returns null for it, so the search must step over a
    // null view.
    gone.host.hasWindow = false;
    EXPECT_EQ(blocker.FindDuplicateTab("http://a.example/", nullptr), 0);
    EXPECT_EQ(blocker.FindDuplicateTab("http://a.example/", first.view.get()), 2);
    EXPECT_EQ(blocker.FindDuplicateTab("C:\\pages\\x.htm", nullptr), 1);
    EXPECT_EQ(blocker.FindDuplicateTab("http://A.example/", nullptr), -1); // byte for byte
    EXPECT_EQ(blocker.FindDuplicateTab("http://g.example/", nullptr), -1); // no page window
    (void)local;
    (void)again;

    EXPECT_EQ(blocker.ShowExistingWindow("http://a.example/"), 0);
    EXPECT_EQ(shell.activated, std::vector<int>{0});
    EXPECT_EQ(blocker.ShowExistingWindow("http://n.example/"), -1);
    // Each pair switches one setting off and the other on, showing that both are needed. The last
    // pair leaves KillPop at 1 and KillDupWin at 0, which the check after the loop relies on.
    for (auto [pop, dup] : {std::pair{0, 1}, std::pair{1, 0}}) {
        settings.KillPop = pop;
        settings.KillDupWin = dup;
        EXPECT_EQ(blocker.ShowExistingWindow("http://a.example/"), -1) << pop << dup;
    }
    // KillDupWin is off now: no tab is a duplicate.
    EXPECT_EQ(blocker.FindDuplicateTab("http://a.example/", nullptr), -1);
    // Still the single activation from the first success; the failed calls brought no tab forward.
    EXPECT_EQ(shell.activated.size(), 1u);
}

// ---- the views' rules on the real decisions ----

TEST_F(PopupBlockerTest, AutomaticPopupsOnTheRealDecisions) {
    struct Case {
        const char* what;
        const char* url;
        std::optional<bool> answerOk; // nullopt: no dialog may come
        bool blocked;
    } cases[] = {
        {"excepted opens", "http://x.friend.example/", std::nullopt, false},
        {"listed closes without the dialog", "http://ads.example/p", std::nullopt, true},
        {"blank closes without the dialog", "about:blank", std::nullopt, true},
        {"Cancel lets it open", "http://x.example/", false, false},
        {"OK closes it", "http://x.example/", true, true},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        FilterLists l;
        l.popFilter = lists.popFilter;
        l.popUnFilter = lists.popUnFilter;
        FakePopupShell sh(b);
        PopupBlocker pb(l, b.settings, sh);
        b.decisions = &pb;
        b.settings.KillPop = b.settings.KillAutoWin = 1;
        b.settings.NotConfirmPopupFilter = 0;
        if (c.answerOk) sh.answer = Answer(*c.answerOk);
        FakeWindow& opener = b.Open();
        opener.host.visible = true;
        // The opener has finished loading and nobody clicked, so the new window is judged
        // automatic.
        opener.view->SetProgress(viewprogress::Done);
        PageView* nv = opener.view->OnNewWindow(); // no click before it
        ASSERT_NE(nv, nullptr) << c.what;
        ASSERT_TRUE(nv->checkAsAutoPopup()) << c.what;
        FakeWindow& pw = *b.WindowOf(nv);
        // True cancels the navigation. The same verdict has to show up in the closing state, in
        // one close request and in the blocked count.
        EXPECT_EQ(nv->OnBeforeNavigate(Nav(c.url)), c.blocked) << c.what;
        EXPECT_EQ(nv->closing(), c.blocked) << c.what;
        EXPECT_EQ(pw.host.closeRequests, c.blocked ? 1 : 0) << c.what;
        // The popup stays hidden until it is judged, so a blocked one must never have been shown.
        EXPECT_EQ(pw.host.shownFirst.has_value(), !c.blocked) << c.what;
        EXPECT_EQ(pb.BlockedCount(), c.blocked ? 1 : 0) << c.what;
        EXPECT_EQ(sh.asked.size(), c.answerOk ? 1u : 0u) << c.what;
        if (c.blocked) {
            ASSERT_EQ(sh.collector.size(), 1u);
            // The listed row carries the automatic prefix too: the reason recorded is the stage
            // that closed the window, not the list that matched. No brackets appear because
            // translate is off.
            EXPECT_EQ(sh.collector[0].first, std::string("Auto Popup Filter => ") + c.url);
        }
    }
}

// A window opened by a click escapes the automatic check, so the list gets its say only when the
// document completes. The navigation is let through first, and the window closes afterwards.
TEST_F(PopupBlockerTest, ListedPageClosesAtCompletionWithoutTheDialog) {
    FakeWindow& opener = Tab("http://site.example/");
    opener.view->OnMouseDown(MouseButton::Left, 1, 1);
    opener.view->OnMouseUp(MouseButton::Left, 1, 1, false, false);
    PageView* nv = opener.view->OnNewWindow(); // a click's window: not automatic
    ASSERT_NE(nv, nullptr);
    ASSERT_FALSE(nv->checkAsAutoPopup());
    FakeWindow& pw = *browser.WindowOf(nv);
    // Set by hand because the closing decision comes after loading, when the page is expected to
    // show this address.
    pw.page.location = "http://ads.example/p";
    EXPECT_FALSE(nv->OnBeforeNavigate(Nav("http://ads.example/p")));
    nv->OnNavigateComplete(0, "http://ads.example/p");
    nv->OnDocumentComplete(0, "http://ads.example/p");
    EXPECT_TRUE(nv->closing());
    EXPECT_EQ(pw.host.closeRequests, 1);
    EXPECT_TRUE(shell.asked.empty());
    EXPECT_EQ(shell.sounds, 1);
    EXPECT_EQ(blocker.BlockedCount(), 1);
    // The same URL as in the automatic test, but with the user list prefix, since it was caught at
    // completion.
    EXPECT_EQ(shell.collector.back().first, "User List  Filter => http://ads.example/p");

    // Ctrl held through the load: the same page stays.
    shell.ctrl = true;
    FakeWindow& held = browser.Open();
    held.host.visible = true;
    held.page.location = "http://ads.example/p";
    held.view->OnNavigateComplete(0, "http://ads.example/p");
    held.view->OnDocumentComplete(0, "http://ads.example/p");
    EXPECT_FALSE(held.view->closing());
    EXPECT_EQ(blocker.BlockedCount(), 1);
}

// A duplicate is turned away at its first navigation, before any list or dialog. The user is taken
// to the tab already showing the page, so nothing is recorded, played or collected.
TEST_F(PopupBlockerTest, DuplicatePopupAddsNothingToTheCount) {
    Tab("http://a.example/dup");
    FakeWindow& opener = Tab("http://site.example/");
    opener.view->OnMouseDown(MouseButton::Left, 1, 1);
    opener.view->OnMouseUp(MouseButton::Left, 1, 1, false, false);
    shell.ctrl = true; // Ctrl does not keep a duplicate
    PageView* nv = opener.view->OnNewWindow();
    ASSERT_NE(nv, nullptr);
    FakeWindow& pw = *browser.WindowOf(nv);
    EXPECT_TRUE(nv->OnBeforeNavigate(Nav("http://a.example/dup")));
    EXPECT_TRUE(nv->blockedAsPopup());
    // The switch goes through the popup's own host, whereas ShowExistingWindow goes through the
    // shell. Index 0 is the tab opened first in this test.
    EXPECT_EQ(pw.host.activatedTabs, std::vector<int>{0});
    EXPECT_FALSE(pw.host.shownFirst.has_value());
    EXPECT_EQ(blocker.BlockedCount(), 0);
    EXPECT_EQ(shell.sounds, 0);
    EXPECT_TRUE(shell.collector.empty());
}

TEST_F(PopupBlockerTest, ClickWindowJudgesTheLinkOnlyWhileTheOpenerLoads) {
    // Two seconds after a click on a link: the click's window while the opener still loads,
    // automatic once it has finished. A page never started is the click's when idle and
    // counts as loading (so automatic) when the engine is busy.
    struct Case {
        const char* what;
        int progress;
        bool busy;
        bool automatic;
    } cases[] = {
        {"loading", 40, false, false},
        {"loaded", viewprogress::Done, false, true},
        {"not started, idle", viewprogress::Started, false, false},
        {"not started, busy", viewprogress::Started, true, true},
    };
    for (const Case& c : cases) {
        FakeBrowser b;
        b.settings.KillPop = b.settings.KillAutoWin = 1;
        FakeWindow& fw = b.Open();
        fw.page.linkAtPoint = "http://x.example/";
        fw.page.busy = c.busy;
        fw.view->OnMouseDown(MouseButton::Left, 3, 4);
        fw.view->OnMouseUp(MouseButton::Left, 3, 4, false, false);
        // Moving the fake clock ages the click without waiting. It has to happen between the click
        // and OnNewWindow, or the click would count as fresh.
        b.clock.Advance(2000ms);
        // Set after the click, so what decides is the opener's state when the window opens, not
        // when the mouse went down.
        fw.view->SetProgress(c.progress);
        PageView* nv = fw.view->OnNewWindow();
        ASSERT_NE(nv, nullptr) << c.what;
        EXPECT_EQ(nv->checkAsAutoPopup(), c.automatic) << c.what;
    }
}

// The toggle works on a Settings object alone, with no blocker. If any switch is on, it stores
// which ones in EnableFilter and clears them; if none is, it turns the stored ones back on.
TEST(PopupMasterToggle, RemembersTheSwitchesThatWereOn) {
    Settings s;
    s.KillPop = 1;
    s.UseUrlFilter = 0;
    s.UseDialogFilter = 0;
    s.UseFlyingFilter = 1;
    // Starts with every switch remembered, to show that switching off replaces the old memory:
    // only KillPop and UseFlyingFilter are on, so 15 becomes 9.
    s.EnableFilter = 15;
    EXPECT_FALSE(PopupBlocker::ToggleAllFilters(s));
    EXPECT_EQ(s.EnableFilter, 9);
    EXPECT_EQ(s.KillPop + s.UseUrlFilter + s.UseDialogFilter + s.UseFlyingFilter, 0);
    EXPECT_TRUE(s.IsDirty());
    EXPECT_FALSE(PopupBlocker::ToggleAllFilters(s));
    EXPECT_EQ(s.KillPop, 1);
    EXPECT_EQ(s.UseUrlFilter, 0);
    EXPECT_EQ(s.UseDialogFilter, 0);
    EXPECT_EQ(s.UseFlyingFilter, 1);
    // Switching back on leaves the memory as it was.
    EXPECT_EQ(s.EnableFilter, 9);

    // The content switches need the request interceptor; with nothing remembered nothing
    // comes back.
    s.KillPop = s.UseFlyingFilter = 0;
    // The value 2 stands for UseUrlFilter alone. The switches were cleared by hand just before, so
    // the next call restores from this value instead of overwriting it.
    s.EnableFilter = 2;
    // True comes back because a content switch was turned on; restoring KillPop and
    // UseFlyingFilter earlier returned false.
    EXPECT_TRUE(PopupBlocker::ToggleAllFilters(s));
    EXPECT_EQ(s.UseUrlFilter, 1);
    EXPECT_FALSE(PopupBlocker::ToggleAllFilters(s));
    s.EnableFilter = 0;
    EXPECT_FALSE(PopupBlocker::ToggleAllFilters(s));
    EXPECT_EQ(s.KillPop + s.UseUrlFilter + s.UseDialogFilter + s.UseFlyingFilter, 0);
}

} // namespace
} // namespace ravelo
