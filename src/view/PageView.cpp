/*
 * Runs one page view: it answers the engine's events, decides which navigations and new windows go
 * ahead, and keeps the tab, title, address and status displays in step. A navigation passes
 * OnBeforeNavigate and HandBeforeNavigate, where true cancels it, then OnProgressChange,
 * OnNavigateComplete and OnDocumentComplete. The mouse and key handlers record when, where and how
 * the user last acted, and OnNewWindow and HandBeforeNavigate use that to tell a clicked link from
 * an automatic pop-up. Marks such as programNavigation_, openMode_ and checkAsAutoPopup_ are set
 * ahead of an event and used up by it, so the order of the steps matters. When the engine offers
 * no travel log, the view builds its own history for the back and forward menus.
 */
#include "view/PageView.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/Commands.h"
#include "app/Settings.h"
#include "base/AsciiText.h"
#include "platform/ShellOpen.h"
#include "urlbar/UrlForms.h"
#include "view/DownloadManager.h"
#include "view/PageHost.h"

namespace ravelo {

namespace {

constexpr std::string_view kBlank = "about:blank";
constexpr int kMenuEntries = 9;
// 112 is 0x70: the bits for images (0x10), videos (0x20) and sounds (0x40) together, with none of
// the bits that switch scripts or controls off.
constexpr int kDownloadAll = 112;

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
// Case counts.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}
// The URL names a file: its last "." comes after its last "\" and "/" and it does not end in ".".
bool EndsInFileName(std::string_view url) {
    const std::size_t dot = url.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == url.size()) return false;
    const std::size_t back = url.rfind('\\'), slash = url.rfind('/');
    return (back == std::string_view::npos || dot > back) &&
           (slash == std::string_view::npos || dot > slash);
}

// Decides from the text alone, without looking at the disk: a local address counts as a folder
// when its last part has no dot or ends in one. "C:\docs" is a folder, "C:\docs\a.txt" is not.
bool IsFolderUrl(std::string_view url) {
    if (EndsInFileName(url)) return false;
    return StartsWith(url, "file:") || StartsWith(url, "\\\\") || StartsWith(url, "shell:") ||
           IsDrivePath(url);
}

// Status texts a page script may show while DisScrollText filters them (UTF-8 words).
bool StatusTextShown(std::string_view text) {
    if (StartsWith(text, "Shortcut")) return true;
    if (Contains(text, "的快捷方式") || Contains(text, "地址已")) return true;
    if (text == "Done") return true;
    std::size_t marker = StartsWith(text, "about:") ? 0 : text.find("://");
    if (marker == std::string_view::npos) marker = text.find("mailto:");
    if (marker == std::string_view::npos) marker = text.find("javascript:");
    if (marker != std::string_view::npos && marker <= 10) return true;
    for (std::string_view begin :
         {"正在", "完成", "完毕", "Wait", "Start", "Open", "Connect", "Find", "download", "Web"})
        if (StartsWith(text, begin)) return true;
    return Contains(text, "项剩余") || Contains(text, "remain");
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The target a web proxy template makes of url, or "" when the URL is not proxied.
std::string WebProxyTarget(const std::string& url, const std::string& proxy) {
    // An address that already contains the template is left alone, so it is not wrapped a second
    // time.
    if (proxy.empty() || Contains(url, proxy)) return {};
    if (!StartsWith(url, "http") && !StartsWith(url, "www.")) return {};
    std::string u = StartsWith(url, "www.") ? "http://" + url : url;
    std::string target = proxy;
    const std::size_t lower = proxy.find("%s"), upper = proxy.find("%S");
    if (lower != std::string::npos && lower > 0) {
        ReplaceAll(u, ":", "%3A");
        ReplaceAll(u, "/", "%2F");
        target.replace(lower, 2, u);
    } else if (upper != std::string::npos && upper > 0) {
        target.replace(upper, 2, u);
    } else {
        target += u;
    }
    return target;
}

} // namespace

PageView::PageView(EnginePage& page, PageHost& host, PopupDecisions& popups,
                   const Settings& settings, const Clock& clock, ShellOpen* shell,
                   const DownloadManager* manager)
    : page_(page), host_(host), popups_(popups), settings_(settings), clock_(clock), shell_(shell),
      manager_(manager) {
    // Both copies start from the setting: downloadFlags_ is what applies now, chosenDownloadFlags_
    // what ChooseDownloadAllFlags goes back to. The engine gets the bits before the first
    // navigation, because they affect only later loads.
    downloadFlags_ = chosenDownloadFlags_ = settings_.DefaultProperty;
    page_.SetDownloadControl(AnsweredDownloadFlags());
}

PageView::~PageView() = default;

// A default time point means that no input has been recorded. The answer is then infinity, which
// fails each "recent enough" test without a special case in the callers.
double PageView::SinceLastInput() const {
    if (lastInputTime_ == Clock::time_point{}) return std::numeric_limits<double>::infinity();
    return std::chrono::duration<double>(clock_.Now() - lastInputTime_).count();
}

// closing_ is set before the request goes out, so that events still arriving, such as a new window
// or a title change, find the view already closing.
void PageView::Close() {
    closing_ = true;
    host_.ClosePageWindow();
}

// ---- operations ----

void PageView::InitialNavigate(int mode, const std::string& url, const std::string& homePage) {
    // Marks the load as the program's own, which keeps HandBeforeNavigate from sending it to a new
    // window.
    programNavigation_ = true;
    if (mode == 1) {
        page_.Navigate(homePage);
    } else if (mode == 2 && !url.empty()) {
        page_.Navigate(url);
        currentUrl_ = url;
    } else {
        currentUrl_ = kBlank;
        page_.Navigate(currentUrl_);
    }
    webProxyTemplate_ = settings_.DefaultWebProxy;
}

// currentUrl_ keeps the address as asked for, even when the engine is sent to the web proxy's form
// of it. With proxyOnly the engine navigates only if such a form exists; otherwise the page stays
// where it is.
void PageView::Navigate(const std::string& url, bool proxyOnly) {
    currentUrl_ = url;
    programNavigation_ = true;
    std::string target;
    if (webProxyOn_) {
        if (webProxyTemplate_.empty()) webProxyTemplate_ = settings_.DefaultWebProxy;
        target = WebProxyTarget(url, webProxyTemplate_);
    }
    if (!target.empty())
        page_.Navigate(target);
    else if (!proxyOnly)
        page_.Navigate(url);
    progress_ = viewprogress::Started;
}

void PageView::NavigateRaw(const std::string& url) {
    page_.Navigate(url);
}

void PageView::GoBackSteps(int n) {
    if (n < 1) return;
    for (int i = 0; i < n; ++i)
        page_.GoBack();
    // Remembered for UpdateOwnHistory, which subtracts it from the position: positive for steps
    // back, negative for steps forward.
    pendingSteps_ = n;
}

void PageView::GoForwardSteps(int n) {
    if (n < 1) return;
    for (int i = 0; i < n; ++i)
        page_.GoForward();
    pendingSteps_ = -n;
}

void PageView::RefreshLevel(int level) {
    page_.Refresh(level);
    // Zero counts as loading, so OnNewWindow will again ask the page for the clicked link.
    progress_ = 0;
}

void PageView::Stop() {
    page_.Stop();
}

std::string PageView::GetUrl() const {
    // Once the user or the settings have let such an address through, the recorded text is
    // reported in place of the engine's location. The next navigation that reaches
    // OnBeforeNavigate decides this afresh.
    return spoofAccepted_ ? currentUrl_ : page_.LocationUrl();
}

std::string PageView::GetTitle() const {
    return page_.LocationName();
}

void PageView::SetWebProxy(bool on, const std::string& proxyTemplate) {
    webProxyOn_ = on;
    webProxyTemplate_ = proxyTemplate;
}

// ---- tab images ----

void PageView::SetTabImageState(int state) {
    // tabIcon_ has to mirror the image last sent, because OnProgressChange and OnDocumentComplete
    // compare against it. Setting the image on the host directly would break those comparisons.
    tabIcon_ = state;
    host_.SetTabImage(state);
}

// A navigation passed the pop-up checks: its window shows the first progress image.
void PageView::ShowLoadingImage(const std::string& url) {
    progress_ = 0;
    if (isActive_ && (StartsWith(url, "http:") || StartsWith(url, "file:") ||
                      (url.size() > 1 && url[1] == ':'))) {
        host_.SetLastShownProgress(0);
        SetTabImageState(1);
    }
}

// ---- BeforeNavigate2 ----

bool PageView::OnBeforeNavigate(const NavigationRequest& request) {
    const std::string& url = request.url;
    // An address with both byte 0x01 and "@" is put to the user if ConfirmUnsafePage is on. A No
    // closes the window and cancels; otherwise the full text is kept in currentUrl_ for GetUrl.
    if (Contains(url, "\x01") && Contains(url, "@")) {
        if (settings_.ConfirmUnsafePage && !host_.AskSpoofedUrl(url)) {
            Close();
            return true;
        }
        spoofAccepted_ = true;
        currentUrl_ = url;
    } else {
        spoofAccepted_ = false;
    }

    const std::string& name = request.targetFrameName;
    if (settings_.UseTargetFrameName && !name.empty() && !Contains(name, "No__Name")) {
        PageView* named = host_.FindNamedWindow(name);
        // Only a window that has no address yet and no recorded open mode gives way to the one
        // already bearing the name. A window in use keeps its page and takes the name itself.
        if (named && named != this && host_.OpenModeBits() == 0 && currentUrl_.empty()) {
            Close();
            named->NavigateRaw(url);
            return true;
        }
        targetName_ = name;
    }
    return HandBeforeNavigate(url, request.hasPostData);
}

// Checks run from the outright refusals to the pop-up rules: a locked view, a file for the
// download manager, FTP, and folders opened outside all return before any navigation state
// changes. What remains may go to a new window, be cancelled as listed or duplicate, or be asked
// about as an automatic pop-up.
bool PageView::HandBeforeNavigate(const std::string& url, bool hasPostData) {
    if (navigationLocked_) return true;

    if (manager_ && manager_->managerIndex != 0 &&
        IsMonitoredFileType(url, manager_->monitorFileType, host_.CtrlHeld())) {
        HandToDownloadManager(url);
        return true;
    }

    if (settings_.FtpOpenType != 0 && !host_.CtrlHeld() &&
        (StartsWith(url, "ftp://") || StartsWith(url, "ftp."))) {
        OpenFtpOutside(url);
        return true;
    }

    if (settings_.OpenFolderOut && IsFolderUrl(url)) {
        if (shell_) shell_->Open(url);
        return true;
    }

    host_.SetLastNavigatedUrl(url);
    const std::string normUrl = NormalizeForCompare(url);

    if (settings_.DownAll != 0 && !flagsFixed_) ChooseDownloadAllFlags(url);

    // A second navigation to the link just opened elsewhere, right after the click.
    const double bound = settings_.PopupBound / 100.0;
    // PopupBound is in hundredths of a second, so 50 makes the bound 0.5 s. The link is forgotten
    // before the test, so one repeat at most is swallowed for each link opened.
    if (lastOpenedLink_ == url) {
        const double t = SinceLastInput();
        lastOpenedLink_.clear();
        if (t > 0 && t < bound) return true;
    }
    lastOpenedLink_.clear();

    bool cancel = false;
    if (settings_.LinkInNewWindow || host_.Locked() || openMode_ != 0) {
        bool ownWindow = false;
        // A form post stays in this window, because opening a link elsewhere passes on only the
        // address and the posted data would be lost.
        if (lastInputTime_ != Clock::time_point{} && !hasPostData) {
            const double t = SinceLastInput();
            if (t >= bound || t <= 0) {
                // The click is too old to explain this navigation. Forgetting it makes
                // SinceLastInput answer infinity until the next input.
                lastInputTime_ = {};
            } else if (settings_.KillPop && settings_.KillDupWin) {
                const int index = popups_.FindDuplicateTab(url, this);
                if (index < 0) {
                    ownWindow = true;
                } else {
                    cancel = true;
                    host_.ActivateTab(index);
                }
            } else {
                ownWindow = true;
            }
        }
        // If no new window could take the link, control goes on and the navigation is judged for
        // this window.
        if (ownWindow && !programNavigation_ && OpenLinkInNewWindow(url)) return true;
    }

    // The mark covers one navigation and is used up here. The earlier returns leave it set for the
    // next one.
    programNavigation_ = false;

    bool listCancel = false;
    if (settings_.KillPop) {
        // Only a navigation to the address already held in currentUrl_ is checked against the list
        // here, such as one begun by Navigate with a normalised address. Other addresses are
        // caught in OnDocumentComplete.
        if (settings_.KillListWin && url != kBlank && normUrl == currentUrl_) {
            if (popups_.InPopupFilterList(normUrl)) {
                if (popups_.ConfirmPopupBlock(normUrl, false)) {
                    cancel = listCancel = true;
                    blockedAsPopup_ = true;
                    blockedUrl_ = normUrl;
                    progress_ = viewprogress::Started;
                    popups_.RecordBlockedPopup(normUrl, 2);
                }
            } else {
                ShowLoadingImage(url);
            }
        }
        // OnNewWindow sets the counter to 1, so this looks for duplicates at the first navigation
        // of a window the engine asked for, and not when the user later moves on inside it.
        if (settings_.KillDupWin && duplicateCheckPending_ != 0 && !blockedAsPopup_ &&
            openedByEngine_ && url != kBlank) {
            --duplicateCheckPending_;
            const int index = popups_.FindDuplicateTab(normUrl, this);
            if (index < 0) {
                ShowLoadingImage(url);
            } else {
                cancel = true;
                blockedAsPopup_ = true;
                blockedUrl_ = normUrl;
                // Holds the tab's index only while ActivateTab runs, and goes back to -1 straight
                // after.
                duplicateIndex_ = index;
                progress_ = viewprogress::Started;
                duplicateCheckPending_ = 0;
                host_.ActivateTab(index);
                duplicateIndex_ = -1;
                // This engine reports nothing more for a cancelled navigation, so a window that
                // was never shown closes now rather than at its next completed navigation.
                if (!host_.PageWindowVisible()) Close();
            }
        }
    }

    if (cancel) {
        // The navigation is already refused, so the user must not also be asked about it as an
        // automatic pop-up.
        checkAsAutoPopup_ = false;
        if (listCancel) Close();
    }

    if (checkAsAutoPopup_) {
        // Cleared before the question, not after: a navigation reported while the question is open
        // would otherwise ask a second time.
        checkAsAutoPopup_ = false;
        // The question runs its own event loop; this engine may report the navigation it
        // holds meanwhile, and the window must wait for the answer rather than close.
        confirming_ = true;
        const bool block =
            popups_.NotInPopupExceptions(normUrl) && popups_.ConfirmPopupBlock(normUrl, true);
        confirming_ = false;
        if (block) {
            blockedAsPopup_ = true;
            blockedUrl_ = normUrl;
            progress_ = viewprogress::Started;
            Close();
            popups_.RecordBlockedPopup(normUrl, 0);
            return true;
        }
    }

    // Leaving https drops the secure mark at once, while gaining it waits for OnNavigateComplete,
    // when the document can name its protocol.
    if (!StartsWith(url, "https")) securePage_ = false;
    if (isActive_) host_.SetSecureIndicator(securePage_);

    const auto toFront = [this] {
        // The background bit outweighs both the ActiveNew setting and the foreground mark.
        return (host_.OpenModeBits() & openmode::Background) == 0 &&
               (settings_.ActiveNew || host_.ForegroundMark());
    };
    if (!blockedAsPopup_ && activateOnFirstNavigation_ && host_.HasPageWindow() && toFront()) {
        host_.Activate();
        host_.SetForegroundMark(false);
    }
    activateOnFirstNavigation_ = false;

    // A blocked navigation leaves firstShowPending_ set, so the window stays hidden and a later
    // admitted navigation can still show it.
    if (!blockedAsPopup_ && firstShowPending_ && host_.HasPageWindow()) {
        firstShowPending_ = false;
        // toFront reads the open-mode bits, so they may be cleared only after this call.
        host_.ShowFirstTime(toFront());
        host_.SetOpenModeBits(0);
        SetTabImageState(0);
        if (host_.TabStyle() == 2) host_.RelayoutTabs();
        host_.RefreshAfterFirstShow();
    }
    return cancel;
}

// True when the link went to a new page window (the navigation is then cancelled).
bool PageView::OpenLinkInNewWindow(const std::string& url) {
    // Compares the text before "#" with the start of currentUrl_: going from "p.htm#a" to
    // "p.htm#b", the first five characters agree and the jump stays in this window.
    const std::size_t hash = url.find('#');
    if (hash != std::string::npos && currentUrl_.size() >= hash &&
        currentUrl_.compare(0, hash, url, 0, hash) == 0)
        return false; // a jump inside this page
    if (HasForbiddenScheme(url)) return false;
    PageView* view = host_.OpenPageWindow(false);
    if (!view) {
        // The open mode was meant for this one link. It is dropped even on failure, so that it
        // does not attach to a later one.
        openMode_ = 0;
        return false;
    }
    // The new view gets its flags and modes before Navigate, since they steer how it treats its
    // first navigation. With openedByEngine_ false, that navigation skips the duplicate check
    // meant for engine windows.
    view->TakeOpenerFlags(downloadFlags_);
    view->openedByEngine_ = false;
    view->programNavigation_ = true;
    view->progress_ = 0;
    view->host_.SetOpenModeBits(openMode_);
    view->host_.SetForegroundMark((openMode_ & openmode::Foreground) != 0);
    view->isActive_ = (openMode_ & openmode::Background) == 0 &&
                      (settings_.ActiveNew || (openMode_ & openmode::Foreground) != 0);
    openMode_ = 0;
    view->Navigate(url);
    // Lets HandBeforeNavigate recognise and swallow a second report of the same click.
    lastOpenedLink_ = url;
    return true;
}

// Runs the manager's script in a page, filled with the link's address and text. The link under the
// mouse is preferred to the navigation's address, because it also supplies the text. The caller
// must have checked that manager_ is set.
void PageView::HandToDownloadManager(const std::string& url) {
    PageView* view = this;
    if (!page_.HasDocument()) {
        // A window opened only for the download: it goes, the active page runs the script.
        Close();
        view = host_.ActiveView();
        // Without another view that has a document there is nowhere to run the script, and the
        // download is dropped.
        if (!view || view == this || !view->page_.HasDocument()) return;
    }
    std::string target = url, info;
    if (auto link = view->page_.LinkUnderCursor()) {
        target = link->url;
        info = link->text;
    }
    const auto element = ParseScriptElement(manager_->script);
    if (!element) {
        host_.ShowMessage(61328); // "Script content error !"
        return;
    }
    if (element->language == "vbscript") return; // no engine for it here
    // Windows the script opens are the program's, not pop-ups.
    view->lastInputKind_ = 2;
    view->page_.RunScript(FillManagerScript(element->code, target, info));
}

void PageView::OpenFtpOutside(const std::string& url) {
    if (settings_.FtpOpenType == 1) {
        if (shell_) shell_->Open(url);
    } else if (settings_.FtpOpenType == 2 && !settings_.FtpExePath.empty()) {
        std::string target = StartsWith(url, "http://") ? url.substr(7) : url;
        if (!StartsWith(target, "ftp://")) target = "ftp://" + target;
        if (!shell_ || !shell_->Run(settings_.FtpExePath, {target}, settings_.ProgramFolder()))
            host_.ShowMessage(viewmsg::FtpOpenError);
    }
}

// Local pages download everything; a step out to another kind of page takes the window's own
// choice back.
void PageView::ChooseDownloadAllFlags(const std::string& url) {
    const int mode = settings_.DownAll;
    const int oldKind = UrlKind(currentUrl_), newKind = UrlKind(url);
    const std::string norm = NormalizeForCompare(url);
    // Either address beginning with the other counts as the same page. An empty currentUrl_
    // therefore does too, which puts a new view's first navigation in the first branch below.
    const bool samePage =
        currentUrl_ == norm || StartsWith(currentUrl_, url) || StartsWith(url, currentUrl_);
    const int own = chosenDownloadFlags_;
    const int before = downloadFlags_;
    // Mode 1 gives everything to kind 0, mode 2 to kinds 0 and 1. Moving to a different page of a
    // higher kind only restores the window's own choice: in mode 2, going from kind 1 to kind 2
    // does so, while going from kind 2 to kind 2 changes nothing.
    if (samePage || newKind == 0) {
        if (newKind == 3)
            downloadFlags_ = own;
        else if (mode == 1)
            downloadFlags_ = newKind == 0 ? kDownloadAll : own;
        else if (mode == 2)
            downloadFlags_ = newKind <= 1 ? kDownloadAll : own;
    } else if (newKind == 2) {
        if ((mode == 1 && oldKind == 0) || (mode == 2 && oldKind < 2)) downloadFlags_ = own;
    } else if (newKind == 1) {
        if (mode == 1 && oldKind == 0) downloadFlags_ = own;
    }
    // The page about to load takes the bits; the one shown keeps what it has.
    if (downloadFlags_ != before) page_.SetDownloadControl(AnsweredDownloadFlags());
}

// ---- NewWindow2 ----

PageView* PageView::OnNewWindow(const std::string& requestedUrl) {
    if (closing_) return nullptr;
    bool automatic = false;
    // Decides whether the user asked for this window. Holding Ctrl skips the test, and so does
    // switching off either of the two settings.
    if (settings_.KillPop && settings_.KillAutoWin && !host_.CtrlHeld()) {
        const double t = SinceLastInput();
        const double bound = settings_.PopupBound / 100.0;
        std::string link;
        // With PopupBound at 50 this covers a window that comes more than 0.5 s but less than 4 s
        // after the input, when a slow page may still be answering the click.
        if ((t > bound && t < 4.0 && recentInput_) || progress_ == viewprogress::Started) {
            // Only a page still loading is asked for the link that was clicked: once it has
            // finished, a late window is not the click's. A page not started yet that the
            // engine reports busy counts as started.
            if (progress_ < 0) {
                if (page_.Busy()) progress_ = 0;
            } else {
                link = page_.LinkAtPoint(clickX_, clickY_);
            }
        }
        const bool byClick = recentInput_ && t >= 0 && t <= bound;
        const bool byLink = recentInput_ && (IsUrlForm(link) || progress_ == viewprogress::Started);
        if (!byClick && !byLink) {
            // The kinds are 0 for a left click, Enter or nothing, 1 for a right press and 2 for
            // the program's own script. Kind 2 admits one window and is then reset. Kind 1 is
            // judged only under FilterRefresh, by whether a link lay under the last press.
            if (lastInputKind_ == 0) {
                automatic = true;
            } else if (lastInputKind_ == 2) {
                lastInputKind_ = 0;
            } else if (settings_.FilterRefresh) {
                const std::string link2 = page_.LinkAtPoint(pressX_, pressY_);
                automatic = !IsUrlForm(link2) && !StartsWith(link2, "javascript:") &&
                            !StartsWith(link2, "vbscript:");
            }
        }
    }

    // One input admits one window: a second one opened from the same click finds this false and
    // can be taken as automatic.
    recentInput_ = false;
    // When the engine names the address with the request, an automatic window is judged now,
    // as its first navigation would be: a refused one is never made (a page opening windows in
    // a loop then costs no page per window).
    if (automatic && !requestedUrl.empty()) {
        const std::string normUrl = NormalizeForCompare(requestedUrl);
        if (popups_.NotInPopupExceptions(normUrl) && popups_.ConfirmPopupBlock(normUrl, true)) {
            popups_.RecordBlockedPopup(normUrl, 0);
            return nullptr;
        }
        automatic = false; // admitted: its first navigation is not asked again
    }
    PageView* view = host_.OpenPageWindow(true);
    if (!view) return nullptr;
    // Passes the judgement on to the new view's first navigation, for when the address was not
    // known here.
    view->checkAsAutoPopup_ = automatic;
    if (openMode_ != 0) {
        view->host_.SetOpenModeBits(openMode_);
        view->host_.SetForegroundMark((openMode_ & openmode::Foreground) != 0);
        openMode_ = 0;
    }
    host_.RecordOpened(view);
    view->TakeOpenerFlags(downloadFlags_);
    view->openedByEngine_ = true;
    // The host may hand back a view it made moments ago, so marks left from its earlier use are
    // cleared here.
    view->blockedAsPopup_ = false;
    view->closing_ = false;
    view->duplicateCheckPending_ = 1;
    view->progress_ = 0;
    return view;
}

// ---- NavigateComplete2 ----

void PageView::OnNavigateComplete(std::uint64_t frame, const std::string& eventUrl) {
    // The page has changed, so a window opened by the new page must not be credited to a click on
    // the old one.
    recentInput_ = false;
    lastInputKind_ = 0;
    if (!travelLog_) {
        // The update has to come first: it files lastUrl_, the address before this one, and the
        // next line overwrites that.
        UpdateOwnHistory(eventUrl);
        lastUrl_ = eventUrl;
    }
    // The first frame to complete since the last finished load is taken as the top one. Others
    // completing meanwhile leave it alone, and OnDocumentComplete waits for this same frame.
    if (!topFramePending_) {
        topFrame_ = frame;
        topFramePending_ = true;
    }

    const std::string url = GetUrl();
    if (!closing_ && !confirming_ && !url.empty() &&
        ((blockedAsPopup_ && openedByEngine_) || !host_.PageWindowVisible())) {
        // The page window counts as hidden only while the main window itself is visible, so hiding
        // the whole program does not close its pages.
        const bool hidden =
            host_.MainWindowVisible() && host_.HasPageWindow() && !host_.PageWindowVisible();
        // "navcancl.htm#" is 13 characters long, so this asks whether the address ends in that
        // text followed by the blocked address. The length test comes first because the
        // subtraction would otherwise wrap around.
        const bool cancelled = (!blockedUrl_.empty() && url.size() >= blockedUrl_.size() + 13 &&
                                url.compare(url.size() - blockedUrl_.size() - 13, std::string::npos,
                                            "navcancl.htm#" + blockedUrl_) == 0) ||
                               url == "about:NavigationCanceled" || url == blockedUrl_;
        if (hidden || cancelled) {
            Close();
            blockedAsPopup_ = false;
        }
    }

    if (!closing_) {
        host_.MarkSessionDirty();
        if (StartsWithNoCase(url, "https")) {
            if (page_.HasDocument()) {
                const std::string protocol = page_.DocumentProtocol();
                securePage_ = protocol == "HyperText Transfer Protocol with Privacy" ||
                              Contains(protocol, "私人验证") || Contains(protocol, "保密");
            } else {
                securePage_ = false;
            }
        }
        if (isActive_) host_.SetSecureIndicator(securePage_);
    }
}

// ---- DocumentComplete ----

void PageView::OnDocumentComplete(std::uint64_t frame, const std::string& eventUrl) {
    // A frame inside the page leaves the mark set, and the finishing steps below wait until the
    // top frame is done.
    if (topFramePending_ && frame == topFrame_) topFramePending_ = false;

    std::string page = GetUrl();
    if (page.empty()) page = eventUrl;
    if (!page.empty()) currentUrl_ = page;
    const std::string normUrl = NormalizeForCompare(page);

    // The list is asked again here because HandBeforeNavigate tests only an address that equals
    // currentUrl_ at that moment; by now currentUrl_ holds the address the page arrived at.
    if (settings_.KillPop && settings_.KillListWin && !closing_ && !blockedAsPopup_ &&
        !page.empty() && normUrl == currentUrl_ && popups_.InPopupFilterList(normUrl) &&
        popups_.ConfirmPopupBlock(normUrl, false)) {
        blockedAsPopup_ = true;
        blockedUrl_ = normUrl;
        progress_ = viewprogress::Done;
        Close();
        popups_.RecordBlockedPopup(normUrl, 2);
        return;
    }

    if (!topFramePending_) {
        progress_ = viewprogress::Done;
        if (isActive_ && !page.empty()) {
            std::string shown = page;
            // On a blank page the address bar can offer the clipboard: setting 2 shows any text in
            // it, other non-zero values only text that has the form of an address.
            if (settings_.BlankMonitorClip != 0 && page == kBlank) {
                const std::string clip = host_.ClipboardText();
                if (!clip.empty() && (settings_.BlankMonitorClip == 2 || IsUrlForm(clip)))
                    shown = clip;
            }
            host_.ShowAddressUrl(shown);
            host_.SetLastShownProgress(-1);
        }
        if (!isActive_) {
            if (currentUrl_ != kBlank) SetTabImageState(5);
        } else if (host_.Locked()) {
            SetTabImageState(4);
        } else if (host_.Protected()) {
            SetTabImageState(6);
        } else if (tabIcon_ != -1) {
            SetTabImageState(-1);
        }
        if (host_.TabStyle() == 2) host_.RelayoutTabs();
        if (settings_.LockHomepage) host_.GuardHomePage();
        if (currentUrl_ != kBlank && settings_.ReloadUnShownImage) host_.ReloadUnshownImages();
        if (pendingCommand_ != 0) {
            host_.Activate();
            // The command is copied and cleared before it is sent, so that another completion
            // arriving while it runs does not send it again.
            const int command = pendingCommand_;
            pendingCommand_ = 0;
            host_.SendCommand(command);
        }
    }

    if (openedByEngine_ && (progress_ == 100 || progress_ < 0) && page_.HasDocument()) {
        // Pop-ups that hid their scroll bars get them back.
        page_.RunScript("(function(){var b=document.body;if(!b)return;b.setAttribute('scroll',"
                        "'yes');[document.documentElement,b].forEach(function(e){if("
                        "getComputedStyle(e).overflow==='hidden')e.style.overflow='auto';});})()");
    }
}

// ---- TitleChange ----

void PageView::OnTitleChange(const std::string& title) {
    if (closing_) return;
    host_.SetPageTitle(title, !settings_.ForbidMainTitle && !host_.HasCustomTitle());

    const std::string url = GetUrl();
    bool changed = false;
    // A title event also serves to notice a changed address, and only a real change updates the
    // stored URL, the history and the address bar.
    if (!url.empty() && url != host_.StoredUrl()) {
        host_.SetStoredUrl(url);
        changed = true;
        if (!travelLog_) UpdateOwnHistory(url);
    }
    // Set only after UpdateOwnHistory, which files the earlier title with the earlier address. An
    // empty title does not replace the last real one.
    if (!travelLog_ && !title.empty()) lastTitle_ = title;

    if (!host_.HasCustomTitle()) {
        // With ShowIndex on, the third tab showing "News" is labelled "3-News".
        if (settings_.ShowIndex)
            host_.SetTabLabel(std::to_string(host_.TabNumber()) + "-" + title);
        else
            host_.SetTabLabel(title);
    }
    if (changed && isActive_) host_.ShowAddressUrl(url);
    if (!settings_.AutoTab) host_.RelayoutTabs();
}

// ---- ProgressChange ----

void PageView::OnProgressChange(int progress, int progressMax) {
    const int old = progress_;
    // Progress becomes a percentage by whole-number division: 250 of 250 gives 250 / 2 = 125,
    // which is why it is capped at 100. A maximum below 100 would make the divisor zero, so it
    // counts as done.
    if (progressMax <= 0 || progress < 0 || progressMax / 100 <= 0)
        progress_ = viewprogress::Done;
    else
        progress_ = std::min(100, progress / (progressMax / 100));

    if (isActive_) host_.SetLastShownProgress(progress_);

    const int before = tabIcon_;
    if (progress_ >= 0) {
        // Spreads the percentage over three images: 0 to 33 gives 1, 34 to 67 gives 2, and 68 to
        // 100 gives 3.
        const int state = progress_ / 34 + 1;
        if (state == tabIcon_) return;
        SetTabImageState(state);
    } else if (host_.Locked()) {
        SetTabImageState(4);
    } else if (host_.Protected()) {
        SetTabImageState(6);
    } else if (isActive_) {
        if (tabIcon_ != 0) SetTabImageState(-1);
    } else if (tabIcon_ != 0 && progress == 0 && progressMax == 0 && currentUrl_ != kBlank) {
        SetTabImageState(5);
    }
    const int after = tabIcon_;

    // A product of zero or less means that the two values differ in sign or one is zero. Tabs are
    // laid out again only when progress and image both pass such a border, not at each step of a
    // load.
    if (static_cast<long long>(old) * progress_ <= 0 &&
        static_cast<long long>(before) * after <= 0 && before != after && host_.TabStyle() == 2)
        host_.RelayoutTabs();

    // Zero of zero is taken as the end of the load. The focus moves only if the main window is
    // active, and not away from someone typing in a bar.
    if (progress == 0 && progressMax == 0) {
        if (isActive_ && host_.MainWindowIsActive()) {
            if (currentUrl_ == kBlank)
                host_.FocusAddressBar();
            else if (!host_.FocusInBarEdit())
                host_.FocusPage();
        }
        if (before != -1 &&
            (settings_.UseFlyingFilter || (settings_.KillBlank && settings_.UseUrlFilter)))
            host_.FilterCompletedPage();
    }
}

// ---- StatusTextChange, CommandStateChange ----

void PageView::OnStatusTextChange(const std::string& text) {
    if (!isActive_) return;
    if (settings_.DisScrollText && !text.empty() && !StatusTextShown(text)) return;
    // An empty text is passed on once to clear the bar; further empty ones are dropped. A filtered
    // text returns earlier and leaves lastStatus_ as it was.
    if (!(text.empty() && lastStatus_.empty())) host_.SetStatusText(text);
    lastStatus_ = text;
}

void PageView::OnCommandStateChange(int command, bool enable) {
    if (command == enginecmd::Back)
        backEnabled_ = enable;
    else if (command == enginecmd::Forward)
        forwardEnabled_ = enable;
}

void PageView::OnControlDestroyed() {
    // A close that the view began itself has already sent its request, so no second one goes out.
    if (!closing_) Close();
}

// ---- own history ----

void PageView::UpdateOwnHistory(const std::string& url) {
    // The engine is asked for its log once, at the first address that is not blank. If it has one,
    // the view's own lists are left unused from then on.
    if (!travelLogProbed_) {
        if (url == kBlank) return;
        travelLogProbed_ = true;
        travelLog_ = page_.Log();
    }
    if (travelLog_) return;

    const int n = page_.HistoryLength();
    bool changed = false;
    if (n >= 1 && n != historyLength_) {
        if (lastTitle_.empty()) lastTitle_ = lastUrl_;
        const auto at = static_cast<std::size_t>(n - 1);
        if (n > historyLength_) {
            if (historyUrls_.size() < at + 1) {
                historyUrls_.resize(at + 1);
                historyTitles_.resize(at + 1);
            }
        } else {
            // Shortens both lists to n entries, and gives memory back only when more than ten
            // would be left over: with n = 2, a list of 13 is shrunk, one of 12 is not.
            const bool spare = historyUrls_.size() > at + 1 + 10;
            historyUrls_.resize(std::max(historyUrls_.size(), at + 1));
            historyTitles_.resize(historyUrls_.size());
            historyUrls_.resize(at + 1);
            historyTitles_.resize(at + 1);
            if (spare) {
                historyUrls_.shrink_to_fit();
                historyTitles_.shrink_to_fit();
            }
        }
        historyTitles_[at] = lastTitle_;
        historyUrls_[at] = lastUrl_;
        changed = true;
        historyPos_ = n;
    }
    if (n == 0) historyPos_ = 0;
    // Applies the steps asked for since the last update: from position 5, two steps back (2) give
    // 3, and one step forward (-1) gives 6.
    historyPos_ -= pendingSteps_;

    // The engine's back and forward states outrank the count: with back disabled, the page must be
    // the first entry.
    if (!backEnabled_) {
        historyPos_ = 0;
    } else if (!forwardEnabled_ && changed && pendingSteps_ >= 0) {
        historyPos_ = n;
    } else {
        // Looks for the address around the estimated position, nearest first and backwards before
        // forwards. Without a match the estimate stands.
        for (int offset : {0, -1, -2, 1, 2}) {
            const int i = historyPos_ + offset;
            if (i >= 0 && i < n && static_cast<std::size_t>(i) < historyUrls_.size() &&
                historyUrls_[static_cast<std::size_t>(i)] == url) {
                historyPos_ = i;
                break;
            }
        }
    }
    // While forward is possible the position cannot be the last entry, so with n = 5 a position of
    // 4 becomes 3. In the same way, an enabled back rules out position 0.
    if (forwardEnabled_ && historyPos_ >= n - 1) historyPos_ = n - 2;
    if (backEnabled_ && historyPos_ == 0) historyPos_ = 1;
    historyLength_ = n;
    pendingSteps_ = 0;
}

namespace {
// Cuts the list to the menu's length and lets an address stand in for a missing title, so that a
// page without a title still has something to show.
std::vector<HistoryEntry> Labelled(std::vector<HistoryEntry> entries) {
    if (entries.size() > static_cast<std::size_t>(kMenuEntries)) entries.resize(kMenuEntries);
    for (HistoryEntry& e : entries)
        if (e.title.empty()) e.title = e.url;
    return entries;
}
} // namespace

std::vector<HistoryEntry> PageView::BackMenu() const {
    // Until UpdateOwnHistory has asked for the log, the page is asked directly each time; a const
    // method cannot store the answer.
    TravelLog* log = travelLogProbed_ ? travelLog_ : page_.Log();
    if (log) return Labelled(log->Back(kMenuEntries));
    std::vector<HistoryEntry> entries;
    // Runs down from the entry before the current one, which gives the same nearest-first order as
    // the engine's log.
    for (int i = historyPos_ - 1; i >= 0 && static_cast<int>(entries.size()) < kMenuEntries; --i)
        if (static_cast<std::size_t>(i) < historyUrls_.size())
            entries.push_back({historyTitles_[static_cast<std::size_t>(i)],
                               historyUrls_[static_cast<std::size_t>(i)]});
    return Labelled(std::move(entries));
}

std::vector<HistoryEntry> PageView::ForwardMenu() const {
    TravelLog* log = travelLogProbed_ ? travelLog_ : page_.Log();
    if (log) return Labelled(log->Ahead(kMenuEntries));
    std::vector<HistoryEntry> entries;
    // The position can be below zero, so the start is held at 0 to keep the index valid.
    for (int i = std::max(historyPos_ + 1, 0);
         i < historyLength_ && static_cast<int>(entries.size()) < kMenuEntries; ++i)
        if (static_cast<std::size_t>(i) < historyUrls_.size())
            entries.push_back({historyTitles_[static_cast<std::size_t>(i)],
                               historyUrls_[static_cast<std::size_t>(i)]});
    return Labelled(std::move(entries));
}

void PageView::GoToBackEntry(int index) {
    if (index < 0 || index >= kMenuEntries) return;
    // Menu entries count from 0 but steps from 1, so entry 0 is one step back. The own history has
    // no direct jump and walks there with GoBackSteps.
    TravelLog* log = travelLogProbed_ ? travelLog_ : page_.Log();
    if (log)
        log->GoToOffset(-(index + 1));
    else
        GoBackSteps(index + 1);
}

void PageView::GoToForwardEntry(int index) {
    if (index < 0 || index >= kMenuEntries) return;
    TravelLog* log = travelLogProbed_ ? travelLog_ : page_.Log();
    if (log)
        log->GoToOffset(index + 1);
    else
        GoForwardSteps(index + 1);
}

// ---- input ----

bool PageView::OnMouseDown(MouseButton button, int x, int y) {
    // Two positions are kept: this one for left and right presses, used when OnNewWindow judges a
    // right press, and clickX_ and clickY_ for left presses, used to find the link that was
    // clicked.
    if (button == MouseButton::Left || button == MouseButton::Right) {
        pressX_ = x;
        pressY_ = y;
    }
    if (settings_.LinkInNewWindow || settings_.KillAutoWin || host_.Locked()) {
        if (button == MouseButton::Left) {
            lastInputTime_ = clock_.Now();
            lastInputKind_ = 0;
            recentInput_ = true;
            clickX_ = x;
            clickY_ = y;
        } else if (button == MouseButton::Right) {
            // A right press ends the credit of an earlier click, so a window that follows is
            // judged by the link under the press.
            lastInputKind_ = 1;
            recentInput_ = false;
        } else {
            lastInputKind_ = 0;
        }
    }
    return false;
}

bool PageView::OnMouseUp(MouseButton button, int, int, bool, bool) {
    if (button != MouseButton::Left) return false;
    const auto now = clock_.Now();
    // This engine follows a link at each click of a quick pair; the guard against opening it
    // twice holds until the pair is over.
    const bool pair =
        lastLeftUpTime_ != Clock::time_point{} &&
        std::chrono::duration<double>(now - lastLeftUpTime_).count() < settings_.PopupBound / 100.0;
    lastInputTime_ = now;
    lastLeftUpTime_ = now;
    recentInput_ = true;
    if (!pair) lastOpenedLink_.clear();
    return false;
}

bool PageView::OnKeyDown(int key, bool ctrl) {
    // Enter counts as a left click in time and kind, so a link followed from the keyboard may open
    // its window. The click position stays as it was.
    if (key == viewkey::Enter) {
        enterDownWithoutCtrl_ = !ctrl;
        lastInputTime_ = clock_.Now();
        lastInputKind_ = 0;
        recentInput_ = true;
        return false;
    }
    enterDownWithoutCtrl_ = false;
    // Ctrl with an arrow key switches windows only outside text fields, where the same keys move
    // the caret by words.
    if (ctrl && (key == viewkey::Left || key == viewkey::Right) &&
        page_.FocusIsTextField() == TextField::None) {
        host_.PostCommand(key == viewkey::Left ? cmd::PreviousWindow : cmd::NextWindow);
        return true;
    }
    return false;
}

bool PageView::OnKeyUp(int key) {
    // The engine here takes the Enter key-up as it comes; nothing to turn into a character.
    if (key == viewkey::Enter) enterDownWithoutCtrl_ = false;
    return false;
}

// ---- commands ----

bool PageView::RunCommand(int command) {
    // True means that the command is one of this view's, even if it did nothing, as with Back
    // while going back is disabled. False leaves it to the caller.
    switch (command) {
    case cmd::EditCopy:
        page_.Exec(EngineCommand::Copy);
        return true;
    case cmd::EditCut:
        page_.Exec(EngineCommand::Cut);
        return true;
    case cmd::EditPaste:
        page_.Exec(EngineCommand::Paste);
        return true;
    case cmd::EditSelectAll:
        page_.Exec(EngineCommand::SelectAll);
        return true;
    case cmd::EditFind:
        page_.Exec(EngineCommand::Find);
        return true;
    case cmd::SaveAs:
        page_.Exec(EngineCommand::SaveAs);
        return true;
    case cmd::SaveHtml:
        page_.Exec(EngineCommand::SaveHtml);
        return true;
    case cmd::PageSetup:
        page_.Exec(EngineCommand::PageSetup);
        return true;
    case cmd::Property:
        page_.Exec(EngineCommand::Properties);
        return true;
    case cmd::Back:
        if (backEnabled_) GoBackSteps(1);
        return true;
    case cmd::Forward:
        if (forwardEnabled_) GoForwardSteps(1);
        return true;
    case cmd::EnableWebProxy:
        // Switching the proxy off only clears the mark, and the shown page stays. Switching it on
        // loads the current address again, with proxyOnly set so that an address the proxy does
        // not handle is not reloaded for nothing.
        if (webProxyOn_) {
            webProxyOn_ = false;
        } else if (webProxyTemplate_.empty() && settings_.DefaultWebProxy.empty()) {
            host_.ShowMessage(viewmsg::SelectProxyFirst);
        } else {
            if (webProxyTemplate_.empty()) webProxyTemplate_ = settings_.DefaultWebProxy;
            webProxyOn_ = true;
            if (!currentUrl_.empty() && currentUrl_ != kBlank) Navigate(currentUrl_, true);
        }
        return true;
    default:
        return false;
    }
}

// Only Back and Forward depend on the page's state; other commands, even ones RunCommand does not
// know, are reported as enabled.
bool PageView::CommandEnabled(int command) const {
    if (command == cmd::Back) return backEnabled_;
    if (command == cmd::Forward) return forwardEnabled_;
    return true;
}

bool PageView::CommandChecked(int command) const {
    return command == cmd::EnableWebProxy && webProxyOn_;
}

} // namespace ravelo
