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
    return title_.isEmpty() ? QStringLiteral("about:blank") : title_;
}

void CChildFrame::OnTitle(const QString& title) {
    title_ = title;
    setWindowTitle(ShownTitle());
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    view_->closing = true;
    if (!closed_) emit aboutToClose(this);
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted() || closed_) return;
    closed_ = true;
    emit pageClosing(this);
}

} // namespace ravelo
