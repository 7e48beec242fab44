/*
 * Runs the Groups menu of the main window and the commands behind it. RebuildMenu loads the file
 * names into list_ and the shown members into members_; menu entries carry indexes into these,
 * which Register's handlers recover from command numbers and pass to OpenGroup, OpenMember or
 * AddPageToGroup. Lists and menu must therefore be refreshed together, so a successful add or save
 * and each closing of the settings dialog lead to RebuildMenu. The menu's commands need Register
 * to have been called.
 */
#include "groups/qt/GroupsShell.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <system_error>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "groups/GroupFile.h"
#include "groups/GroupList.h"
#include "groups/qt/GroupUrlDialog.h"
#include "groups/qt/SelectUrlDialog.h"
#include "groups/qt/SetGroupsDialog.h"
#include "urlbar/UrlForms.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// Menu texts show "&" as it is, not as a mnemonic.
QString MenuText(const std::string& text) {
    // "R&D" becomes "R&&D", which Qt draws as "R&D"; a single & would make the D a mnemonic.
    return ToQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void ClearFrom(QMenu* menu, int from) {
    // actions() returns a copy, so removing entries does not shift the indexes. Only objects owned
    // by this menu are deleted, and with deleteLater, since a rebuild may run inside the triggered
    // signal of one of them.
    const auto actions = menu->actions();
    for (qsizetype i = from; i < actions.size(); ++i) {
        QAction* action = actions[i];
        menu->removeAction(action);
        if (QMenu* sub = action->menu(); sub && sub->parent() == menu)
            sub->deleteLater();
        else if (action->parent() == menu)
            action->deleteLater();
    }
}

std::tm LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

} // namespace

// The frame is the QObject parent and so deletes this object. Commands and menu are set up later,
// by Register and RebuildMenu.
GroupsShell::GroupsShell(CMainFrame& frame) : QObject(&frame), frame_(frame), now_(LocalNow) {}

// Range handlers subtract the first number of their range, so GroupFirst + 2 opens list_[2]. The
// toolbar button is created in RebuildMenu.
void GroupsShell::Register() {
    CommandDispatcher& d = frame_.dispatcher_;
    d.On(cmd::SetGroups, [this] { SetGroups(); });
    d.On(cmd::SaveWindowsAsGroup, [this] { SaveWindowsAsGroup(); });
    d.On(cmd::GroupButton, [this] { ShowButtonMenu(); });
    d.OnRange(cmd::GroupFirst, cmd::GroupLast, [this](int id) { OpenGroup(id - cmd::GroupFirst); });
    // The reference page is looked up when the command runs, so it is the one current at the
    // click.
    d.OnRange(cmd::AddToGroupFirst, cmd::AddToGroupLast, [this](int id) {
        AddPageToGroup(id - cmd::AddToGroupFirst, frame_.ReferencePage());
    });
    d.OnRange(cmd::GroupMemberFirst, cmd::GroupMemberLast,
              [this](int id) { OpenMember(id - cmd::GroupMemberFirst); });
}

fs::path GroupsShell::Folder() const {
    return fs::path(frame_.settings_.GroupFolder);
}

bool GroupsShell::FolderExists(bool report) const {
    std::error_code ec;
    if (fs::is_directory(Folder(), ec)) return true;
    if (report)
        MessageBoxText(&frame_, *frame_.language_, str::GroupPathNotExist, QMessageBox::Ok,
                       QMessageBox::Warning);
    return false;
}

// The menu is found by its position in the bar, so menupos::Groups has to match the bar's layout.
// Null when the bar is shorter or that entry has no pop-up.
QMenu* GroupsShell::GroupsMenu() const {
    const auto menus = frame_.menuBar()->actions();
    return menus.size() > menupos::Groups ? menus[menupos::Groups]->menu() : nullptr;
}

