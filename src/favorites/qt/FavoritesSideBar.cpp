// The order record header names a member "slots": it comes before any Qt header.
#include "favorites/FavoritesListing.h"
#include "favorites/MenuOrder.h"

#include "favorites/qt/FavoritesSideBar.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QStyle>

#include <optional>

#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "app/qt/QtText.h"
#include "favorites/FavoriteFile.h"
#include "favorites/FavoritesEdit.h"
#include "favorites/FavoritesPaths.h"
#include "platform/RegistryStore.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// A private type, so text or files dragged in from other programs are not taken for favorites.
constexpr const char* kEntryMime = "application/x-ravelo-favorite-path";

QString PathText(const fs::path& path) {
    return ToQString(path.string());
}

fs::path TextPath(const QString& text) {
    return fs::path(ToBytes(text));
}

// Favorites show their name without the extension.
QString DisplayName(const ListedEntry& entry) {
    std::string name = entry.name;
    // Cuts a dot and three letters: "News.url" becomes "News". A name of four characters or fewer
    // is kept whole, so ".url" does not end up blank, and entries of kind None keep their full
    // name.
    if (entry.kind != FavoriteKind::None && name.size() > 4) name.resize(name.size() - 4);
    return ToQString(name);
}

std::string WithSlash(std::string folder) {
    // An empty folder becomes "/", so callers that mean "no folder" must test for empty first.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The tree

FavoritesTree::FavoritesTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Folders are listed on their first expansion. Reload and FindPath rely on this: expanding an
    // item is what gives it children to walk.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!item->data(0, LoadedRole).toBool()) ReloadFolder(item);
    });
}

// Only stores the source; the tree shows it after the next Reload.
void FavoritesTree::SetSource(const std::string& root, const RegistryStore* registry,
                              bool showHidden) {
    // An empty root stays empty instead of turning into "/", because Reload and DropFolder read ""
    // as having no folder at all.
    root_ = root.empty() ? std::string() : WithSlash(root);
    registry_ = registry;
    showHidden_ = showHidden;
}

void FavoritesTree::SetFoldersOnly(bool on) {
    // Fill applies the filter while listing, so items already in the tree stay until they are
    // listed again.
    foldersOnly_ = on;
}

fs::path FavoritesTree::PathOf(const QTreeWidgetItem* item) {
    return item ? TextPath(item->data(0, PathRole).toString()) : fs::path();
}

bool FavoritesTree::IsFolder(const QTreeWidgetItem* item) {
    return item && item->data(0, FolderRole).toBool();
}

// The folder a command or drop on this item refers to: a folder itself, a file's parent, or the
// root for no item. The root comes back "/"-terminated here, while item paths have no slash at the
// end.
fs::path FavoritesTree::FolderOf(const QTreeWidgetItem* item) const {
    if (!item) return fs::path(root_);
    if (IsFolder(item)) return PathOf(item);
    return PathOf(item).parent_path();
}

// Makes an unattached item that the caller must add to the tree. Its path is the key by which
// FindPath and Reload recognize it later, since item pointers do not survive a new listing.
QTreeWidgetItem* FavoritesTree::MakeItem(const fs::path& path, const QString& text, bool folder) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, PathRole, PathText(path));
    item->setData(0, FolderRole, folder);
    item->setData(0, LoadedRole, false);
    // The style is asked once per kind of icon, and the result is kept in the member for all later
    // items.
    QIcon& icon = folder ? folderIcon_ : fileIcon_;
    if (icon.isNull())
        icon = style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileLinkIcon);
    item->setIcon(0, icon);
    item->setFlags(item->flags() | Qt::ItemIsDragEnabled |
                   (folder ? Qt::ItemIsDropEnabled : Qt::NoItemFlags));
    // A folder shows its expander before it is listed.
    if (folder) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Lists one folder and appends the result below parent, or at the top level when parent is
