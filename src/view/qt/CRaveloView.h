#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace ravelo {

class RaveloPage;

// The page view of one page window: owns the engine view and its page on the program's profile,
// keeps the view state other parts read (currentUrl, progress, closing, isActive) and reports the
// engine's title, URL, progress and loading changes as signals.
class CRaveloView : public QWidget {
    Q_OBJECT
  public:
    // progress values besides 0..100.
    static constexpr int kProgressStarted = -1; // navigation started or view fresh
    static constexpr int kProgressDone = -10;   // finished, stopped or nothing known

    explicit CRaveloView(QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~CRaveloView() override;

    QWebEngineView* WebView() const { return web_; }
    QWebEnginePage* Page() const;

    // First navigation of a new view: mode 1 the home page, mode 2 with a URL that URL, else the
    // blank page. currentUrl follows.
    void InitialNavigate(int mode, const QString& url, const QString& homePage);
    // Navigates the page and makes url the current one; progress becomes "started".
    void Navigate(const QString& url);
    void Back();
    void Forward();
    void Refresh();
    void Stop();

    QString Title() const;
    QUrl LocationUrl() const;
    bool IsLoading() const { return loading_; }

    // Asked at every console message of the page: true drops the message.
    void SetSilentQuery(std::function<bool()> silent);
    // Asked at every navigation of the page: true cancels it.
    void SetNavigationLockQuery(std::function<bool()> locked) {
        navigationLocked_ = std::move(locked);
    }

    QString currentUrl;
    int progress = kProgressStarted;
    bool closing = false;
    bool isActive = false;
    // Until the first main-frame navigation the page window is hidden and has no tab.
    bool firstShowPending = true;

  signals:
    void titleChanged(const QString& title);
    void urlChanged(const QUrl& url);
    void progressChanged(int progress);
    void loadingChanged(bool loading);
    // The first main-frame navigation of this view was admitted (queued, never re-entrant).
    void firstNavigation();

  private:
    friend class RaveloPage;
    void OnMainFrameNavigation();
    void SetLoading(bool loading);

    RaveloPage* page_ = nullptr;
    QWebEngineView* web_ = nullptr;
    bool loading_ = false;
    std::function<bool()> silent_;
    std::function<bool()> navigationLocked_;
};

// Converts a completed URL text to the engine's URL type without guessing at a scheme.
QUrl ToEngineUrl(const QString& text);

} // namespace ravelo
