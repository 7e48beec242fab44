/*
 * Ties the favorites menus to the bars, side bar, dialogs and View commands of the main window.
 * The work runs in a circle: a dialog, the file menu or the side bar changes files and reports it
 * through MarkDirty, and the rebuilt signal of the menus leads to OnMenusRebuilt, which refills
 * the bars and, where needed, the side bar's tree. Opening a favorite goes back to the menus
 * through OpenFile. The favorites folder is asked from the menus at each use and not kept here, so
 * a changed folder takes effect with the next action.
 */
#include "frame/qt/CMainFrameFavoritesUi.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "favorites/FavoriteFile.h"
#include "favorites/FavoritesMenu.h"
#include "favorites/qt/AddFavoriteDialog.h"
#include "favorites/qt/FavoriteFileMenu.h"
#include "favorites/qt/FavoritesBar.h"
#include "favorites/qt/FavoritesMenus.h"
#include "favorites/qt/FavoritesSideBar.h"
#include "favorites/qt/OrganizeFavoritesDialog.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "groups/GroupFile.h"
#include "groups/GroupList.h"
#include "groups/PageEntry.h"
#include "groups/qt/GroupUrlDialog.h"
#include "groups/qt/GroupsShell.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {
// The name ExpBar keeps for this side bar.
constexpr const char* kSideBarName = "Favorites";
} // namespace

// The frame is the QObject parent, so Qt deletes this object and both bars together with the
// window. The bars must exist before RegisterCommands runs, because the toggle handlers store
// their pointers by value.
FavoritesUi::FavoritesUi(CMainFrame& frame, FavoritesMenus& menus, Settings& settings)
    : QObject(&frame), frame_(frame), menus_(menus), settings_(settings) {
    frame_.favoritesUi_ = this;
    favoritesBar_ = new FavoritesBar(FavoritesBar::Which::Favorites, menus_, settings_, &frame_);
    linksBar_ = new FavoritesBar(FavoritesBar::Which::Links, menus_, settings_, &frame_);
    frame_.addToolBarBreak();
    frame_.addToolBar(favoritesBar_);
    frame_.addToolBar(linksBar_);
    for (FavoritesBar* bar : {favoritesBar_, linksBar_})
        connect(bar, &FavoritesBar::fileMenuRequested, this,
                [this](const fs::path& file, const QPoint& at) { ShowFileMenu(file, at); });
    connect(&menus_, &FavoritesMenus::rebuilt, this, &FavoritesUi::OnMenusRebuilt);
    RegisterCommands();
    // The connection above reports later rebuilds, so the menus as they stand now are brought into
    // the bars by hand.
    favoritesBar_->Rebuild();
    linksBar_->Rebuild();
    // Right clicks on favorites items of any open menu (the main menu's and the bars' drop-downs).
    qApp->installEventFilter(this);
    // ExpBar is read after the window exists: the side bar comes back once start-up is done.
    QTimer::singleShot(0, this, [this] {
        if (settings_.ExpBar == kSideBarName) ShowSideBar(true);
    });
}

const Language& FavoritesUi::Lang() const {
    return *frame_.language_;
}

// An empty result means there is no favorites folder; adding, organizing and the file menu then
// end without doing anything.
std::string FavoritesUi::Root() {
    return menus_.FavoritesFolder();
}

void FavoritesUi::RegisterCommands() {
    CommandDispatcher& dispatcher = frame_.Dispatcher();
    ActionRegistry& actions = frame_.Actions();
    // The handler stored in the dispatcher outlives this function, so it captures id and bar by
    // value and looks the action up again when it runs.
    const auto toggle = [this, &dispatcher, &actions](int id, FavoritesBar* bar) {
        QAction* action = actions.Action(id);
        action->setCheckable(true);
        action->setChecked(true);
        dispatcher.On(id, [this, id, bar] {
            // isHidden tells whether the bar itself was hidden, while isVisible would also be
            // false for a shown bar in a minimized window. A hidden bar therefore gets
            // setVisible(true), and the check mark is read back from the result.
            bar->setVisible(bar->isHidden());
            if (QAction* a = frame_.Actions().Action(id)) a->setChecked(!bar->isHidden());
        });
    };
    toggle(cmd::ViewFavoritesBar, favoritesBar_);
    toggle(cmd::ViewLinkBar, linksBar_);
    QAction* side = actions.Action(cmd::ViewFavoritesSideBar);
    side->setCheckable(true);
    side->setChecked(false);
    dispatcher.On(cmd::ViewFavoritesSideBar,
                  [this] { ShowSideBar(!sideBar_ || sideBar_->isHidden()); });
    dispatcher.On(cmd::AddToFavorites, [this] { AddToFavorites(frame_.ActivePage()); });
    // The tab menu's entry: the page of the tab the menu was opened on.
    dispatcher.On(cmd::TabFavorite, [this] {
        // The tab at contextTab_ may be gone by now; the active page then takes its place.
        CChildFrame* page = frame_.FrameOf(frame_.pages_.At(frame_.contextTab_));
        AddToFavorites(page ? page : frame_.ActivePage());
    });
    dispatcher.On(cmd::OrganizeFavorites, [this] { OrganizeFavorites(); });
}

