// The "F&avorites" menu of the main window with a real favorites folder and order record,
// offscreen: the recorded order, sub-menus filled when opened, highlighting, opening a favorite
// and "Add URL Here..." driven through the dialog as a user does.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "RaveloProcesses.h"
#include "TestHttpServer.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "base/IniFile.h"
#include "favorites/MenuOrder.h"
#include "favorites/qt/AddUrlHereDialog.h"
#include "favorites/qt/FavoritesMenus.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "view/qt/BrowserEngine.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// An upper limit, not a delay: a wait ends as soon as its condition holds, so the full 20 seconds
// pass only when a check is about to fail.
constexpr int kWaitMs = 20000;

QByteArray Page(const char* title) {
    return QByteArray("<!doctype html><html><head><title>") + title + "</title></head><body>" +
           title + "</body></html>";
}

// Runs events until the condition holds and returns false on timeout. Callers must assert on the
// result, since a timeout does not stop the test by itself.
bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kWaitMs);
}

// What the menu shows from position 4 on: texts as drawn, "-" for separators.
QStringList Shown(const QMenu* menu, int from) {
    // Positions are those of the action list, separators included, so from = 4 skips the first
    // four entries. A start past the end gives an empty list. Only a doubled "&&" is turned into
    // "&"; a single mnemonic mark stays, which is why expected texts read "&Organize
    // Favorites...".
    QStringList out;
    const auto actions = menu->actions();
    for (int i = from; i < actions.size(); ++i)
        out << (actions[i]->isSeparator()
                    ? QStringLiteral("-")
                    : QString(actions[i]->text())
                          .replace(QStringLiteral("&&"), QStringLiteral("&")));
    return out;
}

// Compares the raw action text, so the caller must spell out mnemonic marks, as in "&Reset
// Favorites Order". The first match wins, and nullptr means the menu has no such entry.
QAction* Item(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Runs the real main window over a temporary favorites folder, an order record kept in an ini file
// and a local web server. Each test gets a fresh set, so orders and files changed by one test do
// not reach the next.
class FavoritesMenuWindowTest : public ::testing::Test {
  protected:
    // The order matters: the server must run before the shortcuts are written, because their URLs
    // contain its address, and the files and the order record must be there before StartFavorites
    // is called.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString());
        fav_ = user_ / "Favorites";
        ASSERT_TRUE(server_.Start());
        server_.Route(QStringLiteral("/b.html"), Page("Page B"));
        server_.Route(QStringLiteral("/t.html"), Page("a:b"));
        fs::create_directories(fav_ / "Sub");
        Shortcut(fav_ / "b.url", "/b.html");
        Shortcut(fav_ / "A.url", "/a.html");
        // The content is no real link. The entry is still expected in the menu as "c", so listing
        // must not depend on resolving it.
        std::ofstream(fav_ / "c.lnk") << "not resolvable";
        Shortcut(fav_ / "Sub" / "inner.url", "/inner.html");
        // The user arranged c, then b; A came later.
        const std::vector<OrderItem> order{{"c.lnk", false}, {"b.url", false}};
        // The empty name stands for the favorites folder itself. "Sub" and "A.url" are left out of
        // the record so that the menu also has unrecorded entries to place.
        ASSERT_TRUE(WriteFolderOrder(registry_, "", order));

        settings_.UseDefaultFavPath = 1;
        settings_.FavInNewWindow = 1;
        settings_.ActiveNew = 1;
        settings_.PageMax = 1;
        settings_.Silent = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.SetRegistry(&registry_);
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->StartFavorites(user_.string() + "/", &registry_);
        frame_->resize(1000, 700);
        frame_->show();
        frame_->activateWindow();
        // The tests find their target through QApplication::focusWidget(), which needs an active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    }

    // A failed assertion can leave a menu open, with a sub-menu on top of it, so popups are closed
    // one by one until none is left. The window goes before the engine because it was built on the
    // engine's profile.
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    void Shortcut(const fs::path& file, const char* path) {
        std::ofstream(file) << "[InternetShortcut]\nURL="
                            << server_.Url(QString::fromLatin1(path)).toString().toStdString()
                            << "\n";
    }
    // Opens "F&avorites" with a click on the menu bar.
    QMenu* OpenFavoritesMenu() {
        // Returns the menu only once it is visible, and nullptr if there is none or it did not
        // open in time, so callers check the pointer before using positions inside it.
        QMenu* menu = frame_->Favorites()->FavoritesMenu();
        if (!menu) return nullptr;
        QMenuBar* bar = frame_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        return WaitFor([&] { return menu->isVisible(); }) ? menu : nullptr;
    }

    QTemporaryDir dir_;
    fs::path user_, fav_;
    test::TestHttpServer server_;
    // Its initializer reads dir_, so it must be declared after dir_. It also stands before
    // settings_ and frame_, which are given its address and are therefore destroyed first.
    IniRegistryStore registry_{fs::path(dir_.path().toStdString()) / "Registry.ini"};
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FavoritesMenuWindowTest, TheMenuShowsTheRecordedOrderAndOpensAFavorite) {
    QMenu* menu = OpenFavoritesMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Shown(menu, 0).mid(0, 3),
              (QStringList{"&Add To Favorites...\tCtrl+D", "&Organize Favorites...",
                           "&Reset Favorites Order"}));
    // The recorded entries first, then the other folders, then the other favorites.
    EXPECT_EQ(Shown(menu, 4),
              (QStringList{"Add URL Here...", "Open All URL", "-", "c", "b", "Sub", "A"}));

    // The folder's own menu is filled when it opens.
    QAction* sub = Item(menu, QStringLiteral("Sub"));
    ASSERT_TRUE(sub && sub->menu());
    // Empty before the click and filled after it: together the two checks show that the content is
    // made on opening.
    EXPECT_TRUE(sub->menu()->actions().isEmpty());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(sub).center());
    ASSERT_TRUE(WaitFor([&] { return sub->menu()->isVisible(); }));
    EXPECT_EQ(Shown(sub->menu(), 0),
              (QStringList{"Add URL Here...", "Open All URL", "-", "inner"}));

    // Highlighting a favorite shows its URL.
    QAction* b = Item(menu, QStringLiteral("b"));
    ASSERT_NE(b, nullptr);
    QTest::mouseMove(menu, menu->actionGeometry(b).center());
    const QString bUrl = server_.Url(QStringLiteral("/b.html")).toString();
    ASSERT_TRUE(WaitFor([&] { return frame_->statusBar()->currentMessage() == bUrl; }));

    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(b).center());
    // ActivePage() may still be null while the new page is being opened, so it is tested before
    // its title is read.
    ASSERT_TRUE(WaitFor([&] {
        return frame_->ActivePage() && frame_->ActivePage()->Title() == QLatin1String("Page B");
    }));
    EXPECT_EQ(server_.Hits(QStringLiteral("/b.html")), 1);
}

