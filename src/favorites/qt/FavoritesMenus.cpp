/*
 * Turns the favorites model into Qt menus and carries out what their entries ask for. Rebuild
 * gathers the build options, replaces the model, raises the generation number and empties the root
 * menu before it signals listeners. Menus are filled one level at a time when shown, and a menu
 * stamped with an older generation adds nothing, since its entry number would index another model.
 * A chosen entry runs through the command dispatcher if it has a command number, otherwise by its
 * path. Adding an address or resetting the order sets a dirty value in the settings instead of
 * rebuilding here.
 */
#include "favorites/qt/FavoritesMenus.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "app/Commands.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "favorites/FavoriteOpen.h"
#include "favorites/FavoritesPaths.h"
#include "favorites/MenuOrder.h"
#include "favorites/qt/AddUrlHereDialog.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "urlbar/qt/AddressBar.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryProperty = "favoritesEntry";
// The stamp of the build a menu belongs to; FillMenu compares it with generation_ before it adds
// entries.
constexpr const char* kGenerationProperty = "favoritesGeneration";
constexpr const char* kFilledProperty = "favoritesFilled";

// Menu texts show "&" as it is.
QString MenuText(const std::string& text) {
    QString s = ToQString(text);
    s.replace(QLatin1Char('&'), QLatin1String("&&"));
    return s;
}

} // namespace

FavoritesMenus::FavoritesMenus(CMainFrame& frame, Settings& settings)
    : QObject(&frame), frame_(frame), settings_(settings) {}

FavoritesMenus::~FavoritesMenus() = default;

// Resolves the folder anew on each call. With the default path in use the result also overwrites
// FavPath, even when it failed; a path chosen by the user is left as it is.
std::string FavoritesMenus::FavoritesFolder() {
    const FavoritesFolderResult r =
        ravelo::FavoritesFolder(settings_.UseDefaultFavPath != 0, settings_.FavPath, userFolder_,
                                settings_.ProgramFolder());
    if (settings_.UseDefaultFavPath) {
        // This runs for every rebuild, so the flag keeps a lasting failure from raising the
        // message box each time.
        if (r.failed && !failureShown_) {
            failureShown_ = true;
            MessageBoxText(&frame_, *frame_.language_, str::CannotGetFavoritePath);
        }
        settings_.FavPath = r.folder;
    }
    return r.folder;
}

// The favorites folder is resolved first because the links folder is worked out from it. Both
// calls can write to the settings, so this is more than a plain read.
FavoritesBuildOptions FavoritesMenus::BuildOptions() {
    FavoritesBuildOptions o;
    o.favoritesFolder = FavoritesFolder();
    o.linksFolder = LinksFolder(settings_.UseDefaultLinkPath != 0, settings_.LinkPath,
                                o.favoritesFolder, settings_.ProgramFolder(), registry_);
    if (settings_.UseDefaultLinkPath) settings_.LinkPath = o.linksFolder;
    o.menuSize = settings_.MenuSize;
    o.displayOpenAll = settings_.DisplayOpenAll != 0;
    o.displayAddFav = settings_.DisplayAddFav != 0;
    o.showHidden = settings_.ShowHiddenFav != 0;
    o.barTooltips = settings_.FavShowUrl != 0;
    return o;
}

void FavoritesMenus::Rebuild(int kind) {
    model_ = BuildFavoritesMenus(BuildOptions(), registry_);
    // Raised after the model is replaced and before the refill, which stamps the root menu with
    // the new number. From here on, menus of the last build can no longer be filled.
    ++generation_;
    RefillMenu();
    // Sent last, so that a listener calling MenuForFolder gets entries and a generation of the
    // same build.
    emit rebuilt(kind);
}

QMenu* FavoritesMenus::FavoritesMenu() const {
    const auto menus = frame_.menuBar()->actions();
    // The menu is found by its position in the bar, not by its title, so a translated title does
    // not matter.
    if (menus.size() <= menupos::Favorites) return nullptr;
    return menus[menupos::Favorites]->menu();
}

void FavoritesMenus::RefillMenu() {
    QMenu* menu = FavoritesMenu();
    if (!menu) return;
    // Items from position 4 on belong to the last build.
    const QList<QAction*> actions = menu->actions();
    // The loop walks a copy of the action list, so removing actions does not shift the positions
    // still to come.
    for (int i = menupos::FavoritesFrom; i < actions.size(); ++i) {
        QAction* action = actions[i];
        menu->removeAction(action);
        // A sub-menu owns the action that stands for it, so deleting the sub-menu removes both.
        // The parent test below then deletes just the actions this menu owns itself, such as
        // favorites and separators.
        if (QMenu* sub = action->menu()) sub->deleteLater();
        if (action->parent() == menu) action->deleteLater();
    }
    menu->setProperty(kEntryProperty, QVariant::fromValue<qulonglong>(0));
    menu->setProperty(kGenerationProperty, QVariant::fromValue<qulonglong>(generation_));
    menu->setProperty(kFilledProperty, false);
    // Connected once per menu object. Connecting at each refill would pile up handlers, while a
    // menu bar built anew brings a different menu that needs its own.
    if (menu != rootMenu_) {
        rootMenu_ = menu;
        // The entries are made when the menu is opened.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillMenu(menu, 0); });
        connect(menu, &QMenu::hovered, this, &FavoritesMenus::Highlight);
    }
    // A menu that is already open gets no aboutToShow for this build and would stay without its
    // favorites until reopened.
    if (menu->isVisible()) FillMenu(menu, 0);
}

