#pragma once

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVector>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/CommandDispatcher.h"
#include "app/qt/OptionsDialog.h"
#include "frame/PageCollection.h"
#include "frame/PagePassword.h"
#include "frame/SiteIcons.h"
#include "view/PageHost.h"
#include "platform/ShellOpen.h"
#include "session/ClosedPages.h"
#include "session/SessionFiles.h"
#include "session/PageManagerRows.h"
#include "urlbar/UrlForms.h"
#include "view/qt/CRaveloView.h"

class QMdiArea;
class QMenu;
class QShortcut;
class QMdiSubWindow;
class QToolBar;
class QWebEngineProfile;
class QSoundEffect;

namespace ravelo {

class FilterLists;
class RequestInterceptor;
class IniFile;
class PopupBlocker;
class PopupShell;
class GroupsShell;
class FavoritesUi;
class FavoritesMenus;
class RegistryStore;

class ActionRegistry;
class AddressBar;
class ExternalBridge;
class CChildFrame;
class CRaveloView;
class CTabBar;
class TabImages;
class SiteIconFetcher;
class Language;
class Settings;

// The main window: the page windows in a multiple-document area shown as tabs, the menu bar built
// from the main menu, the address bar and the status bar. Every command goes through Dispatcher().
class CMainFrame : public QMainWindow {
    Q_OBJECT
    friend class PageWindowHost;
    friend class MainPopupShell;
    friend class GroupsShell;
    friend class FavoritesUi;
    friend class FavoritesMenus;

  public:
    // OpenPage navigate modes and page kinds.
    enum Navigate { CreateOnly = 0, CreateOrReuse = 1, AlwaysNew = 2 };
    enum Kind { BlankKind = 0, HomeKind = 1, UrlKind = 2 };

