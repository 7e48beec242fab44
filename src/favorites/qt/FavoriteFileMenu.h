#pragma once
// The file menu of one favorite, shown by a right click on a favorites menu item or a bar button:
// Open, Delete, Rename and Properties (there is no system file menu to show here). The
// properties dialog shows where the file is and lets the address of a ".url" file be changed.
#include <QDialog>

#include <filesystem>
#include <functional>

class QLineEdit;
class QMenu;

namespace ravelo {

class Language;

struct FavoriteFileMenuHost {
    std::function<void(const std::filesystem::path&)> open;
    // The file is gone (deleted or renamed away): its menu item and bar button go too.
    std::function<void(const std::filesystem::path&)> removed;
    // Something of the favorites folder changed (the menus are built again later).
    std::function<void()> changed;
};

// root: the favorites folder, which the changes never leave. Entries carry the property
// "menuItem": 1 Open, 2 Delete, 3 Rename, 4 Properties.
QMenu* MakeFavoriteFileMenu(const std::filesystem::path& root, const std::filesystem::path& file,
                            const Language& language, FavoriteFileMenuHost host, QWidget* parent);

class FavoritePropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    FavoritePropertiesDialog(const std::filesystem::path& file, const Language& language,
                             QWidget* parent);
    QLineEdit* UrlEdit() const { return url_; }
    // Writes the changed address back (other keys kept); true when the file changed.
    bool Apply();

  private:
    std::filesystem::path file_;
    QLineEdit* url_ = nullptr;
};

} // namespace ravelo
