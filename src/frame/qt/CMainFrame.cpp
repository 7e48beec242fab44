#include "frame/qt/CMainFrame.h"

#include "app/qt/MessageBoxText.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>
#include <QWebEngineView>
#include <optional>
#include <string>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/QtText.h"
#include "frame/TabOrder.h"
#include "frame/qt/CChildFrame.h"
#include "urlbar/UrlForms.h"
#include "urlbar/qt/AddressBar.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace {

const QString kBlank = QStringLiteral("about:blank");

} // namespace

CMainFrame::CMainFrame(Settings& settings, const Language& language, QWebEngineProfile* profile,
                       QWidget* parent)
    : QMainWindow(parent), settings_(settings), language_(&language), profile_(profile) {
    setWindowTitle(Text(str::AppTitle));

    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::TabbedView);
    mdi_->setTabsMovable(true);
    mdi_->setTabsClosable(true);
    mdi_->setDocumentMode(true);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    addressToolBar_ = addToolBar(QStringLiteral("Address"));
    addressToolBar_->setObjectName(QStringLiteral("AddressBar"));
    addressToolBar_->setMovable(true);
    address_ = new AddressBar(addressToolBar_);
    addressToolBar_->addWidget(address_);
    connect(address_, &AddressBar::enterPressed, this,
            [this](const QString& text, Qt::KeyboardModifiers) { OnAddressEntered(text); });
    connect(address_, &AddressBar::itemChosen, this, &CMainFrame::OnAddressChosen);

    // The bar keys are loaded before the window is made; the status bar shows as stored.
    statusBar()->setVisible(settings_.Status != 0);

    actions_ = new ActionRegistry(dispatcher_, this);
    RegisterCommands();
    actions_->AddShortcutsTo(this);
    BuildMenuBar();
}

CMainFrame::~CMainFrame() {
    // Pages (listed, hidden, or closed and waiting for deletion) hold the profile, which outlives
    // this window: delete them now, while everything they use still exists.
    closeHandler_ = nullptr;
    const auto frames = findChildren<CChildFrame*>();
    for (CChildFrame* frame : frames)
        delete frame;
}

// ---------------------------------------------------------------------------------------------
// Commands and menus

void CMainFrame::RegisterCommands() {
    dispatcher_.On(cmd::BlankPage, [this] { OpenPage(AlwaysNew, BlankKind, {}, nullptr, true); });
    dispatcher_.On(cmd::HomePage, [this] {
        OpenPage(CreateOrReuse, HomeKind, {}, nullptr, settings_.ActiveFileNew != 0);
    });
    dispatcher_.On(cmd::Close, [this] {
        if (CChildFrame* page = ActivePage()) ClosePage(page);
    });
    dispatcher_.On(cmd::CloseAll, [this] { CloseAll(); });
    dispatcher_.On(cmd::AppExit, [this] { close(); });
    dispatcher_.On(cmd::PreviousWindow, [this] { SwitchWindow(-1); });
    dispatcher_.On(cmd::NextWindow, [this] { SwitchWindow(+1); });
    dispatcher_.OnRange(cmd::WindowListFirst, cmd::WindowListLast,
                        [this](int id) { SelectTab(id - cmd::WindowListFirst); });
    dispatcher_.On(cmd::Back, [this] {
        if (CRaveloView* v = ActiveView()) v->Back();
    });
    dispatcher_.On(cmd::Forward, [this] {
        if (CRaveloView* v = ActiveView()) v->Forward();
    });
    dispatcher_.On(cmd::Refresh, [this] {
        if (CRaveloView* v = ActiveView()) v->Refresh();
    });
    dispatcher_.On(cmd::Stop, [this] {
        if (CRaveloView* v = ActiveView()) v->Stop();
    });
    dispatcher_.On(cmd::HideShow, [this] { ShowHide(false); });
}

QString CMainFrame::Text(int stringId) const {
    return ToQString(language_->LoadString(stringId));
}

void CMainFrame::BuildMenuBar() {
    MenuItem root = MainMenu();
    TranslateMenu(root, "MenuMain", *language_);
    QMenuBar* bar = menuBar();
    PopulateMenuBar(bar, root, *actions_, language_);
    UpdateCommandStates();
}

void CMainFrame::RebuildMenus(const Language& language) {
    language_ = &language;
    BuildMenuBar();
    RefreshTitle();
}

void CMainFrame::UpdateCommandStates() {
    for (const CommandInfo& command : AllCommands())
        if (QAction* action = actions_->Action(command.id))
            action->setEnabled(dispatcher_.Handles(command.id));
}

// ---------------------------------------------------------------------------------------------
// Page windows

