// The page view on the real engine: what the view decides about a page's navigations and new
// windows, seen in the windows and tabs a user gets. Clicks go to the page's focus proxy (the
// widget under the pointer).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/qt/MenuBuilder.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "urlbar/qt/AddressBar.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

// This is the longest a wait may take, not a delay: a wait ends as soon as its condition holds, so
// only a failing one costs the full 20 seconds.
constexpr int kTimeoutMs = 20000;

// A page that is one big link (a click anywhere in the page hits it).
QByteArray LinkPage(const QByteArray& href) {
    // The href goes unescaped into a double-quoted attribute, so it must not contain a double
    // quote itself.
    return "<!doctype html><title>Links</title><style>html,body{margin:0;height:100%}"
           "a{display:block;width:100%;height:100%}</style><body><a id=l href=\"" +
           href + "\">link</a></body>";
}

// Each test gets its own server, engine and window. Tests change settings_ after SetUp has built
// the frame and rely on the change taking effect, so the frame has to work from this live object.
class PageViewEngineTest : public ::testing::Test {
  protected:
    // A fatal failure in here makes gtest skip the test body but still run TearDown, which
    // therefore has to cope with a frame or engine that was never created.
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        for (int i = 0; i < 4; ++i)
            server_.Route(QStringLiteral("/p%1.html").arg(i),
                          "<!doctype html><title>P" + QByteArray::number(i) + "</title>page");
        server_.Route("/link.html", LinkPage("/p1.html"));
        server_.Route("/anchor.html", LinkPage("#below"));
        settings_.ActiveNew = 0;
        settings_.ActiveFileNew = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.ConfirmCloseLock = 0;
        settings_.Silent = 1;
        // The engine comes first because the frame is built on its profile.
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
        // Tests send mouse and key events to the window's widgets, so it has to be on screen
        // before any of them starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    }

    // Reverse order of SetUp: the frame's pages use the engine's profile, so they must be gone
    // before the engine is. Events still queued are then handled while the server and settings
    // exist.
    void TearDown() override {
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    // Runs the event loop between checks, so the condition may depend on page loads, timers and
    // signals of this same thread. Returns false when the time runs out, and the caller must check
    // that.
    static bool WaitFor(const std::function<bool()>& done, int ms = kTimeoutMs) {
        return QTest::qWaitFor(done, ms);
    }
    QString Url(const QString& path) const { return server_.Url(path).toString(); }
    // A link whose shown part names another site; the 0x01 hides what follows it.
    QString SpoofedUrl() const {
        // Everything before the @ is user information, so the host really contacted is the local
        // server. A hit on /p2.html therefore tells a test that the navigation went ahead.
        return QStringLiteral("http://www.example.com%01@127.0.0.1:") +
               QString::number(server_.Port()) + QStringLiteral("/p2.html");
    }

    // Opens the page in the foreground and waits for it to load. A load that times out only
    // records a failure and the page is still returned; null comes back only when OpenPage made no
    // page, hence the ASSERT_TRUE in callers that use the result.
    CChildFrame* OpenLoaded(const QString& path) {
        CChildFrame* page = frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                             Url(path), nullptr, true);
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        // Both parts are needed: Done alone does not say which document finished, and the path
        // alone does not say that loading has ended. The path leaves out query and fragment.
        EXPECT_TRUE(WaitFor([&] {
            return page->View()->Core().progress() == viewprogress::Done &&
                   page->View()->LocationUrl().path() == path;
        })) << path.toStdString();
        return page;
    }

    // A user's click in the middle of the page.
    static void ClickPage(CChildFrame* page) {
        QWidget* target = page->View()->WebView()->focusProxy();
        // A fatal assertion leaves only this helper, not the test that called it; the test then
        // goes on and fails at its next wait.
        ASSERT_TRUE(target);
        const QPoint middle = target->rect().center();
        QTest::mouseMove(target, middle);
        QTest::mouseClick(target, Qt::LeftButton, {}, middle);
    }

