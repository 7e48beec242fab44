/*
 * Connects the program's page interface to the web engine. RaveloPage receives the engine's
 * requests, answers script bridge prompts itself and passes navigations and script errors to
 * callbacks. QtEnginePage turns the program's commands into engine actions and answers questions
 * from the page or from what the view last reported, such as the hovered link and pointer
 * position. Its nested classes present the engine's history as a travel log and block media by
 * kind. Changed settings reach the engine a turn later, so SetDownloadControl and Refresh share a
 * pending state that holds a reload back until then.
 */
#include "view/qt/QtEnginePage.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "app/qt/QtText.h"
#include "view/qt/ExternalBridge.h"

namespace ravelo {

RaveloPage::RaveloPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    // Added in the constructor, so the script is in place before the page can load its first
    // document.
    scripts().insert(ExternalBridge::Script());
}

// A bridge call puts the marker in the message and its payload in the default value. Other prompts
// go on to the engine's usual dialog.
bool RaveloPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                  const QString& defaultValue, QString* result) {
    if (!ExternalBridge::IsBridgeMessage(msg))
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    ExternalBridge::Answer(this, securityOrigin, defaultValue, result);
    // Reports the prompt as accepted, so the script receives *result as the return value of its
    // call.
    return true;
}

bool RaveloPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The callback is asked first, and its true becomes false here, which tells the engine to drop
    // the navigation.
    if (onNavigation && onNavigation(url, type, isMainFrame)) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void RaveloPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString& message, int line,
                                          const QString& source) {
    // Checked before the silent test, so a script failure is still reported when console messages
    // are being dropped.
    if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught")) &&
        onScriptError)
        onScriptError();
    if (silent && silent()) return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

std::string EventUrl(const QUrl& url) {
    QString text = url.toString();
    // Three characters become one: "a%01b" turns into a text of length 3. Navigate does the
    // reverse.
    text.replace(QStringLiteral("%01"), QString(QChar(1)));
    return ToBytes(text);
}

QUrl ToEngineUrl(const QString& text) {
    QUrl url(text, QUrl::TolerantMode);
    // Text with a scheme, such as "about:blank", is used as parsed. Only the rest reaches
    // fromUserInput, which turns "example.com" into an http URL.
    if (url.isValid() && !url.scheme().isEmpty() && !url.isRelative()) return url;
    return QUrl::fromUserInput(text);
}

// The engine's history is the travel log.
class QtEnginePage::History final : public TravelLog {
  public:
    explicit History(QWebEnginePage* page) : page_(page) {}

    std::vector<HistoryEntry> Back(int max) const override {
        std::vector<HistoryEntry> entries;
        const QList<QWebEngineHistoryItem> items = page_->history()->backItems(max);
        // The engine lists the oldest page first, and walking backwards puts the nearest one
        // first. With pages A, B, C behind the current one and max 2, the engine gives B, C and
        // the result is C, B.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            entries.push_back({ToBytes(it->title()), ToBytes(it->url().toString())});
        return entries;
    }
    std::vector<HistoryEntry> Ahead(int max) const override {
        std::vector<HistoryEntry> entries;
        // Forward items already start with the nearest page, so their order is kept.
        for (const QWebEngineHistoryItem& item : page_->history()->forwardItems(max))
            entries.push_back({ToBytes(item.title()), ToBytes(item.url().toString())});
        return entries;
    }
    void GoToOffset(int offset) override {
        QWebEngineHistory* history = page_->history();
        // The offset counts from the current page, negative for back. At index 1 an offset of -2
        // asks for item -1, which comes back invalid, and nothing happens.
        const QWebEngineHistoryItem item = history->itemAt(history->currentItemIndex() + offset);
        if (item.isValid()) history->goToItem(item);
    }

  private:
    QWebEnginePage* page_;
};

// Refuses the media requests of one page whose kind (sound or video) is switched off. Runs on
// the user-interface thread for every request of the page, so it only compares.
class QtEnginePage::MediaRefusal final : public QWebEngineUrlRequestInterceptor {
  public:
    bool refuseVideos = false, refuseSounds = false;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMedia) return;
        // Whatever is not recognized as sound counts as video, including a media URL with no
        // extension.
        if (IsSoundUrl(info.requestUrl()) ? refuseSounds : refuseVideos) info.block(true);
    }

  private:
    static bool IsSoundUrl(const QUrl& url) {
        static const char* const kSound[] = {".mp3",  ".wav",  ".ogg", ".oga",  ".m4a", ".aac",
                                             ".flac", ".opus", ".mid", ".midi", ".wma", ".weba"};
        // The path leaves out the query, so "/a.mp3?x=1" still ends in ".mp3".
        const QString path = url.path();
        for (const char* ext : kSound)
            if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return true;
        return false;
    }
};

