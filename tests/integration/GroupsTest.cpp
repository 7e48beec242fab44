// Groups on the real engine, offscreen, with a loopback server: the Groups menu driven by clicks
// at its items' positions, the save dialog by keys to its focused widget, and a whole run of
// ravelo that opens its startup group.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RaveloProcesses.h"
#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "groups/GroupFile.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Waits return as soon as their condition holds, so this bound in milliseconds costs time just
// when a test is about to fail.
constexpr int kWaitMs = 20000;

// The title doubles as the body text. The save test relies on the title: it waits for "three" and
// expects the first saved entry to be named "one".
QByteArray Page(const char* title) {
    return QByteArray("<!doctype html><html><head><title>") + title + "</title></head><body>" +
           title + "</body></html>";
}

// qWaitFor keeps the event loop turning between checks, so windows, timers and page loads go on
// while a test waits; a plain sleep would stall them.
bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    return QTest::qWaitFor(done, ms);
}

// The pop-up menu an action of a menu (or the menu bar) opens when clicked at its position.
QMenu* ClickOpen(QWidget* owner, QAction* action) {
    // An item without a sub-menu gives null, just like one whose menu did not show up, so callers
    // need a single null check.
    QMenu* sub = action->menu();
    if (!sub) return nullptr;
    // actionGeometry is declared by QMenuBar and by QMenu but not by their common base QWidget,
    // hence the two casts. The owner has to be one of these two and already on screen, or the
    // rectangle does not match what a click hits.
    QRect where;
    if (auto* bar = qobject_cast<QMenuBar*>(owner))
        where = bar->actionGeometry(action);
    else
        where = qobject_cast<QMenu*>(owner)->actionGeometry(action);
    // The pointer arrives on the item before the button goes down, as with a real mouse.
    QTest::mouseMove(owner, where.center());
    QTest::mouseClick(owner, Qt::LeftButton, {}, where.center());
    return WaitFor([&] { return sub->isVisible(); }, 5000) ? sub : nullptr;
}

// Compares the whole text, including any "&" and number prefix such as "01. ". The first match
// wins, and null means no such item.
QAction* FindAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Once a modal dialog holds the keyboard focus, runs `act` on it; a dialog still open afterwards
// is rejected so a test never hangs on it.
void WhenDialogHasFocus(std::function<void(QDialog*)> act) {
    // Polling works even when the dialog runs its own nested event loop inside the click that
    // opened it, because the timer fires there too. The timer has no parent and frees itself on
    // the tick that finds the dialog.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The actions type into QApplication::focusWidget(), so a dialog that is modal but has no
        // focus inside it yet is left for the next tick.
        if (!dialog || !QApplication::focusWidget() ||
            !dialog->isAncestorOf(QApplication::focusWidget()))
            return;
        // Stopped before act runs, so a tick that arrives while act handles events cannot start it
        // a second time. deleteLater is needed because the timer is still emitting its own signal
        // here.
        poll->stop();
        poll->deleteLater();
        act(dialog);
        if (auto* still = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the dialog stayed open";
            still->reject();
        }
    });
    poll->start();
}

// For items that open no sub-menu, so it waits for nothing. If the item leads to a modal dialog,
// WhenDialogHasFocus has to be armed first, as the click may not return until that dialog is
// closed.
void ClickItem(QMenu* menu, QAction* item) {
    const QPoint at = menu->actionGeometry(item).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
}