// A hidden side bar is left out on purpose: ShowSideBar rebuilds the tree before it shows it
// again, so nothing is missed.
void FavoritesUi::OnMenusRebuilt(int kind) {
    favoritesBar_->Rebuild();
    linksBar_->Rebuild();
    // Changes made by the side bar itself (kind 2) are already in its tree.
    if (kind != 2 && sideBar_ && !sideBar_->isHidden()) sideBar_->Rebuild(Root());
}

// Makes the side bar on the first call with true and keeps it from then on, hidden or shown. A
// call with false before that changes neither settings nor check mark.
void FavoritesUi::ShowSideBar(bool show) {
    if (show && !sideBar_) {
        FavoritesSideBarHost host;
        host.open = [this](const fs::path& file, bool newWindow) { OpenFile(file, newWindow); };
        host.openFolder = [this](const std::string& folder) { menus_.OpenFolderBatch(folder); };
        host.markDirty = [this](int kind) { menus_.MarkDirty(kind); };
        host.properties = [this](const fs::path& file) {
            FavoritePropertiesDialog dialog(file, Lang(), &frame_);
            if (dialog.exec() == QDialog::Accepted && dialog.Apply()) menus_.MarkDirty(2);
        };
        host.fillGroups = [this](QMenu* menu, const fs::path& file) { FillGroupMenu(menu, file); };
        sideBar_ =
            new FavoritesSideBar(settings_, Lang(), menus_.Registry(), std::move(host), &frame_);
        // A stored width of zero or less counts as unset and gives 200 pixels.
        sideBar_->resize(settings_.ExpWidth > 0 ? settings_.ExpWidth : 200, sideBar_->height());
        frame_.addDockWidget(Qt::LeftDockWidgetArea, sideBar_);
        // Catches the dock's own close button, which does not pass through ShowSideBar. The
        // signal's flag is ignored because it also turns false when another tabbed dock covers
        // this one; isHidden tells whether it was really closed.
        connect(sideBar_, &QDockWidget::visibilityChanged, this, [this](bool) {
            const bool shown = sideBar_ && !sideBar_->isHidden();
            settings_.ExpBar = shown ? kSideBarName : "";
            settings_.ExpBarExists = shown;
            if (shown) settings_.ExpWidth = sideBar_->width();
            if (QAction* a = frame_.Actions().Action(cmd::ViewFavoritesSideBar))
                a->setChecked(shown);
        });
    }
    if (!sideBar_) return;
    if (show) {
        sideBar_->Rebuild(Root());
        sideBar_->show();
    } else {
        // The width is stored before hiding, while the dock still has its place in the layout.
        settings_.ExpWidth = sideBar_->width();
        sideBar_->hide();
    }
    settings_.ExpBar = show ? kSideBarName : "";
    settings_.ExpBarExists = show;
    if (QAction* a = frame_.Actions().Action(cmd::ViewFavoritesSideBar)) a->setChecked(show);
}

// Reads the group list anew at each call. An empty list gives one disabled entry, so the pop-up is
// not blank.
void FavoritesUi::FillGroupMenu(QMenu* menu, const fs::path& file) {
    const fs::path folder(settings_.GroupFolder);
    const std::vector<std::string> list = LoadGroupList(folder);
    if (list.empty()) {
        menu->addAction(ToQString(Lang().LoadString(str::Empty)))->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Qt takes a single ampersand as a shortcut mark, so a group named R&D is passed as R&&D
        // and shows as R&D.
        QAction* item = menu->addAction(
            ToQString(GroupMenuText(i, list[i], settings_.MenuSize)).replace('&', "&&"));
        const fs::path group = folder / list[i];
        // The handler runs after the loop has ended, so it holds its own copies of both paths.
        connect(item, &QAction::triggered, this, [this, group, file] {
            std::error_code ec;
            // The folder can vanish between filling the menu and the click. The error_code form
            // reports a failure as false and does not throw.
            if (!fs::is_directory(group.parent_path(), ec)) {
                MessageBoxText(&frame_, Lang(), str::GroupPathNotExist, QMessageBox::Ok,
                               QMessageBox::Warning);
                return;
            }
            // The favorite's name and address, and its own download bits when it has them.
            const std::optional<FavoriteTarget> target = ReadFavoriteTarget(file);
            if (!target) return;
            std::string name = file.filename().string();
            // Cuts the four characters of the extension: News.url becomes News. A name of four
            // characters or fewer stays whole, so the entry does not start with an empty name.
            if (name.size() > 4) name.resize(name.size() - 4);
            const PageEntry entry{name, target->address, true, target->downloadBits};
            // -1 stands for no download bits of its own; the dialog then starts from the
            // DefaultProperty setting.
            const int preset =
                target->downloadBits != -1 ? target->downloadBits : settings_.DefaultProperty;
            const auto edited = GroupUrlDialog::Ask(&frame_, Lang(), entry, preset);
            if (!edited || edited->name.empty() || edited->url.empty()) return;
            if (AddToGroupFile(group, *edited) == AddResult::Added)
                if (GroupsShell* groups = frame_.Groups()) groups->RebuildMenu();
        });
    }
}

