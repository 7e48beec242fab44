#pragma once
// Page script's external object. A script of ours runs in every frame before the page's own
// scripts and adds addFavorite, addProxy, rvExec and rvIsAdContent to window.external; each call
// reaches the host through a window.prompt saved in that script's closure, which the page class
// answers without a dialog. The host trusts only what the engine reports about the caller.
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "view/ExternalCalls.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineScript;

namespace ravelo {

// What the main window lets page script reach. Any member left empty makes its call do nothing
// (rvIsAdContent then answers false).
struct ExternalHost {
    // Only local files inside this folder may run commands.
    std::function<std::filesystem::path()> programFolder;
    std::function<bool(std::string_view url)> isAdContent;
    // Whether a command number has a handler, and running it as a menu command.
    std::function<bool(int command)> handles;
    std::function<void(int command)> runCommand;
    // The command's menu text as the menus show it.
    std::function<std::string(int command)> menuText;
    // A Yes/No question; true for Yes.
    std::function<bool(const std::string& question)> confirm;
    // "Do you want to " in the user's language.
    std::function<std::string()> questionPrefix;
    // A new proxy offered by a page went into its list.
    std::function<void(const external::ProxyOffer& offer)> proxyAdded;
    // A page asked to add a favorite.
    std::function<void(const external::FavoriteOffer& offer)> addFavorite;
};

class ExternalBridge : public QObject {
    Q_OBJECT
  public:
    // Answers the bridge messages of every page on profile until destroyed.
    ExternalBridge(QWebEngineProfile* profile, ExternalHost host, QObject* parent = nullptr);
    ~ExternalBridge() override;

    // Folders inside the program folder whose files may not run commands (the user folder of a
    // portable install, where saved pages go).
    void SetExcludedFolders(std::vector<std::filesystem::path> folders) {
        excluded_ = std::move(folders);
    }
    ExternalHost& Host() { return host_; }
    // The proxies pages offered so far (kept for the proxy lists).
    const external::OfferedProxies& OfferedProxies() const { return proxies_; }

    // The script each page installs for all its frames.
    static QWebEngineScript Script();
    // The page was handed to a page's new-window request: its opener can reach into it.
    static void MarkOpenedByPage(QWebEnginePage* page);
    // True for the first prompt argument of a bridge message.
    static bool IsBridgeMessage(const QString& message);
    // Answers one bridge message of page: *result is what the call returns to the script.
    // securityOrigin is the engine's word on the calling frame.
    static void Answer(QWebEnginePage* page, const QUrl& securityOrigin, const QString& message,
                       QString* result);

  private:
    QString Handle(QWebEnginePage* page, const QUrl& securityOrigin, const QString& message);
    void QueueCommand(int command);
    void RunQueued(int command);

    QWebEngineProfile* profile_;
    ExternalHost host_;
    std::vector<std::filesystem::path> excluded_;
    external::OfferedProxies proxies_;
    int queued_ = 0;      // commands posted and not yet run
    bool asking_ = false; // a cleaning question is on screen
};

} // namespace ravelo
