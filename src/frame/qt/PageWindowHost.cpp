/*
 * Carries out the requests of one page's view on the main window and its tab strip, address bar
 * and status bar. Page state is not cached here: methods that need it look the Page record up
 * again through the frame, and fall back to false, 0 or no action when there is none. Most calls
 * take effect before they return, but the first show and posted commands go through the main
 * window's event queue. A first show also sets a flag in this object, which the visibility query
 * reads until the queued work has run.
 */
#include "frame/qt/PageWindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QStatusBar>
#include <QWebEngineView>

#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/CTabBar.h"
#include "urlbar/qt/AddressBar.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

void PageWindowHost::ClosePageWindow() {
    if (frame_) main_.PostPageClose(frame_);
}

bool PageWindowHost::HasPageWindow() const {
    // The guarded pointer turns null once the frame object is destroyed; IsClosed covers the time
    // when the object still exists but its window is already closed.
    return frame_ && !frame_->IsClosed();
}

bool PageWindowHost::PageWindowVisible() const {
    // A window whose first show is on its way counts as shown.
    const Page* page = main_.PageOf(frame_);
    // With tabPending set, the answer is false until ShowFirstTime has run and true from then on,
    // even though the queued AddPageTab may not have happened yet.
    return page && (!page->tabPending || showPosted_);
}

bool PageWindowHost::MainWindowVisible() const {
    return main_.isVisible();
}

bool PageWindowHost::Locked() const {
    const Page* page = main_.PageOf(frame_);
    return page && page->locked;
}

bool PageWindowHost::Protected() const {
    const Page* page = main_.PageOf(frame_);
    return page && page->Protected();
}

bool PageWindowHost::HasCustomTitle() const {
    const Page* page = main_.PageOf(frame_);
    return page && !page->fixedTitle.empty();
}

void PageWindowHost::SetPageTitle(const std::string& title, bool captionToo) {
    if (frame_) frame_->SetPageTitle(ToQString(title), captionToo);
}

int PageWindowHost::OpenModeBits() const {
    const Page* page = main_.PageOf(frame_);
    // 0 is also the answer when there is no page record, so a caller cannot tell that from a page
    // with no bits set.
    return page ? page->placementFlags : 0;
}

void PageWindowHost::SetOpenModeBits(int bits) {
    // Replaces the whole set of bits rather than adding to it; a caller that wants to keep the
    // others must read them first.
    if (Page* page = main_.PageOf(frame_)) page->placementFlags = bits;
}

bool PageWindowHost::ForegroundMark() const {
    const Page* page = main_.PageOf(frame_);
    return page && page->activateOnShow;
}

void PageWindowHost::SetForegroundMark(bool on) {
    if (Page* page = main_.PageOf(frame_)) page->activateOnShow = on;
}

// The bool argument is ignored, because activateOnShow in the page record carries the foreground
// wish.
void PageWindowHost::ShowFirstTime(bool) {
    // Showing the window reparents it: never inside the engine's callback. The collection
    // decides where the tab goes and whether it comes forward.
    QPointer<CChildFrame> frame = frame_;
    CMainFrame* main = &main_;
    // Set before queuing, so that PageWindowVisible already answers true to code that runs between
    // this call and the queued one. It is not reset afterwards.
    showPosted_ = true;
    // The lambda holds a guarded pointer and the main window, not this host, so it stays valid if
    // the host goes away first. A frame destroyed in the meantime is skipped, and Qt drops the
    // call if the main window itself is destroyed.
    QMetaObject::invokeMethod(
        main,
        [main, frame] {
            if (frame) main->AddPageTab(frame);
        },
        Qt::QueuedConnection);
}

void PageWindowHost::Activate() {
    if (frame_) main_.ActivatePage(frame_);
}

int PageWindowHost::TabNumber() const {
    const int index = main_.FindTab(frame_);
    // Tab numbers start at 1, so index 0 gives 1 and index 4 gives 5; 0 means that the frame has
    // no tab.
    return index >= 0 ? index + 1 : 0;
}

void PageWindowHost::SetTabLabel(const std::string& label) {
    const int index = main_.FindTab(frame_);
    if (index < 0) return;
    // The strip shortens the label to its tab size, so the tooltip is set separately from the
    // frame's full title.
    main_.tabBar_->SetTabText(index, ToQString(label));
    main_.tabBar_->SetTabToolTip(index, frame_->ShownTitle());
}

void PageWindowHost::SetTabImage(int state) {
    if (frame_) main_.SetTabImage(frame_, state);
}

int PageWindowHost::TabStyle() const {
    return main_.settings_.TabStyle;
}

void PageWindowHost::RelayoutTabs() {
    // updateGeometry makes the surrounding layout ask for the strip's size hint again, and update
    // only schedules a repaint; neither draws at once.
    main_.tabBar_->updateGeometry();
    main_.tabBar_->update();
}

void PageWindowHost::RefreshAfterFirstShow() {
    main_.RefreshTabTips();
}

void PageWindowHost::ActivateTab(int index) {
    // Asking for the page's own tab does nothing, and neither does a negative index. The index is
    // 0-based here, unlike the result of TabNumber.
    if (index >= 0 && index != main_.FindTab(frame_)) main_.SelectTab(index);
}