class GroupsTest : public ::testing::Test {
  protected:
    // The settings are filled in before the frame is built with them, and the engine comes before
    // the frame, which takes its profile. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        ASSERT_TRUE(storage_.isValid());
        ASSERT_TRUE(server_.Start());
        for (const char* name : {"one", "two", "three"})
            server_.Route(QStringLiteral("/%1.html").arg(name), Page(name));
        folder_ = fs::path(storage_.path().toStdString()) / "groups";
        fs::create_directories(folder_);
        settings_.GroupFolder = folder_.string() + "/";
        settings_.ActiveNew = 0;
        // The save test runs cmd::CloseAll and then just waits for the page count to reach 0, with
        // nothing set up to answer a question.
        settings_.ConfirmCloseAll = 0;
        settings_.Silent = 1;
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
        // Clicks go to item positions, so the window has to be laid out and on screen before a
        // test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        frame_->RebuildGroupsMenu();
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with a menu still open; it is closed while its window
        // exists.
        if (auto* open = QApplication::activePopupWidget()) open->close();
        // The frame goes before the engine whose profile it was given. Events still queued are
        // then handled here and not in the next test.
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }
    // Tests open this string and later compare it with the saved file and with the address a page
    // reports.
    QString Url(const char* path) const {
        return server_.Url(QString::fromLatin1(path)).toString();
    }
    // Finds the menu by its place in the bar, so a changed title does not matter but a changed
    // menu order does. Null when it did not open.
    QMenu* OpenGroupsMenu() {
        QMenuBar* bar = frame_->menuBar();
        return ClickOpen(bar, bar->actions().at(menupos::Groups));
    }
    // Follows the order of Pages(), so comparing the list checks the order of the tabs as well as
    // their addresses.
    QStringList OpenUrls() const {
        QStringList urls;
        for (CChildFrame* page : frame_->Pages())
            urls << QString::fromStdString(page->View()->Core().currentUrl());
        return urls;
    }

    QTemporaryDir storage_;
    test::TestHttpServer server_;
    fs::path folder_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(GroupsTest, GroupSavedFromThreeTabsOpensTheSameThreePages) {
    const QStringList pages = {Url("/one.html"), Url("/two.html"), Url("/three.html")};
    for (const QString& url : pages)
        ASSERT_NE(frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, url, nullptr, true),
                  nullptr);
    // The size test comes first so that open[2] is read only when it exists. Loading has to be
    // over because the page titles become the entry names of the group.
    ASSERT_TRUE(WaitFor([&] {
        const auto open = frame_->Pages();
        return open.size() == 3 && open[2]->Title() == "three" && !frame_->AnyPageLoading();
    }));

    // The user picks "&Save Windows As Group...", types a name over the time stamp and presses
    // Enter in the dialog.
    QMenu* groups = OpenGroupsMenu();
    ASSERT_NE(groups, nullptr);
    bool sawDialog = false;
    // Armed before the click below. The lambda refers to local variables, so the test must not
    // move on until it has run.
    WhenDialogHasFocus([&](QDialog* dialog) {
        sawDialog = true;
        EXPECT_EQ(dialog->windowTitle(), "Select URL");
        // The time stamp is preset and selected, so typing replaces it.
        auto* combo = dialog->findChild<QComboBox*>();
        // A text such as "05_17-09.30.00" fits the pattern. The null check on combo turns a
        // missing box into a failed check and not a crash.
        EXPECT_TRUE(combo && QRegularExpression("^\\d\\d_\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d$")
                                 .match(combo->currentText())
                                 .hasMatch());
        QTest::keyClicks(QApplication::focusWidget(), "Three tabs");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    ClickItem(groups, groups->actions().at(1));
    // Both halves are needed: no modal widget is also the state before the dialog appears, and
    // sawDialog is already true while it is still open.
    ASSERT_TRUE(WaitFor([&] { return sawDialog && !QApplication::activeModalWidget(); }));

    // Read back from disk, which shows that the typed name became the file name with ".cgp" added.
    const auto saved = ReadGroupEntries(folder_ / "Three tabs.cgp");
    ASSERT_EQ(saved.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QString::fromStdString(saved[i].url), pages[i]);
    EXPECT_EQ(saved[0].name, "one");

    // Every window closed, the group opens from its sub-menu.
    frame_->Dispatcher().Execute(cmd::CloseAll);
    // Without this wait the old tabs could satisfy the address check further down before the group
    // has opened anything.
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 0; }));
    groups = OpenGroupsMenu();
    ASSERT_NE(groups, nullptr);
    // The menu puts a two-digit position before the group name, so the sole group gets "01. ".
    QAction* group = FindAction(groups, "01. Three tabs");
    ASSERT_NE(group, nullptr);
    QMenu* members = ClickOpen(groups, group);
    ASSERT_NE(members, nullptr);
    const auto items = members->actions();
    ASSERT_EQ(items.size(), 6); // add, open all, separator, three members
    EXPECT_EQ(items[0]->text(), "Add URL to this Group...");
    EXPECT_EQ(items[3]->text(), "one");
    EXPECT_TRUE(items[5]->isChecked());
    ClickItem(members, items[1]);
    ASSERT_TRUE(WaitFor([&] { return OpenUrls() == pages; })) << OpenUrls().join(' ').toStdString();
    // An address can already match while its page is still loading; the titles come from the
    // served documents and show that the pages arrived.
    ASSERT_TRUE(WaitFor([&] {
        const auto open = frame_->Pages();
        return open.size() == 3 && open[0]->Title() == "one" && open[1]->Title() == "two" &&
               open[2]->Title() == "three";
    }));
}

