#pragma once
// The favorites as bars, side bar and dialogs in the main window: the favorites bar and the
// links bar with their View commands, the favorites side bar, "Add To Favorites" (main menu and
// tab menu), "Organize Favorites" and the file menu of a right-clicked favorites menu item. It
// follows the favorites menus: every rebuild of the menus rebuilds the bars.
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <string>

class QMenu;

namespace ravelo {

class CChildFrame;
class CMainFrame;
class FavoritesBar;
class FavoritesMenus;
class FavoritesSideBar;
class Language;
class Settings;

class FavoritesUi : public QObject {
    Q_OBJECT
  public:
    FavoritesUi(CMainFrame& frame, FavoritesMenus& menus, Settings& settings);

    FavoritesMenus& Menus() const { return menus_; }
    FavoritesBar* FavoritesToolBar() const { return favoritesBar_; }
    FavoritesBar* LinksToolBar() const { return linksBar_; }
    // The side bar, made when first shown (nullptr before).
    FavoritesSideBar* SideBar() const { return sideBar_; }
    void ShowSideBar(bool show);

    // "Add To Favorites" for a page window; false when it has no name or no URL or the dialog
    // was cancelled.
    bool AddToFavorites(CChildFrame* page);
    // The same dialog for a name and an address (a page's script asking to add one).
    bool AddToFavorites(const std::string& name, const std::string& url);
    void OrganizeFavorites();
    // The file menu of a favorite (menus and bars), at a screen position; returns the menu shown.
    QMenu* ShowFileMenu(const std::filesystem::path& file, const QPoint& globalPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void RegisterCommands();
    void OnMenusRebuilt(int kind);
    void OpenFile(const std::filesystem::path& file, bool newWindow);
    void RemoveFile(const std::filesystem::path& file);
    // The side bar's "&Add To Group" pop-up: one entry per group, adding the favorite.
    void FillGroupMenu(QMenu* menu, const std::filesystem::path& file);
    std::string Root();
    const Language& Lang() const;

    CMainFrame& frame_;
    FavoritesMenus& menus_;
    Settings& settings_;
    FavoritesBar* favoritesBar_ = nullptr;
    FavoritesBar* linksBar_ = nullptr;
    QPointer<FavoritesSideBar> sideBar_;
};

} // namespace ravelo
