// The main window's closed pages and session files: the closed-page ring with its undo commands
// and menu, the snapshot of the running session on the status timer, the page manager, and
// working offline.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>

#include "app/Commands.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/QtText.h"
#include "favorites/FavoritesMenu.h"
#include "filter/qt/RequestInterceptor.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "session/PageManagerRows.h"
#include "session/qt/PageManagerDialog.h"
#include "session/qt/StartPage.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace {

constexpr std::string_view kInternetSettingsKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kGlobalUserOffline = "GlobalUserOffline";

const std::string kBlankUrl = "about:blank";

} // namespace

// Besides binding the commands, this reads the stored offline state and applies it, so a profile
// that already exists at this point starts in the right mode.
void CMainFrame::RegisterSessionCommands() {
    dispatcher_.On(cmd::UndoRecentlyClose, [this] {
        // An empty ring yields no address, and the command then does nothing.
        const std::optional<std::string> url = closedPages_.TakeNewest();
        if (!url) return;
        OpenPage(CreateOrReuse, UrlKind, ToQString(*url), nullptr, false);
        RebuildUndoCloseMenu();
    });
    dispatcher_.OnRange(cmd::ClosedPageFirst, cmd::ClosedPageLast, [this](int id) {
        // The offset in the id range is the ring slot, not the position in the menu.
        // FillUndoCloseEntries builds its ids the same way, so slot 3 is ClosedPageFirst + 3
        // wherever it is listed.
        const int slot = id - cmd::ClosedPageFirst;
        if (!closedPages_.IsEntry(slot)) return;
        // The address is copied out first, because the slot is given up only after the page has
        // been opened.
        const std::string url = closedPages_.Url(slot);
        OpenPage(CreateOrReuse, UrlKind, ToQString(url), nullptr, false);
        closedPages_.TakeSlot(slot);
        RebuildUndoCloseMenu();
    });
    dispatcher_.On(cmd::SetUndoClose, [this] { ShowPageManager(3); });
    dispatcher_.On(cmd::CleanUndoClose, [this] { CleanClosedPages(); });
    dispatcher_.On(cmd::PageManager, [this] { ShowPageManager(0); });
    dispatcher_.On(cmd::CurrentVisitingWindows, [this] { ShowPageManager(2); });
    dispatcher_.On(cmd::WorkOffline, [this] {
        workOffline_ = !workOffline_;
        // Without a registry store the flag still flips and takes effect, but nothing is written.
        if (RegistryStore* registry = settings_.Registry())
            registry->SetDword(kInternetSettingsKey, kGlobalUserOffline, workOffline_ ? 1 : 0);
        ApplyWorkOffline();
        UpdateCommandStates();
    });
    // Only a stored 1 means offline. A missing value reads as 0, and without a registry store
    // workOffline_ keeps the value it had.
    if (const RegistryStore* registry = settings_.Registry())
        workOffline_ =
            registry->GetDword(kInternetSettingsKey, kGlobalUserOffline).value_or(0) == 1;
    ApplyWorkOffline();

    optionPages_.Add({10, str::StartPage, [this](const Settings& edited, QWidget* parent) {
                          return new CStartProp(edited, *language_, parent);
                      }});
}

// CreateNavigationBar has to run first, since without a bar no button is made. The button shares
// the command's action, so it is enabled and disabled together with it by RebuildUndoCloseMenu.
void CMainFrame::AddUndoCloseButton() {
    if (!navigationBar_) return;
    auto* tool = new QToolButton(navigationBar_);
    tool->setAutoRaise(true);
    tool->setObjectName(QStringLiteral("nav%1").arg(cmd::UndoRecentlyClose));
    if (QAction* action = actions_->Action(cmd::UndoRecentlyClose)) {
        action->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        tool->setDefaultAction(action);
    }
    // Its drop-down is the View menu's "&Undo Close" as it is when the button is pressed.
    auto* menu = new QMenu(tool);
    // FillUndoCloseEntries replaces everything from menupos::UndoCloseEntriesFrom on, so the fixed
    // items and the separator must fill exactly the positions before it.
    for (int id : {cmd::SetUndoClose, cmd::UndoRecentlyClose})
        if (const CommandInfo* info = FindCommand(id))
            menu->addAction(MakeMenuAction(id, std::string(info->text), *actions_, menu));
    menu->addSeparator();
    // Filling on aboutToShow means this copy needs no refresh when the ring changes;
    // RebuildUndoCloseMenu updates only the one in the menu bar.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillUndoCloseEntries(menu); });
    tool->setMenu(menu);
    tool->setPopupMode(QToolButton::MenuButtonPopup);
    navigationBar_->addWidget(tool);
}

