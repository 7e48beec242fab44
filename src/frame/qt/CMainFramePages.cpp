// The main window's page windows: every decision comes from the page collection; this file
// makes the windows, keeps the tab strip drawing the collection and runs the page commands.
#include "frame/qt/CMainFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "frame/DroppedFiles.h"
#include "frame/SiteIcons.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CTabBar.h"
#include "frame/qt/PasswordDialog.h"
#include "frame/qt/SiteIconFetcher.h"
#include "frame/qt/TabImages.h"
#include "urlbar/UrlForms.h"
#include "urlbar/qt/AddressBar.h"
#include "frame/qt/PageWindowHost.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace {

const QString kBlank = QStringLiteral("about:blank");

} // namespace

// ---------------------------------------------------------------------------------------------
// The collection and the windows

Page* CMainFrame::PageOf(const CChildFrame* frame) const {
    // A null frame gives a null page, so callers may pass the result of FrameOf or ActivePage
    // straight in and test only the page they get back.
    return frame ? const_cast<PageCollection&>(pages_).Find(frame->Id()) : nullptr;
}

// An id without an entry gives null. The pointer in an entry can be null as well, which is why the
// loops over frames_ test it.
CChildFrame* CMainFrame::FrameOf(PageId id) const {
    const auto it = frames_.find(id);
    return it == frames_.end() ? nullptr : it->second.data();
}

// The collection decides from its own copies of address, title, progress and closing state. This
// refreshes them from the live view, so it has to run before a question whose answer depends on
// them.
void CMainFrame::SyncPage(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page) return;
    const PageView& view = frame->View()->Core();
    page->currentUrl = view.currentUrl();
    page->locationUrl = ToBytes(frame->View()->LocationUrl().toString());
    page->progress = view.progress();
    page->closing = view.closing() || frame->IsClosed();
    page->title = ToBytes(frame->Title());
}

void CMainFrame::SyncPages() {
    for (const auto& [id, frame] : frames_)
        if (frame) SyncPage(frame);
}

// Makes a hidden window with its record in the collection and connects its signals. It has no tab
// yet; AddPageTab gives it one and moves it into the MDI area.
CChildFrame* CMainFrame::CreatePageWindow(bool activateOnShow) {
    // Parented to the main window while it has no tab, so it is never a window of its own.
    auto* frame = new CChildFrame(
        profile_, this,
        [this](CChildFrame* made) { return std::make_unique<PageWindowHost>(*this, made); },
        viewEnvironment_);
    frame->hide();
    // The id links window, record and map entry. All three are set before the signals are
    // connected, since the handlers find the record through the window's id.
    const PageId id = pages_.Create(activateOnShow);
    frame->SetId(id);
    frames_[id] = frame;
    CRaveloView* view = frame->View();
    view->SetSilentQuery([this] { return settings_.Silent != 0; });
    // The window asks MayClose before it goes, so locked pages and a last blank page can be kept.
    frame->SetCloseGuard([this, frame] { return MayClose(frame); });
    connect(frame, &CChildFrame::aboutToClose, this, &CMainFrame::OnPageAboutToClose);
    // Minimising or restoring a page window by its own buttons is an arrangement of the user's.
    connect(frame, &QMdiSubWindow::windowStateChanged, this,
            [this, id](Qt::WindowStates before, Qt::WindowStates now) {
                // By id: the window also reports while it is being destroyed.
                Page* page = pages_.Find(id);
                // Changes made by this class run with arranging_ set and are not taken for the
                // user's. A window still waiting for its tab is skipped too.
                if (!page || page->tabPending || arranging_ || before == now) return;
                // Maximizing stores 1. Minimizing, or leaving the maximized state, stores 3. Going
                // from minimized back to normal matches neither test and keeps the stored value.
                if (now & Qt::WindowMaximized)
                    settings_.PageMax = 1;
                else if ((now & Qt::WindowMinimized) || (before & Qt::WindowMaximized))
                    settings_.PageMax = 3;
            });
    connect(frame, &CChildFrame::pageClosing, this, &CMainFrame::OnPageClosing);
    // By the time destroyed arrives the CChildFrame part of the object is gone, so the handler
    // works with the id alone and does not touch the frame.
    connect(frame, &QObject::destroyed, this, [this, id] {
        frames_.erase(id);
        pages_.Destroy(id);
    });
    connect(view, &CRaveloView::titleChanged, this, [this, frame] { OnPageTitle(frame); });
    connect(view, &CRaveloView::commandStatesChanged, this, [this, frame] {
        if (frame == ActivePage()) UpdateCommandStates();
    });
    connect(view, &CRaveloView::progressChanged, this,
            [this, frame](int progress) { OnPageProgress(frame, progress); });
    connect(view->Page(), &QWebEnginePage::iconChanged, this, [this, frame](const QIcon& icon) {
        if (!icon.isNull()) iconFetcher_->Offer(frame->View()->Page()->url(), icon);
    });
    connect(view, &CRaveloView::urlChanged, this, [this, frame](const QUrl& url) {
        SyncPage(frame);
        // While the address bar has the focus the user may be typing, so a page that moves on does
        // not overwrite the text.
        if (frame == ActivePage() && !url.isEmpty() && !address_->hasFocus())
            address_->ShowUrl(url.toString());
    });
    return frame;
}