// nullptr. It removes nothing, so callers empty the place first or the entries would appear twice.
void FavoritesTree::Fill(QTreeWidgetItem* parent, const fs::path& folder) {
    const FolderListing listing = ListFavoritesFolder(folder, showHidden_);
    std::optional<OrderRecord> record;
    if (registry_) {
        // Order records are kept under the folder's path relative to the root. For a folder
        // outside the root, or without a registry, the listing is arranged with no record.
        if (const auto rel = RelativeFavoritesPath(root_, WithSlash(folder.string())))
            record = ReadFolderOrder(*registry_, *rel);
    }
    const std::vector<ArrangedEntry> arranged = ArrangeFolder(listing, record ? &*record : nullptr);
    QList<QTreeWidgetItem*> items;
    for (const ArrangedEntry& a : arranged) {
        // The index counts within one of two lists, and the folder flag says which; index 0 can
        // mean the first folder or the first favorite.
        const ListedEntry& e = a.folder ? listing.folders[a.index] : listing.favorites[a.index];
        if (!a.folder && foldersOnly_) continue;
        items.append(MakeItem(e.path, DisplayName(e), a.folder));
    }
    if (parent) {
        parent->addChildren(items);
        // Set for an empty folder too, otherwise each expansion would read the disk again.
        parent->setData(0, LoadedRole, true);
        // The expander was a guess made before listing; a folder found empty gives it up.
        if (items.isEmpty())
            parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    } else {
        addTopLevelItems(items);
    }
    // New items start in a plain font, so the startup folder's bold has to be put back after each
    // listing.
    for (QTreeWidgetItem* item : items)
        MarkItems(item);
}

// Deletes all items below the folder and lists it again. Pointers to those items are invalid
// afterwards, and subfolders come back collapsed.
void FavoritesTree::ReloadFolder(QTreeWidgetItem* folder) {
    if (!folder) return;
    const auto children = folder->takeChildren();
    qDeleteAll(children);
    Fill(folder, PathOf(folder));
}

// Lists the whole tree again. Expanded folders and the current item are remembered by path,
// because clear() deletes the items; a path that no longer exists is simply not met again.
void FavoritesTree::Reload() {
    // Keep what the user had open.
    QSet<QString> expanded;
    QString current = currentItem() ? currentItem()->data(0, PathRole).toString() : QString();
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
        if (item->isExpanded()) expanded.insert(item->data(0, PathRole).toString());
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        collect(topLevelItem(i));

    clear();
    // Without a root the tree stays empty.
    if (root_.empty()) return;
    // The slash is cut because a path ending in one has an empty file name: "/home/Favorites/"
    // would give the top item no text.
    const fs::path root(root_.substr(0, root_.size() - 1));
    if (rootItem_) {
        QTreeWidgetItem* top = MakeItem(root, ToQString(root.filename().string()), true);
        addTopLevelItem(top);
        Fill(top, root);
        // Expanded after Fill has set LoadedRole; the other way round the expansion would list the
        // folder a first time and Fill would add everything twice.
        top->setExpanded(true);
    } else {
        Fill(nullptr, root);
    }
    std::function<void(QTreeWidgetItem*)> reopen = [&](QTreeWidgetItem* item) {
        // Expanding lists the folder at once, so the loop below already sees its children. With
        // "/fav/a" and "/fav/a/b" remembered, opening a creates b, which is then visited and
        // opened too.
        if (expanded.contains(item->data(0, PathRole).toString())) item->setExpanded(true);
        if (item->data(0, PathRole).toString() == current) setCurrentItem(item);
        for (int i = 0; i < item->childCount(); ++i)
            reopen(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        reopen(topLevelItem(i));
}

// Finds an item by its exact path text and returns nullptr if there is none. It lists and expands
// the folders on the way, and they stay open even when the search fails.
QTreeWidgetItem* FavoritesTree::FindPath(const fs::path& path) {
    const QString wanted = PathText(path);
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> search =
        [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        const QString mine = item->data(0, PathRole).toString();
        if (mine == wanted) return item;
        // The added "/" keeps a search for "/fav/News/a.url" out of a sibling named "/fav/New",
        // whose path is also a prefix of the text.
        if (!IsFolder(item) || !wanted.startsWith(mine + QLatin1Char('/'))) return nullptr;
        item->setExpanded(true); // lists it
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem* found = search(item->child(i))) return found;
        return nullptr;
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = search(topLevelItem(i))) return found;
    return nullptr;
}

// Item paths have no slash at the end, so "/fav/Start/" is shortened to "/fav/Start" before it is
// compared. An empty folder marks nothing.
void FavoritesTree::SetMarkedFolder(const std::string& folder) {
    marked_ = folder;
    while (!marked_.empty() && marked_.back() == '/')
        marked_.pop_back();
    for (int i = 0; i < topLevelItemCount(); ++i)
        MarkItems(topLevelItem(i));
}

void FavoritesTree::MarkItems(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setBold(IsFolder(item) && !marked_.empty() && PathOf(item).string() == marked_);
    // Changing the font makes the tree report itemChanged. The side bar's handler ignores this
    // unless a rename is under way.
    item->setFont(0, font);
    for (int i = 0; i < item->childCount(); ++i)
        MarkItems(item->child(i));
}

QStringList FavoritesTree::mimeTypes() const {
    return {QString::fromLatin1(kEntryMime)};
}

QMimeData* FavoritesTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Without data the view starts no drag.
    if (items.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    // One path is enough, as the tree allows a single selected item.
    data->setData(QString::fromLatin1(kEntryMime), PathOf(items.front()).string().c_str());
    return data;
}

fs::path FavoritesTree::DropFolder(const QPoint& pos) const {
    QTreeWidgetItem* target = itemAt(pos);
    // Empty space below the items means the root, without its slash so that dropEvent can compare
    // it with a parent path. The result is empty if there is no root.
    if (!target) return fs::path(root_.empty() ? std::string() : root_.substr(0, root_.size() - 1));
    return FolderOf(target);
}

// Entries of a favorites tree are dragged by path; whatever path a drop names, the move
// itself refuses anything from outside the favorites folder.
void FavoritesTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kEntryMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FavoritesTree::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kEntryMime))) {
        event->ignore();
        return;
    }
    // The base class handles the drop indicator and scrolling, but it can turn the event down, so
    // acceptance is set after it.
    QTreeWidget::dragMoveEvent(event);
    event->acceptProposedAction();
}

