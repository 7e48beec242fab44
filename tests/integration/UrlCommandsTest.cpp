// Typed addresses with modifiers, Up, Current Up and Root Page and the Up drop-down in the main
// window, with real pages from a loopback server, offscreen.
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>
#include <gtest/gtest.h>
#include <memory>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/SearchBar.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

// Upper limit for one wait. QTest::qWaitFor returns as soon as its condition holds, so a passing
// wait costs less.
constexpr int kLoadTimeoutMs = 20000;

// The tests recognise a loaded page by its title, so routes that must be told apart need different
// titles.
QByteArray Page(const char* title) {
    return QByteArray("<!doctype html><html><head><title>") + title + "</title></head><body>" +
           title + "</body></html>";
}

// Gives each test its own server, engine and window. Tests change settings_ after the window is
// built and expect the next command to follow, so settings_ must outlive frame_; the member order
// sees to that.
class UrlCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        server_.Route("/", Page("Root"));
        server_.Route("/d/", Page("Folder D"));
        server_.Route("/d/e/", Page("Folder E"));
        server_.Route("/d/e/f.html", Page("File F"));
        server_.Route("/one.html", Page("Fixture One"));
        server_.Route("/two.html", Page("Fixture Two"));
        server_.Route("/proxy", Page("Proxied"));
        settings_.PageMax = 1;
        settings_.ActiveNew = 0;
        settings_.ActiveFileNew = 1;
        settings_.ActiveNewAddress = 1;
        settings_.AddressInNewWindow = 0;
        settings_.LinkInNewWindow = 0;
        settings_.OpenFolderOut = 0; // nothing goes to the desktop here
        settings_.FtpOpenType = 0;
        settings_.ConfirmCloseAll = 0;
        settings_.Silent = 1;
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
    }

    void TearDown() override {
        // The window was built on the engine's profile, so it goes before the engine.
        // processEvents then delivers what the teardown has posted.
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    // Runs the event loop while it waits, which the loopback server needs because it answers on
    // this same thread. False means the time ran out.
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kLoadTimeoutMs);
    }
    // A null page cannot meet the condition, so the call then uses up the whole timeout and
    // returns false.
    static bool WaitForTitle(CChildFrame* page, const QString& title) {
        return WaitFor([&] { return page && page->Title() == title; });
    }
    QString Url(const char* path) const {
        return server_.Url(QString::fromLatin1(path)).toString();
    }
    // Null when no page came or when the expected title did not appear in time, so one ASSERT_NE
    // in the caller covers both.
    CChildFrame* OpenAt(const char* path, const char* title) {
        CChildFrame* page = frame_->OpenPage(1, 2, Url(path), nullptr, true);
        if (!page || !WaitForTitle(page, title)) return nullptr;
        return page;
    }
    // The address bar takes the focus as F6 or a click gives it; the keys go to whatever has
    // the focus then.
    void Type(const QString& text, Qt::KeyboardModifiers mods) {
        frame_->Address()->setFocus();
        // Ctrl+A selects the address already there, so the typed text replaces it. The modifiers
        // go with Return alone, not with the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, mods);
    }

    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(UrlCommandsTest, UpGoesOneLevelInTheSameView) {
    CChildFrame* page = OpenAt("/d/e/f.html", "File F");
    ASSERT_NE(page, nullptr);
    // From a file, Up leads to its folder: /d/e/f.html gives /d/e/, and the next Up gives /d/.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::Up));
    ASSERT_TRUE(WaitForTitle(page, "Folder E"));
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::Up));
    ASSERT_TRUE(WaitForTitle(page, "Folder D"));
    EXPECT_EQ(frame_->PageCount(), 1);

    // With LinkInNewWindow the parent opens in a page window of its own.
    settings_.LinkInNewWindow = 1;
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::Up));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    EXPECT_EQ(page->Title(), "Folder D");
    // The window count can reach 2 before the request for / arrives, so the hit is waited for as
    // well.
    EXPECT_TRUE(WaitFor([&] { return server_.Hits("/") >= 1; }));
}

TEST_F(UrlCommandsTest, CurrentUpAndRootPagesOpenNewWindows) {
    CChildFrame* page = OpenAt("/d/e/f.html", "File F");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::CurrentUpPage));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    CChildFrame* up = frame_->ActivePage(); // ActiveFileNew brings it forward
    ASSERT_NE(up, page);
    ASSERT_TRUE(WaitForTitle(up, "Folder E"));

    // The active page is now /d/e/ in the second window, and the root is taken from there. The
    // third window shows it while the first stays on File F.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::CurrentRootPage));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 3; }));
    ASSERT_TRUE(WaitForTitle(frame_->ActivePage(), "Root"));
    EXPECT_EQ(page->Title(), "File F");
}

TEST_F(UrlCommandsTest, UpMenuListsTheParentsAndGoesToOne) {
    CChildFrame* page = OpenAt("/d/e/f.html", "File F");
    ASSERT_NE(page, nullptr);
    QMenu menu;
    frame_->FillUpMenu(&menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text();
    // Nearest parent first, down to the root; the current file itself is not listed.
    EXPECT_EQ(texts, (QStringList{Url("/d/e/"), Url("/d/"), Url("/")}));
    ASSERT_EQ(menu.actions().size(), 3);
    menu.actions()[1]->trigger();
    ASSERT_TRUE(WaitForTitle(page, "Folder D"));
}

TEST_F(UrlCommandsTest, ModifiersWrapTheTypedWordInTheDomainAffixes) {
    CChildFrame* page = OpenAt("/d/", "Folder D");
    ASSERT_NE(page, nullptr);
    const std::string host = Url("/").toStdString();
    settings_.CE1 = host;
    settings_.CE2 = ".html";
    // The prefix ends in "t", so "wo" becomes /two.html. With the Ctrl pair it would be /wo.html,
    // which has no route, so the title shows which pair was used.
    settings_.CSE1 = host + "t";
    settings_.CSE2 = ".html";
    Type("one", Qt::ControlModifier);
    ASSERT_TRUE(WaitForTitle(page, "Fixture One"));
    EXPECT_EQ(frame_->Address()->itemText(0), Url("/one.html"));
    Type("wo", Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitForTitle(page, "Fixture Two"));
    // A plain word is a search; with no engine selected nothing navigates.
    SearchBar::Of(*frame_)->SetEngines({{0, "e", "http://127.0.0.1:1/?q=%s", ""}});
    Type("one", {});
    EXPECT_EQ(page->View()->Core().currentUrl(), Url("/two.html").toStdString());
    EXPECT_EQ(frame_->PageCount(), 1);
}

TEST_F(UrlCommandsTest, AltOpensANewWindowThatKeepsTheWebProxy) {
    CChildFrame* page = OpenAt("/d/", "Folder D");
    ASSERT_NE(page, nullptr);
    // The %s marks where the template takes the address. The title "Proxied" later shows that the
    // request went through it, since a direct load would show "Fixture One".
    const std::string proxy = Url("/proxy?u=").toStdString() + "%s";
    page->View()->Core().SetWebProxy(true, proxy);
    Type(Url("/one.html"), Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    CChildFrame* fresh = frame_->ActivePage();
    ASSERT_NE(fresh, page);
    EXPECT_TRUE(fresh->View()->Core().webProxyOn());
    EXPECT_EQ(fresh->View()->Core().webProxyTemplate(), proxy);
    EXPECT_TRUE(WaitForTitle(fresh, "Proxied"));
    EXPECT_EQ(page->Title(), "Folder D");
}

} // namespace
} // namespace ravelo