// Opens an address in a reused or new page window and starts loading it. Null means that no page
// came of it: the address was handled outside, it was turned down, or no window was made. Callers
// must test the result before they use it.
CChildFrame* CMainFrame::OpenPage(int navigate, int kind, const QString& url, CRaveloView* opener,
                                  bool activate) {
    const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    const NewWindowUrl fixed = FixNewWindowUrl(
        ToBytes(url), OutsideRulesFrom(settings_, viewEnvironment_.manager,
                                       viewEnvironment_.shell, ctrl));
    if (fixed.outside != OutsideDecision::NotHandled) {
        // The outside handling gets the address as it was passed in, not the corrected one.
        FinishOutside(fixed.outside, ToBytes(url));
        return nullptr;
    }
    if (!fixed.url) return nullptr;
    const QString target = ToQString(*fixed.url);

    // TakeReusable chooses by the records, so they are brought up to date first.
    SyncPages();
    // Noted before a tab is added, because AddPageTab raises the count.
    const bool stripWasEmpty = pages_.Count() == 0;
    PageId openerId = 0;
    for (const auto& [id, frame] : frames_)
        if (frame && frame->View() == opener) openerId = id;

    CChildFrame* frame = nullptr;
    bool reused = false;
    // An id of 0 means that no page can be reused, just as an openerId of 0 means no opener. If
    // the id has no window any more, frame stays null and a new window is made below.
    if (const PageId again = pages_.TakeReusable(navigate, openerId, settings_.FilteBlank != 0)) {
        frame = FrameOf(again);
        reused = frame != nullptr;
    }
    if (!frame) {
        frame = CreatePageWindow(activate);
        if (!frame) return nullptr;
        // Shown at once when it is to come forward or nothing else is active.
        if (activate || !ActivePage()) AddPageTab(frame);
        if (activate && !target.isEmpty()) address_->ShowUrl(target);
    }

    CRaveloView* view = frame->View();
    view->Core().SetProgress(viewprogress::Started);
    // The address is set before loading starts, so the SyncPage that follows already copies it
    // into the record and the page can be matched by address right away.
    if (navigate > 0 && kind == UrlKind) view->Core().SetCurrentUrl(ToBytes(target));
    SyncPage(frame);
    // A new window was brought forward by AddPageTab where that was wanted. A reused one did not
    // take that path, so it is activated here.
    if (reused && (stripWasEmpty || activate)) ActivatePage(frame);

    if (navigate > 0) {
        // The home page gives mode 1, an address mode 2 and the remaining kinds, such as a blank
        // page, mode 0.
        const int mode = kind == HomeKind ? 1 : kind == UrlKind ? 2 : 0;
        view->InitialNavigate(mode, target, homePage_);
    }
    return frame;
}

// Gives a waiting window its tab and its place in the MDI area. A page that already has a tab, or
// is closing, is left alone, so a repeated call does no harm.
void CMainFrame::AddPageTab(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page || !page->tabPending || frame->View()->Core().closing()) return;
    CChildFrame* previous = ActivePage();
    // Maximised like the active window, or by the stored arrangement when none is active.
    const bool maximize = previous ? previous->isMaximized() : settings_.PageMax > 0;
    // The finer arrangement values collapse here: with no active page, a stored 2 or 3 counts as
    // maximized and becomes 1. With an active window of normal size the value becomes 0.
    settings_.PageMax = maximize ? 1 : 0;
    frame->View()->Core().SetFirstShowPending(false);

    // The collection takes the tab before any activation, because ActivatePage turns away pages
    // that are still pending.
    const PageCollection::Insertion ins =
        pages_.AddTab(frame->Id(), settings_.NewSequence, settings_.ActiveNew);
    // The tab goes in with an empty text. RenumberTabs then writes the labels from renumberFrom
    // on, since the tabs behind the new one have moved and may show their numbers.
    tabBar_->InsertTab(ins.position, {});
    RenumberTabs(ins.renumberFrom);
    tabBar_->SetTabImage(ins.position, page->tabIcon);

    mdi_->addSubWindow(frame);
    // Keeps the windowStateChanged handler from storing this change of state as an arrangement
    // made by the user.
    arranging_ = true;
    if (maximize)
        frame->showMaximized();
    else
        frame->show();
    arranging_ = false;

    if (ins.activate)
        ActivatePage(frame);
    else if (previous)
        ActivatePage(previous); // showing a sub-window activates it: keep the one that was
    // A tab put in front of the selected one shifts its index. ActivatePage may return early for a
    // page that is active already, so the strip's index is set here directly.
    if (!ins.activate && ins.selected >= 0) tabBar_->SetCurrentIndex(ins.selected);
    RefreshTabTips();
    sessionDirty_ = true;
    emit pageCountChanged(PageCount());
}

// Lists the windows in tab order. Windows that still wait for a tab are in frames_ but not in this
// list.
QList<CChildFrame*> CMainFrame::Pages() const {
    QList<CChildFrame*> pages;
    for (PageId id : pages_.Tabs())
        if (CChildFrame* frame = FrameOf(id)) pages.append(frame);
    return pages;
}

int CMainFrame::PageCount() const {
    return pages_.Count();
}

bool CMainFrame::AnyPageLoading() const {
    for (const CChildFrame* page : Pages())
        if (page->View()->IsLoading()) return true;
    return false;
}

// A window that has closed but not yet been destroyed counts as no active page.
CChildFrame* CMainFrame::ActivePage() const {
    CChildFrame* frame = FrameOf(pages_.Active());
    if (!frame || frame->IsClosed()) return nullptr;
    return frame;
}

CRaveloView* CMainFrame::ActiveView() const {
    CChildFrame* page = ActivePage();
    return page ? page->View() : nullptr;
}

int CMainFrame::FindTab(const CChildFrame* frame) const {
    // A null frame gives -2 without asking the collection.
    return frame ? pages_.FindTab(frame->Id()) : -2;
}

// True says that the tab exists, not that it came forward: the password gate can still refuse it.
bool CMainFrame::SelectTab(int index) {
    CChildFrame* frame = FrameOf(pages_.At(index));
    if (!frame) return false;
    ActivatePage(frame);
    // The keyboard goes to the page that came forward, unless it is blank (the address bar
    // then keeps it for what the user types next).
    if (frame == ActivePage() && frame->View()->Core().currentUrl() != ToBytes(kBlank)) {
        // The focus call is queued so that it comes after the event being handled, such as the
        // click on the tab. The window may be destroyed before then, so the guarded pointer is
        // tested again.
        QPointer<CChildFrame> chosen = frame;
        QMetaObject::invokeMethod(
            this,
            [chosen] {
                if (chosen && chosen->View()->WebView()) chosen->View()->WebView()->setFocus();
            },
            Qt::QueuedConnection);
    }
    return true;
}

// Brings a page forward, asking for its password first where one is needed. Pages without a tab
// and closed windows are ignored.
void CMainFrame::ActivatePage(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page || page->tabPending || frame->IsClosed()) return;
    // The gate must come before setActiveSubWindow, or the page would show before its password is
    // given. On refusal the gate has already chosen what comes forward instead.
    if (pages_.NeedsPassword(frame->Id()) && !PasswordGate(frame)) return;
    mdi_->setActiveSubWindow(frame);
    // The area reports activation only while the application is active; keep our own record.
    OnSubWindowActivated(frame);
}