    // settings, language and the engine's profile outlive the window; every text shown goes
    // through language.
    CMainFrame(Settings& settings, const Language& language, QWebEngineProfile* profile,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CommandDispatcher& Dispatcher() { return dispatcher_; }
    ActionRegistry& Actions() { return *actions_; }
    QWebEngineProfile* Profile() const { return profile_; }
    AddressBar* Address() const { return address_; }
    QMdiArea* PageArea() const { return mdi_; }

    // The one way a page window is made for a URL. navigate: 0 create only (the caller navigates),
    // 1 reuse a fresh blank window or create, and navigate, 2 always create, and navigate.
    // kind: 0 blank page, 1 home page, 2 url. Returns the window used, or nullptr when the URL is
    // refused or no window could be made.
    CChildFrame* OpenPage(int navigate, int kind, const QString& url, CRaveloView* opener,
                          bool activate);
    // Shows a hidden page window and gives it its tab (at its first admitted navigation).
    void AddPageTab(CChildFrame* frame);
    // The view a favorite, history entry or local file navigates: the active one when the
    // setting is 0 and neither alwaysNew nor Ctrl asks otherwise, else a new page window's
    // (alwaysNew, setting 1 or Ctrl), else none.
    CRaveloView* TargetPageFor(bool alwaysNew, int setting);
    // Keys that depend on settings read after the window was made (UseIeKey).
    void ApplyKeySettings();
    // A batch: the first URL opens at once, the rest a few per tick of the open timer.
    void QueueUrls(const std::vector<std::string>& urls);
    bool BatchRunning() const { return batch_.Running(); }

    // Listed page windows in tab order.
    QList<CChildFrame*> Pages() const;
    int PageCount() const;
    bool AnyPageLoading() const;
    CChildFrame* ActivePage() const;
    CRaveloView* ActiveView() const;
    // Tab index of a page window, -2 when it has none.
    int FindTab(const CChildFrame* frame) const;
    // The collection the windows and the strip follow.
    const PageCollection& Collection() const { return pages_; }
    CTabBar* TabStrip() const { return tabBar_; }
    // Makes the window of tab index the active one; false when there is no such tab.
    bool SelectTab(int index);
    // Posts a close to a page window after marking its view closing; skips one already closing.
    void ClosePage(CChildFrame* frame);
    // The close request itself (the view has marked itself closing).
    void PostPageClose(CChildFrame* frame);
    // The URL of the last navigation any page admitted, and the session's unsaved mark.
    const std::string& LastNavigatedUrl() const { return lastNavigatedUrl_; }
    bool SessionDirty() const { return sessionDirty_; }
    // The download manager the views hand monitored downloads to (outlives the window).
    void SetDownloadManager(const DownloadManager* manager) {
        viewEnvironment_.manager = manager;
    }
    // The same, with DownManager.ini behind it: the "Download" option page edits the file and
    // reloads the manager.
    void SetDownloadManagerFile(DownloadManager* manager, std::filesystem::path file);
    // The pages of the options dialog: a page joins by adding its entry here.
    OptionPages& OptionsPages() { return optionPages_; }

    // Pop-up blocking: the filter lists (read from filterFile) and the blocker the views ask;
    // ini receives the options that are written at once.
    void LoadFilterLists(const std::filesystem::path& filterFile, IniFile* ini);
    FilterLists& Filters() { return *filterLists_; }
    // The request interceptor that runs the content decision on every request (on: installed
    // on the profile; off: removed).
    void SetContentInterceptor(bool on);
    const RequestInterceptor* ContentInterceptor() const { return interceptor_; }
    PopupBlocker& Popups() { return *popups_; }
    int BlockedPopupCount() const;
    // The page window of a tab showing url, brought forward (KillPop and KillDupWin), or none.
    CChildFrame* ShowExistingWindow(const std::string& url);

    // Page script's external object for every page of the window's profile.
    ExternalBridge* External() const { return external_; }

    void SetHomePage(const QString& url) { homePage_ = url; }
    const QString& HomePage() const { return homePage_; }

    // Show or hide the main window (the show/hide command, hot key, tray, hand-off).
    void ShowHide(bool fromHandoff);
    // Asks for the active page's password when it is protected; true when it may be shown.
    bool PassesActivePageProtection();
    // Shows, un-minimises, raises and activates the main window.
    void BringToFront();
    // Ways back to a hidden window; hiding is allowed only when one exists.
    void SetHotKeyRegistered(bool on) { hotKeyRegistered_ = on; }
    void SetTrayIconShown(bool on) { trayIconShown_ = on; }
    void SetMonitorWindow(QWidget* monitor) { monitor_ = monitor; }
    bool HotKeyRegistered() const { return hotKeyRegistered_; }
    bool TrayIconShown() const { return trayIconShown_; }
    bool MonitorVisible() const;

    // Asked by closeEvent: false keeps the window open.
    void SetCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

    bool IsMaximizedNow() const { return isMaximized(); }
    bool IsMinimizedNow() const { return isMinimized(); }
    // The window rectangle when neither maximised nor minimised.
    QRect NormalGeometry() const { return normalGeometry(); }
    bool StatusBarVisible() const;
    void SetStatusBarVisible(bool visible);

    // Builds the menu bar again from the main menu, translated with the given language, which
    // becomes the window's language from now on.
    void RebuildMenus(const Language& language);
    // Enables the action of every command that has a handler, disables the others.
    void UpdateCommandStates();

    // "Tessaline", or "%d%%-Tessaline" while the active page loads.
    QString MainTitle() const;

  signals:
    void pageCountChanged(int count);
    // A tick of a batch opened these many pages.
    void batchTicked(int opened);
    void activePageChanged(CChildFrame* frame);
    // The master filter toggle ran; needsInterceptor: a content or dialog filter is on.
    void filterSwitchesChanged(bool needsInterceptor);

  public:
    // Files dropped on the main window, in the order of the drop.
    void OpenDroppedFiles(const QList<QUrl>& urls, Qt::KeyboardModifiers modifiers);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    CChildFrame* CreatePageWindow(bool activateOnShow);
    Page* PageOf(const CChildFrame* frame) const;
    CChildFrame* FrameOf(PageId id) const;
    // Copies what the view knows (URL, progress, title, closing) into the collection.
    void SyncPage(CChildFrame* frame);
    void SyncPages();
    bool PasswordGate(CChildFrame* frame);
    // The password dialog for a protected window: nullopt on Cancel, else whether it matched.
    std::optional<bool> AskPagePassword(CChildFrame* frame);
    void ToggleProtection(CChildFrame* frame);
    void AskFixedTitle();
    int SiteIconOf(const Page& page);
    void OnSiteIcon(const QString& root, const QIcon& icon);
    void RenumberTabs(int from);
    void RefreshTabTips();
    void SetTabImage(CChildFrame* frame, int image);
    void ShowTabImage(PageId id, std::optional<int> image);
    void OnPageTitle(CChildFrame* frame);
    void OnPageProgress(CChildFrame* frame, int progress);
    bool MayClose(CChildFrame* frame);
    void CloseEach(const std::vector<PageId>& ids);
    void CloseScoped(PageCollection::CloseScope scope);
    // The tab menu's window while one of its commands runs, else the active one.
    CChildFrame* ReferencePage() const;
    void CreateTabStrip();
    void ApplyTabStripSettings();
    void RunTabAction(int index, int which);
    void ToggleLock(CChildFrame* frame);
    void ToggleMark(CChildFrame* frame);
    void RegisterPageCommands();
    void ShowTabMenu(int index, const QPoint& globalPos);
    void RebuildWindowMenu(QMenu* menu);
    void Arrange(int command);
    void OpenFromClipboard();
    void AnimateIcon();
    void OnOpenTimer();
    void ActivatePage(CChildFrame* frame);
    void RegisterCommands();
    void BuildMenuBar();
    QString Text(int stringId) const;
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnPageAboutToClose(CChildFrame* frame);
    void OnPageClosing(CChildFrame* frame);
    // Typed addresses, the Up and Root commands and the Up drop-down.
    void RegisterUrlCommands();
    // The navigation bar: Back, Forward and Up with their drop-downs, Refresh, Stop, Home.
    void CreateNavigationBar();
    void FillHistoryMenu(QMenu* menu, bool back);
    void OnAddressEntered(const QString& text, Qt::KeyboardModifiers modifiers);
    void OnAddressChosen(const QString& text);
    void NavigateFromAddress(const QString& url, bool newWindow);
    void FinishOutside(OutsideDecision decision, const std::string& url);
    void RunDownloadManager(const std::string& url);
    void GoUpTo(const std::string& url);
    void OpenInNewPage(const std::string& url, bool activate);
    // Pop-up blocking (CMainFramePopups.cpp).
    void CreatePopupBlocker();
    void RegisterPopupCommands();
    void AddToPopupFilter(CChildFrame* frame);
    void UpdatePopupCommandStates();
    void WriteSettingNow(const char* key, int value);
    void PlayPopupSound();
    // A window made for the engine's new-window request is judged even when the engine never
    // navigates it.
    void WatchEngineWindow(CChildFrame* made);
    void AddFilterButton();
    // Download control (CMainFrameDownload.cpp).
    void RegisterDownloadCommands();
    void UpdateDownloadCommandStates();
    void WatchShowImagesRightClick();
    // page: the title string of the page to show first (0: the first).
    void ShowOptionsDialog(int page = 0);

    void CreateExternalBridge(); // CMainFrameExternal.cpp
    void RegisterGroupCommands();                             // CMainFrameGroups.cpp
    void FillTabGroupMenu(QMenu* tabMenu, CChildFrame* page); // the tab menu's "Add to &Group"
    void RefillGroupsMenu(); // after the menu bar was built again
    void RegisterFavoritesCommands(); // CMainFrameFavorites.cpp
    void RefillFavoritesMenu();       // after the menu bar was built again

  public:
    // The Up drop-down of the active view: one entry per parent URL, nearest first.
    void FillUpMenu(QMenu* menu);
    ShellOpen* Shell() const { return shell_.get(); }
    // Closed pages, the session files and working offline (CMainFrameSession.cpp).
    void SetSessionFolder(const std::filesystem::path& userFolder);
    const std::filesystem::path& SessionFolder() const { return sessionFolder_; }
    const ClosedPages& Closed() const { return closedPages_; }
    ClosedPages& ClosedRing() { return closedPages_; }
    void PushClosedPage(const std::string& url, const std::string& title);
    void RebuildUndoCloseMenu();
    void LoadClosedPages();
    bool SaveClosedPages();
    void CleanClosedPages();
    bool SaveSession(bool current);
    void ShowPageManager(int page);
    // The 750 ms status tick: command states and the session snapshot.
    void OnStatusTick();
    void LockPage(CChildFrame* frame);
    bool IsLocked(const CChildFrame* frame) const;
    bool IsWorkingOffline() const;
    // The page window of a page id, and the tabs as the page manager lists them.
    CChildFrame* PageWindow(PageId id) const { return FrameOf(id); }
    std::vector<OpenTab> OpenTabs();
    // Groups (CMainFrameGroups.cpp): the Groups menus read again, a group file opened.
    void RebuildGroupsMenu();
    void OpenGroupFile(const std::string& file);
    GroupsShell* Groups() const { return groups_; }
    // The favorites bars, side bar and dialogs (nullptr until the favorites menus exist).
    FavoritesUi* FavoritesParts() const { return favoritesUi_; }
    // The favorites menus (CMainFrameFavorites.cpp): StartFavorites builds them the first time.
    FavoritesMenus* Favorites() const { return favorites_; }
    void StartFavorites(const std::string& userFolder, RegistryStore* registry);
    // Offers an address to the outside handlers (downloads, FTP, folders); true when taken.
    bool OfferOutside(std::string& url, bool ctrl);

  private:
    void RefreshTitle();
    void SwitchWindow(int step);
    void CloseAll();

    Settings& settings_;
    const Language* language_;
    CommandDispatcher dispatcher_;
    ActionRegistry* actions_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QToolBar* addressToolBar_ = nullptr;
    AddressBar* address_ = nullptr;
    QPointer<CChildFrame> active_;
    QString homePage_;
    std::function<bool()> closeHandler_;
    QPointer<QWidget> monitor_;
    bool hotKeyRegistered_ = false;
    bool trayIconShown_ = false;
    SteadyClock clock_;
    PageCollection pages_{clock_};
    std::map<PageId, QPointer<CChildFrame>> frames_;
    CTabBar* tabBar_ = nullptr;
    std::unique_ptr<TabImages> tabImages_;
    SiteIcons siteIcons_;
    SiteIconFetcher* iconFetcher_ = nullptr;
    RememberedSecret remembered_; // the password dialog's last values, for this run only
    QVector<QPixmap> animFrames_;
    QTimer iconTimer_;
    int iconTicks_ = 0;
    int iconFrame_ = 0;
    bool iconLoading_ = false;
    int wheelAccumulated_ = 0;
    bool arranging_ = false; // the program arranges the page windows, not the user
    QShortcut* ieF4_ = nullptr;
    BatchOpener batch_;
    QTimer openTimer_;
    QPointer<CChildFrame> closing_;     // between its close and the removal of its tab
    QPointer<CChildFrame> shownActive_; // the window the bars and the strip show as active
    int contextTab_ = -1;               // the tab a tab-menu command applies to
    bool fromTabMenu_ = false;
    std::unique_ptr<FilterLists> filterLists_;
    RequestInterceptor* interceptor_ = nullptr; // on the profile while content filtering is on
    std::unique_ptr<PopupShell> popupShell_;
    std::unique_ptr<PopupBlocker> popups_;
    std::filesystem::path filterFile_;
    IniFile* settingsFile_ = nullptr;
    QSoundEffect* popupSound_ = nullptr;
    ViewEnvironment viewEnvironment_;
    ExternalBridge* external_ = nullptr;
    OptionPages optionPages_;
    DownloadManager* editableManager_ = nullptr;
    std::filesystem::path managerFile_;
    QPointer<QObject> showImagesFilter_;
    std::string lastNavigatedUrl_;
    bool sessionDirty_ = false;
    bool secureShown_ = false; // the secure-page indicator
    std::unique_ptr<ShellOpen> shell_; // folders, FTP URLs and programs go to the desktop
    FavoritesMenus* favorites_ = nullptr; // a child of the window
    std::vector<std::string> upMenuUrls_; // the Up drop-down's entries while it is shown
    QToolBar* navigationBar_ = nullptr;
    bool historyMenuBack_ = true; // which list the history drop-down shows
    // Closed pages and the session (CMainFrameSession.cpp).
    void RegisterSessionCommands();
    void UpdateSessionCommandStates();
    void AddUndoCloseButton();
    void OnListedPageClosed(CChildFrame* frame);
    QMenu* UndoCloseMenu() const;
    void FillUndoCloseEntries(QMenu* menu);
    void ApplyWorkOffline();
    std::vector<SessionPage> SessionTabs();
    ClosedPages closedPages_;
    SnapshotTicker snapshotTicker_;
    std::filesystem::path sessionFolder_;
    RequestInterceptor* offlineGate_ = nullptr; // on the profile while offline without filtering
    bool workOffline_ = false;
    GroupsShell* groups_ = nullptr; // a child of the window
    FavoritesUi* favoritesUi_ = nullptr; // a child of the window
};

} // namespace ravelo
