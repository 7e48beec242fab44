// The main window with real pages from a loopback server, offscreen.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/qt/MenuBuilder.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/SearchBar.h"
#include "view/qt/BrowserEngine.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

// Each test gets its own visible CMainFrame, built from settings, a language and a web engine that
// the fixture owns, plus an HTTP server serving small titled pages. Tests open pages through
// OpenPage, commands or the address bar, and check at once what the call settles itself. For what
// needs the event loop they wait, mostly for a page title, which shows that the page was fetched
// and parsed. The frame uses the engine's profile, so the engine is made before it and destroyed
// after it. Some tests change settings_ while the frame is running and expect it to follow.
constexpr int kLoadTimeoutMs = 20000;

// The script stands after the title and the text, so the title is already parsed when it runs.
// Nothing is escaped: a title with markup or a script containing its own end tag would break the
// page.
QByteArray Page(const char* title, const char* script = "") {
    return QByteArray("<!doctype html><html><head><title>") + title + "</title></head><body>" +
           title + "<script>" + script + "</script></body></html>";
}

class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but googletest still runs TearDown, where
        // resetting the null pointers does nothing.
        ASSERT_TRUE(storage_.isValid());
        ASSERT_TRUE(server_.Start());
        server_.Route("/one.html", Page("Fixture One"));
        server_.Route("/two.html", Page("Fixture Two"));
        server_.Route("/home.html", Page("Fixture Home"));
        // The values are fixed here so that the tests do not depend on the defaults. PageMax 1
        // asks for maximised page windows, and ActiveNew 0 leaves a page opened in the background
        // behind the active one. AddressInNewWindow 0 lets the address bar reuse the active page.
        settings_.PageMax = 1;
        settings_.ActiveNew = 0;
        settings_.ActiveFileNew = 1;
        settings_.ActiveNewAddress = 1;
        settings_.AddressInNewWindow = 0;
        // CloseAll is run with nobody there to answer a question.
        settings_.ConfirmCloseAll = 0;
        settings_.Silent = 1;
        // Pages keep nothing on disk here; the disk profile has its own test.
        engine_ = std::make_unique<BrowserEngine>(QString());
        // The frame takes the engine's profile, so the engine has to exist first.
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        // Visibility, focus and mouse clicks are tested, and windowHandle() gives a native window
        // only once the frame has one.
        frame_->show();
    }

    void TearDown() override {
        // The frame goes first because its pages use the engine's profile, and a web profile has
        // to outlive its pages.
        frame_.reset();
        engine_.reset();
        // Events still queued are delivered while the settings, the language and the server exist.
        QCoreApplication::processEvents();
    }

    // Runs the event loop between checks and returns as soon as the condition holds, or false
    // after 20000 ms. The condition may be called many times, so it should change nothing.
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kLoadTimeoutMs);
    }
    // The old title counts too: waiting for "Fixture One" on a page that already shows it returns
    // at once. Tests that navigate again therefore wait for a different title.
    static bool WaitForTitle(CChildFrame* page, const QString& title) {
        return WaitFor([&] { return page->Title() == title; });
    }
    // Gives the full address as text, which tests compare by equality with CurrentUrl() and the
    // address bar.
    QString Url(const char* path) const {
        return server_.Url(QString::fromLatin1(path)).toString();
    }

    // Declared first and so destroyed last: the folder is removed after the engine that may keep a
    // profile in it.
    QTemporaryDir storage_;
    test::TestHttpServer server_;
    // Changed by tests after the frame was built, with effect on the frame, so it has to live as
    // long as the frame does.
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameTest, PageTitleReachesTheWindows) {
    // The first argument 1 allows a fresh blank window to be reused, while 2 asks for a new one.
    // The last says whether the page comes to the front at once; with true its tab exists on
    // return, so the count needs no wait.
    CChildFrame* page = frame_->OpenPage(1, 2, Url("/one.html"), nullptr, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(frame_->PageCount(), 1);
    EXPECT_EQ(frame_->ActivePage(), page);
    EXPECT_TRUE(page->View()->Core().isActive());
    // The requested address is reported before anything has loaded.
    EXPECT_EQ(page->View()->CurrentUrl(), Url("/one.html"));

    ASSERT_TRUE(WaitForTitle(page, "Fixture One"));
    EXPECT_EQ(page->ShownTitle(), "Fixture One");
    // Maximised, the page window leaves its title to the main window (no second copy there).
    EXPECT_TRUE(page->windowTitle().isEmpty());
    EXPECT_TRUE(WaitFor([&] { return frame_->windowTitle().contains("Fixture One"); }))
        << frame_->windowTitle().toStdString();
    // The title arrives while the page may still be loading, so the final progress and the exact
    // caption are checked after this wait.
    EXPECT_TRUE(WaitFor([&] { return !frame_->AnyPageLoading(); }));
    EXPECT_EQ(page->View()->Core().progress(), viewprogress::Done);
    EXPECT_EQ(frame_->windowTitle(), "Tessaline - Fixture One");
    EXPECT_EQ(frame_->Address()->GetText(), Url("/one.html"));
    EXPECT_GE(server_.Hits("/one.html"), 1);
    // Maximised page windows were asked for (PageMax 1).
    EXPECT_TRUE(page->isMaximized());
}

TEST_F(MainFrameTest, DiskProfileLivesInTheStorageFolder) {
    EXPECT_TRUE(frame_->Profile()->isOffTheRecord());
    // The frame with its pages has to go before the next line replaces the engine whose profile
    // they use.
    frame_.reset();
    // The new engine is built before the assignment deletes the old one, so both exist for a
    // moment.
    engine_ = std::make_unique<BrowserEngine>(storage_.path());
    frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
    QWebEngineProfile* profile = frame_->Profile();
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_TRUE(profile->persistentStoragePath().startsWith(storage_.path()));
    EXPECT_TRUE(profile->cachePath().startsWith(storage_.path()));
    CChildFrame* page = frame_->OpenPage(1, 2, Url("/one.html"), nullptr, true);
    ASSERT_NE(page, nullptr);
    // Shows that the page really runs on the disk profile and not on some default one.
    EXPECT_EQ(page->View()->Page()->profile(), profile);
    ASSERT_TRUE(WaitForTitle(page, "Fixture One"));
}

TEST_F(MainFrameTest, BackgroundPageGetsItsTabAtItsFirstNavigation) {
    CChildFrame* front = frame_->OpenPage(1, 2, Url("/one.html"), nullptr, true);
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(WaitForTitle(front, "Fixture One"));

    // With false the window is returned hidden and without a tab, so PageCount stays at 1 until
    // its navigation begins.
    CChildFrame* back = frame_->OpenPage(1, 2, Url("/two.html"), nullptr, false);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, front);
    // -2 is the answer for a window that has no tab yet; a tab's index is 0 or more.
    EXPECT_EQ(frame_->FindTab(back), -2);
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(frame_->PageCount(), 1);

    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    EXPECT_GE(frame_->FindTab(back), 0);
    // The new tab is added at the end of the list, whatever page is active.
    EXPECT_EQ(frame_->Pages().back(), back);
    EXPECT_EQ(frame_->ActivePage(), front); // ActiveNew 0: the new page stays behind
    EXPECT_FALSE(back->View()->Core().isActive());
    ASSERT_TRUE(WaitForTitle(back, "Fixture Two"));
    // Checked again after the load, since finishing must not bring the page to the front either.
    EXPECT_EQ(frame_->ActivePage(), front);
}

