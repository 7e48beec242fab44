#pragma once
// The favorites side bar: a tree of the favorites folder in the menu's order, each folder listed
// when it is first expanded. A click opens a favorite or toggles a folder; the right button
// gives the file menu or the folder menu; dragging an entry onto a folder moves it there.
// FavoritesTree is the tree itself, which the add and organize dialogs use too.
#include <QDockWidget>
#include <QIcon>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>

class QMenu;

namespace ravelo {

class Language;
class RegistryStore;
class Settings;

// A tree of the favorites folder. Folder items list their entries when first expanded.
class FavoritesTree : public QTreeWidget {
    Q_OBJECT
  public:
    enum Role { PathRole = Qt::UserRole + 1, FolderRole, LoadedRole };

    FavoritesTree(QWidget* parent = nullptr);

    // root: the favorites folder ("/"-terminated); registry: its order records (may be null).
    void SetSource(const std::string& root, const RegistryStore* registry, bool showHidden);
    // foldersOnly: only folders are listed (the add dialog and the side bar's "Folder Only").
    void SetFoldersOnly(bool on);
    bool FoldersOnly() const { return foldersOnly_; }
    // rootItem: the tree starts with one item for the favorites folder itself (expanded).
    void SetRootItem(bool on) { rootItem_ = on; }
    // Lists the whole tree again, keeping the expanded folders and the current item when
    // they still exist.
    void Reload();

    const std::string& Root() const { return root_; }
    static std::filesystem::path PathOf(const QTreeWidgetItem* item);
    static bool IsFolder(const QTreeWidgetItem* item);
    // The folder an item stands for: a folder item itself, the folder of a favorite, the root
    // for none.
    std::filesystem::path FolderOf(const QTreeWidgetItem* item) const;
    // The item of a path among the items listed so far (expanding its folders), or nullptr.
    QTreeWidgetItem* FindPath(const std::filesystem::path& path);
    // Lists a folder item's entries again.
    void ReloadFolder(QTreeWidgetItem* folder);
    // Marks one folder (the startup folder) in bold.
    void SetMarkedFolder(const std::string& folder);

  signals:
    // An entry was dropped onto a folder item (or between items of a folder).
    void entryDropped(const std::filesystem::path& entry, const std::filesystem::path& folder);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

  private:
    void Fill(QTreeWidgetItem* parent, const std::filesystem::path& folder);
    QTreeWidgetItem* MakeItem(const std::filesystem::path& path, const QString& text, bool folder);
    void MarkItems(QTreeWidgetItem* item);
    std::filesystem::path DropFolder(const QPoint& pos) const;

    std::string root_;
    const RegistryStore* registry_ = nullptr;
    // Made once: the style decodes its images anew for every request.
    QIcon folderIcon_, fileIcon_;
    bool showHidden_ = false;
    bool foldersOnly_ = false;
    bool rootItem_ = false;
    std::string marked_;
};

// What the side bar asks of the main window.
struct FavoritesSideBarHost {
    // Opens a favorite file; newWindow forces a new page window.
    std::function<void(const std::filesystem::path&, bool newWindow)> open;
    std::function<void(const std::string& folder)> openFolder; // "Open All Links"
    std::function<void(int kind)> markDirty;                   // the favorites-menu-dirty value
    std::function<void(const std::filesystem::path&)> properties;
    // Fills the "&Add To Group" pop-up for a favorite file (none: the entry stays disabled).
    std::function<void(QMenu*, const std::filesystem::path&)> fillGroups;
};

class FavoritesSideBar : public QDockWidget {
    Q_OBJECT
  public:
    FavoritesSideBar(Settings& settings, const Language& language, RegistryStore* registry,
                     FavoritesSideBarHost host, QWidget* parent);

    FavoritesTree* Tree() const { return tree_; }
    // Builds the tree again from the favorites folder.
    void Rebuild(const std::string& root);

    // The two menus for an item (tests show them the way a right click does).
    QMenu* FileMenu(QTreeWidgetItem* item, QWidget* parent);
    QMenu* FolderMenu(QTreeWidgetItem* item, QWidget* parent);

    // The commands of the two menus.
    void Rename(QTreeWidgetItem* item);
    void Delete(QTreeWidgetItem* item);
    void MoveEntry(const std::filesystem::path& entry, const std::filesystem::path& folder);
    void ToggleStartupFolder(QTreeWidgetItem* item);
    void ResetOrder(QTreeWidgetItem* item);
    void ToggleFoldersOnly();
    void Find();

  private:
    void OnClicked(QTreeWidgetItem* item);
    void OnContextMenu(const QPoint& pos);
    void OnItemRenamed(QTreeWidgetItem* item);
    QString MenuText(const char* section, int key, const char* text) const;

    Settings& settings_;
    const Language& language_;
    RegistryStore* registry_;
    FavoritesSideBarHost host_;
    FavoritesTree* tree_ = nullptr;
    bool renaming_ = false;
};

} // namespace ravelo