TEST_F(GroupsTest, AddToGroupPopupShowsEmptyWithoutGroups) {
    // Returns an empty list when a menu does not open, which differs from both expected lists and
    // so fails the comparison.
    const auto popupTexts = [&]() {
        QStringList texts;
        QMenu* groups = OpenGroupsMenu();
        if (!groups) return texts;
        QMenu* add = ClickOpen(groups, groups->actions().at(menupos::GroupsAddToGroup));
        if (!add) return texts;
        for (QAction* a : add->actions())
            texts << a->text() + (a->isEnabled() ? "" : " (grayed)");
        // The second call has to start from a closed menu, since an open pop-up would receive the
        // click meant for the menu bar.
        groups->close();
        return texts;
    };
    EXPECT_EQ(popupTexts(), QStringList{"Empty (grayed)"});
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before the menu is rebuilt from the folder.
    std::ofstream(folder_ / "Only.cgp", std::ios::binary) << "[Group]\r\nname0=a\r\nurl0=x\r\n";
    frame_->RebuildGroupsMenu();
    EXPECT_EQ(popupTexts(), QStringList{"01. Only"});
}

TEST(GroupsProcessTest, StartModeFiveOpensTheStartGroup) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TestHttpServer server;
    ASSERT_TRUE(server.Start());
    for (const char* name : {"a", "b", "c"})
        server.Route(QStringLiteral("/%1.html").arg(name), Page(name));
    const fs::path root = dir.path().toStdString();
    const fs::path user = root / "User";
    const fs::path groups = root / "groups";
    fs::create_directories(user);
    fs::create_directories(groups);
    std::ofstream(user / "Ravelo.ini", std::ios::binary)
        << "[Settings]\r\nUseLngFile=0\r\nStartupMode=5\r\nStartGroup=Start\r\nGroupPath="
        << groups.string() << "\r\nConfirmExit=1\r\nConfirmExitDowning=0\r\n";
    // b is unchecked and lies between the two that open.
    std::ofstream(groups / "Start.cgp", std::ios::binary)
        << "[Group]\r\nname0=a\r\nurl0=" << server.Url("/a.html").toString().toStdString()
        << "\r\nname1=b\r\nurl1=" << server.Url("/b.html").toString().toStdString()
        << "\r\nstate1=0\r\nname2=c\r\nurl2=" << server.Url("/c.html").toString().toStdString()
        << "\r\n";
    // Declared after the folder and the server, so it is destroyed before them.
    test::RaveloProcesses runs(user, root);
    // No URL is passed, so requests for the pages can come only from the startup group.
    QProcess* run = runs.Launch({});
    ASSERT_TRUE(runs.WaitReady(run));
    // The entries for a and c have no state line and must open all the same, so a missing state
    // counts as checked.
    EXPECT_TRUE(
        WaitFor([&] { return server.Hits("/a.html") >= 1 && server.Hits("/c.html") >= 1; }, 30000))
        << run->readAllStandardError().toStdString();
    // Checked after the other two pages were requested; earlier, a count of 0 would prove nothing.
    EXPECT_EQ(server.Hits("/b.html"), 0);
    EXPECT_TRUE(test::RaveloProcesses::Terminate(run));
}

} // namespace
} // namespace ravelo
