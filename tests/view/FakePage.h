/*
 * Lets tests run a real PageView without an engine or a desktop. FakeBrowser::Open() makes a
 * FakeWindow, which builds the view on its own page and host and on the settings, clock and pop-up
 * decisions of the browser. Calls from the view are mostly appended to vectors or counted, and
 * questions are answered from public fields that a test sets beforehand. The host keeps a
 * reference to the browser, so a view that asks for a new window gets one from the same list.
 */
#pragma once
// Fakes of the page view's ports: an engine page that records what it is asked, a host that
// records its calls and answers questions, pop-up decisions, a desktop, and a small browser that
// owns page windows made of them. Shared by every test that drives a PageView.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Settings.h"
#include "base/Clock.h"
#include "platform/ShellOpen.h"
#include "view/EnginePage.h"
#include "view/PageHost.h"
#include "view/PageView.h"

namespace ravelo::testing {

class FakeTravelLog final : public TravelLog {
  public:
    std::vector<HistoryEntry> back, ahead;
    std::vector<int> offsets;
    std::vector<HistoryEntry> Back(int max) const override { return Cut(back, max); }
    std::vector<HistoryEntry> Ahead(int max) const override { return Cut(ahead, max); }
    void GoToOffset(int offset) override { offsets.push_back(offset); }

  private:
    // Takes the list by value, so shortening it leaves the test's own entries alone. With five
    // entries and a max of 3 the first three are returned; 0 gives an empty list. max must not be
    // negative, because the cast would turn it into a huge size.
    static std::vector<HistoryEntry> Cut(std::vector<HistoryEntry> v, int max) {
        if (static_cast<int>(v.size()) > max) v.resize(static_cast<std::size_t>(max));
        return v;
    }
};

// Only records and answers. No call here raises an event or changes location or busy, so a test
// has to report the stages of a load to the view itself.
class FakeEnginePage final : public EnginePage {
  public:
    // What the page was asked.
    std::vector<std::string> navigations, scripts;
    std::vector<EngineCommand> commands;
    int backs = 0, forwards = 0, stops = 0;
    std::vector<int> refreshes;
    // What it answers.
    std::string location, name, protocol;
    bool busy = false, document = true;
    int historyLength = 0;
    // Not owned, and null until a test supplies one, in which case the view finds no travel log.
    FakeTravelLog* log = nullptr;
    std::string linkAtPoint; // for every point
    std::optional<PageLink> linkUnderCursor;
    TextField textField = TextField::None;

    void Navigate(const std::string& url) override {
        // Has to run before the address is added, since the empty list is what marks the first
        // navigation. If the last bits given were 0x470, that number is stored; with none given it
        // stays -1. A test that clears navigations makes the next call count as the first again.
        if (navigations.empty())
            bitsAtFirstNavigation = downloadControl.empty() ? -1 : downloadControl.back();
        navigations.push_back(url);
    }
    void GoBack() override { ++backs; }
    void GoForward() override { ++forwards; }
    void Stop() override { ++stops; }
    void Refresh(int level) override { refreshes.push_back(level); }
    std::string LocationUrl() const override { return location; }
    std::string LocationName() const override { return name; }
    bool Busy() const override { return busy; }
    bool HasDocument() const override { return document; }
    int HistoryLength() const override { return historyLength; }
    TravelLog* Log() override { return log; }
    std::string LinkAtPoint(int, int) const override { return linkAtPoint; }
    std::optional<PageLink> LinkUnderCursor() const override { return linkUnderCursor; }
    TextField FocusIsTextField() const override { return textField; }
    std::string DocumentProtocol() const override { return document ? protocol : ""; }
    void RunScript(const std::string& script) override { scripts.push_back(script); }
    void Exec(EngineCommand command) override { commands.push_back(command); }
    void SetDownloadControl(int bits) override { downloadControl.push_back(bits); }
    // Every set of download-control bits the page was given, in order.
    std::vector<int> downloadControl;
    int bitsAtFirstNavigation = -1; // the bits the page had when it was first navigated
};

class FakePopups final : public PopupDecisions {
  public:
    std::set<std::string> listed, excepted;
    bool confirm = true;                   // ConfirmPopupBlock's answer
    std::map<std::string, int> duplicates; // url -> tab index
    std::vector<std::pair<std::string, int>> recorded;
    std::vector<std::pair<std::string, bool>> confirmations;