void FavoritesUi::OpenFile(const fs::path& file, bool newWindow) {
    if (!newWindow) {
        menus_.OpenFavoriteFile(file);
        return;
    }
    // The favorite's own way of opening, with a new page window asked for.
    const int saved = settings_.FavInNewWindow;
    // The setting is lent to this one call and put back right after it, so the user's choice
    // survives. A return placed between the two assignments would leave it changed.
    settings_.FavInNewWindow = 1;
    menus_.OpenFavoriteFile(file);
    settings_.FavInNewWindow = saved;
}

bool FavoritesUi::AddToFavorites(CChildFrame* page) {
    if (!page || !page->View()) return false;
    // A title fixed by the user goes before the page's own title.
    const QString name = page->FixedTitle().isEmpty() ? page->Title() : page->FixedTitle();
    const std::string url = page->View()->Core().currentUrl();
    if (name.isEmpty() || url.empty()) return false;
    return AddToFavorites(ToBytes(name), url);
}

bool FavoritesUi::AddToFavorites(const std::string& name, const std::string& url) {
    if (name.empty() || url.empty()) return false;
    const std::string root = Root();
    if (root.empty()) return false;
    AddFavoriteDialog dialog(root, menus_.Registry(), settings_.ShowHiddenFav != 0, name, url,
                             Lang(), &frame_);
    // Accepting is not enough: the menus are marked dirty only when the dialog also reports the
    // favorite as written.
    if (dialog.exec() != QDialog::Accepted || !dialog.Written()) return false;
    menus_.MarkDirty(1);
    return true;
}

void FavoritesUi::OrganizeFavorites() {
    const std::string root = Root();
    if (root.empty()) return;
    OrganizeFavoritesDialog dialog(root, menus_.Registry(), settings_.ShowHiddenFav != 0, Lang(),
                                   &frame_);
    dialog.exec();
    // Asked whatever way the dialog was closed, since changes may have been made before it was
    // dismissed.
    if (dialog.Changed()) menus_.MarkDirty(1);
}

void FavoritesUi::RemoveFile(const fs::path& file) {
    favoritesBar_->RemoveButtonFor(file);
    linksBar_->RemoveButtonFor(file);
    // The open menus lose the item now; the next build numbers the rest again.
    const FavoritesMenuModel& model = menus_.Model();
    // Searches the menus below the frame at any depth. actions() returns a list of its own, so
    // taking an action out does not disturb the walk, and deleteLater keeps the action alive until
    // the current event is done.
    for (QMenu* menu : frame_.findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            const int id = action->property("commandId").toInt();
            if (id < kFavoriteCommandBase || id > kFavoriteCommandLast) continue;
            const auto path = model.ItemPath(id);
            if (path && *path == file) {
                menu->removeAction(action);
                action->deleteLater();
            }
        }
    }
}

QMenu* FavoritesUi::ShowFileMenu(const fs::path& file, const QPoint& globalPos) {
    const std::string root = Root();
    if (root.empty()) return nullptr;
    std::error_code ec;
    // symlink_status looks at the entry itself and does not follow it, so a link whose target is
    // gone still gets its file menu.
    if (!fs::exists(fs::symlink_status(file, ec))) return nullptr;
    FavoriteFileMenuHost host;
    host.open = [this](const fs::path& f) { OpenFile(f, false); };
    host.removed = [this](const fs::path& f) { RemoveFile(f); };
    host.changed = [this] { menus_.MarkDirty(1); };
    QMenu* menu = MakeFavoriteFileMenu(fs::path(root), file, Lang(), std::move(host), &frame_);
    // popup returns at once and the menu deletes itself on closing, so the returned pointer is
    // good only while the menu is open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}

bool FavoritesUi::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, this filter sees the events of all its widgets, so the cheap
    // type test comes first. False lets an event go on to its receiver.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton) return false;
    QAction* action = menu->actionAt(mouse->position().toPoint());
    if (!action) return false;
    const int id = action->property("commandId").toInt();
    if (id < kFavoriteCommandBase || id > kFavoriteCommandLast) return false;
    const auto path = menus_.Model().ItemPath(id);
    if (!path) return false;
    // The release would open the favorite: the file menu comes instead.
    ShowFileMenu(*path, mouse->globalPosition().toPoint());
    return true;
}

} // namespace ravelo
