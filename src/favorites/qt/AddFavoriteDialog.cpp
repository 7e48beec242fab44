/*
 * Lets the user name a page and pick a folder for it, then writes the shortcut when OK is pressed.
 * The tree's current item is the one record of the chosen folder: Folder reads it, and both Save
 * and NewFolder work from that answer. A new folder is made on disk at once, so it remains even if
 * the dialog is cancelled afterwards.
 */
#include "favorites/qt/AddFavoriteDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "favorites/FavoritesEdit.h"
#include "favorites/qt/FavoritesSideBar.h"

namespace ravelo {

namespace fs = std::filesystem;

// The language is kept by reference for NewFolder's prompt, so it must outlive the dialog.
AddFavoriteDialog::AddFavoriteDialog(const std::string& root, const RegistryStore* registry,
                                     bool showHidden, std::string_view name, std::string url,
                                     const Language& language, QWidget* parent)
    : QDialog(parent), root_(root), url_(std::move(url)), language_(language) {
    setObjectName(QStringLiteral("AddFavoriteDialog"));
    setWindowTitle(QStringLiteral("Add To Favorites"));
    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setProperty("ctrlId", 10);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("FavoriteName"));
    nameLabel->setBuddy(name_);
    auto* folderLabel = new QLabel(QStringLiteral("Folder:"), this);
    folderLabel->setProperty("ctrlId", 11);
    tree_ = new FavoritesTree(this);
    tree_->setObjectName(QStringLiteral("FavoriteFolders"));
    tree_->setDragEnabled(false);
    tree_->setAcceptDrops(false);
    // The tree's options and source are set before Reload fills it, and the first row can be
    // selected only after that.
    tree_->SetFoldersOnly(true);
    tree_->SetRootItem(true);
    tree_->SetSource(root, registry, showHidden);
    tree_->Reload();
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
    folderLabel->setBuddy(tree_);
    newFolder_ = new QPushButton(QStringLiteral("&New Folder..."), this);
    newFolder_->setProperty("ctrlId", 12);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // open the new folder prompt instead of accepting.
    newFolder_->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* row = new QHBoxLayout;
    row->addWidget(newFolder_);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addWidget(nameLabel);
    layout->addWidget(name_);
    layout->addWidget(folderLabel);
    layout->addWidget(tree_, 1);
    layout->addLayout(row);
    // OK closes the dialog only after a successful write; after a failure the input stays for
    // another try.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Save()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(newFolder_, &QPushButton::clicked, this, &AddFavoriteDialog::NewFolder);
    // Runs once the labels and buttons exist, and before the page's own name is filled in.
    TranslateDialog(this, "DialogAddFavorite", language);

    name_->setText(ToQString(CleanFavoriteName(name)));
    name_->selectAll();
    name_->setFocus(Qt::OtherFocusReason);
    resize(420, 380);
}

fs::path AddFavoriteDialog::Folder() const {
    return tree_->FolderOf(tree_->currentItem());
}

std::optional<fs::path> AddFavoriteDialog::Save() {
    const std::string name = ToBytes(name_->text().trimmed());
    // Each call replaces the earlier result, so a failed save also clears what Written returns.
    written_ = WriteFavoriteFile(fs::path(root_), Folder(), name, url_);
    return written_;
}

void AddFavoriteDialog::NewFolder() {
    const auto name = InputTextDialog::Ask(this, language_, str::NewDirectoryName, "");
    if (!name || name->empty()) return;
    // The parent is held as a path and its tree item is looked up only after the folder has been
    // made.
    const fs::path parent = Folder();
    const auto made = NewFavoritesFolder(fs::path(root_), parent, CleanFavoriteName(*name));
    if (!made) return;
    QTreeWidgetItem* parentItem = tree_->FindPath(parent);
    // Reloading just the parent's branch leaves the rest of the tree as it is; the whole tree is
    // reloaded only if the parent has no item.
    if (parentItem) {
        tree_->ReloadFolder(parentItem);
        parentItem->setExpanded(true);
    } else {
        tree_->Reload();
    }
    // The new folder's item can be found only after the reload; selecting it makes it the target
    // of the next Save.
    if (QTreeWidgetItem* item = tree_->FindPath(*made)) tree_->setCurrentItem(item);
}

} // namespace ravelo