// Makes the window the active one everywhere: collection, views, tab strip, address bar, title and
// command states follow in one pass.
void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    auto* frame = qobject_cast<CChildFrame*>(window);
    Page* page = PageOf(frame);
    if (!page || page->tabPending || frame->IsClosed()) return;
    if (closing_) return; // the area's own choice while a window goes; the collection decides
    // One activation can arrive both from the MDI area and from ActivatePage. The second is
    // dropped, but only when the shown window, the collection and the page's own flag all agree.
    if (shownActive_ == frame && pages_.Active() == frame->Id() && page->isActive) return;
    shownActive_ = frame;
    if (page->progress == progress::Stopped) frame->View()->Core().SetProgress(progress::Fresh);
    pages_.SetActive(frame->Id());
    // This walks frames_ and not the tabs, so windows still waiting for a tab are told as well
    // that they are not active.
    for (const auto& [id, other] : frames_)
        if (other) other->View()->Core().SetActive(id == frame->Id());
    const int index = pages_.FindTab(frame->Id());
    tabBar_->SetCurrentIndex(index);
    ShowTabImage(frame->Id(), pages_.RefreshOnActivation(frame->Id(), settings_.ShowRead != 0,
                                                         settings_.ShowFavIcon != 0, tabimg::None));
    const QString url = frame->View()->CurrentUrl();
    // A page without an address yet leaves the address bar's text as it is.
    if (!url.isEmpty()) address_->ShowUrl(url);
    statusBar()->clearMessage();
    RefreshTitle();
    UpdateCommandStates();
    emit activePageChanged(frame);
}

// The result has three states: empty when the dialog was cancelled, true for the right password
// and false for a wrong one. Callers show the error message for false only.
std::optional<bool> CMainFrame::AskPagePassword(CChildFrame* frame) {
    auto answer =
        PasswordDialog::Ask(this, *language_, remembered_.Password(), remembered_.Remember());
    if (!answer) return std::nullopt;
    const bool match = frame->Password().Matches(answer->password);
    // Only a matching password is remembered. The copy in answer is wiped afterwards, so both uses
    // have to come before WipeSecret.
    if (match) remembered_.Update(answer->password, answer->remember);
    WipeSecret(answer->password);
    return match;
}

// Asks for the page's password and returns whether it may come forward. On cancel or a wrong
// password it brings another page forward itself, so the caller has only to stop.
bool CMainFrame::PasswordGate(CChildFrame* frame) {
    // The page stays out of sight while its password is asked.
    frame->View()->hide();
    const std::optional<bool> match = AskPagePassword(frame);
    frame->View()->show();
    if (match && *match) return true;
    if (match)
        MessageBoxText(this, *language_, str::PasswordIncorrect, QMessageBox::Ok,
                       QMessageBox::Warning);
    // The collection names the way out: a new blank page, or another page to activate.
    // ActivatePage tests that page in turn and may ask for its password too.
    const PageCollection::GateRefusal refusal = pages_.RefusePassword(frame->Id());
    if (refusal.openBlank) {
        const int keep = settings_.ActiveNew;
        // OpenPage hands ActiveNew on to the collection when it adds the tab. It is set to 1 for
        // this one call so that the blank page really comes forward, then restored.
        settings_.ActiveNew = 1;
        OpenPage(AlwaysNew, BlankKind, {}, nullptr, true);
        settings_.ActiveNew = keep;
        address_->setFocus();
    } else if (CChildFrame* next = FrameOf(refusal.activate)) {
        ActivatePage(next);
    }
    // The strip shows the window that is active now.
    tabBar_->SetCurrentIndex(pages_.Selected());
    return false;
}

// Protects an open page with the password typed, or releases a protected one when the password
// matches. Cancelling changes nothing.
void CMainFrame::ToggleProtection(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page) return;
    SyncPage(frame);
    auto answer =
        PasswordDialog::Ask(this, *language_, remembered_.Password(), remembered_.Remember());
    if (!answer) return;
    if (!page->Protected()) {
        // An empty password protects nothing.
        if (!answer->password.empty() && frame->Password().Set(answer->password)) {
            remembered_.Update(answer->password, answer->remember);
            ShowTabImage(page->id, pages_.SetProtected(page->id, true));
        }
    } else if (frame->Password().Matches(answer->password)) {
        frame->Password().Clear();
        remembered_.Update(answer->password, answer->remember);
        ShowTabImage(page->id, pages_.SetProtected(page->id, false));
    } else {
        MessageBoxText(this, *language_, str::PasswordIncorrect, QMessageBox::Ok,
                       QMessageBox::Warning);
    }
    // All three branches run on to this line. A return inside one of them would leave the typed
    // password in memory.
    WipeSecret(answer->password);
}

// With no active page, or an unprotected one, there is nothing to ask and the answer is true.
// Cancelling gives false without a message, a wrong password gives false with one.
bool CMainFrame::PassesActivePageProtection() {
    CChildFrame* frame = ActivePage();
    Page* page = PageOf(frame);
    if (!page || !page->Protected()) return true;
    const std::optional<bool> match = AskPagePassword(frame);
    if (match && !*match)
        MessageBoxText(this, *language_, str::PasswordIncorrect, QMessageBox::Ok,
                       QMessageBox::Warning);
    return match && *match;
}

void CMainFrame::SwitchWindow(int step) {
    SelectTab(pages_.StepTarget(step));
}

// ---------------------------------------------------------------------------------------------
// Tab texts and images

void CMainFrame::RenumberTabs(int from) {
    // Titles reach the collection with every title change; nothing needs to be read again here.
    for (int i = std::max(0, from); i < pages_.Count(); ++i)
        tabBar_->SetTabText(i, ToQString(pages_.TabText(i, settings_.ShowIndex != 0)));
}

void CMainFrame::RefreshTabTips() {
    for (int i = 0; i < pages_.Count(); ++i) {
        const Page* page = pages_.Find(pages_.At(i));
        // A closing page keeps its old tip, as its tab is about to go.
        if (!page || page->closing) continue;
        const CChildFrame* frame = FrameOf(page->id);
        tabBar_->SetTabToolTip(i, frame ? frame->ShownTitle() : kBlank);
    }
}