    // Clicks the named button of the next question box, once it is up.
    void AnswerQuestion(QMessageBox::StandardButton answer, bool* asked) {
        auto* timer = new QTimer(frame_.get());
        QObject::connect(timer, &QTimer::timeout, [timer, answer, asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            QAbstractButton* button = box->button(answer);
            if (!button) return;
            *asked = true;
            // Stopped before the click, because the click may run more event handling, and another
            // tick in there could answer a second box.
            timer->stop();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        timer->start(20);
    }

    // Members are destroyed in reverse order, so the frame would go before the engine, and both
    // before the settings, even without TearDown.
    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(PageViewEngineTest, SpoofedUrlAsksAndNoClosesTheWindow) {
    settings_.ConfirmUnsafePage = 1;
    OpenLoaded(QStringLiteral("/p0.html"));
    // The page is created with an empty URL, so the questioned address is its very first
    // navigation. The /p0.html tab opened before it is the one that must remain.
    CChildFrame* page = frame_->OpenPage(CMainFrame::CreateOnly, CMainFrame::UrlKind, {},
                                         nullptr, false);
    ASSERT_TRUE(page);
    // The pointer turns null when the frame is deleted, so the test can see the window go without
    // touching a dead object.
    QPointer<CChildFrame> watched = page;
    bool asked = false;
    AnswerQuestion(QMessageBox::No, &asked);
    page->View()->Navigate(SpoofedUrl());
    EXPECT_TRUE(WaitFor([&] { return asked && !watched; }));
    // No hit means the address was turned down before any request went out, not merely hidden
    // afterwards.
    EXPECT_EQ(server_.Hits(QStringLiteral("/p2.html")), 0);
    EXPECT_EQ(frame_->PageCount(), 1);
}

TEST_F(PageViewEngineTest, SpoofedUrlAcceptedShowsTheWholeUrl) {
    settings_.ConfirmUnsafePage = 1;
    OpenLoaded(QStringLiteral("/p0.html"));
    CChildFrame* page = frame_->ActivePage();
    bool asked = false;
    AnswerQuestion(QMessageBox::Yes, &asked);
    page->View()->Navigate(SpoofedUrl());
    EXPECT_TRUE(WaitFor([&] { return asked && server_.Hits(QStringLiteral("/p2.html")) == 1; }));
    // While the spoofed page is current the view reports the URL as it was given.
    EXPECT_TRUE(page->View()->Core().GetUrl().find('\x01') != std::string::npos);
}

TEST_F(PageViewEngineTest, LinkInNewWindowOpensOneWindowForTwoQuickClicks) {
    settings_.LinkInNewWindow = 1;
    CChildFrame* page = OpenLoaded(QStringLiteral("/link.html"));
    ASSERT_TRUE(page);
    ClickPage(page);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    // The first window's request must have arrived before the second click, otherwise the count of
    // exactly one below could be met simply because a request was still on its way.
    EXPECT_TRUE(WaitFor([&] { return server_.Hits(QStringLiteral("/p1.html")) >= 1; }));
    ClickPage(page); // well within the 1.2 s click window
    // The page's answer to a script comes after it has handled the click and asked for the
    // link's navigation: by then the second click has been judged.
    bool answered = false;
    page->View()->Page()->runJavaScript(QStringLiteral("1"), [&](const QVariant&) { answered = true; });
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    // Lets anything the second click may have queued, such as opening a window, happen before the
    // pages are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame_->PageCount(), 2);
    EXPECT_EQ(server_.Hits(QStringLiteral("/p1.html")), 1);
    // The clicked page itself must not have followed the link as well.
    EXPECT_EQ(page->View()->LocationUrl().path(), QStringLiteral("/link.html"));
}

// Same setting as the two-click test, but the link differs from the page only in its fragment. No
// element is named "below"; the fragment in the URL still changes, and that is what the wait looks
// for.
TEST_F(PageViewEngineTest, InPageJumpStaysInTheWindow) {
    settings_.LinkInNewWindow = 1;
    CChildFrame* page = OpenLoaded(QStringLiteral("/anchor.html"));
    ASSERT_TRUE(page);
    ClickPage(page);
    EXPECT_TRUE(WaitFor([&] { return page->View()->LocationUrl().fragment() == "below"; }));
    EXPECT_EQ(frame_->PageCount(), 1);
}

TEST_F(PageViewEngineTest, LockedTabOpensItsLinksInNewTabs) {
    CChildFrame* page = OpenLoaded(QStringLiteral("/link.html"));
    ASSERT_TRUE(page);
    // The command acts on the active tab, which is this page because OpenLoaded opens in the
    // foreground.
    frame_->Dispatcher().Execute(cmd::LockTab);
    ClickPage(page);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    // Picks whichever of the two tabs is not the clicked one, so the test does not depend on where
    // new tabs are placed. This works only with exactly two pages, which the wait above has
    // established.
    CChildFrame* opened = frame_->Pages().back() == page ? frame_->Pages().front()
                                                         : frame_->Pages().back();
    EXPECT_TRUE(WaitFor([&] { return opened->View()->LocationUrl().path() == "/p1.html"; }));
    EXPECT_EQ(page->View()->LocationUrl().path(), QStringLiteral("/link.html"));
}

// The script calls window.open while the page loads, with no click behind it. The new window is
// expected as the last tab, and openedByEngine() tells it from pages the frame opened itself.
TEST_F(PageViewEngineTest, PageOpenedWindowGetsATabAtItsFirstNavigation) {
    server_.Route("/opener.html",
                  "<!doctype html><title>Opener</title><script>window.open('/p3.html')</script>");
    settings_.KillPop = 0; // pop-up blocking off: the window is shown once it navigates
    OpenLoaded(QStringLiteral("/opener.html"));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    CChildFrame* opened = frame_->Pages().back();
    EXPECT_TRUE(WaitFor([&] { return opened->View()->LocationUrl().path() == "/p3.html"; }));
    EXPECT_TRUE(opened->View()->Core().openedByEngine());
}

TEST_F(PageViewEngineTest, ScriptClosingItsWindowClosesItsTab) {
    server_.Route("/closer.html", LinkPage("javascript:window.close()"));
    // A second tab, so that closing the scripted one leaves one page and the main window stays up.
    OpenLoaded(QStringLiteral("/p0.html"));
    CChildFrame* page = OpenLoaded(QStringLiteral("/closer.html"));
    ASSERT_TRUE(page);
    QPointer<CChildFrame> watched = page;
    // From here on the page may be deleted at any moment, so only the guarded pointer is looked
    // at.
    ClickPage(page);
    EXPECT_TRUE(WaitFor([&] { return !watched; }));
    EXPECT_EQ(frame_->PageCount(), 1);
    EXPECT_TRUE(frame_->isVisible());
}

TEST_F(PageViewEngineTest, BackAndForwardFollowTheEngineHistory) {
    CChildFrame* page = OpenLoaded(QStringLiteral("/p0.html"));
    ASSERT_TRUE(page);
    page->View()->Navigate(Url(QStringLiteral("/p1.html")));
    ASSERT_TRUE(WaitFor([&] { return page->View()->Core().backEnabled(); }));
    // Refreshes the actions now, so the two checks below do not depend on when the frame would do
    // it by itself.
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->Actions().Action(cmd::Back)->isEnabled());
    EXPECT_FALSE(frame_->Actions().Action(cmd::Forward)->isEnabled());
    frame_->Dispatcher().Execute(cmd::Back);
    EXPECT_TRUE(WaitFor([&] { return page->View()->LocationUrl().path() == "/p0.html"; }));
    EXPECT_TRUE(WaitFor([&] { return page->View()->Core().forwardEnabled(); }));
    // The Forward button's drop-down lists the page ahead; choosing it goes there.
    auto* forward = frame_->findChild<QToolButton*>(QStringLiteral("nav%1").arg(cmd::Forward));
    // The button is looked up by object name, "nav" followed by the command's number, so renaming
    // it breaks this test.
    ASSERT_TRUE(forward && forward->menu());
    EXPECT_TRUE(forward->isEnabled());
    QMenu* menu = forward->menu();
    // popup() returns at once, whereas exec() would hold the test until the menu closed.
    menu->popup(forward->mapToGlobal(forward->rect().bottomLeft()));
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible() && !menu->actions().isEmpty(); }));
    // The history is P0, now shown, and P1 ahead of it, so the Forward list has exactly one entry.
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* item = menu->actions().front();
    EXPECT_EQ(item->text(), "P1");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_TRUE(WaitFor([&] { return page->View()->LocationUrl().path() == "/p1.html"; }));
    frame_->Dispatcher().Execute(cmd::Back);
    EXPECT_TRUE(WaitFor([&] { return page->View()->LocationUrl().path() == "/p0.html"; }));
    frame_->Dispatcher().Execute(cmd::Forward);
    EXPECT_TRUE(WaitFor([&] { return page->View()->LocationUrl().path() == "/p1.html"; }));
}