// The page and the view are borrowed, and the view may be null; only the history wrapper is owned
// here.
QtEnginePage::QtEnginePage(RaveloPage* page, QWebEngineView* view)
    : page_(page), view_(view), history_(std::make_unique<History>(page)) {}

QtEnginePage::~QtEnginePage() {
    // The page keeps a bare pointer to the interceptor, so it is detached before the member is
    // destroyed. The page must still exist at this point.
    if (mediaRefusal_) page_->setUrlRequestInterceptor(nullptr);
}

void QtEnginePage::SetDownloadControl(int bits) {
    // Repeating the same bits costs nothing and schedules no wait for a later reload.
    if (bits == downloadBits_) return;
    downloadBits_ = bits;
    QWebEngineSettings* s = page_->settings();
    // The bits do not all point the same way: 0x10, 0x20 and 0x40 allow something when set, while
    // 0x80 and 0x200 switch something off. So 0x70 loads images, videos and sounds and leaves
    // scripts and plugins on.
    s->setAttribute(QWebEngineSettings::AutoLoadImages, (bits & 0x10) != 0);
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, (bits & 0x80) == 0);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, (bits & 0x200) == 0);
    // Without videos or sounds nothing plays by itself (the engine's own default refuses it
    // while reporting otherwise, so it is always set).
    const bool videos = (bits & 0x20) != 0, sounds = (bits & 0x40) != 0;
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !(videos && sounds));
    // Java has no counterpart in this engine: 0x100 changes nothing.
    if (videos && sounds) {
        // Detach first, then delete; in the other order the page would briefly point to a
        // destroyed object.
        if (mediaRefusal_) page_->setUrlRequestInterceptor(nullptr);
        mediaRefusal_.reset();
    } else {
        // An interceptor already installed is kept and only its flags change. With 0x50, for
        // example, videos are refused and sounds pass.
        if (!mediaRefusal_) {
            mediaRefusal_ = std::make_unique<MediaRefusal>();
            page_->setUrlRequestInterceptor(mediaRefusal_.get());
        }
        mediaRefusal_->refuseVideos = !videos;
        mediaRefusal_->refuseSounds = !sounds;
    }
    // One timer serves all the changes made in the same turn.
    if (settingsPending_) return;
    settingsPending_ = true;
    // Queued after the engine's own push of the settings, which runs on the next turn.
    QTimer::singleShot(0, page_, [this] {
        // Cleared before Refresh is called below, or that call would only store the level again
        // instead of reloading.
        settingsPending_ = false;
        // -1 means that no reload was asked for while the settings were on their way.
        if (pendingRefresh_ < 0) return;
        const int level = pendingRefresh_;
        pendingRefresh_ = -1;
        Refresh(level);
    });
}

void QtEnginePage::Navigate(const std::string& url) {
    // A spoof marker the core saw as a byte goes back to the engine in its encoded form.
    QString text = ToQString(url);
    // The engine gets back the encoded form that EventUrl had replaced, so a URL taken from
    // LocationUrl can be loaded again.
    text.replace(QChar(1), QStringLiteral("%01"));
    page_->load(ToEngineUrl(text));
}

void QtEnginePage::GoBack() {
    page_->triggerAction(QWebEnginePage::Back);
}
void QtEnginePage::GoForward() {
    page_->triggerAction(QWebEnginePage::Forward);
}
void QtEnginePage::Stop() {
    page_->triggerAction(QWebEnginePage::Stop);
}

void QtEnginePage::Refresh(int level) {
    if (settingsPending_) {
        // Several requests become one reload at the highest level: 0 followed by 3 gives 3, and so
        // does 3 followed by 0.
        pendingRefresh_ = std::max(pendingRefresh_, level);
        return;
    }
    // Only level 3 bypasses the cache; other levels are a plain reload.
    page_->triggerAction(level == 3 ? QWebEnginePage::ReloadAndBypassCache
                                    : QWebEnginePage::Reload);
}

std::string QtEnginePage::LocationUrl() const {
    return EventUrl(page_->url());
}

std::string QtEnginePage::LocationName() const {
    return ToBytes(page_->title());
}

bool QtEnginePage::HasDocument() const {
    // Judged by the URL alone, so a page counts from the moment it has an address, even while
    // still loading.
    return !page_->url().isEmpty();
}

int QtEnginePage::HistoryLength() const {
    return page_->history()->count();
}

TravelLog* QtEnginePage::Log() {
    // The log stays owned by this object and must not be used after it is gone.
    return history_.get();
}