TEST_F(MainFrameTest, FreshBlankWindowIsReused) {
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::BlankPage));
    ASSERT_EQ(frame_->PageCount(), 1);
    CChildFrame* blank = frame_->Pages().front();
    EXPECT_EQ(blank->View()->CurrentUrl(), "about:blank");
    // The load of about:blank has to be over, with progress back below 0, so that it does not mix
    // with the next navigation.
    ASSERT_TRUE(
        WaitFor([&] { return !blank->View()->IsLoading() && blank->View()->Core().progress() < 0; }));

    // The blank window already has a tab, so even a background open leaves the count at 1.
    CChildFrame* used = frame_->OpenPage(1, 2, Url("/one.html"), nullptr, false);
    EXPECT_EQ(used, blank);
    EXPECT_EQ(frame_->PageCount(), 1);
    ASSERT_TRUE(WaitForTitle(blank, "Fixture One"));

    // A window showing a page is no longer blank: the next URL gets a window of its own.
    CChildFrame* second = frame_->OpenPage(1, 2, Url("/two.html"), nullptr, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, blank);
    ASSERT_TRUE(WaitForTitle(second, "Fixture Two"));
    EXPECT_EQ(frame_->PageCount(), 2);

    // navigate 2 never reuses, even a fresh blank window.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::BlankPage));
    EXPECT_EQ(frame_->PageCount(), 3);
    // The window made just before is still blank, so reusing it would have left the count at 3.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::BlankPage));
    EXPECT_EQ(frame_->PageCount(), 4);
}