    bool InPopupFilterList(const std::string& url) override { return listed.count(url) != 0; }
    // The answer is the reverse of the set: an address that is not in excepted gives true, so with
    // the set empty it is true for each address.
    bool NotInPopupExceptions(const std::string& url) override { return excepted.count(url) == 0; }
    bool ConfirmPopupBlock(const std::string& url, bool ask) override {
        confirmations.emplace_back(url, ask);
        return confirm;
    }
    void RecordBlockedPopup(const std::string& url, int reason) override {
        recorded.emplace_back(url, reason);
    }
    // The view that asks is ignored, so a test that lists an address gets its index whoever asks;
    // -1 means no duplicate.
    int FindDuplicateTab(const std::string& url, const PageView*) override {
        auto it = duplicates.find(url);
        return it == duplicates.end() ? -1 : it->second;
    }
};

// Starts nothing. A request is recorded even when the preset result is false, so failed attempts
// can be counted too.
class FakeShellOpen final : public ShellOpen {
  public:
    struct Run_ {
        std::string program;
        std::vector<std::string> args;
        std::string workDir;
    };
    std::vector<std::string> opened;
    std::vector<Run_> runs;
    bool openResult = true, runResult = true;

    bool Open(const std::string& target) override {
        opened.push_back(target);
        return openResult;
    }
    bool Run(const std::string& program, const std::vector<std::string>& args,
             const std::string& workDir) override {
        runs.push_back({program, args, workDir});
        return runResult;
    }
};

// Declared early because the host refers to the browser, while the browser's windows contain
// hosts. The members that need the full class are defined at the end of the header for the same
// reason.
class FakeBrowser;

class FakePageHost final : public PageHost {
  public:
    explicit FakePageHost(FakeBrowser& browser) : browser_(browser) {}

    // Recorded calls.
    int closeRequests = 0, activations = 0, relayouts = 0, firstShowRefreshes = 0;
    int focusPage = 0, focusAddress = 0, sessionDirty = 0;
    // Stays empty until the call is made, which keeps "never shown" apart from "shown without
    // activating".
    std::optional<bool> shownFirst; // ShowFirstTime's activate
    std::vector<int> tabImages, activatedTabs, posted, sent, messages, lastShownProgress;
    std::vector<std::string> tabLabels, addresses, statusTexts, spoofQuestions;
    std::vector<std::pair<std::string, bool>> titles;
    std::vector<PageView*> recordedOpened;
    std::optional<bool> secure;
    std::string lastNavigated;
    // Answers and state.
    bool hasWindow = true, visible = false, mainVisible = true, mainActive = true;
    bool locked = false, isProtected = false, customTitle = false, ctrl = false;
    bool spoofAnswer = false, focusInBar = false;
    int openBits = 0, tabNumber = 1, tabStyle = 0;
    bool foreground = false;
    std::string storedUrl, clipboard;

    void ClosePageWindow() override { ++closeRequests; }
    bool HasPageWindow() const override { return hasWindow; }
    bool PageWindowVisible() const override { return visible; }
    bool MainWindowVisible() const override { return mainVisible; }
    bool Locked() const override { return locked; }
    bool Protected() const override { return isProtected; }
    bool HasCustomTitle() const override { return customTitle; }
    void SetPageTitle(const std::string& title, bool captionToo) override {
        titles.emplace_back(title, captionToo);
    }
    std::string StoredUrl() const override { return storedUrl; }
    void SetStoredUrl(const std::string& url) override { storedUrl = url; }
    int OpenModeBits() const override { return openBits; }
    void SetOpenModeBits(int bits) override { openBits = bits; }
    bool ForegroundMark() const override { return foreground; }
    void SetForegroundMark(bool on) override { foreground = on; }
    // Also turns visible on, so the view finds its window visible when it asks afterwards.
    void ShowFirstTime(bool activate) override {
        shownFirst = activate;
        visible = true;
    }
    void Activate() override { ++activations; }
    int TabNumber() const override { return tabNumber; }
    void SetTabLabel(const std::string& label) override { tabLabels.push_back(label); }
    void SetTabImage(int state) override { tabImages.push_back(state); }
    int TabStyle() const override { return tabStyle; }
    void RelayoutTabs() override { ++relayouts; }
    void RefreshAfterFirstShow() override { ++firstShowRefreshes; }
    void ActivateTab(int index) override { activatedTabs.push_back(index); }
    PageView* OpenPageWindow(bool forEngine) override;
    PageView* FindNamedWindow(const std::string& name) override;
    void RecordOpened(PageView* view) override { recordedOpened.push_back(view); }
    PageView* ActiveView() override;
    void ShowAddressUrl(const std::string& url) override { addresses.push_back(url); }
    bool FocusInBarEdit() const override { return focusInBar; }
    bool MainWindowIsActive() const override { return mainActive; }
    void FocusPage() override { ++focusPage; }
    void FocusAddressBar() override { ++focusAddress; }
    void SetLastShownProgress(int progress) override { lastShownProgress.push_back(progress); }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void SetStatusString(int id) override { statusStrings.push_back(id); }
    // Returns what the test put in addressText. ShowAddressUrl does not change that field, so a
    // test has to set it when the bar should hold an address.
    std::string AddressText() const override { return addressText; }
    std::vector<int> statusStrings;
    std::string addressText;
    void SetSecureIndicator(bool on) override { secure = on; }
    void SetLastNavigatedUrl(const std::string& url) override { lastNavigated = url; }
    void MarkSessionDirty() override { ++sessionDirty; }
    void PostCommand(int command) override { posted.push_back(command); }
    void SendCommand(int command) override { sent.push_back(command); }
    bool CtrlHeld() const override { return ctrl; }
    bool AskSpoofedUrl(const std::string& url) override {
        spoofQuestions.push_back(url);
        return spoofAnswer;
    }
    void ShowMessage(int id) override { messages.push_back(id); }
    std::string ClipboardText() const override { return clipboard; }
    void GuardHomePage() override { ++guards; }
    void ReloadUnshownImages() override { ++imageReloads; }
    void FilterCompletedPage() override { ++filters; }
    int guards = 0, imageReloads = 0, filters = 0;