bool CMainFrame::IsWorkingOffline() const {
    return workOffline_;
}

// Brings the profile in line with workOffline_. It may be called repeatedly: a gate is made only
// when none exists, and taken away only when there is one.
void CMainFrame::ApplyWorkOffline() {
    if (!profile_) return;
    // With a content interceptor present, a separate gate is not needed, so one left from before
    // is deleted here.
    if (interceptor_) {
        // The content interceptor is on the profile: it refuses the loads itself.
        interceptor_->SetOffline(workOffline_);
        delete offlineGate_;
        offlineGate_ = nullptr;
        return;
    }
    if (workOffline_ && !offlineGate_) {
        offlineGate_ = new RequestInterceptor({}, this);
        offlineGate_->SetOffline(true);
        profile_->setUrlRequestInterceptor(offlineGate_);
    } else if (!workOffline_ && offlineGate_) {
        // The profile is detached from the gate before the gate is deleted.
        profile_->setUrlRequestInterceptor(nullptr);
        delete offlineGate_;
        offlineGate_ = nullptr;
    }
}

// While this folder is empty, loading and saving of the closed pages and the session return early
// without touching a file.
void CMainFrame::SetSessionFolder(const std::filesystem::path& userFolder) {
    sessionFolder_ = userFolder;
}

void CMainFrame::PushClosedPage(const std::string& url, const std::string& title) {
    closedPages_.Push(url, title);
    RebuildUndoCloseMenu();
}

// The frame must still have its view and title when this is called, because both are read here. A
// blank page marks the session as changed but does not enter the ring.
void CMainFrame::OnListedPageClosed(CChildFrame* frame) {
    sessionDirty_ = true;
    const std::string url = frame->View()->Core().currentUrl();
    if (url != kBlankUrl) PushClosedPage(url, ToBytes(frame->Title()));
}

// The menu is found by position, not by name, so the menupos constants have to follow any change
// in the order of the menu bar or the View menu. Null is returned when a position is not there or
// holds no submenu.
QMenu* CMainFrame::UndoCloseMenu() const {
    const auto menus = menuBar()->actions();
    if (menus.size() <= menupos::View || !menus[menupos::View]->menu()) return nullptr;
    const auto items = menus[menupos::View]->menu()->actions();
    if (items.size() <= menupos::ViewUndoClose) return nullptr;
    return items[menupos::ViewUndoClose]->menu();
}

void CMainFrame::FillUndoCloseEntries(QMenu* menu) {
    const auto actions = menu->actions();
    for (qsizetype i = menupos::UndoCloseEntriesFrom; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // Deletion is deferred because choosing an entry can lead back here through the dispatcher
        // and RebuildUndoCloseMenu, while that entry's triggered signal is still being delivered.
        actions[i]->deleteLater();
    }
    for (int slot : closedPages_.SlotsNewestFirst()) {
        QAction* action = menu->addAction(
            ToQString(ShortenMenuText(closedPages_.Title(slot), settings_.MenuSize)));
        const int id = cmd::ClosedPageFirst + slot;
        action->setProperty("commandId", id);
        // The lambda keeps its own copy of the address, so hovering does not depend on what the
        // slot holds later.
        const QString url = ToQString(closedPages_.Url(slot));
        connect(action, &QAction::triggered, this, [this, id] { dispatcher_.Execute(id); });
        connect(action, &QAction::hovered, this, [this, url] { statusBar()->showMessage(url); });
    }
}

// Call this after each change to closedPages_, or the menu bar would offer slots that are gone and
// the undo command would keep its old enabled state.
void CMainFrame::RebuildUndoCloseMenu() {
    if (QMenu* menu = UndoCloseMenu()) FillUndoCloseEntries(menu);
    if (QAction* undo = actions_->Action(cmd::UndoRecentlyClose))
        undo->setEnabled(!closedPages_.Empty());
}

