/*
 * Builds the context menu of one favorite file and the properties dialog it can open. The handlers
 * change the disk first and tell the host only after that has succeeded. Delete and rename report
 * the old path through removed and then call changed; an edited address calls changed alone. Every
 * host callback is optional and is tested before use.
 */
#include "favorites/qt/FavoriteFileMenu.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <optional>
#include <string>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "favorites/FavoriteFile.h"
#include "favorites/FavoritesEdit.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// The section's key is the item number as text, "3" for Rename. The built-in text is used when no
// language is active or the lookup does not set found; an empty value alone does not decide it.
QString ItemText(const Language& language, int key, const char* text) {
    bool found = false;
    const std::string value =
        language.Active()
            ? language.LookupText("MenuFavFile", std::to_string(key), nullptr, 256, &found)
            : std::string();
    return ToQString(found ? ReplaceEscapes(value, Escapes::Tab) : std::string(text));
}

std::string BaseName(const fs::path& file) {
    std::string name = file.filename().string();
    // Cuts the dot and a three-letter extension, so "News.url" shows as "News". The size test
    // keeps a name that is nothing but an extension from becoming empty.
    if (FavoriteKindOf(name) != FavoriteKind::None && name.size() > 4) name.resize(name.size() - 4);
    return name;
}

} // namespace

// The menu belongs to parent; with a null parent the caller must delete it. The handlers run after
// this function has returned, so they hold copies of host, root and file. The language is captured
// by reference and parent as a bare pointer, and both must still exist when an item is triggered.
QMenu* MakeFavoriteFileMenu(const fs::path& root, const fs::path& file, const Language& language,
                            FavoriteFileMenuHost host, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("FavFileMenu"));
    const auto add = [&](int key, const char* text) {
        QAction* action = menu->addAction(ItemText(language, key, text));
        // Identifies the item by number whatever language its text is in.
        action->setProperty("menuItem", key);
        return action;
    };
    // Using the menu as context object ends the connection when the menu is destroyed.
    QObject::connect(add(1, "&Open"), &QAction::triggered, menu, [host, file] {
        if (host.open) host.open(file);
    });
    menu->addSeparator();
    QObject::connect(add(2, "&Delete"), &QAction::triggered, menu, [host, root, file] {
        // After a failed delete the host hears nothing and keeps its entry.
        if (!DeleteFavorite(root, file)) return;
        if (host.removed) host.removed(file);
        if (host.changed) host.changed();
    });
    QObject::connect(
        add(3, "Rena&me"), &QAction::triggered, menu, [host, root, file, &language, parent] {
            const auto name =
                InputTextDialog::Ask(parent, language, str::InputTitle, BaseName(file));
            if (!name || name->empty()) return;
            // The prompt shows the name without its extension, so the old one is put back:
            // "News.url" renamed to "Today" becomes "Today.url".
            const std::string clean = CleanFavoriteName(*name) + file.extension().string();
            const auto renamed = RenameFavorite(root, file, clean);
            // A failed rename or an unchanged path ends here without notice to the host.
            if (!renamed || *renamed == file) return;
            // The old path no longer exists after a rename, so it is reported as removed; the new
            // path is not passed on, and changed is the host's cue to look again.
            if (host.removed) host.removed(file);
            if (host.changed) host.changed();
        });
    menu->addSeparator();
    QObject::connect(add(4, "P&roperties"), &QAction::triggered, menu,
                     [host, file, &language, parent] {
                         FavoritePropertiesDialog dialog(file, language, parent);
                         // Apply returns false when nothing was written, so pressing OK without an
                         // edit does not trigger changed.
                         if (dialog.exec() == QDialog::Accepted && dialog.Apply() && host.changed)
                             host.changed();
                     });
    return menu;
}

FavoritePropertiesDialog::FavoritePropertiesDialog(const fs::path& file, const Language& language,
                                                   QWidget* parent)
    : QDialog(parent), file_(file) {
    setObjectName(QStringLiteral("FavoriteProperties"));
    setWindowTitle(ToQString(BaseName(file)));
    auto* form = new QFormLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setProperty("ctrlId", 10);
    form->addRow(nameLabel, new QLabel(ToQString(BaseName(file)), this));
    auto* whereLabel = new QLabel(QStringLiteral("Location:"), this);
    whereLabel->setProperty("ctrlId", 11);
    auto* where = new QLabel(ToQString(file.parent_path().string()), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(whereLabel, where);
    auto* urlLabel = new QLabel(QStringLiteral("URL:"), this);
    urlLabel->setProperty("ctrlId", 12);
    url_ = new QLineEdit(this);
    url_->setObjectName(QStringLiteral("FavoriteUrl"));
    form->addRow(urlLabel, url_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TranslateDialog(this, "DialogFavProperty", language);

    const FavoriteKind kind = FavoriteKindOf(file.filename().string());
    // If the target cannot be read the field stays empty and the dialog still opens.
    if (const auto target = ReadFavoriteTarget(file)) url_->setText(ToQString(target->address));
    // Only an Internet shortcut keeps its address as text that can be changed.
    url_->setReadOnly(kind != FavoriteKind::Url);
    setMinimumWidth(420);
}

bool FavoritePropertiesDialog::Apply() {
    // OK can be pressed for a read-only address too, so the kind is checked again before anything
    // is written.
    if (FavoriteKindOf(file_.filename().string()) != FavoriteKind::Url) return false;
    // Read again at this point, so the comparison and the values carried over come from the file
    // as it is now, not as it was when the dialog opened.
    const InternetShortcut old = ReadInternetShortcut(file_);
    const std::string url = ToBytes(url_->text().trimmed());
    // A blank or unchanged address leaves the file untouched.
    if (url.empty() || url == old.url) return false;
    // The other two settings are handed back along with the new address. A property of -1 and a
    // command of 0 count as not set: property 5 with command 0 passes 5 and nullopt.
    return WriteInternetShortcut(
        file_, url, old.property != -1 ? std::optional<int>(old.property) : std::nullopt,
        old.autoRunCmd != 0 ? std::optional<int>(old.autoRunCmd) : std::nullopt);
}

} // namespace ravelo