void FavoritesTree::dropEvent(QDropEvent* event) {
    // The tree never rearranges itself: the file moves, and the tree lists it again.
    event->setDropAction(Qt::IgnoreAction);
    // With the ignore action the view where the drag began does not remove its row, as it would
    // after a move. The row goes when the tree is listed again after a successful move.
    event->accept();
    const QByteArray raw = event->mimeData()->data(QString::fromLatin1(kEntryMime));
    if (raw.isEmpty()) return;
    const fs::path entry(std::string(raw.constData(), static_cast<std::size_t>(raw.size())));
    const fs::path folder = DropFolder(event->position().toPoint());
    // Dropping an entry where it already is does nothing: "/fav/a.url" on empty space of the root
    // "/fav/" gives "/fav" for both sides.
    if (folder.empty() || folder == entry.parent_path()) return;
    emit entryDropped(entry, folder);
}

// ---------------------------------------------------------------------------------------------
// The side bar

namespace {
// Numbers of the menus' entries; the language file's [MenuFavUrl] and [MenuFavFolder] name
// them by these keys.
enum FileItem {
    // The values are the language file's keys, counted on from 1, so kDelete is looked up as "7".
    // A new name in the middle would shift the texts of all below it.
    kAddToGroup = 1,
    kAddToStartup,
    kOpenNew,
    kUrlAlias,
    kQuickKey,
    kCopyUrl,
    kDelete,
    kRename,
    kProperty
};
// These numbers overlap with FileItem, so a "menuItem" value has a meaning only together with the
// menu it came from.
enum FolderItem { kOpenAll = 1, kStartup, kFind, kResetOrder, kFolderRename, kFoldersOnly };
} // namespace

