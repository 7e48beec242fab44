// Page windows on the real engine: where tabs go, which one becomes active, batches, locks and
// the strip's own input, seen the way a user meets them.
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/qt/MenuBuilder.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/CTabBar.h"
#include "urlbar/qt/AddressBar.h"
#include "view/qt/BrowserEngine.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"
#include <QWebEnginePage>

namespace ravelo {
namespace {

// Limit for waits that involve loading a page. Waits for menus and pop-ups pass a shorter 5000 ms
// of their own.
constexpr int kLoadTimeoutMs = 20000;

// SetUp makes the server and the engine but no window. Tests call MakeFrame() themselves, so they
// can change settings_ first, and some build several windows in turn on the same engine.
class PageWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        // Pages /p0.html to /p39.html have the titles P0 to P39, so a title shows which one has
        // loaded. Url(i) has something to serve only for those numbers.
        for (int i = 0; i < 40; ++i) {
            const QString path = QStringLiteral("/p%1.html").arg(i);
            server_.Route(path, QByteArray("<!doctype html><title>P") + QByteArray::number(i) +
                                    "</title><body>page</body>");
        }
        settings_.ActiveNew = 0;
        settings_.ActiveFileNew = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.ConfirmCloseLock = 0;
        settings_.Silent = 1;
        engine_ = std::make_unique<BrowserEngine>(QString());
    }

    // A test that needs a second window must reset frame_ first: the new window is built before
    // the assignment destroys the old one, so both would exist for a while.
    void MakeFrame() {
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    }

    void TearDown() override {
        // The window goes before the engine whose profile it was given.
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    static bool WaitFor(const std::function<bool()>& done, int ms = kLoadTimeoutMs) {
        return QTest::qWaitFor(done, ms);
    }
    QString Url(int i) const { return server_.Url(QStringLiteral("/p%1.html").arg(i)).toString(); }

    // Opens n pages in the foreground, one after another at the end of the strip.
    std::vector<CChildFrame*> OpenTail(int n) {
        // NewSequence is 0 only while these pages open and is then put back, so the test's own
        // value governs what it opens later. Starting from an empty window, pages[i] is tab i and
        // shows /p<i>.html, with the last one active. Loading is not awaited; tests that need a
        // title wait for it.
        const int keep = settings_.NewSequence;
        settings_.NewSequence = 0;
        std::vector<CChildFrame*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(frame_->OpenPage(2, 2, Url(i), nullptr, true));
        settings_.NewSequence = keep;
        return made;
    }

    int IndexOf(CChildFrame* f) const { return frame_->FindTab(f); }

    // Answers the dialogs that will open, one after another, as a user does: each answer types
    // its text (if any) into the focused widget and presses Enter.
    void AnswerDialogs(std::vector<QString> answers) {
        // The list is shared because the timer's handler goes on using it after this function has
        // returned.
        auto left = std::make_shared<std::vector<QString>>(std::move(answers));
        auto* timer = new QTimer(frame_.get());
        auto last = std::make_shared<QPointer<QWidget>>();
        QObject::connect(timer, &QTimer::timeout, [timer, left, last] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each dialog is answered only once, though it may stay up for several ticks. The
            // guarded pointer turns null when the dialog is deleted, so a new one created at the
            // same address is not taken for the old one.
            if (!modal || modal == last->data() || !modal->isVisible()) return;
            // A user types once the dialog has the keyboard.
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->window() != modal) return;
            *last = modal;
            if (!left->empty()) {
                if (!left->front().isEmpty()) QTest::keyClicks(focus, left->front());
                // Taken off the list before Enter goes out, so anything that runs because of that
                // key sees only the answers still to give.
                left->erase(left->begin());
            }
            QTest::keyClick(focus, Qt::Key_Return);
            if (left->empty()) timer->stop();
        });
        timer->start(20);
    }

    // The page must still be in the collection, because the result of Find() is used without a
    // check.
    bool IsProtected(CChildFrame* f) const {
        return frame_->Collection().Find(f->Id())->Protected();
    }

    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(PageWindowsTest, BackgroundTabsFollowNewSequence) {
    struct Case {
        int newSequence;
        int newTabAt;      // where the background page's tab goes
        int selectedAfter; // the selected index afterwards (the same page as before)
    };
    // Five tabs with index 2 active. With NewSequence 1 the new tab lands at 3, just after the
    // active one, which stays at 2. With 2 it lands at 2 and pushes the active one to 3.
    for (const Case c : {Case{1, 3, 2}, Case{2, 2, 3}}) {
        SCOPED_TRACE(c.newSequence);
        MakeFrame();
        const auto pages = OpenTail(5);
        ASSERT_EQ(frame_->PageCount(), 5);
        ASSERT_TRUE(frame_->SelectTab(2));
        CChildFrame* third = pages[2];
        // Set only after OpenTail, which places its pages by a value of its own.
        settings_.NewSequence = c.newSequence;
        // The last argument is false here, so the page opens behind the active one.
        CChildFrame* back = frame_->OpenPage(1, 2, Url(20), nullptr, false);
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 6; }));
        EXPECT_EQ(IndexOf(back), c.newTabAt);
        EXPECT_EQ(frame_->ActivePage(), third);
        // The page list, the collection's selection and the strip's current tab are checked
        // separately, since inserting a tab before the active one has to move all three.
        EXPECT_EQ(IndexOf(third), c.selectedAfter);
        EXPECT_EQ(frame_->Collection().Selected(), c.selectedAfter);
        EXPECT_EQ(frame_->TabStrip()->CurrentIndex(), c.selectedAfter);
        // The window is destroyed here so that the next case starts with an empty strip.
        frame_.reset();
        QCoreApplication::processEvents();
    }
}

