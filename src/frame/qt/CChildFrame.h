#pragma once

#include <QMdiSubWindow>
#include <QString>

#include <functional>
#include <memory>

#include "frame/PageCollection.h"
#include "frame/PagePassword.h"

class QWebEngineProfile;

namespace ravelo {

class CRaveloView;
class PageHost;
struct ViewEnvironment;

// One page window: a sub-window of the main window's page area holding exactly one page view.
// It is created hidden and without a tab; the main window lists it (AddPageTab) when it is shown.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
  public:
    static constexpr int kDefaultWidth = 520;
    static constexpr int kDefaultHeight = 320;

    // makeHost gives the view its side of the main window (none: a view on its own).
    CChildFrame(QWebEngineProfile* profile, QWidget* parent,
                const std::function<std::unique_ptr<PageHost>(CChildFrame*)>& makeHost,
                const ViewEnvironment& environment);
    ~CChildFrame() override;

    CRaveloView* View() const { return view_; }

    // The page's title as last reported; the window text shows it ("about:blank" while empty),
    // or the fixed title when one is set.
    const QString& Title() const { return title_; }
    QString ShownTitle() const;
    void SetFixedTitle(const QString& title);
    const QString& FixedTitle() const { return fixedTitle_; }
    // The page's title as the view reports it; captionToo: the window text follows it.
    void SetPageTitle(const QString& title, bool captionToo);
    // The protection password's digest (never the password itself).
    PagePassword& Password() { return password_; }

    // The page this window shows in the main window's page collection.
    PageId Id() const { return id_; }
    void SetId(PageId id) { id_ = id; }
    // Asked before the window closes: false keeps it open (the lock question, the last blank).
    void SetCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }
    // The close ran: the window has lost its tab and is only waiting to be deleted.
    bool IsClosed() const { return closed_; }

  signals:
    // The window is about to go: emitted once, from its close.
    void pageClosing(CChildFrame* frame);
    // Before the area lets the window go (it activates another one then).
    void aboutToClose(CChildFrame* frame);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ShowOwnTitle();

    std::unique_ptr<PageHost> host_; // before the view, which holds it
    CRaveloView* view_ = nullptr;
    QString title_;
    bool closed_ = false;
    PageId id_ = 0;
    QString fixedTitle_;
    PagePassword password_;
    std::function<bool()> closeGuard_;
};

} // namespace ravelo
