#pragma once
// The behaviour of one page view: every engine event of its page goes through here and is turned
// into what the program does (cancel, redirect to another window, new window, the spoofed-URL
// question, tab label and image, address bar, status text, own history). It talks to its page
// through EnginePage, to the main window through PageHost, to the pop-up rules through
// PopupDecisions and to time through Clock; it never sees a widget.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "view/EnginePage.h"

namespace ravelo {

class PageHost;
class PopupDecisions;
class Settings;
class ShellOpen;

// The download manager a navigation to a monitored file type is handed to (DownManager.ini).
struct DownloadManager {
    int managerIndex = 0;        // 0 none
    std::string script;          // the selected manager's script, "\n" already CR LF
    std::string monitorFileType; // ".ZIP;.RAR;.EXE", upper case
};

// Values of progress besides 0..100.
namespace viewprogress {
inline constexpr int Started = -1; // navigation requested, nothing known yet
inline constexpr int Done = -10;   // finished or no information
} // namespace viewprogress

// openMode bits set by the open-link mouse actions.
namespace openmode {
inline constexpr int NewWindow = 1, Foreground = 2, Background = 4;
}

// Engine command numbers of a command-state change.
namespace enginecmd {
inline constexpr int Forward = 1, Back = 2;
}

// A navigation the engine is about to make (one per frame).
struct NavigationRequest {
    std::string url;
    std::uint64_t frame = 0;      // 0 the top frame
    std::string targetFrameName;  // "" when none is known
    bool hasPostData = false;
};

// Mouse buttons and keys the view sees before the engine does (keys by their virtual-key
// numbers: Enter 13, Left 37, Right 39).
enum class MouseButton { Left, Right, Middle, Other };
namespace viewkey {
inline constexpr int Enter = 13, Left = 37, Right = 39;
}

class PageView {
  public:
    PageView(EnginePage& page, PageHost& host, PopupDecisions& popups, const Settings& settings,
             const Clock& clock, ShellOpen* shell, const DownloadManager* manager);
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // ---- operations offered to the program ----
    // mode 1 home page (homePage), mode 2 url, else the blank page; the web proxy template
    // becomes DefaultWebProxy.
    void InitialNavigate(int mode, const std::string& url, const std::string& homePage);
    // With the web proxy applied; proxyOnly navigates only when the proxy rewrote the URL.
    void Navigate(const std::string& url, bool proxyOnly = false);
    void NavigateRaw(const std::string& url);
    void GoBackSteps(int n);
    void GoForwardSteps(int n);
    void RefreshLevel(int level);
    void Stop();
    // currentUrl while a spoofed URL was accepted, else the engine's location.
    std::string GetUrl() const;
    std::string GetTitle() const;

    // ---- engine events (from the backend, in engine order) ----
    // True cancels the navigation.
    bool OnBeforeNavigate(const NavigationRequest& request);
    // The engine wants a new window: the view made for it, or nullptr to refuse. requestedUrl:
    // the address the window is for, when the engine names it ("" when not known).
    PageView* OnNewWindow(const std::string& requestedUrl = {});
    void OnNavigateComplete(std::uint64_t frame, const std::string& url);
    void OnDocumentComplete(std::uint64_t frame, const std::string& url);
    void OnTitleChange(const std::string& title);
    void OnProgressChange(int progress, int progressMax);
    void OnStatusTextChange(const std::string& text);
    void OnCommandStateChange(int command, bool enable);
    // A page script closed its window.
    void OnControlDestroyed();

    // ---- input before the engine sees it; true swallows it ----
    bool OnMouseDown(MouseButton button, int x, int y);
    bool OnMouseUp(MouseButton button, int x, int y, bool leftHeld, bool rightHeld);
    bool OnKeyDown(int key, bool ctrl);
    bool OnKeyUp(int key);

    // ---- commands of the view ----
    // Copy, cut, paste, select all, find, save as, save HTML, page setup, properties, back,
    // forward, "Enable Web Proxy". False when id is not one of the view's.
    bool RunCommand(int command);
    // Whether the view's command is enabled and checked (id unknown: enabled, unchecked).
    bool CommandEnabled(int command) const;
    bool CommandChecked(int command) const;
    // Back and forward drop-down entries (at most 9, nearest first), and going to one of them.
    std::vector<HistoryEntry> BackMenu() const;
    std::vector<HistoryEntry> ForwardMenu() const;
    void GoToBackEntry(int index);
    void GoToForwardEntry(int index);

