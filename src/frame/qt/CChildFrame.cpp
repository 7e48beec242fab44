#include "frame/qt/CChildFrame.h"

#include <QCloseEvent>

#include "view/PageHost.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

CChildFrame::CChildFrame(QWebEngineProfile* profile, QWidget* parent,
                         const std::function<std::unique_ptr<PageHost>(CChildFrame*)>& makeHost,
                         const ViewEnvironment& environment)
    : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (makeHost) host_ = makeHost(this);
    view_ = new CRaveloView(profile, this, host_.get(), environment);
    setWidget(view_);
    resize(kDefaultWidth, kDefaultHeight);
    setWindowTitle(ShownTitle());
}

CChildFrame::~CChildFrame() {
    // The view holds the host: it goes first.
    delete view_;
    view_ = nullptr;
}

QString CChildFrame::ShownTitle() const {
    if (!fixedTitle_.isEmpty()) return fixedTitle_;
    return title_.isEmpty() ? QStringLiteral("about:blank") : title_;
}

void CChildFrame::SetFixedTitle(const QString& title) {
    fixedTitle_ = title;
    ShowOwnTitle();
}

void CChildFrame::SetPageTitle(const QString& title, bool captionToo) {
    title_ = title;
    if (captionToo) ShowOwnTitle();
}

void CChildFrame::ShowOwnTitle() {
    // Maximised, the window has no title bar of its own and the main window shows the page's
    // title itself; a text here would be appended to that title a second time.
    setWindowTitle(isMaximized() ? QString() : ShownTitle());
}

void CChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) ShowOwnTitle();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (!closed_ && closeGuard_ && !closeGuard_()) {
        view_->Core().CancelClose();
        event->ignore();
        return;
    }
    view_->Core().MarkClosing();
    if (!closed_) emit aboutToClose(this);
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted() || closed_) return;
    closed_ = true;
    emit pageClosing(this);
}

} // namespace ravelo
