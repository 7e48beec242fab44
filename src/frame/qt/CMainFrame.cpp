#include "frame/qt/CMainFrame.h"

#include "app/qt/MessageBoxText.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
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
#include "filter/FilterList.h"
#include "filter/PopupBlocker.h"
#include "frame/TabOrder.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CTabBar.h"
#include "frame/qt/TabImages.h"
#include "urlbar/UrlForms.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/AddressCommands.h"
#include "urlbar/qt/SearchBar.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

CMainFrame::CMainFrame(Settings& settings, const Language& language, QWebEngineProfile* profile,
                       QWidget* parent)
    : QMainWindow(parent), settings_(settings), language_(&language), profile_(profile) {
    setWindowTitle(Text(str::AppTitle));

    // The area shows the page windows; the strip of our own draws the collection's order.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mdi_ = new QMdiArea(central);
    mdi_->setViewMode(QMdiArea::SubWindowView);
    CreateTabStrip();
    // TabPos 1: the strip sits above the pages, 0 below them.
    if (settings_.TabPos == 1) column->addWidget(tabBar_);
    column->addWidget(mdi_, 1);
    if (settings_.TabPos != 1) column->addWidget(tabBar_);
    setCentralWidget(central);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    addressToolBar_ = addToolBar(QStringLiteral("Address"));
    addressToolBar_->setObjectName(QStringLiteral("AddressBar"));
    addressToolBar_->setMovable(true);
    address_ = new AddressBar(addressToolBar_);
    addressToolBar_->addWidget(address_);
    connect(address_, &AddressBar::enterPressed, this,
            [this](const QString& text, Qt::KeyboardModifiers modifiers) {
                OnAddressEntered(text, modifiers);
            });
    connect(address_, &AddressBar::itemChosen, this, &CMainFrame::OnAddressChosen);

    // The bar keys are loaded before the window is made; the status bar shows as stored.
    statusBar()->setVisible(settings_.Status != 0);

    viewEnvironment_.settings = &settings_;
    CreatePopupBlocker(); // the views ask it
    viewEnvironment_.clock = &clock_;

    connect(&openTimer_, &QTimer::timeout, this, &CMainFrame::OnOpenTimer);
    setAcceptDrops(true);

    actions_ = new ActionRegistry(dispatcher_, this);
    RegisterCommands();
    InstallAddressBar(*this, settings_, [this]() -> const Language& { return *language_; });
    InstallSearchBar(*this, settings_, [this]() -> const Language& { return *language_; });
    actions_->AddShortcutsTo(this);
    ApplyKeySettings();
    BuildMenuBar();
    CreateNavigationBar();
    AddUndoCloseButton();
    AddFilterButton();
    CreateExternalBridge();
}

CMainFrame::~CMainFrame() {
    // Pages (listed, hidden, or closed and waiting for deletion) hold the profile, which outlives
    // this window: delete them now, while everything they use still exists.
    closeHandler_ = nullptr;
    workOffline_ = false;         // the offline gate leaves the profile with the window
    SetContentInterceptor(false); // the profile outlives the window and its lists
    // Side bars are hidden as the window goes: that is no choice of the user's to record.
    for (QDockWidget* dock : findChildren<QDockWidget*>())
        dock->disconnect();
    const auto frames = findChildren<CChildFrame*>();
    for (CChildFrame* frame : frames) {
        frame->disconnect(this); // nothing of a closing window reaches a half-destroyed frame
        frame->View()->disconnect(this);
        delete frame;
    }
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
    // The view's own commands go to the active view, which decides whether they run.
    for (int id : {cmd::EditCopy, cmd::EditCut, cmd::EditPaste, cmd::EditSelectAll, cmd::EditFind,
                   cmd::SaveAs, cmd::SaveHtml, cmd::PageSetup, cmd::Property, cmd::Back,
                   cmd::Forward, cmd::EnableWebProxy})
        dispatcher_.On(id, [this, id] {
            if (CRaveloView* v = ActiveView()) v->Core().RunCommand(id);
            UpdateCommandStates();
        });
    dispatcher_.On(cmd::Refresh, [this] {
        if (CRaveloView* v = ActiveView()) v->Refresh();
    });
    dispatcher_.On(cmd::Stop, [this] {
        if (CRaveloView* v = ActiveView()) v->Stop();
    });
    dispatcher_.On(cmd::HideShow, [this] { ShowHide(false); });
    RegisterPageCommands();
    RegisterUrlCommands();
    RegisterPopupCommands();
    RegisterDownloadCommands();
    RegisterSessionCommands();
    RegisterGroupCommands();
    RegisterFavoritesCommands();
}

QString CMainFrame::Text(int stringId) const {
    return ToQString(language_->LoadString(stringId));
}

void CMainFrame::BuildMenuBar() {
    MenuItem root = MainMenu();
    TranslateMenu(root, "MenuMain", *language_);
    QMenuBar* bar = menuBar();
    PopulateMenuBar(bar, root, *actions_, language_);
    // The Window menu lists the tabs each time it opens.
    const auto menus = bar->actions();
    if (menus.size() > menupos::Window) {
        if (QMenu* window = menus[menupos::Window]->menu())
            connect(window, &QMenu::aboutToShow, this,
                    [this, window] { RebuildWindowMenu(window); });
    }
    WatchShowImagesRightClick();
    RebuildUndoCloseMenu();
    RefillGroupsMenu();
    RefillFavoritesMenu();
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
    // Only a running batch can be stopped.
    if (QAction* stop = actions_->Action(cmd::StopOpenWindows)) stop->setEnabled(batch_.Running());
    // The view's commands as the active view says.
    const CRaveloView* view = ActiveView();
    for (int id : {cmd::Back, cmd::Forward, cmd::EnableWebProxy}) {
        QAction* action = actions_->Action(id);
        if (!action) continue;
        action->setEnabled(view && view->Core().CommandEnabled(id));
        const bool checked = view && view->Core().CommandChecked(id);
        if (id == cmd::EnableWebProxy) action->setCheckable(true);
        if (action->isCheckable()) action->setChecked(checked);
    }
    UpdatePopupCommandStates();
    UpdateDownloadCommandStates();
    UpdateSessionCommandStates();
}

// ---------------------------------------------------------------------------------------------
// Page windows

// ---------------------------------------------------------------------------------------------
// Address bar

// In CMainFrameUrls.cpp.

// ---------------------------------------------------------------------------------------------
// Main window

QString CMainFrame::MainTitle() const {
    const CRaveloView* view = ActiveView();
    const QString app = Text(str::AppTitle);
    if (view && view->Core().progress() >= 0)
        return QStringLiteral("%1%-").arg(view->Core().progress()) + app;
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
    if (!isVisible() || isMinimized()) {
        BringToFront();
        // A protected active page asks first, unless a second start asked for the window; a
        // wrong password or Cancel goes on to hide it again.
        if (fromHandoff || PassesActivePageProtection()) return;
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

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    OpenDroppedFiles(event->mimeData()->urls(), event->modifiers());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closeHandler_ && !closeHandler_()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace ravelo
