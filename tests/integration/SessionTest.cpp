// Closed pages and sessions on the real engine: the closed-page ring and its undo commands, the
// snapshot of the running session, working offline, and whole runs of ravelo that end by
// SIGKILL and are offered back at the next start.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RaveloProcesses.h"
#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/OptionsDialog.h"
#include "app/qt/RaveloApp.h"
#include "base/IniFile.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "session/SessionFiles.h"
#include "session/qt/PageManagerDialog.h"
#include "session/qt/StartPage.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"
#include <QHeaderView>
#include <QRadioButton>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// An upper limit, not a delay: a wait ends as soon as its condition holds, so a generous value
// costs time only when a test fails.
constexpr int kLoadTimeoutMs = 20000;
constexpr int kStartTimeoutMs = 60000;
// One snapshot cycle is 41 ticks of 750 ms; a loaded machine may stretch it.
constexpr int kSnapshotTimeoutMs = 90000;

// Runs the event loop of this process while it polls, so page loads, timers and posted events go
// on during the wait. The result is false on a timeout, and the tests wrap it in ASSERT_TRUE.
bool WaitFor(const std::function<bool()>& done, int ms = kLoadTimeoutMs) {
    return QTest::qWaitFor(done, ms);
}

// The title is how the tests tell that the right document has arrived. It goes into the markup
// unescaped, so it has to be plain text.
QByteArray Page(const QString& title) {
    return "<!doctype html><title>" + title.toUtf8() + "</title><body>page</body>";
}

// ---------------------------------------------------------------------------------------------
// The main window in this process

