#pragma once
// "Organize Favorites": the favorites tree with New Folder, Rename, Delete, Move Up and Move
// Down. Moving an entry writes its folder's order record, so the menus show the new order.
#include <QDialog>

#include <filesystem>
#include <string>

class QPushButton;
class QTreeWidgetItem;

namespace ravelo {

class FavoritesTree;
class Language;
class RegistryStore;

class OrganizeFavoritesDialog : public QDialog {
    Q_OBJECT
  public:
    OrganizeFavoritesDialog(const std::string& root, RegistryStore* registry, bool showHidden,
                            const Language& language, QWidget* parent);

    FavoritesTree* Tree() const { return tree_; }
    QPushButton* MoveUpButton() const { return up_; }
    QPushButton* MoveDownButton() const { return down_; }
    // Whether anything in the folder or its order changed while the dialog was open.
    bool Changed() const { return changed_; }

    // The commands of the buttons, on the current item.
    void NewFolder();
    void Rename();
    void Delete();
    // step -1 up, +1 down within the item's folder.
    void Move(int step);

  private:
    void UpdateButtons();
    void OnItemChanged(QTreeWidgetItem* item);
    void ReloadAround(const std::filesystem::path& folder, const std::filesystem::path& select);

    std::string root_;
    RegistryStore* registry_;
    bool showHidden_;
    const Language& language_;
    FavoritesTree* tree_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    bool changed_ = false;
    bool renaming_ = false;
};

} // namespace ravelo