TEST_F(FavoritesMenuWindowTest, AddUrlHereForATitleWithAColonWritesACleanName) {
    CChildFrame* page =
        frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                         server_.Url(QStringLiteral("/t.html")).toString(), nullptr, true);
    ASSERT_NE(page, nullptr);
    // The dialog's name is expected to come from the page title, so the title must have arrived
    // before the menu is used.
    ASSERT_TRUE(WaitFor([&] { return page->Title() == QLatin1String("a:b"); }));
    QMenu* menu = OpenFavoritesMenu();
    ASSERT_NE(menu, nullptr);
    QMenu* sub = Item(menu, QStringLiteral("Sub"))->menu();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                      menu->actionGeometry(sub->menuAction()).center());
    ASSERT_TRUE(WaitFor([&] { return sub->isVisible(); }));
    QAction* here = Item(sub, QStringLiteral("Add URL Here..."));
    ASSERT_NE(here, nullptr);

    // The dialog comes up modal: the user checks the name and presses Enter in it.
    QString shownName;
    bool answered = false;
    // The timer has to run before the click that opens the dialog, because a modal dialog can keep
    // that click from returning until it is closed.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<AddUrlHereDialog*>(QApplication::activeModalWidget());
        auto* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The dialog can be up before its edit field has the focus; an Enter sent then would miss
        // it. The answered flag keeps later ticks from sending a second Enter.
        if (!dialog || !focus || !dialog->isAncestorOf(focus) || answered) return;
        answered = true;
        shownName = focus->text();
        QTest::keyClick(focus, Qt::Key_Return);
    });
    poll.start();
    QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, sub->actionGeometry(here).center());
    // Waits for the dialog to be gone as well, since Enter is only the start of the confirmation.
    // The title "a:b" gives the name "a_b" and so the file "Sub/a_b.url".
    ASSERT_TRUE(WaitFor([&] { return answered && !QApplication::activeModalWidget(); }));
    poll.stop();
    EXPECT_EQ(shownName, QStringLiteral("a_b"));
    const fs::path written = fav_ / "Sub" / "a_b.url";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(IniFile(written).GetString("InternetShortcut", "URL"),
              server_.Url(QStringLiteral("/t.html")).toString().toStdString());
    // "none" is the fallback for a missing key, so this checks that no Property entry was written.
    EXPECT_EQ(IniFile(written).GetString("InternetShortcut", "Property", "none"), "none");
    EXPECT_EQ(settings_.FavoritesMenuDirty, 1);

    // The next rebuild lists it.
    frame_->Favorites()->Rebuild(1);
    // Items are compared by full path, and the new file lies in "Sub", so the model must hold the
    // favorites of subfolders too.
    const FavoritesMenuModel& model = frame_->Favorites()->Model();
    bool listed = false;
    for (const fs::path& item : model.items)
        listed = listed || item == written;
    EXPECT_TRUE(listed);
}