void GroupsShell::RebuildMenu() {
    list_ = LoadGroupList(Folder());
    members_.clear();
    // button_ is a QPointer: it turns null when Qt deletes the button together with its toolbar,
    // and the next rebuild then makes a new one. Otherwise repeated rebuilds keep the same button.
    if (!button_ && frame_.navigationBar_) {
        // The toolbar's "Group" button shows the Groups menu below itself.
        button_ = new QToolButton(frame_.navigationBar_);
        button_->setObjectName(QStringLiteral("groupButton"));
        button_->setAutoRaise(true);
        button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button_->setDefaultAction(frame_.actions_->Action(cmd::GroupButton));
        frame_.navigationBar_->addWidget(button_);
    }
    QMenu* menu = GroupsMenu();
    // Without the menu, list_ is fresh but members_ is empty, and built_ is not set by this call.
    if (!menu) return;
    built_ = true;
    // Entries before GroupsFrom are fixed and stay; the group entries from there on are made anew.
    ClearFrom(menu, menupos::GroupsFrom);
    const Settings& settings = frame_.settings_;
    const Language& lang = *frame_.language_;
    CommandDispatcher& dispatcher = frame_.dispatcher_;
    // The returned closure holds the id by value and refers to the frame's own dispatcher, so it
    // stays usable after this method has returned.
    const auto run = [&dispatcher](int id) {
        return [&dispatcher, id] { dispatcher.Execute(id); };
    };
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const int index = static_cast<int>(i);
        const QString text = MenuText(GroupMenuText(i, list_[i], settings.MenuSize));
        // In this mode a group is one plain entry that opens it; its file is not read and members_
        // gets nothing.
        if (settings.GroupMenuShowMember == 0) {
            QAction* item = menu->addAction(text);
            connect(item, &QAction::triggered, this, run(cmd::GroupFirst + index));
            continue;
        }
        auto* sub = new QMenu(text, menu);
        connect(sub->addAction(ToQString(lang.LoadString(str::AddUrlToGroup))), &QAction::triggered,
                this, run(cmd::AddToGroupFirst + index));
        connect(sub->addAction(ToQString(lang.LoadString(str::OpenAllGroupMembers))),
                &QAction::triggered, this, run(cmd::GroupFirst + index));
        sub->addSeparator();
        for (const PageEntry& entry : ReadGroupEntries(Folder() / list_[i])) {
            // Member numbers end where their command range ends.
            if (cmd::GroupMemberFirst + static_cast<int>(members_.size()) > cmd::GroupMemberLast)
                break;
            // Numbers run on through all groups: if the first group has 3 members (0 to 2), the
            // second group's first member is 3. Once the range is used up, later groups show no
            // members either.
            const int m = static_cast<int>(members_.size());
            members_.push_back(Member{entry.url, entry.download});
            QAction* item =
                sub->addAction(MenuText(GroupMemberMenuText(entry.name, settings.MenuSize)));
            item->setCheckable(true);
            item->setChecked(entry.state);
            item->setProperty("groupMember", m);
            const bool state = entry.state;
            connect(item, &QAction::triggered, this, [this, item, state, m] {
                item->setChecked(state); // the mark shows the file's state, not a toggle
                frame_.dispatcher_.Execute(cmd::GroupMemberFirst + m);
            });
        }
        // The two commands at the top lack the property and are passed over; for a member the
        // index is checked against members_ as it is now.
        connect(sub, &QMenu::hovered, this, [this](QAction* action) {
            const QVariant m = action->property("groupMember");
            if (!m.isValid()) return;
            const int index = m.toInt();
            if (index >= 0 && index < static_cast<int>(members_.size()))
                frame_.statusBar()->showMessage(ToQString(members_[index].url));
        });
        menu->addMenu(sub);
    }
    // The actions are fetched again to find the fixed pop-up by position. Its entries go through
    // the command range, so they add the reference page, unlike those of FillAddToGroupMenu.
    const auto fixed = menu->actions();
    if (fixed.size() > menupos::GroupsAddToGroup)
        if (QMenu* add = fixed[menupos::GroupsAddToGroup]->menu())
            FillAddToGroupItems(
                add, [this](int i) { frame_.dispatcher_.Execute(cmd::AddToGroupFirst + i); });
}

// Each connection copies run, because the caller's function object may be a temporary that is gone
// by the time an entry is clicked. An empty list gets one disabled entry.
void GroupsShell::FillAddToGroupItems(QMenu* menu, const std::function<void(int)>& run) {
    menu->clear();
    if (list_.empty()) {
        QAction* empty = menu->addAction(ToQString(frame_.language_->LoadString(str::Empty)));
        empty->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < list_.size(); ++i) {
        QAction* item =
            menu->addAction(MenuText(GroupMenuText(i, list_[i], frame_.settings_.MenuSize)));
        const int index = static_cast<int>(i);
        connect(item, &QAction::triggered, this, [run, index] { run(index); });
    }
}

