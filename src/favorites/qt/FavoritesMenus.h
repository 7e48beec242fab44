#pragma once
// The favorites as the main window shows them: the "F&avorites" menu from position 4 on, built
// from the core model (sub-menus filled when first opened, so a rebuild of a large tree stays
// short), the commands of the favorites ranges, "Open All URL", "Add URL Here..." with its
// dialog, "&Reset Favorites Order" and the status text of a highlighted favorite. The bars and the
// side bar take the same model through Model() and the rebuilt() signal.
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "favorites/FavoritesMenu.h"

class QAction;
class QMenu;
class QWidget;

namespace ravelo {

class CMainFrame;
class Settings;
class RegistryStore;

class FavoritesMenus : public QObject {
    Q_OBJECT
  public:
    FavoritesMenus(CMainFrame& frame, Settings& settings);
    ~FavoritesMenus() override;

    // The user folder the default favorites folder lives in ("/"-terminated) and the registry
    // that holds the order records (outlives this object; may be null: no records).
    void SetUserFolder(const std::string& userFolder) { userFolder_ = userFolder; }
    void SetRegistry(RegistryStore* registry) { registry_ = registry; }
    RegistryStore* Registry() const { return registry_; }

    // The favorites folder as it is now ("/"-terminated), created on first use for the default
    // one; stores it as FavPath. "" when there is none.
    std::string FavoritesFolder();
    // Rebuilds the model, the menu from position 4 and tells the bars (kind 1 also refreshes
    // the side bar, kind 2 does not).
    void Rebuild(int kind);
    // Fills the "F&avorites" menu again from the current model (after the menu bar was rebuilt).
    void RefillMenu();

    const FavoritesMenuModel& Model() const { return model_; }
    // A menu for the model's folder entry, filled when it is first shown (bars' drop-downs).
    QMenu* MenuForFolder(std::size_t entry, QWidget* parent);
    // The action that opens or runs a model entry (favorite, Open All, Add URL Here).
    QAction* ActionForEntry(const FavEntry& entry, QObject* parent);

    // The commands.
    void OpenFavorite(int command);
    void OpenFavoriteFile(const std::filesystem::path& file);
    // Opens an address with a favorite's download bits (-1 none) and queued command (0 none):
    // the outside handlers first, then the active page or a new page window.
    void OpenFavoriteTarget(const FavoriteTarget& target);
    void OpenFolderBatch(const std::string& folder);
    void AddUrlHere(const std::string& folder);
    void ResetFavoritesOrder();
    // Sets the favorites-menu-dirty value.
    void MarkDirty(int kind = 1);

    // The favorites menu of the menu bar (nullptr before it exists).
    QMenu* FavoritesMenu() const;

  signals:
    // The model was rebuilt; kind as given to Rebuild.
    void rebuilt(int kind);

  private:
    void FillMenu(QMenu* menu, std::size_t entry);
    void AddEntries(QMenu* menu, std::size_t entry);
    void Highlight(QAction* action);
    FavoritesBuildOptions BuildOptions();

    CMainFrame& frame_;
    Settings& settings_;
    RegistryStore* registry_ = nullptr;
    std::string userFolder_;
    FavoritesMenuModel model_;
    std::uint64_t generation_ = 0; // menus of an older build fill nothing
    QPointer<QMenu> rootMenu_;     // the "F&avorites" menu the fill is connected to
    bool failureShown_ = false;
};

} // namespace ravelo