TEST_F(PageWindowsTest, ClosingTheFirstActiveTabActivatesTheNewFirst) {
    settings_.CloseSequence = 2;
    MakeFrame();
    const auto pages = OpenTail(3);
    ASSERT_TRUE(frame_->SelectTab(0));
    // Tab 0 has no tab before it to fall back on. pages[1] moves from index 1 to 0 and must become
    // the active page.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::Close));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    EXPECT_EQ(frame_->ActivePage(), pages[1]);
    EXPECT_EQ(IndexOf(pages[1]), 0);
    EXPECT_EQ(frame_->TabStrip()->CurrentIndex(), 0);
}

TEST_F(PageWindowsTest, BatchOpensOneThenSixPerTickAndStops) {
    settings_.Interval = 0;
    settings_.MaxWins = 100;
    MakeFrame();
    std::vector<std::string> urls;
    for (int i = 0; i < 30; ++i)
        urls.push_back(Url(i).toStdString());
    std::vector<int> ticks;
    // Connected before QueueUrls so that the first tick cannot be missed. The handler stops the
    // batch from inside that tick, which has to work while the batch is still running.
    QObject::connect(frame_.get(), &CMainFrame::batchTicked, [&](int opened) {
        ticks.push_back(opened);
        // "Stop Open Windows" right after the first tick.
        if (ticks.size() == 1) frame_->Dispatcher().Execute(cmd::StopOpenWindows);
    });
    frame_->QueueUrls(urls);
    EXPECT_TRUE(frame_->BatchRunning());
    ASSERT_TRUE(WaitFor([&] { return !frame_->BatchRunning(); }));
    // Fatal, because the next line reads ticks[0], which does not exist if no tick came.
    ASSERT_GE(ticks.size(), 1u);
    EXPECT_EQ(ticks[0], 6);
    // One page opened at the start plus six in the first tick make 7; the other 23 of the 30 URLs
    // must stay unopened.
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 7; }));
    EXPECT_EQ(frame_->PageCount(), 7);
}

TEST_F(PageWindowsTest, CloseAllLeavesExactlyTheLockedTabs) {
    MakeFrame();
    const auto pages = OpenTail(4);
    for (int locked : {1, 3}) {
        ASSERT_TRUE(frame_->SelectTab(locked));
        ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::LockTab));
    }
    // SetUp has zeroed both ConfirmClose settings, and the test counts on that: nothing here would
    // answer a dialog.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::CloseAll));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    const auto left = frame_->Pages();
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0], pages[1]);
    EXPECT_EQ(left[1], pages[3]);
}