// The collection weighs the wanted image against the page's other states and the two display
// settings. What it returns, if anything, is then drawn.
void CMainFrame::SetTabImage(CChildFrame* frame, int image) {
    Page* page = PageOf(frame);
    if (!page) return;
    ShowTabImage(page->id, pages_.ApplyTabImage(page->id, image, settings_.ShowRead != 0,
                                                settings_.ShowFavIcon != 0, SiteIconOf(*page)));
}

// Returns the icon index when the site's icon is known. When it must be fetched, the fetch starts
// here and the tab goes without an icon for now; OnSiteIcon draws it once it arrives.
int CMainFrame::SiteIconOf(const Page& page) {
    if (settings_.ShowFavIcon == 0) return tabimg::None;
    const SiteIcons::Lookup found = siteIcons_.Find(page.currentUrl);
    if (found.kind == SiteIcons::Lookup::Kind::Icon) return found.index;
    if (found.kind == SiteIcons::Lookup::Kind::Fetch) iconFetcher_->Fetch(found.root);
    return tabimg::None;
}

void CMainFrame::OnSiteIcon(const QString& root, const QIcon& icon) {
    const std::string key = ToBytes(root);
    // Tested before AddSiteIcon, so an icon nobody waits for does not take up a place in the
    // strip's images.
    if (!siteIcons_.Wants(key)) return;
    // The image goes in first because IconFound stores the index it received.
    const int index = tabBar_->AddSiteIcon(icon);
    if (!siteIcons_.IconFound(key, index)) return;
    // Every tab of that site that shows no state of its own takes the icon.
    SyncPages();
    for (PageId id : pages_.Tabs()) {
        Page* page = pages_.Find(id);
        if (!page || SiteRoot(page->currentUrl) != key) continue;
        const int now = page->tabIcon;
        if (now == tabimg::None || now == tabimg::Unread || now == tabimg::Read)
            ShowTabImage(id, pages_.ApplyTabImage(id, now == tabimg::None ? tabimg::None : now,
                                                  settings_.ShowRead != 0, true, index));
    }
}

// No value means that the image stays as it is. For a page without a tab nothing is drawn;
// AddPageTab takes the image from the record later.
void CMainFrame::ShowTabImage(PageId id, std::optional<int> image) {
    if (!image) return;
    const int index = pages_.FindTab(id);
    if (index >= 0) tabBar_->SetTabImage(index, *image);
}

// The view sets the tab's label and image itself; the collection and the title follow.
void CMainFrame::OnPageTitle(CChildFrame* frame) {
    SyncPage(frame);
    if (frame == ActivePage()) RefreshTitle();
}

// The number passed is not used, as SyncPage reads the progress from the view.
void CMainFrame::OnPageProgress(CChildFrame* frame, int) {
    SyncPage(frame);
    if (frame == ActivePage()) RefreshTitle();
}

// ---------------------------------------------------------------------------------------------
// Closing

void CMainFrame::ClosePage(CChildFrame* frame) {
    // A close goes through several steps: the view's Close asks for PostPageClose, which queues
    // the window's close, and the guard then asks MayClose. OnPageAboutToClose and OnPageClosing
    // follow. The closing test keeps a second request from starting the chain again.
    if (!frame || frame->View()->Core().closing()) return;
    frame->View()->Core().Close(); // asks for PostPageClose
}

void CMainFrame::PostPageClose(CChildFrame* frame) {
    if (!frame || frame->IsClosed()) return;
    // The record learns of the closing now, so decisions made before the queued close already
    // count it. The queued call is bound to the frame and is dropped if the frame is destroyed
    // first.
    SyncPage(frame);
    // Posted, so a command closing many windows finishes its walk before any tab goes.
    QMetaObject::invokeMethod(
        frame, [frame] { frame->close(); }, Qt::QueuedConnection);
}

// Answers the window's close guard. A window without a record may go.
bool CMainFrame::MayClose(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page) return true;
    SyncPage(frame);
    // The question comes only for a locked page and only when ConfirmCloseLock is exactly 1;
    // declining keeps the page.
    if (page->locked && settings_.ConfirmCloseLock == 1 &&
        !AskYesNo(this, *language_, str::ReallyCloseLocked))
        return false;
    if (pages_.KeepsLastBlank(page->id, settings_.KeepOnePage)) return false;
    return true;
}

// Works with ids and not with pointers: an id whose window is gone becomes null, which ClosePage
// ignores.
void CMainFrame::CloseEach(const std::vector<PageId>& ids) {
    for (PageId id : ids)
        ClosePage(FrameOf(id));
}

// While a command runs from the tab menu this is the tab that was clicked, otherwise the active
// page. One handler can thus serve the main menu and the tab menu.
CChildFrame* CMainFrame::ReferencePage() const {
    if (fromTabMenu_) return FrameOf(pages_.At(contextTab_));
    return ActivePage();
}

void CMainFrame::CloseAll() {
    SyncPages();
    if (pages_.Count() == 0) return;
    if (settings_.ConfirmCloseAll != 0 && !AskYesNo(this, *language_, str::ReallyCloseAll)) return;
    CloseEach(pages_.CloseTargets(PageCollection::CloseScope::All, 0));
}

void CMainFrame::CloseScoped(PageCollection::CloseScope scope) {
    SyncPages();
    // Taken before the question below. The tab menu's mark is cleared by a queued call, which a
    // dialog's event loop can deliver, and the reference would then change to the active page.
    const CChildFrame* reference = ReferencePage();
    if (pages_.Count() == 0) return;
    // Of the scopes handled here, only closing all but the reference asks first.
    if (scope == PageCollection::CloseScope::AllButReference &&
        settings_.ConfirmCloseAllKeepCur != 0 && !AskYesNo(this, *language_, str::ReallyCloseAll))
        return;
    CloseEach(pages_.CloseTargets(scope, reference ? reference->Id() : 0));
}

void CMainFrame::OnPageAboutToClose(CChildFrame* frame) {
    // The area activates a window of its own as it lets this one go; the collection decides.
    closing_ = frame;
}