TEST_F(PageViewEngineTest, TextFieldFocusIsSeenThroughTheEngine) {
    server_.Route("/form.html",
                  "<!doctype html><title>Form</title><input id=i autofocus><textarea id=t>"
                  "</textarea>");
    CChildFrame* page = OpenLoaded(QStringLiteral("/form.html"));
    ASSERT_TRUE(page);
    // The input has autofocus, so giving the view the keyboard is enough here; no script is needed
    // until the next step.
    page->View()->WebView()->setFocus();
    EXPECT_TRUE(WaitFor(
        [&] { return page->View()->Core().Page().FocusIsTextField() == TextField::Input; }));
    page->View()->Page()->runJavaScript(QStringLiteral("document.getElementById('t').focus()"));
    EXPECT_TRUE(WaitFor(
        [&] { return page->View()->Core().Page().FocusIsTextField() == TextField::TextArea; }));
    // With the text area blurred, no field holds the focus, and the answer has to return to None
    // rather than keep the last field seen.
    page->View()->Page()->runJavaScript(QStringLiteral("document.activeElement.blur()"));
    EXPECT_TRUE(WaitFor(
        [&] { return page->View()->Core().Page().FocusIsTextField() == TextField::None; }));
}

} // namespace
} // namespace ravelo

namespace ravelo {
namespace {

TEST_F(PageViewEngineTest, CtrlArrowsSwitchTabsUnlessATextFieldHasTheKeys) {
    // Unlike the form page above there is no autofocus, so the first Ctrl+Left meets a page whose
    // field is not focused.
    server_.Route("/field.html", "<!doctype html><title>Field</title><input id=i>");
    CChildFrame* first = OpenLoaded(QStringLiteral("/p0.html"));
    CChildFrame* second = OpenLoaded(QStringLiteral("/field.html"));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(frame_->ActivePage(), second);
    second->View()->WebView()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    // In the page: Ctrl+Left goes to the previous window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return frame_->ActivePage() == first; }));
    // Back on the page with the text field focused, the keys stay with the field.
    frame_->SelectTab(frame_->FindTab(second));
    ASSERT_TRUE(WaitFor([&] { return frame_->ActivePage() == second; }));
    second->View()->WebView()->setFocus();
    second->View()->Page()->runJavaScript(QStringLiteral("document.getElementById('i').focus()"));
    // The view has to know about the focused field before the key is sent; a key sent sooner would
    // be judged by the earlier state.
    ASSERT_TRUE(WaitFor(
        [&] { return second->View()->Core().Page().FocusIsTextField() == TextField::Input; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
    // The expected result is that nothing happens, which cannot be waited for. The answer to a
    // later script marks the point where the page has dealt with the key, and processEvents()
    // delivers any tab switch still queued.
    bool answered = false;
    second->View()->Page()->runJavaScript(QStringLiteral("1"),
                                          [&](const QVariant&) { answered = true; });
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame_->ActivePage(), second);
}

TEST_F(PageViewEngineTest, AHostilePageDoesNotStopTheWindow) {
    // Reloads itself as fast as it can, and points its status at a made-up address.
    server_.Route("/loop.html", "<!doctype html><title>Loop</title><a id=a href='http://bank/'>x</a>"
                                "<script>location.replace('/loop.html?' + Date.now())</script>");
    // Opened directly, because OpenLoaded waits for a finished load, a state that a page replacing
    // itself all the time may not hold.
    CChildFrame* looping = frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                            Url(QStringLiteral("/loop.html")), nullptr, true);
    ASSERT_TRUE(looping);
    // Each reload has a new query, but hits are counted under the plain path: more than 3 means
    // the first load and at least three reloads.
    ASSERT_TRUE(WaitFor([&] { return server_.Hits(QStringLiteral("/loop.html")) > 3; }));
    // The window still answers: another page opens and loads beside it.
    CChildFrame* other = OpenLoaded(QStringLiteral("/p1.html"));
    ASSERT_TRUE(other);
    EXPECT_EQ(frame_->PageCount(), 2);
    // Closed while it is still navigating; the other page must be the one left.
    frame_->ClosePage(looping);
    EXPECT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
}

TEST_F(PageViewEngineTest, TypedAddressesOfEveryShapeAreSafe) {
    CChildFrame* page = OpenLoaded(QStringLiteral("/p0.html"));
    ASSERT_TRUE(page);
    // Local "pages" that never end: a FIFO nobody writes and a device of endless bytes, both
    // named like pages so they go to the engine rather than to the desktop.
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString fifo = local.filePath(QStringLiteral("fifo.html"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = local.filePath(QStringLiteral("zero.html"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = QStringLiteral("http://127.0.0.1:%1/").arg(server_.Port()) +
                         QString(100 * 1024, QLatin1Char('a'));
    // The shapes in turn: a path of 102,400 letters, a zero character inside the text, a control
    // character before an @, a port above 65535, characters beyond ASCII, the two endless files,
    // and script addresses with and without leading blanks.
    const QString typed[] = {
        huge,
        QStringLiteral("http://127.0.0.1:%1/a").arg(server_.Port()) + QChar(0) + "b",
        QStringLiteral("http://127.0.0.1:%1/\x01@x").arg(server_.Port()),
        QStringLiteral("http://127.0.0.1:99999999/"),
        QStringLiteral("http://127.0.0.1:%1/\xff\xfe").arg(server_.Port()),
        QStringLiteral("file://") + zero,
        QStringLiteral("file://") + fifo,
        QStringLiteral("javascript:document.title='js'"),
        QStringLiteral("  javascript:void(0)"),
    };
    AddressBar* bar = frame_->Address();
    for (const QString& text : typed) {
        bar->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
        bar->setEditText(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Events are handled once, without waiting for a load, so the next address is typed while
        // the one before may still be pending.
        QCoreApplication::processEvents();
    }
    // Whatever the engine makes of them, the window keeps working: a normal address loads.
    bar->setFocus();
    bar->setEditText(Url(QStringLiteral("/p2.html")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // No address in the list asks for /p2.html, so this single hit can come only from the last one
    // typed.
    EXPECT_TRUE(WaitFor([&] { return server_.Hits(QStringLiteral("/p2.html")) == 1; }));
    // The hit only shows that the request arrived; the title shows that the active page displays
    // the result. There may be no active page for a moment, so that is checked first.
    EXPECT_TRUE(WaitFor([&] { return frame_->ActivePage() &&
                                     frame_->ActivePage()->View()->Title() == "P2"; }));
}

} // namespace
} // namespace ravelo