TEST_F(MainFrameTest, ForbiddenSchemesOpenNothing) {
    // Refusal does not depend on the text starting with the scheme: the second entry has spaces
    // before it, and the last is an http address with javascript: inside its query.
    const char* refused[] = {"javascript:alert(1)", "  vbscript:msgbox(1)",
                             "mailto:someone@example.test", "http://127.0.0.1/?next=javascript:x"};
    for (const char* url : refused) {
        EXPECT_EQ(frame_->OpenPage(1, 2, QString::fromLatin1(url), nullptr, true), nullptr) << url;
        EXPECT_EQ(frame_->OpenPage(2, 2, QString::fromLatin1(url), nullptr, true), nullptr) << url;
    }
    // PageCount counts tabs, and a background window has none before it navigates. The search
    // through the child windows is what finds such a window.
    EXPECT_EQ(frame_->PageCount(), 0);
    // Not even a hidden window was made.
    EXPECT_TRUE(frame_->findChildren<CChildFrame*>().isEmpty());
}

TEST_F(MainFrameTest, AddressBarNavigatesTheActivePage) {
    CChildFrame* page = frame_->OpenPage(1, 2, Url("/one.html"), nullptr, true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitForTitle(page, "Fixture One"));
    AddressBar* bar = frame_->Address();
    // As a user does: click into the bar, select what is there, type, and press a key. The
    // keys go to whatever has the focus then.
    auto type = [&](const QString& text, Qt::Key key = Qt::Key_Return,
                    Qt::KeyboardModifiers mods = {}) {
        // The click goes to the native main window at the bar's position, so Qt itself finds the
        // widget under it and moves the focus as for a real click.
        QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(frame_.get(), bar->rect().center()));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus may be on the bar or on a widget inside it, such as its line edit. A fatal
        // assertion here leaves the lambda, not the whole test.
        ASSERT_TRUE(focus == bar || bar->isAncestorOf(focus)) << focus->metaObject()->className();
        // Ctrl+A selects the old text so that typing replaces it. The focused widget is asked for
        // again at each step, in case a key has moved the focus.
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    };

    // A host and port typed without a scheme go to the engine as typed.
    const QString typed = QStringLiteral("127.0.0.1:%1/two.html").arg(server_.Port());
    type("  " + typed + " ");
    EXPECT_EQ(page->View()->CurrentUrl(), typed);
    ASSERT_TRUE(WaitForTitle(page, "Fixture Two"));
    EXPECT_EQ(frame_->PageCount(), 1);
    EXPECT_EQ(frame_->ActivePage(), page);
    ASSERT_EQ(bar->count(), 1);
    EXPECT_EQ(bar->itemText(0), typed);

    // The keypad's Enter does the same.
    type(Url("/one.html"), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(WaitForTitle(page, "Fixture One"));
    ASSERT_EQ(bar->count(), 2);
    // The newest address stands first in the list.
    EXPECT_EQ(bar->itemText(0), Url("/one.html"));

    // The same address in another case or with a trailing "/" is not listed twice.
    type(Url("/one.html").toUpper() + "/");
    EXPECT_EQ(bar->count(), 2);

    // A single word is a search, not an address: with no engine selected nothing is navigated.
    SearchBar::Of(*frame_)->SetEngines({{0, "e", "http://127.0.0.1:1/?q=%s", ""}});
    // Taken after the upper-case address was entered, so it holds whatever that left in the view.
    const QString before = page->View()->CurrentUrl();
    type("word");
    EXPECT_EQ(page->View()->CurrentUrl(), before);
    EXPECT_EQ(frame_->PageCount(), 1);
    EXPECT_EQ(bar->count(), 2);
}