  private:
    FakeBrowser& browser_;
};

// One page window: its page, its host and its view.
struct FakeWindow {
    explicit FakeWindow(FakeBrowser& browser);
    FakeEnginePage page;
    FakePageHost host;
    // Declared after page and host because it is built on both: members are destroyed in reverse
    // order, so the view goes while they still exist.
    std::unique_ptr<PageView> view;
};

// The settings, clock, pop-up decisions and desktop every view shares, and the page windows in
// tab order.
class FakeBrowser {
  public:
    Settings settings;
    ManualClock clock;
    FakePopups popups;
    // When set, the views ask these decisions instead of the fake ones.
    PopupDecisions* decisions = nullptr;
    FakeShellOpen shell;
    DownloadManager manager;
    // Each window has its own allocation, so pointers and references to it stay valid when the
    // list grows. Tests hold on to one window while the view opens others.
    std::vector<std::unique_ptr<FakeWindow>> windows;
    // Opening a window does not set this; until a test does, ActiveView() returns null.
    FakeWindow* active = nullptr;
    // Affects only windows requested through a host. A test can still call Open() itself.
    bool refuseWindows = false;
    std::vector<bool> openRequests; // OpenPageWindow's forEngine, in order

    FakeBrowser() { clock.Advance(std::chrono::hours(1)); } // time zero means "no input"

    FakeWindow& Open() {
        windows.push_back(std::make_unique<FakeWindow>(*this));
        return *windows.back();
    }
    FakeWindow* WindowOf(const PageView* view) {
        for (auto& w : windows)
            if (w->view.get() == view) return w.get();
        return nullptr;
    }
};

inline FakeWindow::FakeWindow(FakeBrowser& browser) : host(browser) {
    // The choice between decisions and popups is made once, here, so decisions must be set before
    // Open(); a later change does not reach views already built.
    view = std::make_unique<PageView>(
        page, host, browser.decisions ? *browser.decisions : browser.popups, browser.settings,
        browser.clock, &browser.shell, &browser.manager);
}

inline PageView* FakePageHost::OpenPageWindow(bool forEngine) {
    // Recorded before the refusal, so a refused request shows up in the list as well.
    browser_.openRequests.push_back(forEngine);
    if (browser_.refuseWindows) return nullptr;
    return browser_.Open().view.get();
}

inline PageView* FakePageHost::FindNamedWindow(const std::string& name) {
    // Searches from the newest window back and skips the one that asks, so with two windows of the
    // same name the one opened last is found.
    for (auto it = browser_.windows.rbegin(); it != browser_.windows.rend(); ++it)
        if (&(*it)->host != this && (*it)->view->targetName() == name) return (*it)->view.get();
    return nullptr;
}

inline PageView* FakePageHost::ActiveView() {
    return browser_.active ? browser_.active->view.get() : nullptr;
}

} // namespace ravelo::testing