class SessionWindowTest : public ::testing::Test {
  protected:
    // The order counts: the settings get their values and their registry store before the main
    // window is built on them, and the engine comes first because the window takes its profile.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString());
        ASSERT_TRUE(server_.Start());
        // Gives /p0.html to /p29.html the titles P0 to P29, more than the 24 pages that the
        // largest test opens.
        for (int i = 0; i < 30; ++i)
            server_.Route(Path(i), Page(QStringLiteral("P%1").arg(i)));
        // With the close questions off, a page can close without someone having to answer a
        // dialog.
        settings_.ActiveNew = 0;
        settings_.ConfirmCloseAll = 0;
        settings_.ConfirmCloseLock = 0;
        settings_.KeepOnePage = 0;
        settings_.Silent = 1;
        // The registry of these tests is an ini file in the temporary folder, so what the window
        // writes under HKEY_CURRENT_USER stays inside the test.
        registry_ = std::make_unique<IniRegistryStore>(user_ / "Registry.ini");
        settings_.SetRegistry(registry_.get());
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        // The folder where the tests look for LastClose.ini, Visiting.ini and LastVisit.ini.
        frame_->SetSessionFolder(user_);
        frame_->resize(900, 700);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        // The tests send their shortcuts to this window, and the snapshot counter runs only while
        // it is active, so no test may begin before activation is confirmed.
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    }
    void TearDown() override {
        // The window goes before the engine because its pages use the engine's profile. Doing it
        // here, not in the destructor, leaves the settings, the language and the server alive
        // while the remaining events run.
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    static QString Path(int i) { return QStringLiteral("/p%1.html").arg(i); }
    QString Url(int i) const { return server_.Url(Path(i)).toString(); }

    // Opens pages i = from .. to - 1 at the end of the strip, each loaded before the next.
    void OpenLoaded(int from, int to) {
        // With 0 here new pages go to the end of the strip, so tab order equals the order of i.
        // The old value comes back afterwards because the window works on this same settings
        // object.
        const int keep = settings_.NewSequence;
        settings_.NewSequence = 0;
        for (int i = from; i < to; ++i) {
            CChildFrame* page =
                frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, Url(i), nullptr, true);
            ASSERT_NE(page, nullptr);
            const QString title = QStringLiteral("P%1").arg(i);
            // Both conditions are needed: the title can be set while the page is still loading,
            // and the closed-page menu later shows this title.
            ASSERT_TRUE(WaitFor([&] {
                return page->Title() == title && !page->View()->IsLoading();
            })) << i;
        }
        settings_.NewSequence = keep;
        // The count is right only if no page was open before the call: OpenLoaded(0, 24) must
        // leave exactly 24.
        ASSERT_EQ(frame_->PageCount(), to - from);
    }

    // Closes the first tab until none is left: the pages close in tab order.
    void CloseAllOneByOne() {
        while (frame_->PageCount() > 0) {
            // Closing finishes later, in the event loop. Without waiting for the count to fall,
            // the next round could take the same first page again.
            const int before = frame_->PageCount();
            frame_->ClosePage(frame_->Pages().front());
            ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() < before; }));
        }
    }

    // Finds the menu by position, not by caption, so the menupos constants have to agree with the
    // order in which the menu bar and the View menu are built.
    QMenu* UndoCloseMenu() const {
        QMenu* view = frame_->menuBar()->actions()[menupos::View]->menu();
        return view->actions()[menupos::ViewUndoClose]->menu();
    }
    // The closed pages the menu offers, top to bottom.
    QStringList UndoCloseEntries() const {
        // Skips the fixed commands at the top of the menu. With an empty ring the loop body does
        // not run and the list is empty.
        QStringList texts;
        const auto actions = UndoCloseMenu()->actions();
        for (qsizetype i = menupos::UndoCloseEntriesFrom; i < actions.size(); ++i)
            texts << actions[i]->text();
        return texts;
    }
    // The command number keeps a fixed menu item with the same caption from matching, since an
    // action without the property counts as 0. Of two closed pages with equal titles the upper one
    // is returned, and without a match the result is null.
    QAction* UndoCloseEntry(const QString& text) const {
        for (QAction* a : UndoCloseMenu()->actions())
            if (a->text() == text && a->property("commandId").toInt() >= cmd::ClosedPageFirst)
                return a;
        return nullptr;
    }
    // The page windows' URLs in tab order.
    QStringList OpenUrls() const {
        QStringList urls;
        for (CChildFrame* page : frame_->Pages())
            urls << QString::fromStdString(page->View()->Core().currentUrl());
        return urls;
    }

    // Members are destroyed in reverse order, so the folder, the server and the settings outlive
    // the engine and the window even when SetUp stops half-way.
    QTemporaryDir dir_;
    fs::path user_;
    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<IniRegistryStore> registry_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

// The ring holds 23 pages. Closing P0 to P23 makes 24, so P0 is pushed out and P23 down to P1
// remain; Alt+Z then takes the newest, P23, out of the ring again.
TEST_F(SessionWindowTest, ClosingTwentyFourPagesKeepsTheNewestAndAltZReopensIt) {
    QAction* undo = frame_->Actions().Action(cmd::UndoRecentlyClose);
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";
    OpenLoaded(0, 24);
    CloseAllOneByOne(); // P0 closes first, P23 last
    ASSERT_EQ(frame_->Closed().Count(), 23);
    EXPECT_TRUE(undo->isEnabled());
    // The first page closed is gone; the menu lists the newest first.
    QStringList expected;
    for (int i = 23; i >= 1; --i)
        expected << QStringLiteral("P%1").arg(i);
    EXPECT_EQ(UndoCloseEntries(), expected);

    // The key goes to the native window, so the shortcut has to find its command the way a user's
    // key press would.
    QTest::keyClick(frame_->windowHandle(), Qt::Key_Z, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return frame_->Pages().front()->Title() == "P23"; }));
    EXPECT_EQ(OpenUrls(), QStringList{Url(23)});
    // One request came from OpenLoaded and one from reopening, so the page was fetched again and
    // not just shown.
    EXPECT_EQ(server_.Hits(Path(23)), 2);
    EXPECT_EQ(frame_->Closed().Count(), 22);
    // Dropping the first of the 23 expected titles leaves P22 to P1, which matches the count of
    // 22.
    EXPECT_EQ(UndoCloseEntries(), expected.mid(1));

    // At exit the ring goes to LastClose.ini, oldest first.
    ASSERT_TRUE(frame_->SaveClosedPages());
    // The file runs the opposite way to the menu: P1, the oldest left, is in front and P22 is at
    // the back.
    const auto saved = ReadClosedPages(IniFile(user_ / "LastClose.ini"));
    ASSERT_EQ(saved.size(), 22u);
    EXPECT_EQ(saved.front().title, "P1");
    EXPECT_EQ(QString::fromStdString(saved.back().url), Url(22));
}