std::string QtEnginePage::LinkAtPoint(int x, int y) const {
    // The engine names the link under the pointer as it moves; that is the link at the point
    // when the pointer is there.
    const QPoint d = QPoint(x, y) - pointer_;
    // Allows a total of 4 pixels across both axes: 3 and 1 is near enough, 3 and 2 is not. The
    // starting pointer of (-1000, -1000) keeps ordinary points from matching before a position has
    // been reported.
    if (d.manhattanLength() > 4) return {};
    return ToBytes(hovered_);
}

std::optional<PageLink> QtEnginePage::LinkUnderCursor() const {
    if (hovered_.isEmpty()) return std::nullopt;
    // Only the address is known from hovering, so the second field stays empty.
    return PageLink{ToBytes(hovered_), {}};
}

TextField QtEnginePage::FocusIsTextField() const {
    // The view passes keyboard focus to an inner widget, and that one knows whether an editable
    // field is active.
    QWidget* proxy = view_ ? view_->focusProxy() : nullptr;
    if (!proxy) return TextField::None;
    if (!proxy->inputMethodQuery(Qt::ImEnabled).toBool()) return TextField::None;
    const auto hints = Qt::InputMethodHints(proxy->inputMethodQuery(Qt::ImHints).toInt());
    // The multi-line hint tells a text area from a single-line input.
    return (hints & Qt::ImhMultiLine) ? TextField::TextArea : TextField::Input;
}

std::string QtEnginePage::DocumentProtocol() const {
    const QString scheme = page_->url().scheme();
    if (scheme.isEmpty()) return {};
    if (scheme == QLatin1String("https")) return "HyperText Transfer Protocol with Privacy";
    if (scheme == QLatin1String("http")) return "HyperText Transfer Protocol";
    if (scheme == QLatin1String("file")) return "File Protocol";
    // Other schemes are shown by their bare name, such as "about".
    return ToBytes(scheme);
}

void QtEnginePage::RunScript(const std::string& script) {
    // The application's world: it shares the page's document and runs with page scripts off.
    page_->runJavaScript(ToQString(script), QWebEngineScript::ApplicationWorld);
}

void QtEnginePage::Exec(EngineCommand command) {
    // Without a view the dialogs open with no parent window.
    QWidget* parent = view_ ? view_->window() : nullptr;
    switch (command) {
    case EngineCommand::Copy:
        page_->triggerAction(QWebEnginePage::Copy);
        break;
    case EngineCommand::Cut:
        page_->triggerAction(QWebEnginePage::Cut);
        break;
    case EngineCommand::Paste:
        page_->triggerAction(QWebEnginePage::Paste);
        break;
    case EngineCommand::SelectAll:
        page_->triggerAction(QWebEnginePage::SelectAll);
        break;
    case EngineCommand::Find: {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, QStringLiteral("Find"),
                                                   QStringLiteral("Find what:"), QLineEdit::Normal,
                                                   page_->selectedText(), &ok);
        // Cancel leaves the current search alone, while OK with an empty text clears the
        // highlighting.
        if (ok) page_->findText(text);
        break;
    }
    case EngineCommand::SaveAs:
    case EngineCommand::SaveHtml: {
        const bool html = command == EngineCommand::SaveHtml;
        QString name = page_->title().isEmpty() ? QStringLiteral("page") : page_->title();
        // A slash in the title would be read as a folder separator in the suggested path, so "a/b"
        // becomes "a_b".
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString path = QFileDialog::getSaveFileName(
            parent, QString(), name + (html ? QStringLiteral(".htm") : QStringLiteral(".mht")),
            html ? QStringLiteral("HTML (*.htm *.html)")
                 : QStringLiteral("Web Archive (*.mht);;Web Page, complete (*.htm *.html)"));
        if (path.isEmpty()) break;
        // The format follows the suffix of the chosen name, not the selected filter. In the SaveAs
        // case "page.MHT" gives a web archive and other names a complete page; SaveHtml writes a
        // single HTML file whatever the suffix.
        const bool archive = path.endsWith(QLatin1String(".mht"), Qt::CaseInsensitive);
        page_->save(path, html      ? QWebEngineDownloadRequest::SingleHtmlSaveFormat
                          : archive ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                                    : QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
        break;
    }
    case EngineCommand::PageSetup: {
        QPrinter printer;
        QPageSetupDialog dialog(&printer, parent);
        dialog.exec();
        break;
    }
    case EngineCommand::Properties:
        QMessageBox::information(parent, page_->title(),
                                 page_->url().toString() + QStringLiteral("\n\n") +
                                     ToQString(DocumentProtocol()));
        break;
    }
}

} // namespace ravelo
