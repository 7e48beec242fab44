#pragma once
// "Add To Favorites": the page's name (editable) and the folder to put it in, picked from the
// favorites tree (the favorites folder itself at the top). OK writes the shortcut file there.
#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace ravelo {

class FavoritesTree;
class Language;
class RegistryStore;

class AddFavoriteDialog : public QDialog {
    Q_OBJECT
  public:
    // root: the favorites folder ("/"-terminated).
    AddFavoriteDialog(const std::string& root, const RegistryStore* registry, bool showHidden,
                      std::string_view name, std::string url, const Language& language,
                      QWidget* parent);

    QLineEdit* NameEdit() const { return name_; }
    FavoritesTree* Folders() const { return tree_; }
    // The folder chosen now (the root when none is).
    std::filesystem::path Folder() const;
    // Writes the file; the file written, or nothing when the name is unusable or the write
    // failed (the dialog then stays open).
    std::optional<std::filesystem::path> Save();
    const std::optional<std::filesystem::path>& Written() const { return written_; }

  private:
    void NewFolder();

    std::string root_;
    std::string url_;
    const Language& language_;
    QLineEdit* name_ = nullptr;
    FavoritesTree* tree_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    std::optional<std::filesystem::path> written_;
};

} // namespace ravelo