// Takes the page's tab away and lets the collection choose the successor. The order matters: the
// old state is read first, then the tab is removed, and only then is another page activated.
void CMainFrame::OnPageClosing(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page) return;
    // Both facts are read before RemoveTab changes the collection. A window that had no tab does
    // not count as a listed page closing.
    const bool wasListed = !page->tabPending;
    const bool wasActive = frame->Id() == pages_.Active() && page->isActive;
    // Cleared before the successor is activated, as OnSubWindowActivated ignores activations while
    // closing_ is set.
    closing_ = nullptr;
    page->closing = true;
    // Called while the page is still in the collection with its place in the strip.
    if (wasListed) OnListedPageClosed(frame);
    const PageCollection::Removal removal = pages_.RemoveTab(frame->Id(), settings_.CloseSequence);
    if (removal.removed >= 0) {
        tabBar_->RemoveTab(removal.removed);
        // Without shown numbers the remaining texts stay right. With them, the tabs from the
        // removed position on have each moved up by one.
        if (settings_.ShowIndex != 0) RenumberTabs(removal.removed);
        RefreshTabTips();
    }
    if (wasActive && removal.activate) ActivatePage(FrameOf(removal.activate));
    tabBar_->SetCurrentIndex(pages_.Selected());
    // With the last page gone there is no activation to refresh these parts, so they are emptied
    // here.
    if (pages_.Count() == 0) {
        address_->ShowUrl({});
        statusBar()->clearMessage();
        RefreshTitle();
        // Exactly 1 asks for a fresh blank page. The command is queued so that this window's
        // closing ends before a new one is made.
        if (wasListed && settings_.KeepOnePage == 1)
            QMetaObject::invokeMethod(
                this, [this] { dispatcher_.Execute(cmd::BlankPage); }, Qt::QueuedConnection);
    }
    if (wasListed) emit pageCountChanged(PageCount());
}

// ---------------------------------------------------------------------------------------------
// The tab strip

void CMainFrame::CreateTabStrip() {
    tabBar_ = new CTabBar(this);
    tabBar_->setObjectName(QStringLiteral("TabBar"));
    iconFetcher_ = new SiteIconFetcher(this);
    connect(iconFetcher_, &SiteIconFetcher::iconReady, this, &CMainFrame::OnSiteIcon);
    connect(iconFetcher_, &SiteIconFetcher::iconMissing, this,
            [this](const QString& root) { siteIcons_.IconMissing(ToBytes(root)); });
    const QString skins = ToQString(settings_.SkinFolder);
    const QString skin = ToQString(settings_.SkinName);
    tabImages_ = std::make_unique<TabImages>();
    tabImages_->LoadSkin(skins, skin);
    // The strip gets a plain pointer while tabImages_ keeps ownership, so the images must not be
    // replaced without telling the strip.
    tabBar_->SetImages(tabImages_.get());
    animFrames_ = TabImages::LoadAnimFrames(skins, skin);
    if (!animFrames_.isEmpty()) setWindowIcon(QIcon(animFrames_.front()));
    connect(&iconTimer_, &QTimer::timeout, this, &CMainFrame::AnimateIcon);
    // A tick comes every 250 ms. AnimateIcon looks for loading pages at every sixth, thus every
    // 1.5 seconds.
    if (settings_.AnimateIcon) iconTimer_.start(250);
    connect(tabBar_, &CTabBar::contextMenuRequested, this, &CMainFrame::ShowTabMenu);
    // A protected tab does not arm its close click unless it is the active page, in line with the
    // refusal in RunTabAction.
    tabBar_->SetCloseArmFilter([this](int index) {
        const Page* page = pages_.Find(pages_.At(index));
        return page && !(page->Protected() && page->id != pages_.Active());
    });
    ApplyTabStripSettings();
    connect(tabBar_, &CTabBar::tabSelected, this, [this](int index) { SelectTab(index); });
    connect(tabBar_, &CTabBar::tabMoved, this, [this](int from, int to) {
        pages_.MoveTab(from, to);
        // Only tabs from the smaller position on can have a new number: moving tab 5 to position 2
        // changes 2 to 5 and leaves 0 and 1 alone.
        if (settings_.ShowIndex != 0) RenumberTabs(std::min(from, to));
        RefreshTabTips();
    });
    connect(tabBar_, &CTabBar::emptyAreaDoubleClicked, this, [this](Qt::MouseButton button) {
        dispatcher_.Execute(button == Qt::RightButton ? settings_.RDbClickTabBlank
                                                      : settings_.LDbClickTabBlank);
    });
    connect(tabBar_, &CTabBar::tabActionRequested, this,
            [this](int index, int which) { RunTabAction(index, which); });
    connect(tabBar_, &CTabBar::clickCloseRequested, this,
            [this](int index) { ClosePage(FrameOf(pages_.At(index))); });
    connect(tabBar_, &CTabBar::wheelStep, this, [this](int step) { SwitchWindow(step); });
    connect(tabBar_, &CTabBar::textDropped, this, [this](int index, const QString& text) {
        // Text dropped on a tab loads in that page. Dropped where no tab is, it goes to a new page
        // in the background.
        if (CChildFrame* frame = FrameOf(pages_.At(index))) {
            frame->View()->Navigate(text);
            return;
        }
        if (CChildFrame* frame = OpenPage(CreateOnly, UrlKind, {}, nullptr, false))
            frame->View()->Navigate(text);
    });
    // F8 puts the keyboard in the address bar, F9 also opens or closes its list.
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(f8, &QShortcut::activated, this, [this] {
        address_->setFocus();
        address_->lineEdit()->selectAll();
    });
    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(f9, &QShortcut::activated, this, [this] {
        address_->setFocus();
        if (address_->view()->isVisible())
            address_->hidePopup();
        else
            address_->showPopup();
    });
    // With the engine's own keys, F4 opens the address bar's list instead of closing the page.
    ieF4_ = new QShortcut(QKeySequence(Qt::Key_F4), this);
    // Starts disabled because F4 belongs to the Close command by default; ApplyKeySettings
    // switches between the two.
    ieF4_->setEnabled(false);
    connect(ieF4_, &QShortcut::activated, this, [this] {
        address_->setFocus();
        address_->showPopup();
    });
    // The wheel with the right button held over a page switches tabs.
    qApp->installEventFilter(this);
    // The Ctrl+digit keys select the first ten tabs.
    for (int digit = 0; digit <= 9; ++digit) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, digit] {
            // A negative index means that the digit has no tab, and the key then does nothing.
            const int index = pages_.NumberTarget(digit);
            if (index >= 0) SelectTab(index);
        });
    }
}