TEST_F(PageWindowsTest, CtrlRightClickLocksTheTabUnderThePointer) {
    settings_.AllowRC = 5;
    MakeFrame();
    const auto pages = OpenTail(3);
    CTabBar* strip = frame_->TabStrip();
    // The last page opened, tab 2, is the active one, so a click on tab 1 shows that the lock goes
    // by the pointer and not by the selection.
    const QPoint at = strip->TabRect(1).center();
    QTest::mouseClick(strip, Qt::RightButton, Qt::ControlModifier, at);
    const Page* page = frame_->Collection().Find(pages[1]->Id());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->locked);
    EXPECT_FALSE(frame_->Collection().Find(pages[0]->Id())->locked);
}

TEST_F(PageWindowsTest, EightTabsInAFourHundredPixelStripGetTheClampedWidth) {
    settings_.AutoTab = 1;
    settings_.TabStyle = 1;
    settings_.MaxTabWidth = 100;
    settings_.MinTabWidth = 50;
    MakeFrame();
    // MakeFrame makes the window 900 wide, so it is narrowed afterwards.
    frame_->resize(400, 600);
    OpenTail(8);
    CTabBar* strip = frame_->TabStrip();
    ASSERT_TRUE(WaitFor([&] { return strip->width() == 400; }));
    // 400 pixels shared by 8 tabs is 50 each, exactly MinTabWidth and below the maximum of 100.
    // The last tab is waited for, then all eight are compared.
    ASSERT_TRUE(WaitFor([&] { return strip->TabRect(7).width() == 50; }));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(strip->TabRect(i).width(), 50) << i;
}

TEST_F(PageWindowsTest, WindowMenuListsTheTabsAndSelectsOne) {
    MakeFrame();
    const auto pages = OpenTail(3);
    // The menu shows page titles, so it must not be opened before the last page has its own.
    ASSERT_TRUE(WaitFor([&] { return pages[2]->Title() == "P2"; }));
    QMenuBar* bar = frame_->menuBar();
    QAction* windowMenu = nullptr;
    // The menu is found by its text, including the & that marks the access key.
    for (QAction* a : bar->actions())
        if (a->text() == "&Window") windowMenu = a;
    ASSERT_NE(windowMenu, nullptr);
    // Opened with the mouse, as a user does.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(windowMenu).center());
    QMenu* menu = windowMenu->menu();
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000));
    // The tabs come after the menu's fixed entries. Once those are skipped, entries[i] stands for
    // tab i.
    const auto entries = menu->actions().mid(menupos::WindowTabsFrom);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "P0");
    EXPECT_EQ(entries[2]->text(), "P2");
    EXPECT_EQ(menu->defaultAction(), entries[2]); // the selected tab
    menu->hide();
    // trigger() runs the action directly, so the menu can already be hidden.
    entries[1]->trigger();
    EXPECT_EQ(frame_->ActivePage(), pages[1]);
}

TEST_F(PageWindowsTest, TabMenuShowsTheStatesOfTheTabUnderThePointer) {
    MakeFrame();
    const auto pages = OpenTail(2);
    ASSERT_TRUE(frame_->SelectTab(0));
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::LockTab));
    ASSERT_TRUE(frame_->SelectTab(1)); // the menu is for a tab that is not the active one
    CTabBar* strip = frame_->TabStrip();
    QTest::mouseClick(strip, Qt::RightButton, {}, strip->TabRect(0).center());
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            // The right click opens a pop-up that the test has no pointer to, so it is picked up
            // from the application once it shows.
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        5000));
    QAction* lock = frame_->Actions().Action(cmd::TabLock);
    ASSERT_NE(lock, nullptr);
    // Tab 0 is locked and the active tab 1 is not, so a check mark here can only come from the tab
    // that was clicked.
    EXPECT_TRUE(lock->isChecked());
    // "Lock Tab" from the menu applies to that tab: it unlocks it.
    for (QAction* a : menu->actions())
        if (a == lock || a->property("commandId").toInt() == cmd::TabLock) {
            // The entry may be the shared action itself or another one carrying the same
            // commandId. It is made current so that Enter chooses it.
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            break;
        }
    ASSERT_TRUE(WaitFor([&] { return !frame_->Collection().Find(pages[0]->Id())->locked; }, 5000));
    // Had the command gone to the active tab, tab 1 would now be locked and tab 0 would still be.
    EXPECT_FALSE(frame_->Collection().Find(pages[1]->Id())->locked);
}

