#pragma once
// What a page view asks of the rest of the program: its page window and the main window (tabs,
// bars, questions), and the pop-up decisions. The shell implements it per page window; tests use
// a fake.
#include <string>

namespace ravelo {

class PageView;

// The pop-up decisions the view calls by name. Until filter lists exist, AdmitAllPopups answers
// for them: nothing is listed, everything is excepted, nothing is blocked.
class PopupDecisions {
  public:
    virtual ~PopupDecisions() = default;
    // The URL is in the pop-up filter list (false while Ctrl is held).
    virtual bool InPopupFilterList(const std::string& url) = 0;
    // The URL is not in the pop-up exception list.
    virtual bool NotInPopupExceptions(const std::string& url) = 0;
    // True means block (may play the sound and, with ask, ask the user).
    virtual bool ConfirmPopupBlock(const std::string& url, bool ask) = 0;
    // Counts one blocked window: reason 0 automatic pop-up, 2 listed pop-up.
    virtual void RecordBlockedPopup(const std::string& url, int reason) = 0;
    // Tab index of a tab other than exclude whose view shows url (normalised), or -1.
    virtual int FindDuplicateTab(const std::string& url, const PageView* exclude) = 0;
};

class AdmitAllPopups final : public PopupDecisions {
  public:
    bool InPopupFilterList(const std::string&) override { return false; }
    bool NotInPopupExceptions(const std::string&) override { return false; }
    bool ConfirmPopupBlock(const std::string&, bool) override { return false; }
    void RecordBlockedPopup(const std::string&, int) override {}
    int FindDuplicateTab(const std::string&, const PageView*) override { return -1; }
};

// Messages a view shows (numbered strings of the string table).
namespace viewmsg {
inline constexpr int SelectProxyFirst = 157;    // "Please select a proxy before enable !"
inline constexpr int FtpOpenError = 61355;      // "Open Ftp URL error !"
inline constexpr int ScriptErrorStatus = 62007; // "Script Error!"
} // namespace viewmsg

class PageHost {
  public:
    virtual ~PageHost() = default;

    // ---- this view's page window ----
    // Posts a close request to the page window (never the main window).
    virtual void ClosePageWindow() = 0;
    // The page window exists, is shown, is the active one.
    virtual bool HasPageWindow() const = 0;
    virtual bool PageWindowVisible() const = 0;
    virtual bool MainWindowVisible() const = 0;
    virtual bool Locked() const = 0;
    virtual bool Protected() const = 0;
    virtual bool HasCustomTitle() const = 0;
    // The page window's caption and stored title (ForbidMainTitle: only the stored title).
    virtual void SetPageTitle(const std::string& title, bool captionToo) = 0;
    // The URL the page window stores for its page.
    virtual std::string StoredUrl() const = 0;
    virtual void SetStoredUrl(const std::string& url) = 0;
    // Open-mode bits the page window recorded (a window opened by an open-link action), the
    // foreground mark, and the background bit.
    virtual int OpenModeBits() const = 0;
    virtual void SetOpenModeBits(int bits) = 0;
    virtual bool ForegroundMark() const = 0;
    virtual void SetForegroundMark(bool on) = 0;
    // Shows the hidden page window and gives it its tab (by NewSequence); activate brings it to
    // the front.
    virtual void ShowFirstTime(bool activate) = 0;
    // Makes this page window the active one and selects its tab.
    virtual void Activate() = 0;

    // ---- tabs ----
    // 1-based tab index of this page window, 0 when it has none.
    virtual int TabNumber() const = 0;
    virtual void SetTabLabel(const std::string& label) = 0;
    // -1 no image, 0 started, 1..3 progress, 4 locked, 5 loaded in the background, 6 protected.
    virtual void SetTabImage(int state) = 0;
    virtual int TabStyle() const = 0;
    virtual void RelayoutTabs() = 0;        // 0x1402
    virtual void RefreshAfterFirstShow() = 0; // 0x1403
    // Activates the page window of tab index and selects its tab (no-op for this window's).
    virtual void ActivateTab(int index) = 0;

    // ---- other page windows ----
    // A new page window for this view (not shown, no URL); forEngine: for the engine's
    // new-window request (the main window may reuse one made for this view moments ago).
    // nullptr when none could be made.
    virtual PageView* OpenPageWindow(bool forEngine) = 0;
    // Another page window (tabs last to first, not this one) whose view's targetName is name.
    virtual PageView* FindNamedWindow(const std::string& name) = 0;
    // This page window records newView as the last one opened from it (cleared when it was).
    virtual void RecordOpened(PageView* newView) = 0;
    // The view of the active page window, or nullptr (a download hand-off from a window that
    // has no document runs in it).
    virtual PageView* ActiveView() { return nullptr; }

    // ---- main window ----
    virtual void ShowAddressUrl(const std::string& url) = 0;
    // The keyboard focus is in the address bar's or the search bar's edit.
    virtual bool FocusInBarEdit() const = 0;
    // The main window is the desktop's active window.
    virtual bool MainWindowIsActive() const = 0;
    virtual void FocusPage() = 0;
    virtual void FocusAddressBar() = 0;
    virtual void SetLastShownProgress(int progress) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // A numbered string of the string table (translated) as the passing status text.
    virtual void SetStatusString(int stringId) { (void)stringId; }
    // The address bar's text.
    virtual std::string AddressText() const { return {}; }
    virtual void SetSecureIndicator(bool secure) = 0;
    virtual void SetLastNavigatedUrl(const std::string& url) = 0;
    // A navigation completed (the session snapshot is due).
    virtual void MarkSessionDirty() = 0;
    // Sends a menu command to the main window (queued: it runs after the event handler).
    virtual void PostCommand(int command) = 0;
    virtual void SendCommand(int command) = 0;

    // ---- the user ----
    virtual bool CtrlHeld() const = 0;
    // The spoofed-URL question: true for Yes.
    virtual bool AskSpoofedUrl(const std::string& url) = 0;
    virtual void ShowMessage(int stringId) = 0;
    virtual std::string ClipboardText() const = 0;

    // ---- things of other parts (hooks until they exist) ----
    // The engine's start page guard (LockHomepage).
    virtual void GuardHomePage() = 0;
    // Reloads the images of this page that did not load.
    virtual void ReloadUnshownImages() = 0;
    // Flying-ad removal and content filtering of the completed page.
    virtual void FilterCompletedPage() = 0;
};

} // namespace ravelo