// Makes an empty menu that remembers its entry number and build. AddEntries calls this for each
// subfolder, so a deep tree costs one level per opened menu. An entry number out of range gives an
// untitled menu that stays empty.
QMenu* FavoritesMenus::MenuForFolder(std::size_t entry, QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (entry < model_.entries.size()) menu->setTitle(MenuText(model_.entries[entry].text));
    menu->setProperty(kEntryProperty, QVariant::fromValue<qulonglong>(entry));
    menu->setProperty(kGenerationProperty, QVariant::fromValue<qulonglong>(generation_));
    menu->setProperty(kFilledProperty, false);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, entry] { FillMenu(menu, entry); });
    connect(menu, &QMenu::hovered, this, &FavoritesMenus::Highlight);
    return menu;
}

void FavoritesMenus::FillMenu(QMenu* menu, std::size_t entry) {
    // A menu of an older build shows what it has; the next rebuild replaces it.
    if (menu->property(kGenerationProperty).toULongLong() != generation_) return;
    if (menu->property(kFilledProperty).toBool()) return;
    // Set before adding, so a second opening does not append the same entries again.
    menu->setProperty(kFilledProperty, true);
    AddEntries(menu, entry);
}

// Makes the action with parent as its owner. Favorites and folders take their text from the entry,
// Open All and Add URL Here from the language; a disabled entry returns early and is never
// connected.
QAction* FavoritesMenus::ActionForEntry(const FavEntry& e, QObject* parent) {
    QString text;
    switch (e.kind) {
    case FavEntryKind::Favorite:
    case FavEntryKind::Folder:
        text = MenuText(e.text);
        break;
    case FavEntryKind::OpenAll:
        text = ToQString(frame_.language_->LoadString(str::OpenAllUrl));
        break;
    case FavEntryKind::AddUrlHere:
        text = ToQString(frame_.language_->LoadString(str::AddUrlHere));
        break;
    case FavEntryKind::Disabled:
    case FavEntryKind::Separator:
        break;
    }
    auto* action = new QAction(text, parent);
    // Highlight reads this number back to find the path, and ResetFavoritesOrder uses it to
    // recognize its own menu item.
    action->setProperty("commandId", e.command);
    if (e.kind == FavEntryKind::Disabled) {
        action->setEnabled(false);
        return action;
    }
    // The handler holds copies because e may refer into model_, which a rebuild replaces while the
    // action still exists.
    const int command = e.command;
    const fs::path path = e.path;
    const FavEntryKind kind = e.kind;
    connect(action, &QAction::triggered, this, [this, command, path, kind] {
        if (command != 0) {
            frame_.Dispatcher().Execute(command);
            return;
        }
        // Past the command ranges the entry still opens by its path.
        if (kind == FavEntryKind::Favorite)
            OpenFavoriteFile(path);
        else if (kind == FavEntryKind::OpenAll)
            OpenFolderBatch(path.string());
        else if (kind == FavEntryKind::AddUrlHere)
            AddUrlHere(path.string());
    });
    return action;
}

// Adds the direct children only; a subfolder gets a menu of its own that is filled when it opens.
void FavoritesMenus::AddEntries(QMenu* menu, std::size_t entry) {
    if (entry >= model_.entries.size()) return;
    const std::vector<std::size_t> children = model_.entries[entry].children;
    for (std::size_t id : children) {
        const FavEntry& e = model_.entries[id];
        if (e.kind == FavEntryKind::Separator) {
            menu->addSeparator();
        } else if (e.kind == FavEntryKind::Folder) {
            menu->addMenu(MenuForFolder(id, menu));
        } else {
            menu->addAction(ActionForEntry(e, menu));
        }
    }
}

// Finds the path through the command number, so an action without a matching item leaves the
// status bar alone. A ".url" file shows the address read from it at that moment, other kinds show
// their path.
void FavoritesMenus::Highlight(QAction* action) {
    if (!action) return;
    const int command = action->property("commandId").toInt();
    const auto path = model_.ItemPath(command);
    if (!path) return;
    std::string text = path->string();
    if (FavoriteKindOf(path->filename().string()) == FavoriteKind::Url)
        text = ReadInternetShortcut(*path).url;
    // The action's status tip is what the window shows for it when the highlight moves on.
    action->setStatusTip(ToQString(text));
    frame_.statusBar()->showMessage(action->statusTip());
}