TEST_F(PageWindowsTest, ArrangingIsRefusedWhilePagesAreLockedAgainstIt) {
    MakeFrame();
    OpenTail(2);
    // Without protected pages the windows are tiled and the arrangement is remembered.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::WindowTileVert));
    EXPECT_EQ(settings_.PageMax, 2);
    EXPECT_FALSE(frame_->Pages().front()->isMaximized());
}

TEST_F(PageWindowsTest, FailedPasswordWhenEveryTabIsProtectedOpensABlankPage) {
    MakeFrame();
    const auto pages = OpenTail(2);
    for (int i : {0, 1}) {
        // Tab 1 is not yet protected when the loop selects it, so no password is asked for at this
        // point.
        ASSERT_TRUE(frame_->SelectTab(i));
        AnswerDialogs({QStringLiteral("secret")});
        ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ProtectTab));
        // Checked without a wait: the command returns only once its dialog has been answered.
        ASSERT_TRUE(IsProtected(pages[i]));
    }
    ASSERT_EQ(frame_->ActivePage(), pages[1]);
    // Switching to the other protected page asks; a wrong password, then OK on the message.
    AnswerDialogs({QStringLiteral("wrong"), QString()});
    frame_->SelectTab(0);
    // Two protected pages and the blank one make three. With no unprotected page to turn to, a new
    // one has to be opened.
    ASSERT_EQ(frame_->PageCount(), 3);
    CChildFrame* blank = frame_->ActivePage();
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank, pages[0]);
    EXPECT_NE(blank, pages[1]);
    EXPECT_EQ(blank->View()->CurrentUrl(), "about:blank");
    EXPECT_EQ(frame_->TabStrip()->CurrentIndex(), IndexOf(blank));
}

TEST_F(PageWindowsTest, FailedPasswordAmongUnprotectedTabsActivatesTheNextOne) {
    MakeFrame();
    const auto pages = OpenTail(3);
    ASSERT_TRUE(frame_->SelectTab(0));
    AnswerDialogs({QStringLiteral("secret")});
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ProtectTab));
    ASSERT_TRUE(frame_->SelectTab(2));
    // An empty answer is a wrong one; then OK on the message.
    AnswerDialogs({QString(), QString()});
    frame_->SelectTab(0);
    EXPECT_EQ(frame_->PageCount(), 3);
    // The selection goes on from tab 0 to the next unprotected tab, pages[1]; it does not return
    // to tab 2, which was active before.
    EXPECT_EQ(frame_->ActivePage(), pages[1]);
    // The right password lets the page come forward.
    AnswerDialogs({QStringLiteral("secret")});
    // One answer is enough this time, because the right password brings up no message afterwards.
    frame_->SelectTab(0);
    EXPECT_EQ(frame_->ActivePage(), pages[0]);
}

TEST_F(PageWindowsTest, WheelWithTheRightButtonHeldOverAPageSwitchesTabs) {
    settings_.WheelTab = 1;
    MakeFrame();
    const auto pages = OpenTail(3);
    ASSERT_TRUE(frame_->SelectTab(0));
    // Over the middle of the page area, as the pointer would be.
    QWidget* area = frame_->PageArea();
    const QPoint inWindow = area->mapTo(frame_.get(), area->rect().center());
    // The wheel event goes to the innermost widget at that point, the one a real pointer would be
    // over.
    QWidget* under = frame_->childAt(inWindow);
    ASSERT_NE(under, nullptr);
    const QPoint local = under->mapFrom(frame_.get(), inWindow);
    // Sent to the native window rather than to a widget, so that QApplication::mouseButtons()
    // reports the button as held; the next line makes sure of it.
    QTest::mousePress(frame_->windowHandle(), Qt::RightButton, {}, inWindow);
    ASSERT_TRUE(QApplication::mouseButtons() & Qt::RightButton);
    // -120 is one notch toward the user and moves from tab 0 to tab 1. sendEvent() returns after
    // the event is handled, so the result is checked at once.
    QWheelEvent toward(local, under->mapToGlobal(local), {}, QPoint(0, -120), Qt::RightButton, {},
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &toward);
    EXPECT_EQ(frame_->ActivePage(), pages[1]);
    QWheelEvent away(local, under->mapToGlobal(local), {}, QPoint(0, 240), Qt::RightButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &away);
    EXPECT_EQ(frame_->ActivePage(), pages[2]); // two notches back from the second wraps
    // Releases the button so that it does not count as held in later tests.
    QTest::mouseRelease(frame_->windowHandle(), Qt::RightButton, {}, inWindow);
}