    // ---- state ----
    const std::string& currentUrl() const { return currentUrl_; }
    void SetCurrentUrl(const std::string& url) { currentUrl_ = url; }
    int progress() const { return progress_; }
    void SetProgress(int progress) { progress_ = progress; }
    bool closing() const { return closing_; }
    // Sets closing and asks the page window to close.
    void Close();
    // The page window closes for reasons of its own (closing set, nothing asked), or refused
    // to close after all.
    void MarkClosing() { closing_ = true; }
    void CancelClose() { closing_ = false; }
    bool isActive() const { return isActive_; }
    void SetActive(bool active) { isActive_ = active; }
    bool firstShowPending() const { return firstShowPending_; }
    void SetFirstShowPending(bool pending) { firstShowPending_ = pending; }
    bool navigationLocked() const { return navigationLocked_; }
    void SetNavigationLocked(bool locked) { navigationLocked_ = locked; }
    const std::string& targetName() const { return targetName_; }
    int openMode() const { return openMode_; }
    void SetOpenMode(int bits) { openMode_ = bits; }
    int pendingCommand() const { return pendingCommand_; }
    void SetPendingCommand(int command) { pendingCommand_ = command; }
    bool activateOnFirstNavigation() const { return activateOnFirstNavigation_; }
    void SetActivateOnFirstNavigation(bool on) { activateOnFirstNavigation_ = on; }
    int tabIcon() const { return tabIcon_; }
    void SetTabIcon(int icon) { tabIcon_ = icon; }
    bool securePage() const { return securePage_; }
    bool blockedAsPopup() const { return blockedAsPopup_; }
    bool openedByEngine() const { return openedByEngine_; }
    bool checkAsAutoPopup() const { return checkAsAutoPopup_; }
    // ---- download control ----
    int downloadFlags() const { return downloadFlags_; }
    int chosenDownloadFlags() const { return chosenDownloadFlags_; }
    bool flagsFixed() const { return flagsFixed_; }
    // The bits the page answers with: downloadFlags, plus 0x400 while DisDownActivex is set.
    int AnsweredDownloadFlags() const;
    // chosenDownloadFlags = downloadFlags, and the page is told.
    void ApplyDownloadFlags();
    // A favorite's or a group entry's value: it becomes the window's own and is fixed.
    void SetDownloadFlags(int flags);
    // A toggle command (the bit of 32808, 32809, 32810, 32812, 32832 or 32833): flips the bit,
    // applies it and, unless ctrl, reloads. False when the command is not one of them.
    bool ToggleDownloadCommand(int command, bool ctrl);
    // Whether a toggle command shows its check mark.
    bool DownloadCommandChecked(int command) const;
    // Flips the bit and applies it without reloading (the right click on "Show Images").
    void FlipDownloadBit(int bit);
    // The reload after a change of the bits.
    void ReloadForDownloadFlags();
    // A page script failed (the engine never shows its own dialog here).
    void OnScriptError();
    bool webProxyOn() const { return webProxyOn_; }
    const std::string& webProxyTemplate() const { return webProxyTemplate_; }
    void SetWebProxy(bool on, const std::string& proxyTemplate);
    bool backEnabled() const { return backEnabled_; }
    bool forwardEnabled() const { return forwardEnabled_; }
    // lastInputKind 2: a script of the program's own runs (its windows are not pop-ups).
    void SetLastInputKind(int kind) { lastInputKind_ = kind; }

    EnginePage& Page() { return page_; }

  private:
    // (the implementation's helpers and the remaining fields of the view's state)
    EnginePage& page_;
    PageHost& host_;
    PopupDecisions& popups_;
    const Settings& settings_;
    const Clock& clock_;
    ShellOpen* shell_;
    const DownloadManager* manager_;

    std::string currentUrl_;
    bool spoofAccepted_ = false;
    std::string targetName_;
    std::uint64_t topFrame_ = 0;
    bool topFramePending_ = false;
    bool navigationLocked_ = false;
    bool closing_ = false;
    int progress_ = viewprogress::Started;
    Clock::time_point lastInputTime_{}; // {} none
    bool recentInput_ = false;
    int lastInputKind_ = 0;
    int clickX_ = 0, clickY_ = 0;
    int openMode_ = 0;
    bool programNavigation_ = false;
    bool checkAsAutoPopup_ = false;
    bool confirming_ = false; // the pop-up question of the first navigation is open
    bool openedByEngine_ = false;
    int duplicateCheckPending_ = 0;
    bool blockedAsPopup_ = false;
    std::string blockedUrl_;
    int duplicateIndex_ = -1;
    bool activateOnFirstNavigation_ = false;
    bool firstShowPending_ = true;
    bool isActive_ = false;
    int tabIcon_ = -1;
    bool securePage_ = false;
    int pendingCommand_ = 0;
    std::string lastOpenedLink_;
    int downloadFlags_ = 0;
    bool webProxyOn_ = false;
    std::string webProxyTemplate_;
    bool backEnabled_ = false;
    bool forwardEnabled_ = false;
    std::string lastStatus_;
    bool enterDownWithoutCtrl_ = false;
    // Own history (while the engine offers no travel log).
    bool travelLogProbed_ = false;
    TravelLog* travelLog_ = nullptr;
    std::vector<std::string> historyTitles_;
    std::vector<std::string> historyUrls_;
    int historyLength_ = 0;
    int historyPos_ = -1;
    int pendingSteps_ = 0;
    std::string lastTitle_;
    std::string lastUrl_;
    // Download control: the window's own choice and whether a favorite or group fixed it.
    int chosenDownloadFlags_ = 0;
    bool flagsFixed_ = false;
    // The last left or right press in the page, and the last left release.
    int pressX_ = 0, pressY_ = 0;
    Clock::time_point lastLeftUpTime_{};

    void SetTabImageState(int state);
    void ShowLoadingImage(const std::string& url);
    void UpdateOwnHistory(const std::string& url);
    bool HandBeforeNavigate(const std::string& url, bool hasPostData);
    void HandToDownloadManager(const std::string& url);
    void OpenFtpOutside(const std::string& url);
    void ChooseDownloadAllFlags(const std::string& url);
    // The bits of the window this one was opened from, on the page before it loads anything.
    void TakeOpenerFlags(int flags);
    bool OpenLinkInNewWindow(const std::string& url);
    // Seconds since lastInputTime (infinite when there was none).
    double SinceLastInput() const;
};

} // namespace ravelo
