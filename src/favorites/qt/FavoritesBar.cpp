/*
 * Builds a row of tool buttons from the entry numbers the menus object's model lists for this bar.
 * Rebuild drops the old actions and makes new ones; a button keeps its path as a property, and
 * lookup and removal go by that text, not by entry number. Folder buttons carry a menu filled on
 * opening, file buttons trigger an action made by the menus object. Rebuild has to run again once
 * the model is replaced, because entry numbers index that model.
 */
#include "favorites/qt/FavoritesBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "app/Settings.h"
#include "app/qt/QtText.h"
#include "favorites/FavoritesMenu.h"
#include "favorites/qt/FavoritesMenus.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {
constexpr const char* kPathProperty = "favoritePath";

// Folders may come "/"-terminated; buttons are found by the plain path.
QString PathKey(const fs::path& path) {
    // "/fav/News/" and "/fav/News" both give "/fav/News"; a lone "/" is kept because the loop
    // stops at one character.
    QString text = ToQString(path.string());
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}
} // namespace

FavoritesBar::FavoritesBar(Which which, FavoritesMenus& menus, const Settings& settings,
                           QWidget* parent)
    : QToolBar(parent), which_(which), menus_(menus), settings_(settings) {
    const bool links = which == Which::Links;
    setWindowTitle(links ? QStringLiteral("Link Bar") : QStringLiteral("Favorites Bar"));
    setObjectName(links ? QStringLiteral("LinkBar") : QStringLiteral("FavoritesBar"));
    setMovable(true);
}

QList<QToolButton*> FavoritesBar::Buttons() const {
    QList<QToolButton*> out;
    for (QAction* action : actions())
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) out.append(button);
    return out;
}

QToolButton* FavoritesBar::ButtonFor(const fs::path& path) const {
    const QString wanted = PathKey(path);
    for (QToolButton* button : Buttons())
        if (button->property(kPathProperty).toString() == wanted) return button;
    return nullptr;
}

void FavoritesBar::RemoveButtonFor(const fs::path& path) {
    for (QAction* action : actions()) {
        auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
        if (button && button->property(kPathProperty).toString() == PathKey(path)) {
            removeAction(action);
            // The action made by addWidget owns the button, so deleting it takes the button and
            // its menu along. Deferring that lets a running handler of the button finish first.
            action->deleteLater();
            return;
        }
    }
}

void FavoritesBar::Rebuild() {
    // The old buttons and their menus go with the old numbers.
    for (QAction* action : actions()) {
        removeAction(action);
        action->deleteLater();
    }
    const FavoritesMenuModel& model = menus_.Model();
    const std::vector<std::size_t>& ids =
        which_ == Which::Links ? model.linksBar : model.favoritesBar;
    // Made once per build: the style decodes its images anew for every request.
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
    const Qt::ToolButtonStyle look =
        settings_.CompactFavBar ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon;
    for (std::size_t id : ids) {
        // A number past the end of the entries is skipped rather than used as an index.
        if (id >= model.entries.size()) continue;
        const FavEntry& entry = model.entries[id];
        if (entry.kind != FavEntryKind::Favorite && entry.kind != FavEntryKind::Folder) continue;
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setToolButtonStyle(look);
        // A single "&" would become a shortcut mark: "R&D" is stored as "R&&D" and shown as "R&D".
        button->setText(ToQString(entry.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setProperty(kPathProperty, PathKey(entry.path));
        if (entry.kind == FavEntryKind::Folder) {
            button->setIcon(folderIcon);
            // The button is the parent of the menu, so both go together at the next Rebuild.
            button->setMenu(menus_.MenuForFolder(id, button));
            button->setPopupMode(QToolButton::InstantPopup);
            button->setObjectName(QStringLiteral("FavFolderButton"));
        } else {
            button->setIcon(fileIcon);
            button->setObjectName(QStringLiteral("FavButton"));
            QAction* open = menus_.ActionForEntry(entry, button);
            connect(button, &QToolButton::clicked, open, &QAction::trigger);
            if (settings_.FavShowUrl && !entry.tooltip.empty())
                button->setToolTip(ToQString(entry.tooltip));
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            // entry refers into the model, which the next build replaces, so the handler keeps its
            // own copy of the path.
            const fs::path file = entry.path;
            connect(button, &QWidget::customContextMenuRequested, this,
                    [this, button, file](const QPoint& pos) {
                        emit fileMenuRequested(file, button->mapToGlobal(pos));
                    });
        }
        addWidget(button);
    }
}

} // namespace ravelo
