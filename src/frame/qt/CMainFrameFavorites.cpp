// The favorites menus of the main window: the commands of the favorites ranges and the start of
// the menus, bars and side bar.
#include <QGuiApplication>

#include "app/Commands.h"
#include "app/Settings.h"
#include "favorites/FavoritesMenu.h"
#include "favorites/qt/FavoritesMenus.h"
#include "favorites/qt/FavoritesSideBar.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/CMainFrameFavoritesUi.h"

namespace ravelo {

void CMainFrame::RegisterFavoritesCommands() {
    favorites_ = new FavoritesMenus(*this, settings_);
    dispatcher_.OnRange(kFavoriteCommandBase, kFavoriteCommandLast,
                        [this](int id) { favorites_->OpenFavorite(id); });
    dispatcher_.OnRange(kOpenAllCommandBase, kOpenAllCommandLast, [this](int id) {
        if (const auto folder = favorites_->Model().FolderForCommand(id))
            favorites_->OpenFolderBatch(*folder);
    });
    dispatcher_.OnRange(kAddUrlHereCommandBase, kAddUrlHereCommandLast, [this](int id) {
        if (const auto folder = favorites_->Model().FolderForCommand(id))
            favorites_->AddUrlHere(*folder);
    });
    dispatcher_.On(cmd::ResetFavoritesOrder, [this] { favorites_->ResetFavoritesOrder(); });
}

void CMainFrame::StartFavorites(const std::string& userFolder, RegistryStore* registry) {
    favorites_->SetUserFolder(userFolder);
    favorites_->SetRegistry(registry);
    favorites_->Rebuild(1);
    // The bars, the side bar and the dialogs follow the menus from now on.
    if (!favoritesUi_) new FavoritesUi(*this, *favorites_, settings_);
}

void CMainFrame::RefillFavoritesMenu() {
    if (favorites_) favorites_->RefillMenu();
}

bool CMainFrame::OfferOutside(std::string& url, bool ctrl) {
    const OutsideDecision decision = HandleOutside(
        url, OutsideRulesFrom(settings_, viewEnvironment_.manager, shell_.get(), ctrl));
    if (decision == OutsideDecision::NotHandled) return false;
    FinishOutside(decision, url);
    return true;
}

} // namespace ravelo