void CMainFrame::LoadClosedPages() {
    if (sessionFolder_.empty()) return;
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    ravelo::LoadClosedPages(closedPages_, IniFile(sessionFolder_ / kLastCloseFile));
    RebuildUndoCloseMenu();
}

bool CMainFrame::SaveClosedPages() {
    if (sessionFolder_.empty()) return false;
    IniFile file(sessionFolder_ / kLastCloseFile);
    return ravelo::SaveClosedPages(closedPages_, file);
}

// The emptied ring is saved at once, so the old entries do not come back from the file at the next
// load.
void CMainFrame::CleanClosedPages() {
    closedPages_.Clear();
    RebuildUndoCloseMenu();
    SaveClosedPages();
}

// Gives exactly one entry per tab, in tab order. A tab without page, frame or view still gets one
// with hasView false, because OpenTabs matches entries to page ids by position.
std::vector<SessionPage> CMainFrame::SessionTabs() {
    SyncPages();
    std::vector<SessionPage> tabs;
    tabs.reserve(pages_.Count());
    for (PageId id : pages_.Tabs()) {
        const Page* page = pages_.Find(id);
        CChildFrame* frame = FrameOf(id);
        SessionPage tab;
        tab.hasView = page && frame && frame->View();
        if (tab.hasView) {
            const PageView& view = frame->View()->Core();
            tab.url = view.currentUrl();
            // Either the view or the frame may be the first to know that the page is going away.
            tab.closing = view.closing() || frame->IsClosed();
            tab.tabImage = page->tabIcon;
            tab.title = ToBytes(frame->Title());
            tab.fixedTitle = page->fixedTitle;
        }
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

// True writes the snapshot of the running session and false the last-visit file, each from the
// same list of tabs.
bool CMainFrame::SaveSession(bool current) {
    if (sessionFolder_.empty()) return false;
    IniFile file(sessionFolder_ / (current ? kVisitingFile : kLastVisitFile));
    return ravelo::SaveSession(SessionTabs(), file);
}

// The ticker decides from visibility, activation and the dirty flag what is due on this tick.
// OnListedPageClosed is one place that raises the flag, and taking a snapshot lowers it.
void CMainFrame::OnStatusTick() {
    const bool shown = isVisible() && !isMinimized();
    const SnapshotTicker::Tick tick =
        snapshotTicker_.OnTick(shown, isActiveWindow(), sessionDirty_);
    if (tick.refreshCommands) UpdateCommandStates();
    if (tick.takeSnapshot) {
        SaveSession(true);
        sessionDirty_ = false;
    }
}

void CMainFrame::LockPage(CChildFrame* frame) {
    Page* page = PageOf(frame);
    // ToggleLock flips the state, so an already locked page has to be left alone or it would be
    // unlocked.
    if (!page || page->locked) return;
    ToggleLock(frame);
}

bool CMainFrame::IsLocked(const CChildFrame* frame) const {
    const Page* page = PageOf(frame);
    return page && page->locked;
}

std::vector<OpenTab> CMainFrame::OpenTabs() {
    std::vector<OpenTab> tabs;
    std::size_t i = 0;
    // SessionTabs syncs the pages, so it must run before the ids are walked; the index then pairs
    // each id with its own entry.
    const std::vector<SessionPage> pages = SessionTabs();
    for (PageId id : pages_.Tabs()) {
        const SessionPage& p = pages[i++];
        tabs.push_back({id, p.hasView, p.closing, p.url, p.tabImage, p.title, p.fixedTitle});
    }
    return tabs;
}

void CMainFrame::UpdateSessionCommandStates() {
    if (QAction* undo = actions_->Action(cmd::UndoRecentlyClose))
        undo->setEnabled(!closedPages_.Empty());
    if (QAction* offline = actions_->Action(cmd::WorkOffline)) {
        offline->setCheckable(true);
        offline->setChecked(workOffline_);
    }
}

// The number selects the page the dialog opens on; the commands here pass 0, 2 and 3. The dialog
// is modal, so the call returns only once it is closed.
void CMainFrame::ShowPageManager(int page) {
    PageManagerDialog dialog(*this, settings_, *language_, page, this);
    dialog.exec();
}

} // namespace ravelo
