#include "view/qt/CRaveloView.h"

#include <QMetaObject>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace ravelo {

// The page: drops console messages when asked to be silent and reports the first main-frame
// navigation to its view.
class RaveloPage : public QWebEnginePage {
  public:
    RaveloPage(QWebEngineProfile* profile, CRaveloView* view)
        : QWebEnginePage(profile, view), view_(view) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // "Forbid Auto Navigate": every navigation of the page is cancelled while it is set.
        if (view_->navigationLocked_ && view_->navigationLocked_()) return false;
        if (isMainFrame) view_->OnMainFrameNavigation();
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (view_->silent_ && view_->silent_()) return;
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

  private:
    CRaveloView* view_;
};

QUrl ToEngineUrl(const QString& text) {
    QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.isRelative()) return url;
    return QUrl::fromUserInput(text);
}

CRaveloView::CRaveloView(QWebEngineProfile* profile, QWidget* parent) : QWidget(parent) {
    page_ = new RaveloPage(profile, this);
    web_ = new QWebEngineView(this);
    web_->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(web_);

    connect(page_, &QWebEnginePage::titleChanged, this, &CRaveloView::titleChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, &CRaveloView::urlChanged);
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        OnMainFrameNavigation(); // some internal pages start without a navigation request
        progress = 0;
        SetLoading(true);
        emit progressChanged(progress);
    });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (!loading_) return; // a late report after the load ended
        progress = percent;
        emit progressChanged(progress);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        // A completed document is what the view considers current from now on.
        const QUrl location = page_->url();
        if (!location.isEmpty()) currentUrl = location.toString();
        progress = kProgressDone;
        SetLoading(false);
        emit progressChanged(progress);
    });
}

CRaveloView::~CRaveloView() {
    // The view lets go of the page before the page goes; both before the profile.
    delete web_;
    web_ = nullptr;
    delete page_;
    page_ = nullptr;
}

QWebEnginePage* CRaveloView::Page() const {
    return page_;
}

void CRaveloView::SetSilentQuery(std::function<bool()> silent) {
    silent_ = std::move(silent);
}

void CRaveloView::InitialNavigate(int mode, const QString& url, const QString& homePage) {
    if (mode == 1 && !homePage.isEmpty()) {
        Navigate(homePage);
        return;
    }
    if (mode == 2 && !url.isEmpty()) {
        Navigate(url);
        return;
    }
    Navigate(QStringLiteral("about:blank"));
}

void CRaveloView::Navigate(const QString& url) {
    currentUrl = url;
    page_->load(ToEngineUrl(url));
    progress = kProgressStarted;
}

void CRaveloView::Back() {
    page_->triggerAction(QWebEnginePage::Back);
}
void CRaveloView::Forward() {
    page_->triggerAction(QWebEnginePage::Forward);
}
void CRaveloView::Refresh() {
    page_->triggerAction(QWebEnginePage::Reload);
}
void CRaveloView::Stop() {
    page_->triggerAction(QWebEnginePage::Stop);
}

QString CRaveloView::Title() const {
    return page_->title();
}
QUrl CRaveloView::LocationUrl() const {
    return page_->url();
}

void CRaveloView::OnMainFrameNavigation() {
    if (!firstShowPending) return;
    firstShowPending = false;
    // Showing the window reparents it: never do that inside the engine's callback.
    QMetaObject::invokeMethod(this, &CRaveloView::firstNavigation, Qt::QueuedConnection);
}

void CRaveloView::SetLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    emit loadingChanged(loading_);
}

} // namespace ravelo
