#include "view/qt/QtEnginePage.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/qt/QtText.h"

namespace ravelo {

RaveloPage::RaveloPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool RaveloPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (onNavigation && onNavigation(url, type, isMainFrame)) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void RaveloPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString& message, int line,
                                          const QString& source) {
    if (silent && silent()) return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

std::string EventUrl(const QUrl& url) {
    QString text = url.toString();
    text.replace(QStringLiteral("%01"), QString(QChar(1)));
    return ToBytes(text);
}

QUrl ToEngineUrl(const QString& text) {
    QUrl url(text, QUrl::TolerantMode);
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
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            entries.push_back({ToBytes(it->title()), ToBytes(it->url().toString())});
        return entries;
    }
    std::vector<HistoryEntry> Ahead(int max) const override {
        std::vector<HistoryEntry> entries;
        for (const QWebEngineHistoryItem& item : page_->history()->forwardItems(max))
            entries.push_back({ToBytes(item.title()), ToBytes(item.url().toString())});
        return entries;
    }
    void GoToOffset(int offset) override {
        QWebEngineHistory* history = page_->history();
        const QWebEngineHistoryItem item = history->itemAt(history->currentItemIndex() + offset);
        if (item.isValid()) history->goToItem(item);
    }

  private:
    QWebEnginePage* page_;
};

QtEnginePage::QtEnginePage(RaveloPage* page, QWebEngineView* view)
    : page_(page), view_(view), history_(std::make_unique<History>(page)) {}

QtEnginePage::~QtEnginePage() = default;

void QtEnginePage::Navigate(const std::string& url) {
    // A spoof marker the core saw as a byte goes back to the engine in its encoded form.
    QString text = ToQString(url);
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
    return !page_->url().isEmpty();
}

int QtEnginePage::HistoryLength() const {
    return page_->history()->count();
}

TravelLog* QtEnginePage::Log() {
    return history_.get();
}

std::string QtEnginePage::LinkAtPoint(int x, int y) const {
    // The engine names the link under the pointer as it moves; that is the link at the point
    // when the pointer is there.
    const QPoint d = QPoint(x, y) - pointer_;
    if (d.manhattanLength() > 4) return {};
    return ToBytes(hovered_);
}

std::optional<PageLink> QtEnginePage::LinkUnderCursor() const {
    if (hovered_.isEmpty()) return std::nullopt;
    return PageLink{ToBytes(hovered_), {}};
}

TextField QtEnginePage::FocusIsTextField() const {
    QWidget* proxy = view_ ? view_->focusProxy() : nullptr;
    if (!proxy) return TextField::None;
    if (!proxy->inputMethodQuery(Qt::ImEnabled).toBool()) return TextField::None;
    const auto hints = Qt::InputMethodHints(proxy->inputMethodQuery(Qt::ImHints).toInt());
    return (hints & Qt::ImhMultiLine) ? TextField::TextArea : TextField::Input;
}

std::string QtEnginePage::DocumentProtocol() const {
    const QString scheme = page_->url().scheme();
    if (scheme.isEmpty()) return {};
    if (scheme == QLatin1String("https")) return "HyperText Transfer Protocol with Privacy";
    if (scheme == QLatin1String("http")) return "HyperText Transfer Protocol";
    if (scheme == QLatin1String("file")) return "File Protocol";
    return ToBytes(scheme);
}

void QtEnginePage::RunScript(const std::string& script) {
    // The application's world: it shares the page's document and runs with page scripts off.
    page_->runJavaScript(ToQString(script), QWebEngineScript::ApplicationWorld);
}

void QtEnginePage::Exec(EngineCommand command) {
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
        if (ok) page_->findText(text);
        break;
    }
    case EngineCommand::SaveAs:
    case EngineCommand::SaveHtml: {
        const bool html = command == EngineCommand::SaveHtml;
        QString name = page_->title().isEmpty() ? QStringLiteral("page") : page_->title();
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString path = QFileDialog::getSaveFileName(
            parent, QString(), name + (html ? QStringLiteral(".htm") : QStringLiteral(".mht")),
            html ? QStringLiteral("HTML (*.htm *.html)")
                 : QStringLiteral("Web Archive (*.mht);;Web Page, complete (*.htm *.html)"));
        if (path.isEmpty()) break;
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
