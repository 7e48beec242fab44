#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "app/CommandDispatcher.h"

class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QWebEngineProfile;

namespace ravelo {

class ActionRegistry;
class AddressBar;
class CChildFrame;
class CRaveloView;
class Language;
class Settings;

// The main window: the page windows in a multiple-document area shown as tabs, the menu bar built
// from the main menu, the address bar and the status bar. Every command goes through Dispatcher().
class CMainFrame : public QMainWindow {
    Q_OBJECT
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

    // Listed page windows in tab order.
    QList<CChildFrame*> Pages() const;
    int PageCount() const;
    bool AnyPageLoading() const;
    CChildFrame* ActivePage() const;
    CRaveloView* ActiveView() const;
    // Makes the window of tab index the active one; false when there is no such tab.
    bool SelectTab(int index);
    // Posts a close to a page window after marking its view closing; skips one already closing.
    void ClosePage(CChildFrame* frame);

    void SetHomePage(const QString& url) { homePage_ = url; }
    const QString& HomePage() const { return homePage_; }

    // Show or hide the main window (the show/hide command, hot key, tray, hand-off).
    void ShowHide(bool fromHandoff);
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
    void activePageChanged(CChildFrame* frame);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    CChildFrame* CreatePageWindow(bool activateOnShow);
    CChildFrame* FindReusableBlank() const;
    void ActivatePage(CChildFrame* frame);
    void RegisterCommands();
    void BuildMenuBar();
    QString Text(int stringId) const;
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnPageAboutToClose(CChildFrame* frame);
    void OnPageClosing(CChildFrame* frame);
    void OnAddressEntered(const QString& text);
    void OnAddressChosen(const QString& text);
    void NavigateFromAddress(const QString& url);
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
    // The window being closed, if it was the active one, and its tab index then.
    QPointer<CChildFrame> closingActive_;
    int closingIndex_ = -1;
};

} // namespace ravelo