TEST_F(SessionWindowTest, AChosenEntryOpensAndTheOthersKeepTheirOrder) {
    OpenLoaded(0, 5);
    CloseAllOneByOne();
    const QStringList before = UndoCloseEntries();
    ASSERT_EQ(before.size(), 5);
    // The menu reads P4, P3, P2, P1, P0, so index 2 is P2. An entry from the middle shows that
    // opening it neither takes the newest instead nor reorders the rest.
    QAction* middle = UndoCloseEntry(before[2]);
    ASSERT_NE(middle, nullptr);
    middle->hover();
    // The port differs from run to run, so only the fixed part of the address is compared.
    EXPECT_TRUE(frame_->statusBar()->currentMessage().startsWith("http://127.0.0.1:"));
    middle->trigger();
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return frame_->Pages().front()->Title() == before[2]; }));
    EXPECT_EQ(UndoCloseEntries(), (QStringList{before[0], before[1], before[3], before[4]}));

    // "Clean Undo Close" empties the menu and the file at once.
    ASSERT_TRUE(frame_->SaveClosedPages());
    // Four records on disk before the command make the empty file below meaningful: no further
    // save is called in between, so the command itself must have cleared it.
    ASSERT_EQ(ReadClosedPages(IniFile(user_ / "LastClose.ini")).size(), 4u);
    frame_->Dispatcher().Execute(cmd::CleanUndoClose);
    EXPECT_TRUE(UndoCloseEntries().isEmpty());
    EXPECT_FALSE(frame_->Actions().Action(cmd::UndoRecentlyClose)->isEnabled());
    EXPECT_TRUE(ReadClosedPages(IniFile(user_ / "LastClose.ini")).empty());
}

// The ticks are called directly, so a cycle of 41 ticks, about 31 seconds at 750 ms each, passes
// without real waiting.
TEST_F(SessionWindowTest, SnapshotWaitsForAShownActiveWindowAtTheFortiethTick) {
    OpenLoaded(0, 3);
    // A blank page is not recorded.
    ASSERT_TRUE(frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::BlankKind, {}, nullptr, true));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 4; }));
    const fs::path visiting = user_ / "Visiting.ini";

    frame_->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return frame_->isMinimized(); }));
    // 200 ticks are almost five cycles, so a counter that still ran while minimized would
    // certainly have written the file.
    for (int i = 0; i < 200; ++i)
        frame_->OnStatusTick();
    EXPECT_FALSE(fs::exists(visiting)) << "the counter stands still while minimized";

    frame_->showNormal();
    frame_->activateWindow();
    // Ticks count only for a shown and active window, so the 40 below would be lost if they began
    // before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    for (int i = 0; i < 40; ++i)
        frame_->OnStatusTick();
    EXPECT_FALSE(fs::exists(visiting));
    frame_->OnStatusTick(); // the 41st counted tick
    ASSERT_TRUE(fs::exists(visiting));
    const auto rows = ReadSessionRows(IniFile(visiting));
    // Four pages are open but three rows are written, because the blank one is left out.
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QString::fromStdString(rows[i].url), Url(i));
        EXPECT_EQ(QString::fromStdString(rows[i].name), QStringLiteral("P%1").arg(i));
    }
    // Writing the snapshot clears the dirty mark, which is what the next cycle looks at.
    EXPECT_FALSE(frame_->SessionDirty());

    // Nothing changed since: the next cycle writes nothing.
    fs::remove(visiting);
    // The file was removed first, so its return would prove a write. One full cycle with a clear
    // dirty mark must leave it missing.
    for (int i = 0; i < 41; ++i)
        frame_->OnStatusTick();
    EXPECT_FALSE(fs::exists(visiting));
}