CChildFrame* CMainFrame::CreatePageWindow(bool activateOnShow) {
    // Parented to the main window while it has no tab, so it is never a window of its own.
    auto* frame = new CChildFrame(profile_, this);
    frame->hide();
    frame->ActivateOnShow = activateOnShow;
    CRaveloView* view = frame->View();
    view->SetSilentQuery([this] { return settings_.Silent != 0; });
    connect(frame, &CChildFrame::aboutToClose, this, &CMainFrame::OnPageAboutToClose);
    connect(frame, &CChildFrame::pageClosing, this, &CMainFrame::OnPageClosing);
    connect(view, &CRaveloView::firstNavigation, this, [this, frame] { AddPageTab(frame); });
    connect(view, &CRaveloView::titleChanged, this, [this, frame] {
        if (frame == ActivePage()) RefreshTitle();
    });
    connect(view, &CRaveloView::progressChanged, this, [this, frame] {
        if (frame == ActivePage()) RefreshTitle();
    });
    connect(view, &CRaveloView::urlChanged, this, [this, frame](const QUrl& url) {
        if (frame == ActivePage() && !url.isEmpty() && !address_->hasFocus())
            address_->ShowUrl(url.toString());
    });
    return frame;
}

CChildFrame* CMainFrame::FindReusableBlank() const {
    for (CChildFrame* page : Pages()) {
        const CRaveloView* view = page->View();
        if (view->closing) continue;
        const QString url = view->currentUrl.isEmpty() ? page->windowTitle() : view->currentUrl;
        if (view->progress < 0 && url == kBlank) return page;
    }
    return nullptr;
}

CChildFrame* CMainFrame::OpenPage(int navigate, int kind, const QString& url, CRaveloView* opener,
                                  bool activate) {
    const std::optional<std::string> fixed = FixNewWindowUrl(ToBytes(url));
    if (!fixed) return nullptr;
    const QString target = ToQString(*fixed);

    const bool stripWasEmpty = PageCount() == 0;
    CChildFrame* frame = nullptr;
    bool reused = false;
    if (navigate == CreateOnly || navigate == CreateOrReuse) {
        frame = FindReusableBlank();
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
    view->progress = CRaveloView::kProgressStarted;
    Q_UNUSED(opener); // what a view inherits from its opener comes with the page view logic
    if (navigate > 0 && kind == UrlKind) view->currentUrl = target;
    if (reused && (stripWasEmpty || activate)) ActivatePage(frame);

    if (navigate > 0) {
        const int mode = kind == HomeKind ? 1 : kind == UrlKind ? 2 : 0;
        view->InitialNavigate(mode, target, homePage_);
    }
    return frame;
}

void CMainFrame::AddPageTab(CChildFrame* frame) {
    if (!frame || !frame->TabPending || frame->View()->closing) return;
    frame->TabPending = false;
    CChildFrame* previous = ActivePage();
    const bool maximize = previous ? previous->isMaximized() : settings_.PageMax > 0;
    frame->View()->firstShowPending = false;

    mdi_->addSubWindow(frame);
    if (maximize)
        frame->showMaximized();
    else
        frame->show();

    const bool comeForward = !previous || settings_.ActiveNew != 0 || frame->ActivateOnShow;
    frame->ActivateOnShow = false;
    if (comeForward)
        ActivatePage(frame);
    else if (previous)
        ActivatePage(previous); // showing a sub-window activates it: keep the one that was
    emit pageCountChanged(PageCount());
}

QList<CChildFrame*> CMainFrame::Pages() const {
    QList<CChildFrame*> pages;
    // The area keeps its windows in tab order, also after a tab was moved.
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(w);
        if (frame && !frame->TabPending && !frame->IsClosed()) pages.append(frame);
    }
    return pages;
}

int CMainFrame::PageCount() const {
    return static_cast<int>(Pages().size());
}

bool CMainFrame::AnyPageLoading() const {
    for (const CChildFrame* page : Pages())
        if (page->View()->IsLoading()) return true;
    return false;
}

CChildFrame* CMainFrame::ActivePage() const {
    CChildFrame* frame = active_.data();
    if (!frame || frame->TabPending || frame->IsClosed()) return nullptr;
    return frame;
}

CRaveloView* CMainFrame::ActiveView() const {
    CChildFrame* page = ActivePage();
    return page ? page->View() : nullptr;
}

bool CMainFrame::SelectTab(int index) {
    const auto pages = Pages();
    if (index < 0 || index >= pages.size()) return false;
    ActivatePage(pages[index]);
    return true;
}

void CMainFrame::ActivatePage(CChildFrame* frame) {
    if (!frame) return;
    mdi_->setActiveSubWindow(frame);
    // The area reports activation only while the application is active; keep our own record.
    OnSubWindowActivated(frame);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    auto* frame = qobject_cast<CChildFrame*>(window);
    if (!frame || frame->TabPending || frame->IsClosed()) return;
    if (active_ == frame && frame->View()->isActive) return;
    for (CChildFrame* page : Pages())
        page->View()->isActive = page == frame;
    active_ = frame;
    const QString& url = frame->View()->currentUrl;
    if (!url.isEmpty()) address_->ShowUrl(url);
    RefreshTitle();
    emit activePageChanged(frame);
}

