#pragma once
// The favorites bar (the favorites folder's own entries) and the links bar (the links folder):
// one button per favorite, running its favorites command, and one drop-down button per
// subfolder showing the folder's menu. A favorite's button shows its URL as its tooltip while
// FavShowUrl is set; a right click gives the favorite's file menu.
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <string>

class QToolButton;

namespace ravelo {

class FavoritesMenus;
class Settings;

class FavoritesBar : public QToolBar {
    Q_OBJECT
  public:
    enum class Which { Favorites, Links };

    FavoritesBar(Which which, FavoritesMenus& menus, const Settings& settings, QWidget* parent);

    // The buttons again from the menus' current model.
    void Rebuild();
    // The button of a favorite file or folder, nullptr when it has none.
    QToolButton* ButtonFor(const std::filesystem::path& path) const;
    // The buttons in bar order.
    QList<QToolButton*> Buttons() const;
    // Removes the button of a file that is gone.
    void RemoveButtonFor(const std::filesystem::path& path);

  signals:
    // Right click on a favorite's button.
    void fileMenuRequested(const std::filesystem::path& file, const QPoint& globalPos);

  private:
    Which which_;
    FavoritesMenus& menus_;
    const Settings& settings_;
};

} // namespace ravelo