// Answers the page manager once it is open: `act` runs on it, then OK is clicked.
void WhenPageManagerOpens(QObject* owner, std::function<void(PageManagerDialog*)> act) {
    // Must be armed before the command that opens the dialog, because that command returns only
    // after the dialog has closed; the timer fires inside the dialog's own event loop. The owner
    // deletes the timer if no dialog ever appears.
    auto* timer = new QTimer(owner);
    // The callback is copied, since this function returns long before it runs. It has to close the
    // dialog itself, as the callers do by clicking OK.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // The cast gives null while no modal window is open or another one is, and the next tick
        // tries again 20 ms later.
        auto* dialog = qobject_cast<PageManagerDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the callback runs: the callback can enter another event loop, where a
        // further tick would run it a second time. The deletion is deferred because this is the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start(20);
}

// Looks for the exact caption, mnemonic included, so it depends on the language in use. The result
// is null if no button carries it.
QPushButton* OkButton(QDialog* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("&OK")) return b;
    return nullptr;
}

TEST_F(SessionWindowTest, PageManagerOffersTheLastSessionCheckedAndOpensItInOrderWithLocks) {
    OpenLoaded(0, 2); // tabs already open: the session's pages go to the end
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the shortcut below reads it. States 4, 5 and 4 are locked, unlocked and locked.
    std::ofstream(user_ / "LastVisit.ini", std::ios::binary)
        << "[LastVisit]\r\nstate0=4\r\nname0=A\r\nurl0=" << Url(10).toStdString()
        << "\r\nstate1=5\r\nname1=B\r\nurl1=" << Url(11).toStdString()
        << "\r\nstate2=4\r\nname2=C\r\nurl2=" << Url(12).toStdString() << "\r\n";
    // Differs from the 0 that OpenLoaded used, so the rows must go to the end in spite of the
    // setting, and the setting must still be 1 afterwards.
    settings_.NewSequence = 1;
    QStringList listed;
    bool allChecked = true;
    WhenPageManagerOpens(frame_.get(), [&](PageManagerDialog* dialog) {
        for (const ManagerRow& row : dialog->Rows()) {
            listed << QString::fromStdString(row.title);
            // Would stay true for an empty list too, which is why the titles are compared as well.
            allChecked = allChecked && row.checked;
        }
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    QTest::keyClick(frame_->windowHandle(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(listed, (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(allChecked);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 5; }));
    // The page count is reached before the pages have their addresses, so those get a wait of
    // their own. mid(2) skips the two tabs that were open already.
    ASSERT_TRUE(WaitFor([&] {
        return OpenUrls().mid(2) == (QStringList{Url(10), Url(11), Url(12)});
    })) << OpenUrls().join(' ').toStdString();
    const auto pages = frame_->Pages();
    // A and C were stored with state 4 and come back locked; B had state 5 and does not.
    EXPECT_TRUE(frame_->IsLocked(pages[2]));
    EXPECT_FALSE(frame_->IsLocked(pages[3]));
    EXPECT_TRUE(frame_->IsLocked(pages[4]));
    EXPECT_EQ(settings_.NewSequence, 1) << "restored after the rows were opened";

    // "Current Visiting": deleting a locked window's row leaves the window open.
    QStringList rowsSeen;
    WhenPageManagerOpens(frame_.get(), [&](PageManagerDialog* dialog) {
        for (const ManagerRow& row : dialog->Rows())
            rowsSeen << QString::fromStdString(row.url);
        QTreeWidget* list = dialog->List();
        // "Delete Current" works on the current row, not on the check marks. Row 2 is Url(10), the
        // locked page A, after the two tabs from the start.
        list->setCurrentItem(list->topLevelItem(2));
        QTest::mouseClick(dialog->Button(PageManagerDialog::kDeleteCurrent), Qt::LeftButton);
        // B's row took its place and is current now: not locked, its window closes.
        QTest::mouseClick(dialog->Button(PageManagerDialog::kDeleteCurrent), Qt::LeftButton);
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    // Alt+W, although it is also the "&Window" menu's letter.
    QTest::keyClick(frame_->windowHandle(), Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(rowsSeen, (QStringList{Url(0), Url(1), Url(10), Url(11), Url(12)}));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 4; }))
        << OpenUrls().join(' ').toStdString();
    // Url(10) is still open although its row was deleted, because it is locked; Url(11) was not
    // locked and has closed.
    EXPECT_EQ(OpenUrls(), (QStringList{Url(0), Url(1), Url(10), Url(12)}));
    // OK on that page wrote the snapshot at once, without the window that was closing.
    QStringList snapshot;
    for (const SessionRow& row : ReadSessionRows(IniFile(user_ / "Visiting.ini")))
        snapshot << QString::fromStdString(row.url);
    // Url(10) is in the snapshot although its row was deleted, so the snapshot follows the open
    // windows and not the rows left in the list.
    EXPECT_EQ(snapshot, (QStringList{Url(0), Url(1), Url(10), Url(12)}));
}

TEST_F(SessionWindowTest, WorkOfflineRefusesNetworkLoadsUntilSwitchedOff) {
    server_.Route("/offline.html", Page("online"));
    QTest::keyClick(frame_->windowHandle(), Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(frame_->IsWorkingOffline());
    // The switch also reaches the registry store, as the number 1 under the system-wide Internet
    // settings key.
    EXPECT_EQ(registry_->GetDword(
                  "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                  "Settings",
                  "GlobalUserOffline"),
              std::optional<std::uint32_t>(1));
    EXPECT_TRUE(frame_->Actions().Action(cmd::WorkOffline)->isChecked());
    CChildFrame* page = frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                         server_.Url("/offline.html").toString(), nullptr, true);
    ASSERT_NE(page, nullptr);
    // ok starts as true, so the check for false passes only if the signal really reported a failed
    // load.
    bool finished = false, ok = true;
    QObject::connect(page->View()->Page(), &QWebEnginePage::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_FALSE(ok);
    // A failed load alone would not tell where it stopped; no hits mean that the request never
    // reached the server.
    EXPECT_EQ(server_.Hits("/offline.html"), 0);

    // The content interceptor going on and off keeps the switch in force.
    frame_->SetContentInterceptor(true);
    frame_->SetContentInterceptor(false);
    // Still true from the first load; without the reset the next wait would end at once and check
    // nothing.
    finished = false;
    page->View()->Navigate(server_.Url("/offline.html?again").toString());
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_EQ(server_.Hits("/offline.html"), 0);

    QTest::keyClick(frame_->windowHandle(), Qt::Key_O, Qt::AltModifier);
    ASSERT_FALSE(frame_->IsWorkingOffline());
    page->View()->Navigate(server_.Url("/offline.html").toString());
    // Exactly one hit: this load got through, and neither of the two refused ones was sent late.
    ASSERT_TRUE(WaitFor([&] { return server_.Hits("/offline.html") == 1; }));
}

// The list shows P2, P1, P0. Row 0 gets the address Url(20) and row 1 is deleted, so the ring must
// end as Url(20), then Url(0).
TEST_F(SessionWindowTest, EditedClosedPagesReplaceTheRingOnOk) {
    OpenLoaded(0, 3);
    CloseAllOneByOne();
    ASSERT_EQ(frame_->Closed().Count(), 3);
    const QString edited = Url(20);
    WhenPageManagerOpens(frame_.get(), [&](PageManagerDialog* dialog) {
        QTreeWidget* list = dialog->List();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // A right double click on the URL column asks for the URL; the user types a new one.
        auto* typer = new QTimer(dialog);
        QObject::connect(typer, &QTimer::timeout, [typer, dialog, edited] {
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* focus = QApplication::focusWidget();
            // Waits until the keyboard focus is inside the prompt itself; keys sent earlier would
            // land in the page manager or nowhere.
            if (!modal || modal == dialog || !focus || focus->window() != modal) return;
            typer->stop();
            // Selects the old address so that the typed one replaces it instead of being added to
            // it.
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, edited);
            QTest::keyClick(focus, Qt::Key_Return);
        });
        typer->start(20);
        const QRect cell = list->visualItemRect(list->topLevelItem(0));
        // The x position comes from the header of column 1 and the y position from the row, both
        // in viewport coordinates, because the click is sent to the viewport.
        const QPoint onUrl(list->header()->sectionViewportPosition(1) + 10, cell.center().y());
        QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, onUrl);
        EXPECT_EQ(list->topLevelItem(0)->text(1), edited);
        // The middle row goes: checked, then "Delete Selected".
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog->Button(PageManagerDialog::kDeleteSelected), Qt::LeftButton);
        EXPECT_EQ(list->topLevelItemCount(), 2);
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    frame_->Dispatcher().Execute(cmd::SetUndoClose);
    ASSERT_EQ(frame_->Closed().Count(), 2);
    // These are slot numbers in the ring, newest first, and not the entries themselves; Url()
    // takes such a slot.
    const auto newest = frame_->Closed().SlotsNewestFirst();
    EXPECT_EQ(QString::fromStdString(frame_->Closed().Url(newest[0])), edited);
    EXPECT_EQ(QString::fromStdString(frame_->Closed().Url(newest[1])), Url(0));
    EXPECT_EQ(UndoCloseEntries().size(), 2);
    EXPECT_EQ(frame_->PageCount(), 0) << "OK on this page opens only checked rows";
}

TEST_F(SessionWindowTest, StartOptionPageEditsTheModeTheMenuLoadAndTheCloseCleaning) {
    // Each start value differs from the one expected at the end, 2 to 3, 1 to 0 and 0 to 1, so
    // every change must come from the clicks.
    settings_.StartupMode = 2;
    settings_.MenuLoadLastClose = 1;
    settings_.CloseCleanUndoClose = 0;
    // The dialog is never run: the clicks go straight to its controls, and accept() stands in for
    // the OK button.
    OptionsDialog dialog(settings_, nullptr, language_, frame_->OptionsPages(), frame_.get());
    auto* page = qobject_cast<CStartProp*>(dialog.Page(str::StartPage));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->ModeButton(2)->isChecked());
    EXPECT_TRUE(page->LoadLastCloseBox()->isChecked());
    QTest::mouseClick(page->ModeButton(3), Qt::LeftButton);
    // The box was checked from the setting, so one click clears it.
    QTest::mouseClick(page->LoadLastCloseBox(), Qt::LeftButton);
    QTest::mouseClick(page->CleanBox(6), Qt::LeftButton);
    dialog.accept();
    EXPECT_EQ(settings_.StartupMode, 3);
    EXPECT_EQ(settings_.MenuLoadLastClose, 0);
    EXPECT_EQ(settings_.CloseCleanUndoClose, 1);
    // Box 6 belongs to the closed-page list; the cookie setting must not move with it.
    EXPECT_EQ(settings_.CloseCleanCookies, 0);
}

// ---------------------------------------------------------------------------------------------
// Whole runs of ravelo

class SessionProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString()) / "User";
        fs::create_directories(user_);
        // Takes the user folder, which has to exist by now, and the temporary folder around it.
        runs_ = std::make_unique<test::RaveloProcesses>(user_, dir_.path().toStdString());
        ASSERT_TRUE(server_.Start());
    }
    void WriteIni(int startupMode) {
        // Opening the stream truncates the file, so everything stored there before is lost. The
        // confirmations are off so that no question holds up a run without a user.
        std::ofstream(user_ / "Ravelo.ini", std::ios::binary)
            << "[Settings]\r\nUseLngFile=0\r\nStartupMode=" << startupMode
            << "\r\nConfirmExit=0\r\nConfirmExitDowning=0\r\nConfirmCloseLock=0\r\nKillPop=0\r\n"
               "KeepOnePage=0\r\nSilent=1\r\n";
    }
    void WriteLastVisit(const std::vector<SessionRow>& rows) {
        IniFile file(user_ / "LastVisit.ini");
        ASSERT_TRUE(file.WriteSection("LastVisit", SessionEntries(rows)));
    }
    std::vector<SessionRow> Rows(std::string_view name) const {
        // Reads the file anew on each call, so a polling test sees what the other process has
        // written since.
        return ReadSessionRows(IniFile(user_ / name));
    }
    std::string Url(const QString& path) const {
        return server_.Url(path).toString().toStdString();
    }

    QTemporaryDir dir_;
    fs::path user_;
    test::TestHttpServer server_;
    // Declared last and so destroyed first, while the server and the folder still exist.
    std::unique_ptr<test::RaveloProcesses> runs_;
};

