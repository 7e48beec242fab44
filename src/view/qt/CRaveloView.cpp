/*
 * Joins a Qt WebEngine page to the core PageView: page signals and filtered mouse and key events
 * become core calls, and the core's answers go back as a cancelled navigation, an adopted window
 * or a swallowed event. For address, title, progress and command changes the core is told first
 * and the widget's own signal follows, so a listener that asks the core finds the new state. A
 * static map leads from a core back to its widget, which is how the window the core picks for a
 * new-window request is found. The core holds references to the engine port and the host, so both
 * are built before it and outlive it.
 */
#include "view/qt/CRaveloView.h"

#include <QAction>
#include <QChildEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/Settings.h"
#include "app/qt/QtText.h"
#include "base/Clock.h"
#include "view/PageHost.h"
#include "view/PageView.h"
#include "view/qt/ExternalBridge.h"
#include "view/qt/QtEnginePage.h"

namespace ravelo {

namespace {

// Keyed by the core's address. The constructor adds the entry and the destructor removes it before
// the core dies, so a lookup can't return a destroyed widget. There is no lock: widgets live on
// the GUI thread.
QHash<const PageView*, CRaveloView*>& Views() {
    static QHash<const PageView*, CRaveloView*> views;
    return views;
}

// The host of a view that belongs to no page window: nothing to show, nobody to ask.
class LoneHost final : public PageHost {
  public:
    void ClosePageWindow() override {}
    bool HasPageWindow() const override { return false; }
    bool PageWindowVisible() const override { return true; }
    bool MainWindowVisible() const override { return true; }
    bool Locked() const override { return false; }
    bool Protected() const override { return false; }
    bool HasCustomTitle() const override { return false; }
    void SetPageTitle(const std::string&, bool) override {}
    std::string StoredUrl() const override { return stored_; }
    void SetStoredUrl(const std::string& url) override { stored_ = url; }
    int OpenModeBits() const override { return 0; }
    void SetOpenModeBits(int) override {}
    bool ForegroundMark() const override { return false; }
    void SetForegroundMark(bool) override {}
    void ShowFirstTime(bool) override {}
    void Activate() override {}
    int TabNumber() const override { return 0; }
    void SetTabLabel(const std::string&) override {}
    void SetTabImage(int) override {}
    int TabStyle() const override { return 0; }
    void RelayoutTabs() override {}
    void RefreshAfterFirstShow() override {}
    void ActivateTab(int) override {}
    PageView* OpenPageWindow(bool) override { return nullptr; }
    PageView* FindNamedWindow(const std::string&) override { return nullptr; }
    void RecordOpened(PageView*) override {}
    void ShowAddressUrl(const std::string&) override {}
    bool FocusInBarEdit() const override { return false; }
    bool MainWindowIsActive() const override { return false; }
    void FocusPage() override {}
    void FocusAddressBar() override {}
    void SetLastShownProgress(int) override {}
    void SetStatusText(const std::string&) override {}
    void SetSecureIndicator(bool) override {}
    void SetLastNavigatedUrl(const std::string&) override {}
    void MarkSessionDirty() override {}
    void PostCommand(int) override {}
    void SendCommand(int) override {}
    bool CtrlHeld() const override { return false; }
    bool AskSpoofedUrl(const std::string&) override { return false; }
    void ShowMessage(int) override {}
    std::string ClipboardText() const override { return {}; }
    void GuardHomePage() override {}
    void ReloadUnshownImages() override {}
    void FilterCompletedPage() override {}

  private:
    // The host's one piece of state: what SetStoredUrl was given comes back from StoredUrl, and it
    // is empty until then.
    std::string stored_;
};

// PageView keeps a reference to its settings, so the default has to be a static object; a
// temporary would leave that reference dangling.
const Settings& DefaultSettings() {
    static const Settings settings;
    return settings;
}

MouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Other;
    }
}

// Returns 0 for a key the core has no number for, and eventFilter then leaves the event to the
// engine. Return and the keypad's Enter both become 13.
int KeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return viewkey::Enter;
    case Qt::Key_Left:
        return viewkey::Left;
    case Qt::Key_Right:
        return viewkey::Right;
    default:
        return 0;
    }
}

} // namespace