// Creates or reuses a window with no URL, naming this frame's view as the source. Returns null
// when this frame is gone or no window could be had.
PageView* PageWindowHost::OpenPageWindow(bool forEngine) {
    if (!frame_) return nullptr;
    // Both kinds may reuse the window made for this view moments ago or a fresh blank one.
    CChildFrame* made =
        main_.OpenPage(CMainFrame::CreateOnly, CMainFrame::UrlKind, {}, frame_->View(), false);
    if (!made) return nullptr;
    if (forEngine) main_.WatchEngineWindow(made);
    Page* page = main_.PageOf(made);
    PageView& core = made->View()->Core();
    // The reuse mark is consumed here, so it affects one opening only: the view is told to come
    // forward at its first navigation, and a later call does not see a stale mark.
    if (page && page->reusedByNavigation) {
        page->reusedByNavigation = false;
        core.SetActivateOnFirstNavigation(true);
    }
    return &core;
}

PageView* PageWindowHost::FindNamedWindow(const std::string& name) {
    const QList<CChildFrame*> pages = main_.Pages();
    // Searches from the end of the page list, so when several windows share a name the last one
    // listed wins. This page itself and closed windows are passed over.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        CChildFrame* other = *it;
        if (other == frame_ || other->IsClosed()) continue;
        if (other->View()->Core().targetName() == name) return &other->View()->Core();
    }
    return nullptr;
}

// Notes the new window as the last child of this page. The view is first mapped back to its frame,
// since the page record stores the frame's id and not a pointer.
void PageWindowHost::RecordOpened(PageView* newView) {
    Page* page = main_.PageOf(frame_);
    CRaveloView* view = CRaveloView::FromCore(newView);
    if (!page || !view) return;
    CChildFrame* child = nullptr;
    for (CChildFrame* candidate : main_.findChildren<CChildFrame*>())
        if (candidate->View() == view) child = candidate;
    if (!child) return;
    // Recording the same child twice clears the link: with lastChild 7, child 7 sets it to 0,
    // while child 9 goes through SetLastChild.
    if (page->lastChild == child->Id())
        page->lastChild = 0;
    else
        main_.pages_.SetLastChild(page->id, child->Id());
}

PageView* PageWindowHost::ActiveView() {
    CRaveloView* view = main_.ActiveView();
    return view ? &view->Core() : nullptr;
}

void PageWindowHost::ShowAddressUrl(const std::string& url) {
    main_.address_->ShowUrl(ToQString(url));
}

bool PageWindowHost::FocusInBarEdit() const {
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, so the bar and the edit fields inside it need
    // separate tests. focusWidget is null when no widget of the application has the focus.
    return focus && (focus == main_.address_ || main_.address_->isAncestorOf(focus));
}

bool PageWindowHost::MainWindowIsActive() const {
    return main_.isActiveWindow();
}

void PageWindowHost::FocusPage() {
    if (frame_ && frame_->View()->WebView()) frame_->View()->WebView()->setFocus();
}

void PageWindowHost::FocusAddressBar() {
    main_.address_->setFocus();
}

void PageWindowHost::SetLastShownProgress(int) {
    // The progress value is not used; the call only makes the main window rebuild its title.
    main_.RefreshTitle();
}

void PageWindowHost::SetStatusText(const std::string& text) {
    // Without a timeout the message stays until another one replaces it or it is cleared.
    main_.statusBar()->showMessage(ToQString(text));
}

void PageWindowHost::SetStatusString(int stringId) {
    main_.statusBar()->showMessage(ToQString(main_.language_->LoadString(stringId)));
}

std::string PageWindowHost::AddressText() const {
    return ToBytes(main_.address_->GetText());
}

void PageWindowHost::SetSecureIndicator(bool secure) {
    main_.secureShown_ = secure;
}

void PageWindowHost::SetLastNavigatedUrl(const std::string& url) {
    main_.lastNavigatedUrl_ = url;
}

void PageWindowHost::MarkSessionDirty() {
    main_.sessionDirty_ = true;
}

void PageWindowHost::PostCommand(int command) {
    CMainFrame* main = &main_;
    // Runs from the event loop after the caller has returned, so a command may close this page
    // without pulling it from under the calling code. SendCommand executes before it returns.
    QMetaObject::invokeMethod(
        main, [main, command] { main->Dispatcher().Execute(command); }, Qt::QueuedConnection);
}

void PageWindowHost::SendCommand(int command) {
    main_.Dispatcher().Execute(command);
}

bool PageWindowHost::CtrlHeld() const {
    // Asks for the keyboard's present state rather than the modifiers of the last event handled,
    // which may be out of date when a page callback arrives.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

// Blocks in a modal question with its own event loop, so other events are handled before it
// returns. Any answer but Yes counts as a refusal.
bool PageWindowHost::AskSpoofedUrl(const std::string& url) {
    const Language& language = *main_.language_;
    const QString text = ToQString(url) + QStringLiteral("\r\n\r\n") +
                         ToQString(language.LoadString(str::SpoofingUrl)) +
                         ToQString(language.LoadString(str::ReallyBrowse));
    return QMessageBox::question(&main_, ToQString(language.LoadString(str::AppTitle)), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void PageWindowHost::ShowMessage(int stringId) {
    MessageBoxText(&main_, *main_.language_, stringId, QMessageBox::Ok,
                   QMessageBox::Information);
}

std::string PageWindowHost::ClipboardText() const {
    return ToBytes(QGuiApplication::clipboard()->text());
}

} // namespace ravelo