TEST_F(SessionProcessTest, StartModeThreeRestoresTheSessionDirectly) {
    WriteIni(3);
    std::vector<SessionRow> rows;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral("/direct%1.html").arg(i);
        server_.Route(path, Page(QStringLiteral("D%1").arg(i)));
        // Only the middle row is locked.
        rows.push_back({i == 1 ? kLockedState : 0, "D" + std::to_string(i), Url(path)});
    }
    WriteLastVisit(rows);
    QProcess* p = runs_->Launch({});
    ASSERT_TRUE(runs_->WaitReady(p));
    // Requests at the server are the sign, seen from outside the process, that the pages were
    // opened. Each page must have been asked for at least once.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < 3; ++i)
                if (server_.Hits(QStringLiteral("/direct%1.html").arg(i)) < 1) return false;
            return true;
        },
        kStartTimeoutMs));
    ASSERT_TRUE(test::RaveloProcesses::Terminate(p));
    // The orderly exit wrote the session it had restored, in the same order.
    const auto after = Rows("LastVisit.ini");
    ASSERT_EQ(after.size(), 3u);
    // Only the addresses are compared, since the state of a running page need not be the 0 that
    // was written above.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[i].url, rows[i].url) << i;
}

TEST_F(SessionProcessTest, KilledRunIsOfferedBackThroughThePageManager) {
    // A run restores five pages, three of them locked; then its first tab closes itself.
    server_.Route("/go", "wait", "text/plain");
    // The page asks /go every 200 ms and closes itself once the answer is "close". Changing that
    // route later is how the test closes a tab in another process; no-store keeps an old answer
    // from being reused.
    server_.Route("/closer.html",
                  "<!doctype html><title>closer</title><script>"
                  "setInterval(async () => { const r = await fetch('/go', {cache: 'no-store'});"
                  " if ((await r.text()) === 'close') window.close(); }, 200);</script>");
    // The closer comes first, then K0 to K2 locked and K3 unlocked, so start[i + 1] is page Ki.
    std::vector<SessionRow> start = {{0, "closer", Url("/closer.html")}};
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("/k%1.html").arg(i);
        server_.Route(path, Page(QStringLiteral("K%1").arg(i)));
        start.push_back({i < 3 ? kLockedState : 0, "K" + std::to_string(i), Url(path)});
    }
    WriteIni(3);
    WriteLastVisit(start);
    QProcess* p = runs_->Launch({});
    ASSERT_TRUE(runs_->WaitReady(p));
    // Streamed into the assertions, so it runs only when one fails, and shows what the file held
    // then.
    auto describe = [&] {
        std::string out = fs::exists(user_ / "Visiting.ini") ? "" : "no Visiting.ini";
        for (const SessionRow& row : Rows("Visiting.ini"))
            out += std::to_string(row.state) + " " + row.url + "; ";
        return out;
    };
    // The first snapshot: every page, the locked ones showing their lock, the last one loaded.
    ASSERT_TRUE(WaitFor(
        [&] {
            // A snapshot taken while pages are still loading does not match and the wait goes on.
            // 90 seconds leave room for almost three cycles.
            const auto rows = Rows("Visiting.ini");
            return rows.size() == 5 && rows[1].state == kLockedState &&
                   rows[2].state == kLockedState && rows[3].state == kLockedState &&
                   rows[4].state == 5;
        },
        kSnapshotTimeoutMs))
        << describe();
    server_.Route("/go", "close", "text/plain");
    // The closed tab makes the session dirty: the next snapshot no longer has it.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto rows = Rows("Visiting.ini");
            return rows.size() == 4 && rows[0].url == start[1].url;
        },
        kSnapshotTimeoutMs))
        << describe();
    ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
    // SIGKILL cannot be caught, so no exit code runs and both the Running mark and Visiting.ini
    // stay as they were. The process must be gone before its folder is used again.
    ASSERT_TRUE(p->waitForFinished(10000));
    ASSERT_EQ(IniFile(user_ / "Ravelo.ini").GetInt("Settings", "Running", 0), 1);
    const std::vector<SessionRow> crashed = Rows("Visiting.ini");
    ASSERT_EQ(crashed.size(), 4u) << describe();
    for (std::size_t i = 0; i < crashed.size(); ++i) {
        EXPECT_EQ(crashed[i].url, start[i + 1].url) << i;
        // K0 to K2 sit at 0 to 2 and must be locked; K3, at 3, must not be.
        EXPECT_EQ(crashed[i].state == kLockedState, i < 3) << i;
    }

    // The next start opens nothing by its mode, but offers the crashed session.
    ASSERT_TRUE(IniFile(user_ / "Ravelo.ini").WriteInt("Settings", "StartupMode", 6));
    // This start runs inside the test process, so that the test can reach the dialog and the main
    // window directly.
    auto app = std::make_unique<RaveloApp>();
    std::vector<ManagerRow> offered;
    // No page has this number, so a dialog that never opened cannot pass for page 0.
    int offeredPage = -1;
    WhenPageManagerOpens(app.get(), [&](PageManagerDialog* dialog) {
        offered = dialog->Rows();
        offeredPage = dialog->CurrentPage();
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
    });
    ASSERT_FALSE(app->Start({"--user-data-dir", user_.string()}).has_value());
    EXPECT_EQ(offeredPage, 0);
    ASSERT_EQ(offered.size(), crashed.size());
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(offered[i].url, crashed[i].url);
        EXPECT_TRUE(offered[i].checked);
    }
    CMainFrame* frame = app->MainFrame();
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto pages = frame->Pages();
            // The size is checked first, since the loop below indexes both lists with the same
            // number.
            if (pages.size() != static_cast<qsizetype>(crashed.size())) return false;
            for (qsizetype i = 0; i < pages.size(); ++i)
                if (pages[i]->View()->Core().currentUrl() != crashed[i].url) return false;
            return true;
        },
        kStartTimeoutMs));
    const auto pages = frame->Pages();
    for (std::size_t i = 0; i < crashed.size(); ++i)
        EXPECT_EQ(frame->IsLocked(pages[i]), crashed[i].state == kLockedState) << i;
    EXPECT_FALSE(fs::exists(user_ / "Visiting.ini")) << "it became LastVisit.ini";
    app->EndBySignal();
    // The default of 1 makes a missing entry count as still running, so the wait ends only when a
    // 0 was really written.
    ASSERT_TRUE(WaitFor(
        [&] { return IniFile(user_ / "Ravelo.ini").GetInt("Settings", "Running", 1) == 0; }));
    app.reset();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace ravelo