CRaveloView::CRaveloView(QWebEngineProfile* profile, QWidget* parent, PageHost* host,
                         const ViewEnvironment& environment)
    : QWidget(parent) {
    // Static because the core stores references to them. Views created without their own pop-up
    // decisions or clock share these two.
    static AdmitAllPopups admitAll;
    static SteadyClock steady;
    page_ = new RaveloPage(profile, this);
    web_ = new QWebEngineView(this);
    web_->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(web_);

    engine_ = std::make_unique<QtEnginePage>(page_, web_);
    if (!host) {
        ownHost_ = std::make_unique<LoneHost>();
        host = ownHost_.get();
    }
    // The settings, pop-up decisions and clock are held by reference, so whatever the environment
    // points to must outlive this view. shell and manager are passed on as they are, null
    // included.
    core_ = std::make_unique<PageView>(
        *engine_, *host, environment.popups ? *environment.popups : admitAll,
        environment.settings ? *environment.settings : DefaultSettings(),
        environment.clock ? *environment.clock : steady, environment.shell, environment.manager);
    Views().insert(core_.get(), this);

    page_->onNavigation = [this](const QUrl& url, QWebEnginePage::NavigationType type,
                                 bool isMainFrame) {
        NavigationRequest request;
        request.url = EventUrl(url);
        // The engine tells just whether the navigation is in the main frame, so all sub-frames
        // share the number 1.
        request.frame = isMainFrame ? 0 : 1;
        request.hasPostData = type == QWebEnginePage::NavigationTypeFormSubmitted;
        return core_->OnBeforeNavigate(request);
    };
    page_->onScriptError = [this] { core_->OnScriptError(); };
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                // Not adopting the request refuses the window.
                const QUrl wanted = request.requestedUrl();
                // The core answers with a PageView, but the engine needs a page, hence the way
                // back through FromCore. An empty address is passed as "", the core's sign for not
                // known.
                CRaveloView* target = FromCore(
                    core_->OnNewWindow(wanted.isEmpty() ? std::string() : EventUrl(wanted)));
                if (!target) return;
                request.openIn(target->Page());
                // Its opener can script it: page script of that window never runs commands.
                ExternalBridge::MarkOpenedByPage(target->Page());
            });
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        core_->OnNavigateComplete(0, EventUrl(url));
        emit urlChanged(url);
    });
    connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        core_->OnTitleChange(ToBytes(title));
        emit titleChanged(title);
    });
    // Busy and loading are set before the core hears of progress. The loadProgress handler drops
    // reports while loading_ is false, so without this step the whole load would show no progress.
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        engine_->SetBusy(true);
        SetLoading(true);
        core_->OnProgressChange(0, 100);
        emit progressChanged(core_->progress());
    });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (!loading_) return; // a late report after the load ended
        core_->OnProgressChange(percent, 100);
        emit progressChanged(core_->progress());
    });
    // The success flag is ignored, so a failed load ends the same way. A load reports 0 of 100 at
    // its start, say 40 of 100 on the way and 0 of 0 here; a further 100 arriving afterwards is
    // dropped because loading_ is already false.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        engine_->SetBusy(false);
        SetLoading(false);
        core_->OnDocumentComplete(0, EventUrl(page_->url()));
        core_->OnProgressChange(0, 0);
        emit progressChanged(core_->progress());
    });
    // The engine sends an empty string when the pointer leaves a link, which clears both the
    // hovered link and the status text.
    connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        engine_->SetHoveredLink(url);
        core_->OnStatusTextChange(ToBytes(url));
    });
    connect(page_->action(QWebEnginePage::Back), &QAction::enabledChanged, this, [this](bool on) {
        core_->OnCommandStateChange(enginecmd::Back, on);
        emit commandStatesChanged();
    });
    connect(page_->action(QWebEnginePage::Forward), &QAction::enabledChanged, this,
            [this](bool on) {
                core_->OnCommandStateChange(enginecmd::Forward, on);
                emit commandStatesChanged();
            });
    connect(page_, &QWebEnginePage::windowCloseRequested, this,
            [this] { core_->OnControlDestroyed(); });

    // Clicks and keys reach the page through the view's focus proxy, which the engine may
    // replace: follow it.
    web_->installEventFilter(this);
    // A proxy may exist already, and no child event would announce it; later replacements are
    // picked up in eventFilter.
    WatchFocusProxy();
}

