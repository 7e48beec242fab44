/*
 * Shows the favorites folder as a tree and lets the user edit it with buttons that act on the
 * current item. A command first changes the folder or its order record through the FavoritesEdit
 * functions; only when that succeeds does it set changed_ and bring the tree up to date. Rename
 * works in two steps: it opens the item's editor, and the tree's itemChanged signal later finishes
 * the job in OnItemChanged, with renaming_ linking the two. Listing a folder again replaces its
 * items, so entries are carried across a reload as paths, not as item pointers.
 */
#include "favorites/qt/OrganizeFavoritesDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "favorites/FavoritesEdit.h"
#include "favorites/qt/FavoritesSideBar.h"
#include "platform/RegistryStore.h"

namespace ravelo {

namespace fs = std::filesystem;

OrganizeFavoritesDialog::OrganizeFavoritesDialog(const std::string& root, RegistryStore* registry,
                                                 bool showHidden, const Language& language,
                                                 QWidget* parent)
    : QDialog(parent), root_(root), registry_(registry), showHidden_(showHidden),
      language_(language) {
    setObjectName(QStringLiteral("OrganizeFavoritesDialog"));
    setWindowTitle(QStringLiteral("Organize Favorites"));
    tree_ = new FavoritesTree(this);
    tree_->setObjectName(QStringLiteral("OrganizeTree"));
    // Entries move with the buttons here; the side bar is where they are dragged.
    tree_->setDragEnabled(false);
    tree_->setAcceptDrops(false);
    tree_->SetSource(root, registry, showHidden);
    tree_->Reload();

    const auto button = [this](const char* text, int id, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setProperty("ctrlId", id);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so without this Enter could set off one of
        // these commands.
        b->setAutoDefault(false);
        return b;
    };
    newFolder_ = button("&New Folder...", 10, "NewFolder");
    rename_ = button("&Rename", 11, "Rename");
    delete_ = button("&Delete", 12, "Delete");
    up_ = button("Move &Up", 13, "MoveUp");
    down_ = button("Move Do&wn", 14, "MoveDown");
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {newFolder_, rename_, delete_, up_, down_})
        column->addWidget(b);
    column->addStretch(1);
    column->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(column);

    connect(newFolder_, &QPushButton::clicked, this, &OrganizeFavoritesDialog::NewFolder);
    connect(rename_, &QPushButton::clicked, this, &OrganizeFavoritesDialog::Rename);
    connect(delete_, &QPushButton::clicked, this, &OrganizeFavoritesDialog::Delete);
    connect(up_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { Move(+1); });
    // Close has the reject role, so the dialog result says nothing about edits; the caller has to
    // ask Changed().
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(tree_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    TranslateDialog(this, "DialogOrganizeFav", language);
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
    // With an empty tree no item becomes current and no signal arrives, so the first state is set
    // here.
    UpdateButtons();
    resize(480, 400);
}

void OrganizeFavoritesDialog::UpdateButtons() {
    QTreeWidgetItem* item = tree_->currentItem();
    rename_->setEnabled(item != nullptr);
    delete_->setEnabled(item != nullptr);
    // Top-level entries have no parent item; their siblings are then counted on the tree itself.
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
    const int index = !item    ? -1
                      : parent ? parent->indexOfChild(item)
                               : tree_->indexOfTopLevelItem(item);
    // Moving needs a registry to hold the order. Of three entries, index 0 can only go down (1 <
    // 3) and index 2 only up (3 < 3 fails).
    up_->setEnabled(item && registry_ && index > 0);
    down_->setEnabled(item && registry_ && index >= 0 && index + 1 < count);
}

// Lists just the changed folder when it has an item of its own, otherwise the whole tree, as for
// entries directly under the root. The selection is then found again by path, and stays as the
// reload left it if that path is gone.
void OrganizeFavoritesDialog::ReloadAround(const fs::path& folder, const fs::path& select) {
    QTreeWidgetItem* folderItem = tree_->FindPath(folder);
    if (folderItem && FavoritesTree::IsFolder(folderItem))
        tree_->ReloadFolder(folderItem);
    else
        tree_->Reload();
    if (QTreeWidgetItem* item = tree_->FindPath(select)) tree_->setCurrentItem(item);
    UpdateButtons();
}

void OrganizeFavoritesDialog::NewFolder() {
    const auto name = InputTextDialog::Ask(this, language_, str::NewDirectoryName, "");
    if (!name || name->empty()) return;
    // A selected folder receives the new one inside it, a selected favorite gets it alongside, and
    // no selection means the root.
    const fs::path parent = tree_->FolderOf(tree_->currentItem());
    const auto made = NewFavoritesFolder(fs::path(root_), parent, CleanFavoriteName(*name));
    if (!made) return;
    changed_ = true;
    ReloadAround(parent, *made);
}

void OrganizeFavoritesDialog::Rename() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return;
    // Items are editable only during a rename; OnItemChanged takes the flag away again.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    renaming_ = true; // after the flags, whose change is reported too
    tree_->editItem(item, 0);
}

void OrganizeFavoritesDialog::OnItemChanged(QTreeWidgetItem* item) {
    if (!renaming_ || !item) return;
    // Cleared before the flags change below, which emits itemChanged again and would otherwise
    // re-enter this rename.
    renaming_ = false;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    const fs::path old = FavoritesTree::PathOf(item);
    std::string name = CleanFavoriteName(ToBytes(item->text(0).trimmed()));
    // The typed text carries no extension for a file, so the old one is put back: "daily" typed
    // for "news.url" gives "daily.url".
    if (!FavoritesTree::IsFolder(item)) name += old.extension().string();
    const auto renamed =
        RenameFavoriteKeepingPlace(fs::path(root_), old, name, registry_, showHidden_);
    if (renamed && *renamed != old) changed_ = true;
    // After a failed rename the old path is selected, and the reload replaces the typed text with
    // the entry's real name.
    const fs::path select = renamed ? *renamed : old;
    // The editor is still closing on this item: list the folder again afterwards.
    QMetaObject::invokeMethod(
        this, [this, old, select] { ReloadAround(old.parent_path(), select); },
        Qt::QueuedConnection);
}

void OrganizeFavoritesDialog::Delete() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return;
    const fs::path path = FavoritesTree::PathOf(item);
    if (!DeleteFavorite(fs::path(root_), path)) return;
    changed_ = true;
    // Destroying the item also takes it and its children out of the tree; the buttons are then
    // worked out from the remaining siblings.
    delete item;
    UpdateButtons();
}

void OrganizeFavoritesDialog::Move(int step) {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !registry_) return;
    // Copied before the reload, which may destroy the item; the same path then selects the entry
    // at its new place.
    const fs::path path = FavoritesTree::PathOf(item);
    if (!MoveInFolderOrder(fs::path(root_), path, step, *registry_, showHidden_)) return;
    changed_ = true;
    ReloadAround(path.parent_path(), path);
}

} // namespace ravelo