TEST_F(FavoritesMenuWindowTest, ResetFavoritesOrderAsksAndForgetsTheRecords) {
    // A second record, for a subfolder, shows that the reset reaches below the top folder.
    ASSERT_TRUE(WriteFolderOrder(registry_, "Sub", std::vector<OrderItem>{{"inner.url", false}}));
    QMenu* menu = OpenFavoritesMenu();
    ASSERT_NE(menu, nullptr);
    QAction* reset = Item(menu, QStringLiteral("&Reset Favorites Order"));
    ASSERT_NE(reset, nullptr);
    QString question;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The stored text doubles as the "already answered" mark, so the key is sent once although
        // the timer goes on ticking.
        if (!box || !question.isEmpty()) return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !box->isAncestorOf(focus)) return;
        question = box->text();
        // Alt+Y is the mnemonic of the Yes button, so the answer takes the keyboard path.
        QTest::keyClick(focus, Qt::Key_Y, Qt::AltModifier);
    });
    poll.start();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(reset).center());
    ASSERT_TRUE(WaitFor([&] { return !question.isEmpty() && !QApplication::activeModalWidget(); }));
    poll.stop();
    EXPECT_EQ(question, QStringLiteral("Do you want to Reset Favorites Order ?"));
    EXPECT_FALSE(ReadFolderOrder(registry_, ""));
    EXPECT_FALSE(ReadFolderOrder(registry_, "Sub"));
    EXPECT_EQ(settings_.FavoritesMenuDirty, 1);
    frame_->Favorites()->Rebuild(1);
    QMenu* again = OpenFavoritesMenu();
    ASSERT_NE(again, nullptr);
    // Without records the folder comes first and the favorites follow by name: "c, b, Sub, A" has
    // become "Sub, A, b, c".
    EXPECT_EQ(Shown(again, 4),
              (QStringList{"Add URL Here...", "Open All URL", "-", "Sub", "A", "b", "c"}));
}

// The startup folder of start mode 4 opens every favorite in it, in the built program.
TEST(FavoritesStartupFolder, StartModeFourOpensTheFolderAsABatch) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TestHttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route(QStringLiteral("/one.html"), Page("One"));
    server.Route(QStringLiteral("/two.html"), Page("Two"));
    server.Route(QStringLiteral("/sub.html"), Page("Sub"));
    const fs::path base(dir.path().toStdString());
    const fs::path user = base / "User", start = base / "Start";
    fs::create_directories(start / "Sub");
    fs::create_directories(user);
    // Writes the same kind of shortcut as the fixture does, with the address of this test's own
    // server.
    const auto shortcut = [&](const fs::path& file, const char* path) {
        std::ofstream(file) << "[InternetShortcut]\nURL="
                            << server.Url(QString::fromLatin1(path)).toString().toStdString()
                            << "\n";
    };
    shortcut(start / "one.url", "/one.html");
    shortcut(start / "two.url", "/two.html");
    shortcut(start / "Sub" / "sub.url", "/sub.html");
    std::ofstream(user / "Ravelo.ini", std::ios::binary)
        << "[Settings]\r\nUseLngFile=0\r\nStartupMode=4\r\nConfirmExit=1\r\n"
           "ConfirmExitDowning=0\r\nStartFolder="
        << start.string() << "/\r\n";
    test::RaveloProcesses runs(user, base);
    QProcess* p = runs.Launch({});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // At least one request for each page is enough; the order in which the two arrive is
            // left open.
            return server.Hits(QStringLiteral("/one.html")) >= 1 &&
                   server.Hits(QStringLiteral("/two.html")) >= 1;
        },
        test::RaveloProcesses::kStartTimeoutMs));
    ASSERT_TRUE(runs.WaitReady(p));
    // Checked only after both pages were requested and the program is ready, as a zero count at an
    // earlier moment would say little.
    EXPECT_EQ(server.Hits(QStringLiteral("/sub.html")), 0) << "subfolders are not opened";
    // ConfirmExit is 1 in the settings written above, yet the run must end without anyone to
    // answer a question.
    EXPECT_TRUE(test::RaveloProcesses::Terminate(p));
}

} // namespace
} // namespace ravelo
