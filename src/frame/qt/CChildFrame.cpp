#include "frame/qt/CChildFrame.h"

#include <QCloseEvent>

#include "view/qt/CRaveloView.h"

namespace ravelo {

CChildFrame::CChildFrame(QWebEngineProfile* profile, QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new CRaveloView(profile, this);
    setWidget(view_);
    resize(kDefaultWidth, kDefaultHeight);
    setWindowTitle(ShownTitle());
    connect(view_, &CRaveloView::titleChanged, this, &CChildFrame::OnTitle);
}

CChildFrame::~CChildFrame() = default;

QString CChildFrame::ShownTitle() const {
    if (!fixedTitle_.isEmpty()) return fixedTitle_;
    return title_.isEmpty() ? QStringLiteral("about:blank") : title_;
}

void CChildFrame::SetFixedTitle(const QString& title) {
    fixedTitle_ = title;
    ShowOwnTitle();
}

void CChildFrame::OnTitle(const QString& title) {
    title_ = title;
    ShowOwnTitle();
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
        view_->closing = false;
        event->ignore();
        return;
    }
    view_->closing = true;
    if (!closed_) emit aboutToClose(this);
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted() || closed_) return;
    closed_ = true;
    emit pageClosing(this);
}

} // namespace ravelo