void GroupsShell::FillAddToGroupMenu(QMenu* menu, CChildFrame* page) {
    if (!menu) return;
    // Before the first build list_ would be empty, so it is read here; afterwards the list of the
    // last rebuild is used, and the indexes match the menu.
    if (!built_) list_ = LoadGroupList(Folder());
    // The page may be closed while the pop-up exists; the QPointer is then null and a click does
    // nothing.
    QPointer<CChildFrame> target = page;
    FillAddToGroupItems(menu, [this, target](int i) {
        if (target) AddPageToGroup(i, target);
    });
}

// The folder is checked first, so a missing one is reported even when the index is out of range.
void GroupsShell::OpenGroup(int index) {
    if (!FolderExists(true)) return;
    if (index < 0 || index >= static_cast<int>(list_.size()) || list_[index].empty()) return;
    OpenGroupFile(Folder() / list_[index]);
}

// The folder check uses the file's own parent, since the path passed in need not lie in Folder().
void GroupsShell::OpenGroupFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_directory(file.parent_path(), ec)) {
        MessageBoxText(&frame_, *frame_.language_, str::GroupPathNotExist, QMessageBox::Ok,
                       QMessageBox::Warning);
        return;
    }
    // The entries are in memory before CloseAll runs, so opening them does not depend on the pages
    // that go away.
    const std::vector<PageEntry> entries = ReadGroupEntriesToOpen(file);
    Settings& settings = frame_.settings_;
    if (settings.CloseAllBeforeNewGroup != 0) frame_.CloseAll();
    // New tabs go to the end, so the group keeps its order.
    const int sequence = settings.NewSequence;
    // NewSequence is a shared setting, changed only for this loop; a return added before the line
    // that restores it would leave the user's choice overwritten.
    settings.NewSequence = 0;
    for (const PageEntry& entry : entries) {
        CChildFrame* page = frame_.OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                            ToQString(entry.url), nullptr, false);
        // A page that could not be opened costs only its own entry; the loop goes on with the
        // next.
        if (!page) continue;
        // -1 means the entry has no bits of its own, so the new page keeps the flags it was opened
        // with.
        if (entry.download != -1) page->View()->Core().SetDownloadFlags(entry.download);
        // The tab now, while new tabs go to the end: the pages' first navigations come back in
        // any order.
        frame_.AddPageTab(page);
    }
    settings.NewSequence = sequence;
}

void GroupsShell::OpenMember(int member) {
    if (member < 0 || member >= static_cast<int>(members_.size())) return;
    // A copy, so the address and bits stay valid even if members_ is refilled while the page is
    // being opened.
    const Member target = members_[member];
    if (target.url.empty()) return;
    const Settings& settings = frame_.settings_;
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    CRaveloView* active = frame_.ActiveView();
    // The active page is reused only when FavInNewWindow is 0 and Ctrl is up; Ctrl, the other
    // setting or no active page leads to a new page below.
    if (active && settings.FavInNewWindow == 0 && !ctrl) {
        // The active page goes there; its own download bits stay.
        std::string text = target.url;
        const OutsideDecision outside =
            HandleOutside(text, OutsideRulesFrom(settings, frame_.viewEnvironment_.manager,
                                                 frame_.shell_.get(), ctrl));
        // Any result but NotHandled is completed by FinishOutside, and the active page stays where
        // it is.
        if (outside != OutsideDecision::NotHandled) {
            frame_.FinishOutside(outside, text);
            return;
        }
        active->Navigate(ToQString(text));
        return;
    }
    CChildFrame* page = frame_.OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                        ToQString(target.url), nullptr, settings.ActiveNew != 0);
    if (page && target.download != -1) page->View()->Core().SetDownloadFlags(target.download);
}

