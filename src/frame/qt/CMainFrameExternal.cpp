// The main window's side of page script's external object: what a page may reach through it.
#include <QAction>
#include <QMessageBox>
#include <QPointer>

#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/QtText.h"
#include "favorites/qt/FavoritesBar.h"
#include "favorites/qt/FavoritesSideBar.h"
#include "filter/FilterList.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/CMainFrameFavoritesUi.h"
#include "view/qt/ExternalBridge.h"

namespace ravelo {

void CMainFrame::CreateExternalBridge() {
    ExternalHost host;
    host.programFolder = [this] { return std::filesystem::path(settings_.ProgramFolder()); };
    host.isAdContent = [this](std::string_view url) {
        return filterLists_ && filterLists_->IsAdContent(url);
    };
    host.handles = [this](int command) { return dispatcher_.Handles(command); };
    host.runCommand = [this](int command) { dispatcher_.Execute(command); };
    host.menuText = [this](int command) { return ToBytes(actions_->Action(command)->text()); };
    host.questionPrefix = [this] { return language_->LoadString(str::DoYouWantTo); };
    host.confirm = [this](const std::string& question) {
        return QMessageBox::question(this, ToQString(language_->LoadString(str::AppTitle)),
                                     ToQString(question), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    host.proxyAdded = [this](const external::ProxyOffer&) {
        // One notice on screen at a time, however many proxies a page offers.
        static QPointer<QMessageBox> shown;
        if (shown) return;
        auto* box = new QMessageBox(QMessageBox::Information,
                                    ToQString(language_->LoadString(str::AppTitle)),
                                    Text(str::ProxyAdded), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        shown = box;
        box->show();
    };
    // The user's own dialog (the bridge calls after the page's call has returned); one at a time.
    host.addFavorite = [this](const external::FavoriteOffer& offer) {
        static bool open = false;
        if (open || !favoritesUi_) return;
        open = true;
        favoritesUi_->AddToFavorites(offer.title.empty() ? offer.url : offer.title, offer.url);
        open = false;
    };
    external_ = new ExternalBridge(profile_, std::move(host), this);
}

} // namespace ravelo