void CMainFrame::ShowTabMenu(int index, const QPoint& globalPos) {
    CChildFrame* frame = FrameOf(pages_.At(index));
    Page* page = PageOf(frame);
    if (!page) return;
    // A protected page offers its menu only while it is active; otherwise its commands would be
    // within reach without the password.
    if (page->Protected() && frame != ActivePage()) {
        MessageBoxText(this, *language_, str::PageProtected, QMessageBox::Ok,
                       QMessageBox::Information);
        return;
    }
    MenuItem root = TabMenu();
    TranslateMenu(root, "MenuTab", *language_);
    QMenu* menu = BuildMenu(root, *actions_, this);
    FillTabGroupMenu(menu, frame);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The check marks show this window's states.
    auto check = [this](int id, bool on) {
        // The actions are shared with the other menus, so their marks still show the last page
        // they were used for and are set anew at each opening.
        if (QAction* action = actions_->Action(id)) {
            action->setCheckable(true);
            action->setChecked(on);
        }
    };
    check(cmd::TabLock, page->locked);
    check(cmd::TabProtect, page->Protected());
    check(cmd::TabMark, page->Marked());
    check(cmd::TabForbidAutoNavigate, page->navigationLocked);
    // Keeps its value after the menu has closed. AskFixedTitle and the TabNewWindow command read
    // it directly, without looking at fromTabMenu_.
    contextTab_ = index;
    // The commands apply to this tab while they run from the menu. A menu's own triggered signal
    // comes only after the command ran, so the mark is set while the menu is open.
    fromTabMenu_ = true;
    // The menu hides before the chosen command runs. Clearing the mark here at once would make
    // ReferencePage return the active page, so the clearing is queued.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { fromTabMenu_ = false; }, Qt::QueuedConnection);
    });
    menu->popup(globalPos);
}

void CMainFrame::RebuildWindowMenu(QMenu* menu) {
    // Entries from position 9 on are the tabs.
    const auto actions = menu->actions();
    // The list in actions is a copy, so its indexes hold while the entries leave the menu.
    for (qsizetype i = menupos::WindowTabsFrom; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    // The entries are built from the records, so the titles are refreshed first.
    SyncPages();
    for (const PageCollection::WindowMenuEntry& entry : pages_.WindowMenu(settings_.MenuSize)) {
        QAction* action = menu->addAction(ToQString(entry.text));
        const int id = entry.command;
        connect(action, &QAction::triggered, this, [this, id] { dispatcher_.Execute(id); });
        if (entry.isDefault) menu->setDefaultAction(action);
    }
}

// Arranges the page windows and stores the kind in PageMax: 2 for cascaded or tiled, 3 for
// restored or minimized. arranging_ is set meanwhile, or the windowStateChanged handler would
// write its own value for each window.
void CMainFrame::Arrange(int command) {
    if (!pages_.ArrangementAllowed()) {
        MessageBoxText(this, *language_, str::ArrangeRefused, QMessageBox::Ok,
                       QMessageBox::Information);
        return;
    }
    CChildFrame* active = ActivePage();
    arranging_ = true;
    switch (command) {
    case cmd::WindowCascade:
        // Maximized or minimized windows are set back to normal first, so that the area can give
        // each one its place.
        for (CChildFrame* frame : Pages())
            frame->showNormal();
        mdi_->cascadeSubWindows();
        settings_.PageMax = 2;
        break;
    case cmd::WindowTileHorz:
    case cmd::WindowTileVert:
        for (CChildFrame* frame : Pages())
            frame->showNormal();
        mdi_->tileSubWindows();
        settings_.PageMax = 2;
        break;
    case cmd::WindowRestore:
        if (active) active->showNormal();
        settings_.PageMax = 3;
        break;
    case cmd::WindowMinimize:
        if (active) active->showMinimized();
        settings_.PageMax = 3;
        break;
    default:
        break;
    }
    arranging_ = false;
}

void CMainFrame::OpenFromClipboard() {
    // Trimmed first, so the scheme test looks at the first real character and text of blanks alone
    // counts as empty.
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    const std::string bytes = ToBytes(text);
    if (BeginsWithForbiddenScheme(bytes)) {
        MessageBoxText(this, *language_, str::InvalidUrl, QMessageBox::Ok,
                       QMessageBox::Information);
        return;
    }
    if (text.isEmpty()) return;
    OpenPage(CreateOrReuse, UrlKind, ToQString(CompleteTyped(bytes)), nullptr,
             settings_.ActiveFileNew != 0);
}

void CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls, Qt::KeyboardModifiers modifiers) {
    for (const QUrl& url : urls) {
        // A local path is turned into the file system's own byte encoding before it becomes a
        // path, so names outside ASCII keep their meaning.
        const QString text = url.isLocalFile()
                                 ? ToQString(DroppedFileText(std::filesystem::path(
                                       QFile::encodeName(url.toLocalFile()).toStdString())))
                                 : url.toString();
        // With Shift the file loads in the active page. Several files then follow each other in
        // that one page, and with no active page each is opened in the background.
        if (modifiers & Qt::ShiftModifier) {
            if (CRaveloView* view = ActiveView()) {
                view->Navigate(text);
                continue;
            }
            OpenPage(CreateOrReuse, UrlKind, text, nullptr, false);
        } else {
            OpenPage(CreateOrReuse, UrlKind, text, nullptr, true);
        }
    }
}

void CMainFrame::AnimateIcon() {
    // Every sixth tick looks whether a page loads; while one does, every tick shows a frame.
    if (++iconTicks_ % 6 == 0) {
        iconLoading_ = false;
        for (CChildFrame* frame : Pages()) {
            const int p = frame->View()->Core().progress();
            // Neither 0 nor less, nor 100 and above, counts as loading.
            if (p > 0 && p < 100) iconLoading_ = true;
        }
    }
    if (animFrames_.isEmpty()) return;
    if (iconLoading_) {
        // Wraps around at the end: with four frames the icon runs 1, 2, 3, 0.
        iconFrame_ = (iconFrame_ + 1) % animFrames_.size();
    } else if (iconFrame_ == 0) {
        // The icon already rests on its first frame, so it is not set again at each idle tick.
        // Otherwise the branch below returns it there once.
        return;
    } else {
        iconFrame_ = 0;
    }
    setWindowIcon(QIcon(animFrames_[iconFrame_]));
}