// Builds the tree and connects it, but lists nothing; the tree stays empty until Rebuild gives it
// a root.
FavoritesSideBar::FavoritesSideBar(Settings& settings, const Language& language,
                                   RegistryStore* registry, FavoritesSideBarHost host,
                                   QWidget* parent)
    : QDockWidget(parent), settings_(settings), language_(language), registry_(registry),
      host_(std::move(host)) {
    setObjectName(QStringLiteral("FavoritesSideBar"));
    setWindowTitle(QStringLiteral("Favorites"));
    tree_ = new FavoritesTree(this);
    tree_->setObjectName(QStringLiteral("FavoritesSideTree"));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    setWidget(tree_);
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnClicked(item); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &FavoritesSideBar::OnContextMenu);
    connect(tree_, &FavoritesTree::entryDropped, this,
            [this](const fs::path& entry, const fs::path& folder) { MoveEntry(entry, folder); });
    // This signal reports every change of an item, including fonts and flags. OnItemRenamed tells
    // a finished rename apart by renaming_.
    connect(tree_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { OnItemRenamed(item); });
}

// The source and the marked folder are set first because the listing done by Reload uses both.
void FavoritesSideBar::Rebuild(const std::string& root) {
    tree_->SetSource(root, registry_, settings_.ShowHiddenFav != 0);
    tree_->SetMarkedFolder(settings_.StartFolder);
    tree_->Reload();
}

// Looks the text up by section and number in the active language. The built-in text serves when no
// language is active or the key is missing; escapes are replaced only in text from the language
// file.
QString FavoritesSideBar::MenuText(const char* section, int key, const char* text) const {
    bool found = false;
    const std::string value =
        language_.Active()
            ? language_.LookupText(section, std::to_string(key), nullptr, 256, &found)
            : std::string();
    return ToQString(found ? ReplaceEscapes(value, Escapes::Tab) : std::string(text));
}

void FavoritesSideBar::OnClicked(QTreeWidgetItem* item) {
    if (!item) return;
    if (FavoritesTree::IsFolder(item)) {
        // A click anywhere on a folder's row toggles it, and the first opening also lists it.
        item->setExpanded(!item->isExpanded());
        return;
    }
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    if (host_.open) host_.open(FavoritesTree::PathOf(item), ctrl);
}

// Builds the menu of one favorite. The handlers keep the file's path and not the item, which a
// reload may delete while the menu is open.
QMenu* FavoritesSideBar::FileMenu(QTreeWidgetItem* item, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("FavUrlMenu"));
    const fs::path file = FavoritesTree::PathOf(item);
    const auto add = [&](int key, const char* text, std::function<void()> run) {
        QAction* action = menu->addAction(MenuText("MenuFavUrl", key, text));
        action->setProperty("menuItem", key);
        if (run)
            connect(action, &QAction::triggered, this, std::move(run));
        else
            action->setEnabled(false); // the feature does not exist yet
        return action;
    };
    if (host_.fillGroups) {
        auto* groups = new QMenu(MenuText("MenuFavUrl", kAddToGroup, "&Add To Group"), menu);
        groups->setObjectName(QStringLiteral("FavAddToGroupMenu"));
        // This sub-menu does not go through add, so its number has to be set by hand.
        groups->menuAction()->setProperty("menuItem", static_cast<int>(kAddToGroup));
        menu->addMenu(groups);
        host_.fillGroups(groups, file);
    } else {
        add(kAddToGroup, "&Add To Group", nullptr);
    }
    QAction* startup = add(kAddToStartup, "Add To Startup Folder", [this, file] {
        // The setting is read again when the entry is chosen, since it may have been cleared after
        // the menu was built.
        if (!settings_.StartFolder.empty()) CopyFavoriteInto(file, fs::path(settings_.StartFolder));
    });
    startup->setEnabled(!settings_.StartFolder.empty());
    add(kOpenNew, "Open in New Window", [this, file] {
        // true is the flag that a Ctrl click passes in OnClicked.
        if (host_.open) host_.open(file, true);
    });
    menu->addSeparator();
    add(kUrlAlias, "Add to URL Alias...", nullptr);
    add(kQuickKey, "Add to Quick Key...", nullptr);
    menu->addSeparator();
    add(kCopyUrl, "Copy URL", [file] {
        // The file is read when the entry is chosen. If it cannot be read, the clipboard keeps
        // what it had.
        if (const auto target = ReadFavoriteTarget(file))
            QApplication::clipboard()->setText(ToQString(target->address));
    });
    // The tree may be listed again while the menu is open: the item is looked up when chosen.
    add(kDelete, "Delete", [this, file] { Delete(tree_->FindPath(file)); });
    add(kRename, "Rename", [this, file] { Rename(tree_->FindPath(file)); });
    menu->addSeparator();
    add(kProperty, "Property...", [this, file] {
        if (host_.properties) host_.properties(file);
    });
    return menu;
}