TEST_F(MainFrameTest, AddressBarOpensAWindowWhenNoneIsActiveOrAskedTo) {
    AddressBar* bar = frame_->Address();
    // Text and key go straight to the line edit, so this test does not depend on the focus.
    bar->setEditText(Url("/one.html"));
    QTest::keyClick(bar->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(frame_->PageCount(), 1);
    CChildFrame* first = frame_->ActivePage();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitForTitle(first, "Fixture One"));

    // Takes effect on the running frame: the next address opens a window although a page is
    // active.
    settings_.AddressInNewWindow = 1;
    bar->setEditText(Url("/two.html"));
    QTest::keyClick(bar->lineEdit(), Qt::Key_Return);
    // The second window's tab is waited for, as it need not be there when the key press returns.
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    CChildFrame* second = frame_->Pages().back();
    EXPECT_NE(second, first);
    ASSERT_TRUE(WaitForTitle(second, "Fixture Two"));
    EXPECT_EQ(first->Title(), "Fixture One");
    // ActiveNewAddress 1 brings the page to the front even though ActiveNew is 0.
    EXPECT_EQ(frame_->ActivePage(), second); // ActiveNewAddress
}

TEST_F(MainFrameTest, HomePageCloseAndSwitching) {
    frame_->SetHomePage(Url("/home.html"));
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::HomePage));
    ASSERT_EQ(frame_->PageCount(), 1);
    CChildFrame* home = frame_->Pages().front();
    ASSERT_TRUE(WaitForTitle(home, "Fixture Home"));

    // Mode 2 gives each address its own window, so the tab order is home, one, two.
    CChildFrame* one = frame_->OpenPage(2, 2, Url("/one.html"), nullptr, true);
    CChildFrame* two = frame_->OpenPage(2, 2, Url("/two.html"), nullptr, true);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(frame_->PageCount(), 3);
    EXPECT_EQ(frame_->ActivePage(), two);

    // From index 2 the next window is index 0. The two steps back then go from 0 to 2 and from 2
    // to 1.
    frame_->Dispatcher().Execute(cmd::NextWindow); // wraps to the first
    EXPECT_EQ(frame_->ActivePage(), home);
    frame_->Dispatcher().Execute(cmd::PreviousWindow); // wraps to the last
    EXPECT_EQ(frame_->ActivePage(), two);
    frame_->Dispatcher().Execute(cmd::PreviousWindow);
    EXPECT_EQ(frame_->ActivePage(), one);
    EXPECT_TRUE(one->View()->Core().isActive());
    EXPECT_FALSE(two->View()->Core().isActive());

    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::Close));
    // Close marks the view as closing at once, but the tab goes later. After the wait below, the
    // pointer to this page must not be used.
    EXPECT_TRUE(one->View()->Core().closing());
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    // CloseSequence 2 (the default): the tab before the closed one takes over.
    EXPECT_EQ(frame_->ActivePage(), home);

    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::CloseAll));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 0; }));
    EXPECT_EQ(frame_->ActivePage(), nullptr);
    // With no page left the caption is the bare program name and the address bar is empty.
    EXPECT_EQ(frame_->windowTitle(), "Tessaline");
    EXPECT_TRUE(frame_->Address()->GetText().isEmpty());
}

TEST_F(MainFrameTest, OnlyWorkingCommandsAreEnabled) {
    const int working[] = {cmd::BlankPage, cmd::HomePage,   cmd::Close,          cmd::CloseAll,
                           cmd::AppExit,   cmd::SaveAs,     cmd::EditCopy,       cmd::Refresh,
                           cmd::Stop,      cmd::HideShow,   cmd::PreviousWindow, cmd::NextWindow,
                           cmd::LockTab,   cmd::RefreshAll, cmd::StopAll,
                           cmd::Up,        cmd::CurrentUpPage, cmd::CurrentRootPage,
                           cmd::OpenJumpUrl};
    // No page is open here, so page commands such as Close and Refresh are enabled even without
    // one.
    for (int id : working) {
        ASSERT_NE(frame_->Actions().Action(id), nullptr) << id;
        EXPECT_TRUE(frame_->Actions().Action(id)->isEnabled()) << id;
    }
    // Back and Forward wait for a page with a history; the rest are not built yet.
    const int notYet[] = {cmd::Back, cmd::Forward, cmd::SelectedText, cmd::StopOpenWindows};
    for (int id : notYet) {
        // A command that cannot run yet still has its action; it is disabled, not left out.
        ASSERT_NE(frame_->Actions().Action(id), nullptr) << id;
        EXPECT_FALSE(frame_->Actions().Action(id)->isEnabled()) << id;
    }
    EXPECT_FALSE(frame_->menuBar()->actions().isEmpty());
}