void CMainFrame::SwitchWindow(int step) {
    const auto pages = Pages();
    if (pages.isEmpty()) return;
    const int count = static_cast<int>(pages.size());
    const int current = static_cast<int>(pages.indexOf(ActivePage()));
    const int next = current < 0 ? 0 : ((current + step) % count + count) % count;
    ActivatePage(pages[next]);
}

void CMainFrame::ClosePage(CChildFrame* frame) {
    if (!frame || frame->View()->closing) return;
    frame->View()->closing = true;
    // Posted, so a command closing many windows finishes its walk before any tab goes.
    QMetaObject::invokeMethod(
        frame, [frame] { frame->close(); }, Qt::QueuedConnection);
}

void CMainFrame::CloseAll() {
    const auto pages = Pages();
    if (pages.isEmpty()) return;
    if (settings_.ConfirmCloseAll != 0 && !AskYesNo(this, *language_, str::ReallyCloseAll)) return;
    for (auto it = pages.crbegin(); it != pages.crend(); ++it)
        ClosePage(*it);
}

void CMainFrame::OnPageAboutToClose(CChildFrame* frame) {
    // The area activates a window of its own as it lets this one go: note what was true before.
    closingActive_ = frame == active_.data() ? frame : nullptr;
    closingIndex_ = static_cast<int>(Pages().indexOf(frame));
}

void CMainFrame::OnPageClosing(CChildFrame* frame) {
    const bool wasListed = !frame->TabPending && closingIndex_ >= 0;
    const bool wasActive = frame == closingActive_ || frame == active_.data();
    const int removed = closingIndex_;
    closingActive_ = nullptr;
    closingIndex_ = -1;
    if (wasActive) {
        active_ = nullptr;
        const auto rest = Pages();
        const int next = TabToActivateAfterClose(
            removed < 0 ? 0 : removed, static_cast<int>(rest.size()), settings_.CloseSequence);
        if (next >= 0) ActivatePage(rest[next]);
    }
    if (PageCount() == 0) {
        address_->ShowUrl({});
        statusBar()->clearMessage();
        RefreshTitle();
    }
    if (wasListed) emit pageCountChanged(PageCount());
}

// ---------------------------------------------------------------------------------------------
// Address bar

void CMainFrame::OnAddressEntered(const QString& text) {
    const QString url = ToQString(CompleteTyped(ToBytes(text)));
    if (url.isEmpty()) return;
    address_->ShowUrl(url);
    NavigateFromAddress(url);
    address_->AddTypedUrl(url);
}

void CMainFrame::OnAddressChosen(const QString& text) {
    const QString url = text.trimmed();
    if (!url.isEmpty()) NavigateFromAddress(url);
}

void CMainFrame::NavigateFromAddress(const QString& url) {
    CRaveloView* view = ActiveView();
    if (!view || settings_.AddressInNewWindow != 0) {
        CChildFrame* frame =
            OpenPage(CreateOnly, UrlKind, {}, nullptr, settings_.ActiveNewAddress != 0);
        if (!frame) return;
        view = frame->View();
    }
    view->Navigate(url);
    if (view->WebView()) view->WebView()->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Main window

QString CMainFrame::MainTitle() const {
    const CRaveloView* view = ActiveView();
    const QString app = Text(str::AppTitle);
    if (view && view->progress >= 0) return QStringLiteral("%1%-").arg(view->progress) + app;
    return app;
}

void CMainFrame::RefreshTitle() {
    const CChildFrame* page = ActivePage();
    // As with maximised page windows, the page's title follows the program's own.
    setWindowTitle(page ? MainTitle() + QStringLiteral(" - ") + page->ShownTitle() : MainTitle());
}

bool CMainFrame::MonitorVisible() const {
    return monitor_ && monitor_->isVisible();
}

void CMainFrame::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CMainFrame::ShowHide(bool fromHandoff) {
    // Protected pages would ask for their password here unless the request is a hand-off.
    Q_UNUSED(fromHandoff);
    if (!isVisible() || isMinimized()) {
        BringToFront();
        return;
    }
    // Hide only when there is a way back.
    if (!hotKeyRegistered_ && !trayIconShown_ && !MonitorVisible()) return;
    showMinimized();
    hide();
}

bool CMainFrame::StatusBarVisible() const {
    return !statusBar()->isHidden();
}

void CMainFrame::SetStatusBarVisible(bool visible) {
    statusBar()->setVisible(visible);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closeHandler_ && !closeHandler_()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace ravelo