// Builds the menu of a folder, or of the root when item is nullptr after a click on empty space.
// Startup and Rename are disabled for the root.
QMenu* FavoritesSideBar::FolderMenu(QTreeWidgetItem* item, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("FavFolderMenu"));
    const fs::path folder = tree_->FolderOf(item);
    const auto add = [&](int key, const QString& text, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setProperty("menuItem", key);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    add(kOpenAll, MenuText("MenuFavFolder", kOpenAll, "Open All Links"), [this, folder] {
        if (host_.openFolder) host_.openFolder(folder.string());
    });
    const bool isStartup =
        item && !settings_.StartFolder.empty() && fs::path(settings_.StartFolder) == folder;
    // One entry does both jobs: on the current startup folder it offers to unset it, on another
    // folder to set it.
    add(kStartup,
        isStartup ? ToQString(language_.LoadString(str::UnsetStartupFolder))
                  : MenuText("MenuFavFolder", kStartup, "Set As Startup Folder"),
        [this, folder] { ToggleStartupFolder(tree_->FindPath(folder)); })
        ->setEnabled(item != nullptr);
    add(kFind, MenuText("MenuFavFolder", kFind, "Find..."), [this] { Find(); });
    menu->addSeparator();
    // The captured item is only tested for null and never followed, because it may be deleted by
    // the time the entry is chosen.
    add(kResetOrder, MenuText("MenuFavFolder", kResetOrder, "Reset Order"),
        [this, folder, item] { ResetOrder(item ? tree_->FindPath(folder) : nullptr); });
    add(kFolderRename, MenuText("MenuFavFolder", kFolderRename, "Rename"), [this, folder] {
        Rename(tree_->FindPath(folder));
    })->setEnabled(item != nullptr);
    menu->addSeparator();
    QAction* only = add(kFoldersOnly, MenuText("MenuFavFolder", kFoldersOnly, "Folder Only"),
                        [this] { ToggleFoldersOnly(); });
    // setChecked does not send triggered, so showing the current state does not switch it.
    only->setCheckable(true);
    only->setChecked(tree_->FoldersOnly());
    return menu;
}

void FavoritesSideBar::OnContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = tree_->itemAt(pos);
    // The clicked item becomes current, so the user sees which entry the menu is about.
    if (item) tree_->setCurrentItem(item);
    QMenu* menu =
        (item && !FavoritesTree::IsFolder(item)) ? FileMenu(item, this) : FolderMenu(item, this);
    // popup returns at once, so the menu cannot be a local object. It deletes itself on closing,
    // as each right click builds a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(tree_->viewport()->mapToGlobal(pos));
}

// Starts editing the name in place; the file is renamed in OnItemRenamed once the text has
// changed. nullptr, as FindPath gives for a vanished entry, does nothing.
void FavoritesSideBar::Rename(QTreeWidgetItem* item) {
    if (!item) return;
    // Items are editable only for a rename.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    renaming_ = true; // after the flags, whose change is reported too
    tree_->setCurrentItem(item);
    tree_->editItem(item, 0);
}