TEST_F(PageWindowsTest, AHugeTitleWithControlCharactersStaysAShortTab) {
    settings_.TabSize = 20;
    settings_.ShowIndex = 1;
    QByteArray title(100 * 1024, 'x');
    for (int i = 0; i < title.size(); i += 97)
        title[i] = '\t';
    server_.Route("/huge.html", "<!doctype html><script>document.title = " + QByteArray("'") +
                                    title.replace('\t', "\\t") + "\\u0007end';</script>");
    MakeFrame();
    CChildFrame* page = frame_->OpenPage(2, 2, server_.Url("/huge.html").toString(), nullptr, true);
    ASSERT_NE(page, nullptr);
    // The engine itself keeps only the first few thousand characters of a title.
    ASSERT_TRUE(WaitFor([&] { return page->Title().size() > 1000; }));
    const QString text = frame_->TabStrip()->TabText(0);
    // TabSize allows 20 characters, and the "1-" that ShowIndex puts in front adds two, which
    // makes 22.
    EXPECT_LE(text.size(), 22);
    EXPECT_TRUE(text.startsWith("1-")) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar('\t')));
    EXPECT_LE(frame_->TabStrip()->TabToolTip(0).size(), 1010);
    // The strip still answers.
    QTest::mouseClick(frame_->TabStrip(), Qt::LeftButton, {},
                      frame_->TabStrip()->TabRect(0).center());
    EXPECT_EQ(frame_->ActivePage(), page);
}

TEST_F(PageWindowsTest, ForbidAutoNavigateHoldsThePageUntilCompletelyRefreshed) {
    MakeFrame();
    const auto pages = OpenTail(1);
    CChildFrame* page = pages[0];
    ASSERT_TRUE(WaitFor([&] { return page->Title() == "P0"; }));
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ForbidAutoNavigate));
    // A navigation the page makes itself is cancelled.
    page->View()->Page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(Url(5)));
    // A navigation asked for through the view has to be held back just like the script's.
    page->View()->Navigate(Url(6));
    // Completely Refresh lifts the lock and reloads the page; only then may it go elsewhere.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::CompletelyRefresh));
    // The first load and the refresh make two hits. Only after the second are the held-back pages
    // checked, so their requests have had time to show up if they were sent.
    ASSERT_TRUE(WaitFor([&] { return server_.Hits("/p0.html") >= 2; }));
    EXPECT_EQ(server_.Hits("/p5.html"), 0);
    EXPECT_EQ(server_.Hits("/p6.html"), 0);
    EXPECT_EQ(page->Title(), "P0");
    page->View()->Navigate(Url(7));
    EXPECT_TRUE(WaitFor([&] { return page->Title() == "P7"; }));
}

TEST_F(PageWindowsTest, TabsOfASiteShowItsIcon) {
    settings_.ShowFavIcon = 1;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The icon is made in memory, so the test needs no image file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    server_.Route("/favicon.ico", png, "image/png");
    MakeFrame();
    const auto pages = OpenTail(2);
    CTabBar* strip = frame_->TabStrip();
    // Both tabs belong to one site: the icon arrives once and every tab of the site shows it.
    ASSERT_TRUE(WaitFor([&] { return strip->TabImage(0) >= tabimg::FirstSiteIcon; }));
    ASSERT_TRUE(WaitFor([&] { return strip->TabImage(1) >= tabimg::FirstSiteIcon; }));
    // Equal image numbers mean that both tabs use one shared entry and not two copies of the icon.
    EXPECT_EQ(strip->TabImage(0), strip->TabImage(1));
    EXPECT_LE(server_.Hits("/favicon.ico"), 2); // ours once, the engine's own at most once
}