void GroupsShell::AddPageToGroup(int index, CChildFrame* page) {
    if (!FolderExists(true)) return;
    if (index < 0 || index >= static_cast<int>(list_.size()) || !page) return;
    const PageView& view = page->View()->Core();
    PageEntry entry{ToBytes(page->ShownTitle()), view.currentUrl(), true, -1};
    // The path is fixed before the modal dialog runs, so a rebuild of list_ meanwhile cannot turn
    // index to another group.
    const fs::path file = Folder() / list_[index];
    // The entry starts with -1, so the special-control box is off, while the page's current flags
    // serve as preset for the six boxes.
    const auto edited =
        GroupUrlDialog::Ask(&frame_, *frame_.language_, entry, view.downloadFlags());
    // An entry without name or address would end the group's reading.
    if (!edited || edited->name.empty() || edited->url.empty()) return;
    // Duplicate and WriteFailed leave the menu as it was built.
    if (AddToGroupFile(file, *edited) == AddResult::Added) RebuildMenu();
}

void GroupsShell::SaveWindowsAsGroup() {
    if (frame_.PageCount() == 0) return;
    std::vector<PageEntry> rows;
    for (CChildFrame* page : frame_.Pages()) {
        const PageView& view = page->View()->Core();
        // A row without an address would end the reading of the saved group at that point, so such
        // pages are left out, as are pages being closed.
        if (view.currentUrl().empty() || view.closing()) continue;
        const QString title = page->Title().isEmpty() ? page->ShownTitle() : page->Title();
        // The page's flags are stored as the entry's own bits here, while AddPageToGroup stores
        // them only when the user asks for special control.
        rows.push_back(PageEntry{ToBytes(title), view.currentUrl(), true, view.downloadFlags()});
    }
    // The names come from a fresh load rather than list_, and without their ending.
    std::vector<std::string> names;
    for (const std::string& file : LoadGroupList(Folder()))
        names.push_back(GroupNameOfFile(file));
    const Language& lang = *frame_.language_;
    // The dialog calls this with the chosen name and rows; true means the group was written. The
    // name is checked before it becomes part of a path, so "a/b" cannot lead into another folder.
    auto save = [this, &lang](const std::string& name, const std::vector<PageEntry>& checked) {
        if (!IsValidGroupName(name)) {
            MessageBoxText(&frame_, lang, str::CannotCreateGroup, QMessageBox::Ok,
                           QMessageBox::Warning);
            return false;
        }
        // A name that exists already is not replaced: its file gets the rows appended after its
        // present entries.
        if (!AppendGroupEntries(Folder() / (name + std::string(kGroupExtension)), checked)) {
            // The folder is looked at only after the failure, to choose the message that fits the
            // cause.
            MessageBoxText(&frame_, lang,
                           FolderExists(false) ? str::CannotCreateGroup : str::GroupPathNotExist,
                           QMessageBox::Ok, QMessageBox::Warning);
            return false;
        }
        RebuildMenu();
        return true;
    };
    SelectUrlDialog dialog(&frame_, lang, rows, names, save, now_);
    dialog.exec();
}

void GroupsShell::SetGroups() {
    Settings& settings = frame_.settings_;
    SetGroupsDialog::Values initial{LoadGroupList(Folder()), settings.StartGroup,
                                    settings.GroupMenuShowMember != 0,
                                    settings.CloseAllBeforeNewGroup != 0};
    // The dialog gets the folder as well as the values, so files can change in it before OK or
    // Cancel is pressed.
    SetGroupsDialog dialog(&frame_, *frame_.language_, Folder(), initial);
    if (dialog.exec() == QDialog::Accepted) {
        const SetGroupsDialog::Values v = dialog.Result();
        settings.StartGroup = v.startGroup;
        settings.GroupMenuShowMember = v.showMember ? 1 : 0;
        settings.CloseAllBeforeNewGroup = v.closeAll ? 1 : 0;
        settings.MarkDirty();
        // The order has to be written before RebuildMenu, which reads it back from the file;
        // otherwise the menu would show the old order.
        if (FolderExists(false)) WriteGroupOrder(Folder(), v.fileNames);
    }
    // Files may have been added, renamed or deleted either way.
    RebuildMenu();
}

// popup returns at once and the chosen entry runs later through its own connection. With no
// visible button the menu opens at the mouse pointer.
void GroupsShell::ShowButtonMenu() {
    QMenu* menu = GroupsMenu();
    if (!menu) return;
    if (button_ && button_->isVisible())
        menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
    else
        menu->popup(QCursor::pos());
}

} // namespace ravelo