void FavoritesSideBar::OnItemRenamed(QTreeWidgetItem* item) {
    if (!renaming_ || !item) return;
    // Cleared first, because taking the editable flag away below reports another change and would
    // enter this method again.
    renaming_ = false;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    const fs::path old = FavoritesTree::PathOf(item);
    std::string name = ToBytes(item->text(0));
    // The row shows a favorite without its extension, so it is put back: "News" typed for
    // "Old.url" becomes "News.url". Folder names are used as typed.
    if (!FavoritesTree::IsFolder(item)) name += old.extension().string();
    const auto renamed = RenameFavoriteKeepingPlace(fs::path(tree_->Root()), old, name, registry_,
                                                    settings_.ShowHiddenFav != 0);
    // After a failed or unchanged rename nothing is marked, but the listing below still runs and
    // brings the name on disk back.
    if (renamed && *renamed != old) {
        // The startup folder is stored by path and has to follow its rename, or the setting would
        // point to a folder that is gone.
        if (settings_.StartFolder == old.string()) {
            settings_.StartFolder = renamed->string();
            settings_.MarkDirty();
        }
        // For the favorites menus, kind 2 means a rebuild without the side bar, which lists its
        // own change here.
        if (host_.markDirty) host_.markDirty(2);
    }
    // The editor is still closing on this item: list the folder again afterwards.
    const QString parentPath =
        item->parent() ? item->parent()->data(0, FavoritesTree::PathRole).toString() : QString();
    // The parent is passed as path text, not as a pointer, because a reload before the queued call
    // would delete the item. An empty text stands for an entry at the top level.
    QMetaObject::invokeMethod(
        this,
        [this, parentPath] {
            QTreeWidgetItem* parent =
                parentPath.isEmpty() ? nullptr : tree_->FindPath(fs::path(ToBytes(parentPath)));
            // If the parent is not found any more, the whole tree is listed.
            if (parent)
                tree_->ReloadFolder(parent);
            else
                tree_->Reload();
        },
        Qt::QueuedConnection);
}

void FavoritesSideBar::Delete(QTreeWidgetItem* item) {
    if (!item) return;
    // The row goes only after the file did, so a refused deletion leaves the tree as it was.
    if (!DeleteFavorite(fs::path(tree_->Root()), FavoritesTree::PathOf(item))) return;
    // Deleting the item also takes it and its children out of the tree.
    delete item;
    if (host_.markDirty) host_.markDirty(2);
}

void FavoritesSideBar::MoveEntry(const fs::path& entry, const fs::path& folder) {
    if (!MoveFavorite(fs::path(tree_->Root()), entry, folder)) return;
    // The move changes the old and the new folder, so the whole tree is listed instead of one
    // branch.
    tree_->Reload();
    if (host_.markDirty) host_.markDirty(2);
}

// There is one startup folder at a time: choosing the current one clears the setting, choosing
// another replaces it.
void FavoritesSideBar::ToggleStartupFolder(QTreeWidgetItem* item) {
    if (!item) return;
    const std::string folder = tree_->FolderOf(item).string();
    settings_.StartFolder = settings_.StartFolder == folder ? std::string() : folder;
    settings_.MarkDirty();
    // Takes the bold font from the old folder and gives it to the new one without listing
    // anything.
    tree_->SetMarkedFolder(settings_.StartFolder);
}

// Drops the stored order of one folder, or of the root for nullptr, and lists that part again. It
// does nothing without a registry or for a folder outside the root.
void FavoritesSideBar::ResetOrder(QTreeWidgetItem* item) {
    if (!registry_) return;
    const fs::path folder = tree_->FolderOf(item);
    const auto rel = RelativeFavoritesPath(tree_->Root(), WithSlash(folder.string()));
    if (!rel) return;
    ResetFolderOrder(*registry_, *rel);
    if (item)
        tree_->ReloadFolder(item);
    else
        tree_->Reload();
    if (host_.markDirty) host_.markDirty(2);
}

void FavoritesSideBar::ToggleFoldersOnly() {
    tree_->SetFoldersOnly(!tree_->FoldersOnly());
    // The filter acts while listing, so the whole tree has to be read again.
    tree_->Reload();
}

void FavoritesSideBar::Find() {
    const auto text = InputTextDialog::Ask(this, language_, str::InputKeyword, "");
    // An empty text is contained in every name and would just select the first item.
    if (!text || text->empty()) return;
    // Among the entries listed so far, the first whose name holds the text.
    const auto found = tree_->findItems(ToQString(*text), Qt::MatchContains | Qt::MatchRecursive);
    if (!found.isEmpty()) {
        tree_->setCurrentItem(found.front());
        tree_->scrollToItem(found.front());
    }
}

} // namespace ravelo