CRaveloView::~CRaveloView() {
    // Must come while core_ still holds the pointer, since that pointer is the key.
    Views().remove(core_.get());
    // Without this, a click or key arriving during the teardown would call into a core that is
    // gone.
    if (watched_) watched_->removeEventFilter(this);
    // The core goes first (it holds the engine port); the view lets go of the page before the
    // page goes; both before the profile.
    core_.reset();
    engine_.reset();
    // Deleted by hand because QObject deletes children in the order they were added, which would
    // take the page before the view.
    delete web_;
    web_ = nullptr;
    delete page_;
    page_ = nullptr;
}

// The pointer serves as a hash key and is not dereferenced; an unknown core gives nullptr.
CRaveloView* CRaveloView::FromCore(const PageView* core) {
    return core ? Views().value(core, nullptr) : nullptr;
}

QWebEnginePage* CRaveloView::Page() const {
    return page_;
}

void CRaveloView::SetSilentQuery(std::function<bool()> silent) {
    page_->silent = std::move(silent);
}

void CRaveloView::InitialNavigate(int mode, const QString& url, const QString& homePage) {
    core_->InitialNavigate(mode, ToBytes(url), ToBytes(homePage));
}

void CRaveloView::Navigate(const QString& url) {
    core_->Navigate(ToBytes(url));
}

void CRaveloView::Back() {
    core_->GoBackSteps(1);
}
void CRaveloView::Forward() {
    core_->GoForwardSteps(1);
}
void CRaveloView::Refresh() {
    core_->RefreshLevel(0);
}
void CRaveloView::Stop() {
    core_->Stop();
}

QString CRaveloView::Title() const {
    return page_->title();
}
QUrl CRaveloView::LocationUrl() const {
    return page_->url();
}
// The core's own idea of the address, which SetCurrentUrl can change, so it may differ from the
// engine's LocationUrl.
QString CRaveloView::CurrentUrl() const {
    return ToQString(core_->currentUrl());
}

// Emits on a real change alone, so a second loadStarted in a row doesn't repeat loadingChanged.
void CRaveloView::SetLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    emit loadingChanged(loading_);
}

// Safe to call repeatedly: an unchanged proxy returns early. Otherwise the filter moves from the
// old widget to the new one, and with no proxy at all watched_ becomes null and no input is
// followed.
void CRaveloView::WatchFocusProxy() {
    QWidget* proxy = web_->focusProxy();
    if (proxy == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = proxy;
    if (watched_) watched_->installEventFilter(this);
}

// True swallows the event before the engine sees it. Two objects are filtered: web_, for child
// changes alone, and its focus proxy, for input.
bool CRaveloView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == web_) {
        // Queued because the child event arrives while the change is still under way, when
        // focusProxy() may still name the old widget.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            QMetaObject::invokeMethod(this, &CRaveloView::WatchFocusProxy, Qt::QueuedConnection);
        return false;
    }
    if (watched != watched_) return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        engine_->SetPointer(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // A press can come without a move before it, so the position is refreshed before the core
        // handles the click.
        engine_->SetPointer(pos);
        return core_->OnMouseDown(ButtonOf(mouse->button()), pos.x(), pos.y());
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // On a release, buttons() holds what is still down, without the released button. Letting
        // go of the right button while the left is held gives Right, leftHeld true, rightHeld
        // false.
        return core_->OnMouseUp(ButtonOf(mouse->button()), pos.x(), pos.y(),
                                mouse->buttons() & Qt::LeftButton,
                                mouse->buttons() & Qt::RightButton);
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = KeyOf(key->key());
        // Other keys go straight to the engine. Ctrl+Left, for example, reaches the core as 37
        // with ctrl true.
        if (!code) return false;
        return core_->OnKeyDown(code, key->modifiers() & Qt::ControlModifier);
    }
    case QEvent::KeyRelease: {
        const int code = KeyOf(static_cast<QKeyEvent*>(event)->key());
        return code ? core_->OnKeyUp(code) : false;
    }
    default:
        return false;
    }
}

} // namespace ravelo