// A command number the current model does not know does nothing.
void FavoritesMenus::OpenFavorite(int command) {
    if (const auto path = model_.ItemPath(command)) OpenFavoriteFile(*path);
}

void FavoritesMenus::OpenFavoriteFile(const fs::path& file) {
    const std::optional<FavoriteTarget> target = ReadFavoriteTarget(file);
    if (!target) return;
    OpenFavoriteTarget(*target);
}

void FavoritesMenus::OpenFavoriteTarget(const FavoriteTarget& target) {
    // The callback captures nothing and gets its state through the data pointer. This object lives
    // on the stack, so it is valid only until this method returns.
    struct Outside {
        CMainFrame* frame;
        bool ctrl;
    } outside{&frame_, (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0};
    FavoriteOpenContext context;
    context.hasActivePage = frame_.ActiveView() != nullptr;
    context.favInNewWindow = settings_.FavInNewWindow != 0;
    context.ctrlHeld = outside.ctrl;
    context.handleOutsideData = &outside;
    context.handleOutside = [](std::string& address, void* data) {
        auto* o = static_cast<Outside*>(data);
        return o->frame->OfferOutside(address, o->ctrl);
    };
    const FavoriteOpenDecision d = DecideOpenFavorite(target, context);
    switch (d.action) {
    case FavoriteOpenAction::Nothing:
    case FavoriteOpenAction::Outside:
        return;
    case FavoriteOpenAction::NavigateActive:
        if (CRaveloView* view = frame_.ActiveView()) view->Navigate(ToQString(d.target.address));
        return;
    case FavoriteOpenAction::NewWindow:
        break;
    }
    // The page is created without an address, so that the download flags and the pending command
    // are in place before Navigate starts loading.
    CChildFrame* page = frame_.OpenPage(CMainFrame::CreateOnly, CMainFrame::UrlKind, {}, nullptr,
                                        settings_.ActiveNew != 0);
    if (!page || !page->View()) return;
    CRaveloView* view = page->View();
    // -1 means the favorite has no download bits of its own, and the page keeps the flags it was
    // created with.
    if (d.target.downloadBits != -1) view->Core().SetDownloadFlags(d.target.downloadBits);
    view->Core().SetPendingCommand(d.target.command);
    view->Navigate(ToQString(d.target.address));
    // A page opened in the background must not change the address bar, unless it is the only page.
    if (settings_.ActiveNew || frame_.PageCount() <= 1)
        frame_.Address()->ShowUrl(ToQString(d.target.address));
}

void FavoritesMenus::OpenFolderBatch(const std::string& folder) {
    const std::vector<std::string> urls = FolderBatchAddresses(folder);
    if (!urls.empty()) frame_.QueueUrls(urls);
}

void FavoritesMenus::AddUrlHere(const std::string& folder) {
    CChildFrame* page = frame_.ActivePage();
    if (!page || !page->View()) return;
    // A fixed title wins over the page's own title as the suggested name.
    const QString title = page->FixedTitle().isEmpty() ? page->Title() : page->FixedTitle();
    const std::string root = FavoritesFolder();
    // The relative path is for the dialog; the file is written with the full folder. A folder
    // outside the root is passed to the dialog as it is.
    const std::string relative = RelativeFavoritesPath(root, folder).value_or(folder);
    AddUrlHereDialog dialog(ToBytes(title), page->View()->Core().currentUrl(), relative,
                            page->View()->Core().chosenDownloadFlags(), *frame_.language_, &frame_);
    if (dialog.exec() != QDialog::Accepted) return;
    if (ravelo::AddUrlHere(folder, dialog.Name(), dialog.Url(), dialog.Property(),
                           dialog.AutoRunCommand()))
        MarkDirty(1);
}

void FavoritesMenus::ResetFavoritesOrder() {
    const CommandInfo* info = FindCommand(cmd::ResetFavoritesOrder);
    // The command table's text is the fallback. If the menu holds the item, its current text is
    // used instead, so the question names the command as the user sees it.
    std::string menuText = info ? std::string(info->text) : std::string();
    if (const QMenu* menu = FavoritesMenu())
        for (const QAction* action : menu->actions())
            if (action->property("commandId").toInt() == cmd::ResetFavoritesOrder)
                menuText = ToBytes(action->text());
    const std::string question =
        ResetOrderQuestion(frame_.language_->LoadString(str::DoYouWantTo), menuText);
    if (QMessageBox::question(&frame_, ToQString(frame_.language_->LoadString(str::AppTitle)),
                              ToQString(question),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Without a registry there are no records to drop, but the menus are still marked for a new
    // build.
    if (registry_) ResetAllFolderOrders(*registry_);
    MarkDirty(1);
}

void FavoritesMenus::MarkDirty(int kind) {
    settings_.FavoritesMenuDirty = kind;
}

} // namespace ravelo
