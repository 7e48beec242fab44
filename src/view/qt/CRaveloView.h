#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace ravelo {

class Clock;
struct DownloadManager;
class PageHost;
class PageView;
class PopupDecisions;
class QtEnginePage;
class RaveloPage;
class Settings;
class ShellOpen;

// What every view of the program shares: the settings, the pop-up decisions, the clock, the
// desktop hand-off and the download manager. Any member left null takes a default.
struct ViewEnvironment {
    const Settings* settings = nullptr;
    PopupDecisions* popups = nullptr;
    const Clock* clock = nullptr;
    ShellOpen* shell = nullptr;
    const DownloadManager* manager = nullptr;
};

// The page view widget of one page window: the engine view and its page on the program's
// profile. Every engine event and every click or key in the page goes to the core PageView,
// which decides; this class only forwards.
class CRaveloView : public QWidget {
    Q_OBJECT
  public:
    // host: the page window's side of the main window (none: a view on its own, which asks
    // nobody and opens nothing).
    CRaveloView(QWebEngineProfile* profile, QWidget* parent = nullptr, PageHost* host = nullptr,
                const ViewEnvironment& environment = {});
    ~CRaveloView() override;

    PageView& Core() { return *core_; }
    const PageView& Core() const { return *core_; }
    // The widget of a core view made by the program; nullptr for any other.
    static CRaveloView* FromCore(const PageView* core);

    QWebEngineView* WebView() const { return web_; }
    QWebEnginePage* Page() const;

    void InitialNavigate(int mode, const QString& url, const QString& homePage);
    void Navigate(const QString& url);
    void Back();
    void Forward();
    void Refresh();
    void Stop();

    QString Title() const;
    QUrl LocationUrl() const;
    bool IsLoading() const { return loading_; }
    QString CurrentUrl() const;

    void SetSilentQuery(std::function<bool()> silent);

  signals:
    void titleChanged(const QString& title);
    void urlChanged(const QUrl& url);
    void progressChanged(int progress);
    void loadingChanged(bool loading);
    // Back or forward became possible or impossible.
    void commandStatesChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WatchFocusProxy();
    void SetLoading(bool loading);

    RaveloPage* page_ = nullptr;
    QWebEngineView* web_ = nullptr;
    std::unique_ptr<QtEnginePage> engine_;
    std::unique_ptr<PageHost> ownHost_;
    std::unique_ptr<PageView> core_;
    QWidget* watched_ = nullptr;
    bool loading_ = false;
};

} // namespace ravelo
