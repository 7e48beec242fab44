#pragma once

#include <QPoint>
#include <QString>
#include <QWebEnginePage>
#include <functional>
#include <memory>

#include "view/EnginePage.h"

class QWebEngineView;

namespace ravelo {

// The engine page of one view. Navigation requests, console messages and new-window requests are
// handed to the view's callbacks before the engine acts on them.
class RaveloPage : public QWebEnginePage {
    Q_OBJECT
  public:
    explicit RaveloPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // true cancels the navigation.
    std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)> onNavigation;
    // Asked at every console message: true drops it.
    std::function<bool()> silent;
    // A page script failed ("Uncaught ..." at the error level), in any frame.
    std::function<void()> onScriptError;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
    // The external object's calls arrive as prompts and are answered without a dialog.
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
};

// EnginePage on a QWebEnginePage and its QWebEngineView.
class QtEnginePage final : public EnginePage {
  public:
    QtEnginePage(RaveloPage* page, QWebEngineView* view);
    ~QtEnginePage() override;

    void Navigate(const std::string& url) override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh(int level) override;
    std::string LocationUrl() const override;
    std::string LocationName() const override;
    bool Busy() const override { return busy_; }
    bool HasDocument() const override;
    int HistoryLength() const override;
    TravelLog* Log() override;
    std::string LinkAtPoint(int x, int y) const override;
    std::optional<PageLink> LinkUnderCursor() const override;
    TextField FocusIsTextField() const override;
    std::string DocumentProtocol() const override;
    void RunScript(const std::string& script) override;
    void Exec(EngineCommand command) override;
    void SetDownloadControl(int bits) override;

    // What the shell learns from the engine's signals.
    void SetBusy(bool busy) { busy_ = busy; }
    void SetHoveredLink(const QString& url) { hovered_ = url; }
    void SetPointer(QPoint pos) { pointer_ = pos; }

    // The bits last given (-1 none yet).
    int DownloadControl() const { return downloadBits_; }

  private:
    class History;
    class MediaRefusal;
    RaveloPage* page_;
    QWebEngineView* view_;
    std::unique_ptr<History> history_;
    bool busy_ = false;
    QString hovered_;
    QPoint pointer_{-1000, -1000};
    int downloadBits_ = -1;
    std::unique_ptr<MediaRefusal> mediaRefusal_;
    // The engine takes new settings on its next turn: a reload asked before then waits for it.
    bool settingsPending_ = false;
    int pendingRefresh_ = -1;
};

// The form in which the core sees an engine URL: the usual text, with a percent-encoded 0x01
// shown as the byte it stands for (so the spoof check sees what the user would be shown).
std::string EventUrl(const QUrl& url);
// Converts a completed URL text to the engine's URL type without guessing at a scheme.
QUrl ToEngineUrl(const QString& text);

} // namespace ravelo