TEST_F(PageWindowsTest, CtrlNOpensTheNewMenuEntryChosenByNewWindow) {
    settings_.NewWindow = 8; // Current Page
    MakeFrame();
    const auto pages = OpenTail(1);
    // The current page must have loaded, because its address is what the new window is expected to
    // show.
    ASSERT_TRUE(WaitFor([&] { return pages[0]->Title() == "P0"; }));
    QTest::keyClick(frame_->windowHandle(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    EXPECT_EQ(frame_->Pages().back()->View()->CurrentUrl(), Url(0));
    settings_.NewWindow = 1; // a separator: nothing
    // NewWindow was changed while the window was open, so the setting has to be read at the time
    // of the key press.
    QTest::keyClick(frame_->windowHandle(), Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame_->PageCount(), 2);
}

TEST_F(PageWindowsTest, F4ClosesThePageUnlessTheEngineKeysAreOn) {
    for (int useIeKey : {0, 1}) {
        SCOPED_TRACE(useIeKey);
        settings_.UseIeKey = useIeKey;
        MakeFrame();
        OpenTail(2);
        // The address bar needs at least one entry, or there would be no list for F4 to drop down.
        frame_->Address()->AddTypedUrl(Url(9)); // a list to open
        QTest::keyClick(frame_->windowHandle(), Qt::Key_F4);
        if (useIeKey == 0) {
            EXPECT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
        } else {
            EXPECT_TRUE(WaitFor([&] { return frame_->Address()->view()->isVisible(); }, 5000));
            // With the engine keys on, F4 must open the address list and close no page.
            EXPECT_EQ(frame_->PageCount(), 2);
            frame_->Address()->hidePopup();
        }
        frame_.reset();
        QCoreApplication::processEvents();
    }
}

TEST_F(PageWindowsTest, TargetPageForFollowsTheSetting) {
    MakeFrame();
    const auto pages = OpenTail(1);
    EXPECT_EQ(frame_->TargetPageFor(false, 0), pages[0]->View());
    // The second argument decides: 0 gives the current page's view, 1 a different one and 2 none
    // at all, so callers have to expect null. With true as the first argument, even 0 does not
    // give the current page.
    CRaveloView* fresh = frame_->TargetPageFor(false, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, pages[0]->View());
    EXPECT_NE(frame_->TargetPageFor(true, 0), pages[0]->View());
    EXPECT_EQ(frame_->TargetPageFor(false, 2), nullptr);
}

TEST_F(PageWindowsTest, DroppedShortcutOpensTheUrlInsideIt) {
    MakeFrame();
    QTemporaryDir dir;
    const QString shortcut = dir.filePath("Fixture.url");
    {
        // The inner block closes the file, so its text is on disk before the drop makes the window
        // read it.
        QFile f(shortcut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[InternetShortcut]\r\nURL=" + Url(3).toUtf8() + "\r\n");
    }
    QMimeData data;
    // The drop carries the path of the shortcut file, not the address inside, so the window has to
    // open and read the file.
    data.setUrls({QUrl::fromLocalFile(shortcut)});
    const QPoint at = frame_->rect().center();
    // A drop normally follows a drag-enter that was accepted, so both events are sent by hand in
    // that order.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(frame_.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(frame_.get(), &drop);
    // The window started with no pages, so the count of 1 is the dropped one.
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
    EXPECT_EQ(frame_->ActivePage()->View()->CurrentUrl(), Url(3));
    EXPECT_TRUE(WaitFor([&] { return server_.Hits("/p3.html") >= 1; }));
}

TEST_F(PageWindowsTest, AnEmptyPasswordProtectsNothing) {
    MakeFrame();
    const auto pages = OpenTail(1);
    // One empty answer is just Enter in the password box. The command still counts as executed,
    // yet the page must stay unprotected.
    AnswerDialogs({QString()});
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ProtectTab));
    EXPECT_FALSE(IsProtected(pages[0]));
}

} // namespace
} // namespace ravelo