TEST_F(MainFrameTest, MenusFollowTheLanguage) {
    ASSERT_FALSE(frame_->menuBar()->actions().isEmpty());
    EXPECT_EQ(frame_->menuBar()->actions().front()->text(), "&File");

    // This local dies before the frame does, so the test ends by handing the frame the fixture's
    // language again.
    Language german;
    // X0 in [MenuMain] replaces the text of the first menu, so "&File" becomes "&Datei".
    german.SetText("[MenuMain]\r\nX0=&Datei\r\n]\r\n");
    ASSERT_TRUE(german.Active());
    frame_->RebuildMenus(german);
    ASSERT_FALSE(frame_->menuBar()->actions().isEmpty());
    EXPECT_EQ(frame_->menuBar()->actions().front()->text(), "&Datei");
    // The commands keep their handlers and states across the rebuild.
    EXPECT_TRUE(frame_->Actions().Action(cmd::BlankPage)->isEnabled());
    EXPECT_FALSE(frame_->Actions().Action(cmd::SelectedText)->isEnabled());
    frame_->RebuildMenus(language_); // the window keeps the language it is given
    EXPECT_EQ(frame_->menuBar()->actions().front()->text(), "&File");
}

TEST_F(MainFrameTest, CloseHandlerDecides) {
    int asked = 0;
    bool allow = false;
    // The handler refers to two locals of this test, so it may run only while the test body does.
    frame_->SetCloseHandler([&] {
        ++asked;
        return allow;
    });
    EXPECT_FALSE(frame_->close());
    EXPECT_TRUE(frame_->isVisible());
    allow = true;
    // AppExit asks the same handler as close(), which makes the count 2: one refusal and one
    // consent.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::AppExit));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(frame_->isVisible());
}

TEST_F(MainFrameTest, HidesOnlyWithAWayBack) {
    frame_->ShowHide(false);
    EXPECT_TRUE(frame_->isVisible()); // no tray icon, hot key or monitor window

    QWidget monitor;
    monitor.show();
    frame_->SetMonitorWindow(&monitor);
    frame_->ShowHide(false);
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_TRUE(monitor.isVisible());
    frame_->ShowHide(true);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_FALSE(frame_->IsMinimizedNow());

    // With the monitor window hidden, the tray icon is the way back that permits hiding.
    monitor.hide();
    frame_->SetTrayIconShown(true);
    frame_->ShowHide(false);
    EXPECT_FALSE(frame_->isVisible());
    frame_->BringToFront();
    EXPECT_TRUE(frame_->isVisible());
    // The monitor is a local that dies before the frame, so the frame must let go of it.
    frame_->SetMonitorWindow(nullptr);
}

// Console output of a page reaches the program's log only while Silent is off.
std::atomic<int> gJsMessages{0};
// A Qt message handler is a plain function without a context argument, so the counter and the
// handler to pass on to are kept outside the test.
QtMessageHandler gPreviousHandler = nullptr;
void CountJsMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The marker keeps other script messages out of the count. Whatever does not match goes on to
    // the earlier handler, so the rest of the log is kept.
    if (context.category && QByteArray(context.category) == "js" && text.contains("console-marker"))
        ++gJsMessages;
    else if (gPreviousHandler)
        gPreviousHandler(type, context, text);
}

TEST_F(MainFrameTest, SilentDropsConsoleMessages) {
    server_.Route("/console.html", Page("Console", "console.error('console-marker')"));
    gJsMessages = 0;
    gPreviousHandler = qInstallMessageHandler(CountJsMessages);

    settings_.Silent = 1;
    CChildFrame* page = frame_->OpenPage(2, 2, Url("/console.html"), nullptr, true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitForTitle(page, "Console"));
    // The load has to be over, and the script with it, before a count of 0 means that the message
    // was dropped.
    ASSERT_TRUE(WaitFor([&] { return !page->View()->IsLoading(); }));
    const int silentCount = gJsMessages;

    settings_.Silent = 0;
    // Reloading runs the script again in the same page, so the new Silent value has to work
    // without opening another window.
    page->View()->Refresh();
    const bool logged = WaitFor([&] { return gJsMessages > 0; });
    // The results are already in locals, so the earlier handler is back in place before they are
    // checked.
    qInstallMessageHandler(gPreviousHandler);
    EXPECT_EQ(silentCount, 0);
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace ravelo