void CMainFrame::ApplyTabStripSettings() {
    tabBar_->SetStyle(settings_.TabStyle);
    tabBar_->SetColours(settings_.UnSelColor, settings_.UnSelFontColor, settings_.SelFontColor,
                        settings_.SepColor);
    tabBar_->SetFacingDown(settings_.TabPos == 0);
    tabBar_->SetMultiLine(settings_.MultiLineTab != 0);
    tabBar_->SetAutoTab(settings_.AutoTab != 0, settings_.MaxTabWidth, settings_.MinTabWidth);
    tabBar_->SetShowDot(settings_.ShowDot != 0);
    tabBar_->SetTabSize(settings_.TabSize);
    tabBar_->SetWheelOnTab(settings_.WheelOnTab != 0);
    tabBar_->SetClickClose(settings_.ClickClose);
}

void CMainFrame::RunTabAction(int index, int which) {
    CChildFrame* frame = FrameOf(pages_.At(index));
    Page* page = PageOf(frame);
    if (!page) return;
    // A protected window takes no tab action unless it is the active one.
    if (page->Protected() && frame != ActivePage()) return;
    // 0 and 1 pick the settings AllowDBC and AllowMC; any other value falls to AllowRC.
    const int action = which == 0   ? settings_.AllowDBC
                       : which == 1 ? settings_.AllowMC
                                    : settings_.AllowRC;
    switch (action) {
    case 1:
        ClosePage(frame);
        break;
    case 5:
        ToggleLock(frame);
        break;
    case 6:
        frame->View()->Refresh();
        break;
    default: // saving comes with the page-saving commands
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Batch opening

void CMainFrame::QueueUrls(const std::vector<std::string>& urls) {
    // Opens the first address at once and leaves the rest to the timer. With nothing to open,
    // Queue returns no value; with a single address, nothing runs on and the timer is not started.
    const std::optional<std::string> first = batch_.Queue(urls, settings_.MaxWins);
    if (!first) return;
    OpenPage(CreateOrReuse, UrlKind, ToQString(*first), nullptr, false);
    if (!batch_.Running()) return;
    openTimer_.start(BatchOpener::PeriodMs(settings_.Interval));
    UpdateCommandStates();
}

void CMainFrame::OnOpenTimer() {
    const std::vector<std::string> urls = batch_.Tick(settings_.Interval);
    for (const std::string& url : urls) {
        if (BatchOpener::OpensOutside(url))
            QDesktopServices::openUrl(QUrl::fromUserInput(ToQString(url)));
        else
            OpenPage(CreateOrReuse, UrlKind, ToQString(url), nullptr, false);
    }
    // The stop command halts only batch_. The timer itself ends here, at the next tick, together
    // with the update of the command states.
    if (!batch_.Running()) {
        openTimer_.stop();
        UpdateCommandStates();
    }
    emit batchTicked(static_cast<int>(urls.size()));
}

// ---------------------------------------------------------------------------------------------
// Page window state

void CMainFrame::ToggleLock(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page) return;
    SyncPage(frame);
    ShowTabImage(page->id, pages_.ToggleLock(page->id));
}

void CMainFrame::ToggleMark(CChildFrame* frame) {
    Page* page = PageOf(frame);
    if (!page) return;
    SyncPage(frame);
    ShowTabImage(page->id, pages_.ToggleMark(page->id));
}

void CMainFrame::AskFixedTitle() {
    // Always the tab the menu was opened on; with Shift every window takes the title.
    CChildFrame* frame = FrameOf(pages_.At(contextTab_));
    if (!frame) frame = ActivePage();
    Page* page = PageOf(frame);
    if (!page) return;
    // The Shift key is read before the dialog opens, as it will hardly still be held once the text
    // is entered.
    const bool all = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    const auto text = InputTextDialog::Ask(this, *language_, str::InputTitle, page->title);
    if (!text) return;
    for (PageId id : pages_.Tabs()) {
        if (!all && id != page->id) continue;
        Page* target = pages_.Find(id);
        target->fixedTitle = *text;
        if (CChildFrame* f = FrameOf(id)) f->SetFixedTitle(ToQString(*text));
    }
    // All labels are written again, since with Shift every tab may have a new text.
    RenumberTabs(0);
    RefreshTabTips();
    RefreshTitle();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && settings_.WheelTab != 0 &&
        (QApplication::mouseButtons() & Qt::RightButton)) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Takes the wheel only over widgets inside the page area, so the tab strip and the bars
        // keep their own wheel handling.
        if (widget && mdi_->isAncestorOf(widget)) {
            const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
            // Fine wheels and touchpads send less than a notch at a time, so the parts are added
            // up. Three events of -50 make -150: one step to the next tab, with -30 left over for
            // the following event.
            wheelAccumulated_ += dy;
            // Whole notches only: toward the user is the next tab.
            while (std::abs(wheelAccumulated_) >= 120) {
                const int step = wheelAccumulated_ < 0 ? +1 : -1;
                wheelAccumulated_ += step * 120;
                SwitchWindow(step);
            }
            // The event is taken even when no whole notch has come together yet, so the page does
            // not scroll during the gesture.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ApplyKeySettings() {
    QAction* close = actions_->Action(cmd::Close);
    if (!close) return;
    // Starts from the command's full key list each time, so F4 comes back when the setting is
    // turned off again.
    QList<QKeySequence> keys = ParseAccelerator(FindCommand(cmd::Close)->keys);
    if (settings_.UseIeKey == 1) keys.removeAll(QKeySequence(Qt::Key_F4));
    close->setShortcuts(keys);
    // Exactly one of the two shortcuts holds F4. With both active Qt would find the key ambiguous
    // and run neither normally.
    ieF4_->setEnabled(settings_.UseIeKey == 1);
}

// Picks the view for an address to be opened. Setting 0 uses the active page; setting 1, Ctrl or
// alwaysNew opens a new one. Null comes back when setting 0 finds no active page, or when no
// window could be made.
CRaveloView* CMainFrame::TargetPageFor(bool alwaysNew, int setting) {
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    CRaveloView* active = ActiveView();
    if (active && setting == 0 && !ctrl && !alwaysNew) return active;
    if (alwaysNew || setting == 1 || ctrl) {
        CChildFrame* frame = OpenPage(CreateOnly, UrlKind, {}, nullptr, settings_.ActiveNew != 0);
        return frame ? frame->View() : nullptr;
    }
    return nullptr;
}

// Connects the page commands with their methods. Commands of the tab menu mostly go through
// ReferencePage and their main menu twins through ActivePage, so both share one implementation.
void CMainFrame::RegisterPageCommands() {
    using Scope = PageCollection::CloseScope;
    dispatcher_.On(cmd::CloseAllKeepCurrent, [this] { CloseScoped(Scope::AllButReference); });
    dispatcher_.On(cmd::TabCloseAllKeepCurrent, [this] { CloseScoped(Scope::AllButReference); });
    dispatcher_.On(cmd::CloseAllLeftTabs, [this] { CloseScoped(Scope::LeftOfReference); });
    dispatcher_.On(cmd::CloseAllRightTabs, [this] { CloseScoped(Scope::RightOfReference); });
    dispatcher_.On(cmd::CloseAllUnmarkedTabs, [this] { CloseScoped(Scope::UnMarked); });
    dispatcher_.On(cmd::TabClose, [this] { ClosePage(ReferencePage()); });
    dispatcher_.On(cmd::LockTab, [this] { ToggleLock(ActivePage()); });
    dispatcher_.On(cmd::TabLock, [this] { ToggleLock(ReferencePage()); });
    dispatcher_.On(cmd::MarkTab, [this] { ToggleMark(ActivePage()); });
    dispatcher_.On(cmd::TabMark, [this] { ToggleMark(ReferencePage()); });
    // The handlers outlive this function, so they capture a copy of this lambda.
    auto forbid = [this](CChildFrame* frame) {
        if (Page* page = PageOf(frame)) {
            page->navigationLocked = !page->navigationLocked;
            // The lock is held both in the record and in the view, and the two must change
            // together: the tab menu's check mark reads the record.
            frame->View()->Core().SetNavigationLocked(page->navigationLocked);
        }
    };
    dispatcher_.On(cmd::ForbidAutoNavigate, [this, forbid] { forbid(ActivePage()); });
    dispatcher_.On(cmd::TabForbidAutoNavigate, [this, forbid] { forbid(ReferencePage()); });
    dispatcher_.On(cmd::StopOpenWindows, [this] { batch_.Stop(); });
    dispatcher_.On(cmd::CompletelyRefresh, [this] {
        CChildFrame* frame = ActivePage();
        if (Page* page = PageOf(frame)) {
            // A complete refresh also lifts the navigation lock, in the record and in the view
            // alike.
            page->navigationLocked = false;
            frame->View()->Core().SetNavigationLocked(false);
            frame->View()->Core().RefreshLevel(3);
        }
    });
    dispatcher_.On(cmd::ProtectTab, [this] { ToggleProtection(ActivePage()); });
    dispatcher_.On(cmd::TabProtect, [this] { ToggleProtection(ReferencePage()); });
    dispatcher_.On(cmd::TabFixedTitle, [this] { AskFixedTitle(); });
    dispatcher_.On(cmd::TabMarkAlikeUrl, [this] {
        // Fetched before the dialog opens, while the tab menu's mark still holds.
        const CChildFrame* reference = ReferencePage();
        const auto text = InputTextDialog::Ask(this, *language_, str::InputUrl,
                                               reference ? reference->View()->Core().currentUrl()
                                                         : std::string());
        if (!text) return;
        SyncPages();
        // The collection marks the matching pages and returns their ids; only those tabs are drawn
        // again.
        for (PageId id : pages_.MarkAlike(*text))
            if (const Page* page = pages_.Find(id)) ShowTabImage(id, page->tabIcon);
    });
    auto closeAlike = [this](bool byUrl) {
        const CChildFrame* reference = ReferencePage();
        std::string prefill;
        if (reference)
            prefill = byUrl ? reference->View()->Core().currentUrl() : ToBytes(reference->ShownTitle());
        const auto text = InputTextDialog::Ask(this, *language_,
                                               byUrl ? str::InputUrl : str::InputTitle, prefill);
        if (!text) return;
        // Pages may have moved on while the dialog was open, so the records are refreshed before
        // addresses or titles are compared.
        SyncPages();
        CloseEach(pages_.AlikeTargets(*text, byUrl));
    };
    dispatcher_.On(cmd::CloseAlikeUrlTabs, [closeAlike] { closeAlike(true); });
    dispatcher_.On(cmd::CloseAlikeTitleTabs, [closeAlike] { closeAlike(false); });
    for (int id : {cmd::WindowCascade, cmd::WindowTileHorz, cmd::WindowTileVert, cmd::WindowRestore,
                   cmd::WindowMinimize})
        dispatcher_.On(id, [this, id] { Arrange(id); });
    dispatcher_.On(cmd::CurrentPage, [this] {
        const CRaveloView* view = ActiveView();
        OpenPage(CreateOrReuse, UrlKind, view ? view->CurrentUrl() : kBlank, nullptr,
                 settings_.ActiveFileNew != 0);
    });
    dispatcher_.On(cmd::TabNewWindow, [this] {
        if (const CChildFrame* frame = FrameOf(pages_.At(contextTab_)))
            OpenPage(CreateOrReuse, UrlKind, frame->View()->CurrentUrl(), nullptr, false);
    });
    dispatcher_.On(cmd::FromClipboard, [this] { OpenFromClipboard(); });
    // Ctrl+N and the New button run the New menu's entry chosen by NewWindow.
    dispatcher_.On(cmd::NewWindowButton, [this] {
        // The entry at that position of the New menu; separators and other values do nothing.
        const MenuItem root = MainMenu();
        // NewWindow is a position in the New submenu and not a command id, so changing the order
        // of that menu changes what this command opens.
        const MenuItem* entry =
            MenuAt(root, {menupos::File, menupos::FileNew, settings_.NewWindow});
        if (entry && entry->kind == MenuItem::Kind::Command) dispatcher_.Execute(entry->id);
    });
    dispatcher_.On(cmd::RefreshAll, [this] {
        const auto pages = Pages();
        for (auto it = pages.crbegin(); it != pages.crend(); ++it)
            (*it)->View()->Refresh();
    });
    dispatcher_.On(cmd::StopAll, [this] {
        for (CChildFrame* frame : Pages())
            frame->View()->Stop();
    });
}

} // namespace ravelo
