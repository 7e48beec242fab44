// Download control on the real engine: what a page window's bits let its page fetch and run, as
// the loopback server sees it, the bits a window opened from a link takes along, and script
// errors in the status bar.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/OptionsDialog.h"
#include "base/IniFile.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "view/DownloadManager.h"
#include "view/DownloadOptions.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"
#include "view/qt/DownloadPage.h"

namespace ravelo {
namespace {

// Opens pages from a loopback server in a real main window and judges the download bits by three
// witnesses: the server's hit counts, answers from scripts run in the page, and the state of the
// menu commands. In the bits, 0x10 allows images, 0x20 videos and 0x40 sounds, while 0x80 turns
// scripts off. The fixture sets up the routes, settings and engine; a test then adjusts the
// settings, calls MakeFrame and opens its pages. Hit counts run on for the whole test, so tests
// with several cases compare against a count taken earlier.
constexpr int kTimeoutMs = 20000;

// A 1x1 GIF.
const QByteArray kGif =
    QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// A page that is one big link (a click anywhere hits it).
QByteArray LinkPage(const QByteArray& href, const QByteArray& target = {}) {
    // LinkPage("/img.html", "_blank") gives an anchor with href="/img.html" target="_blank"; an
    // empty target leaves that attribute out. Both values are pasted in as they are, so they must
    // not hold a double quote.
    return "<!doctype html><title>Links</title><style>html,body{margin:0;height:100%}"
           "a{display:block;width:100%;height:100%}</style><body><a href=\"" +
           href + "\"" + (target.isEmpty() ? QByteArray() : " target=\"" + target + "\"") +
           ">link</a></body>";
}

// settings_ stays in use after MakeFrame: tests change it between two pages and expect the next
// page or click to follow the new value.
class DownloadControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, with frame_ and
        // engine_ empty.
        ASSERT_TRUE(server_.Start());
        server_.Route("/img.html", "<!doctype html><title>Img</title><img id=i src=\"/pic.gif\">");
        server_.Route("/pic.gif", kGif, "image/gif");
        // The script leaves two traces, a changed title seen in the page and a request for
        // /ran.gif seen by the server.
        server_.Route("/script.html",
                      "<!doctype html><title>quiet</title><script>document.title='ran';"
                      "new Image().src='/ran.gif'</script>");
        server_.Route("/ran.gif", kGif, "image/gif");
        server_.Route("/media.html",
                      "<!doctype html><title>Media</title>"
                      "<video id=v src=\"/clip.webm\" preload=auto autoplay muted></video>"
                      "<audio id=a src=\"/tune.mp3\" preload=auto autoplay></audio>");
        // Not real media: an allowed element fetches it and then reports a decode error.
        server_.Route("/clip.webm", QByteArray(2048, 'v'), "video/webm");
        server_.Route("/tune.mp3", QByteArray(2048, 'a'), "audio/mpeg");
        // The call throws an uncaught ReferenceError, which is the script error the status bar
        // test waits for.
        server_.Route("/error.html",
                      "<!doctype html><title>Error</title><script>undefinedFunction()</script>");
        settings_.ActiveNew = 1;
        settings_.ActiveFileNew = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.ConfirmCloseLock = 0;
        settings_.KillPop = 0;
        settings_.Silent = 1;
        settings_.DisDownActivex = 1;
        engine_ = std::make_unique<BrowserEngine>(QString());
    }

    // The main window, made once the test has chosen its settings.
    void MakeFrame() {
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    }

    void TearDown() override {
        // The window goes first, because its pages use the engine's profile and the profile must
        // outlive them. Events still queued are then handled while the server and the settings
        // exist.
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    // Keeps the event loop running while it polls, which lets the pages load. The condition is
    // called many times, so it must bear being repeated.
    static bool WaitFor(const std::function<bool()>& done, int ms = kTimeoutMs) {
        return QTest::qWaitFor(done, ms);
    }
    QString Url(const QString& path) const { return server_.Url(path).toString(); }
    int Hits(const char* path) const { return server_.Hits(QString::fromLatin1(path)); }

    // Both halves are needed: after a click, Done may still describe the page being left. Only the
    // path is compared, not the host or the query.
    static bool Loaded(CChildFrame* page, const QString& path) {
        return page->View()->Core().progress() == viewprogress::Done &&
               page->View()->LocationUrl().path() == path;
    }
    CChildFrame* OpenLoaded(const QString& path) {
        CChildFrame* page =
            frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, Url(path), nullptr, true);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. Callers check the pointer themselves; after a timeout they still get the page,
        // with the failure recorded.
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        EXPECT_TRUE(WaitFor([&] { return Loaded(page, path); })) << path.toStdString();
        return page;
    }
    // Runs a script of the program's own in the page (it runs with page scripts off) and waits
    // for its answer: by then the page has handled everything it was sent before.
    static QVariant Ask(CChildFrame* page, const QString& script) {
        // The answer arrives later through the callback, so a separate flag is awaited: an empty
        // answer is a valid one and could not show that the script has run.
        QVariant answer;
        bool done = false;
        // The application world shares the page's document but not its script variables, so
        // scripts given here can read elements and the title only through the DOM.
        page->View()->Page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                            [&](const QVariant& v) {
                                                answer = v;
                                                done = true;
                                            });
        EXPECT_TRUE(WaitFor([&] { return done; }));
        return answer;
    }
    // A user's click in the middle of the page.
    static void ClickPage(CChildFrame* page) {
        // The engine takes input in a child widget, which the view names as its focus proxy;
        // events sent to the view itself would not reach the page.
        QWidget* target = page->View()->WebView()->focusProxy();
        ASSERT_TRUE(target);
        const QPoint middle = target->rect().center();
        QTest::mouseMove(target, middle);
        QTest::mouseClick(target, Qt::LeftButton, {}, middle);
    }
    bool Checked(int command) {
        // False can also mean that the command has no action or that its action is not checkable,
        // not just that it is unticked.
        QAction* action = frame_->Actions().Action(command);
        return action && action->isCheckable() && action->isChecked();
    }

    // Members are destroyed in reverse order, so the server and the settings outlast the engine
    // and the window.
    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(DownloadControlTest, ImagesOffAreNeverRequestedAndTurningThemOnReloadsWithThem) {
    settings_.DefaultProperty = 0x60; // videos and sounds, no images
    MakeFrame();
    CChildFrame* page = OpenLoaded(QStringLiteral("/img.html"));
    ASSERT_TRUE(page);
    // The document is complete and the image element has been laid out without its picture.
    EXPECT_EQ(Ask(page, QStringLiteral("document.getElementById('i').naturalWidth")).toInt(), 0);
    EXPECT_EQ(Hits("/pic.gif"), 0);
    EXPECT_FALSE(Checked(cmd::ShowImages));

    // The command sets 0x10, taking the window from 0x60 to 0x70, and then reloads the page.
    frame_->Dispatcher().Execute(cmd::ShowImages);
    EXPECT_TRUE(Checked(cmd::ShowImages));
    EXPECT_EQ(page->View()->Core().downloadFlags(), 0x70);
    // Loaded alone would already be true from the first load; the second hit proves that the
    // reload has reached the server.
    ASSERT_TRUE(WaitFor([&] { return Hits("/img.html") == 2 && Loaded(page, "/img.html"); }))
        << "the page is reloaded";
    // Turning images on loads the deferred picture at once; the reload may fetch it again.
    EXPECT_GE(Hits("/pic.gif"), 1);
    // The picture is one pixel wide, so 1 means that it was decoded and 0 that it is absent.
    EXPECT_EQ(Ask(page, QStringLiteral("document.getElementById('i').naturalWidth")).toInt(), 1);
}

TEST_F(DownloadControlTest, WindowOpenedFromALinkKeepsItsOpenersBits) {
    server_.Route("/blank-target.html", LinkPage("/img.html", "_blank"));
    server_.Route("/plain-link.html", LinkPage("/img.html"));
    struct Case {
        const char* opener;
        int linkInNewWindow; // 0: the page asks the engine for the window, 1: the program opens it
    } cases[] = {{"/blank-target.html", 0}, {"/plain-link.html", 1}};
    settings_.DefaultProperty = 0x70;
    MakeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        // Changed while the window is open, so one main window serves both ways of opening.
        settings_.LinkInNewWindow = c.linkInNewWindow;
        CChildFrame* opener = OpenLoaded(QString::fromLatin1(c.opener));
        ASSERT_TRUE(opener);
        // Images off for this window only, and no reload (the page has none to lose).
        opener->View()->Core().FlipDownloadBit(0x10);
        // 0x70 without 0x10 is 0x60. The opener now differs from the default, so a new window that
        // took the default bits instead of the opener's would show.
        const int bits = opener->View()->Core().downloadFlags();
        ASSERT_EQ(bits, 0x60);
        // Counted with the opener already open and just before the click, so one more page can
        // only come from the link.
        const int before = frame_->PageCount();
        const int pages = Hits("/img.html");
        ClickPage(opener);
        ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == before + 1; }));
        CChildFrame* opened = nullptr;
        // The new window is found by its address and by not being the opener, so nothing here
        // depends on the order of Pages().
        ASSERT_TRUE(WaitFor([&] {
            for (CChildFrame* p : frame_->Pages())
                if (p != opener && Loaded(p, "/img.html")) opened = p;
            return opened && Loaded(opened, "/img.html");
        }));
        EXPECT_EQ(Hits("/img.html"), pages + 1);
        EXPECT_EQ(opened->View()->Core().downloadFlags(), bits);
        EXPECT_EQ(Ask(opened, QStringLiteral("document.getElementById('i').naturalWidth")).toInt(),
                  0);
        EXPECT_EQ(Hits("/pic.gif"), 0) << "the new window loads no image either";
        // Both windows must go before the next case: a leftover one showing /img.html would be
        // taken for the newly opened window.
        frame_->ClosePage(opened);
        frame_->ClosePage(opener);
        // The opener was part of the earlier count, so with both windows closed the count is one
        // below it.
        ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == before - 1; }));
    }
}

TEST_F(DownloadControlTest, ScriptsOffDoNotRunAndTurningThemOnRunsThemAfterTheReload) {
    // 0x80 works the other way round from the lower bits: set, it forbids. Images, videos and
    // sounds stay allowed here, so a missing /ran.gif is due to the script alone.
    settings_.DefaultProperty = 0x70 | 0x80;
    MakeFrame();
    CChildFrame* page = OpenLoaded(QStringLiteral("/script.html"));
    ASSERT_TRUE(page);
    EXPECT_EQ(Ask(page, QStringLiteral("document.title")).toString(), QStringLiteral("quiet"));
    EXPECT_EQ(Hits("/ran.gif"), 0);
    EXPECT_FALSE(Checked(cmd::EnableScripts));

    frame_->Dispatcher().Execute(cmd::EnableScripts);
    EXPECT_TRUE(Checked(cmd::EnableScripts));
    // The count was 0 before the command, so this one request comes from the reloaded page running
    // its script.
    EXPECT_TRUE(WaitFor([&] { return Hits("/ran.gif") == 1; }));
    EXPECT_TRUE(WaitFor([&] { return page->View()->Title() == QStringLiteral("ran"); }));
}

TEST_F(DownloadControlTest, MediaOfASwitchedOffKindNeverReachesTheServer) {
    struct Case {
        // 0x10 | 0x20 is 0x30, videos without sounds, and 0x10 | 0x40 is 0x50, the reverse. The
        // hits are yes or no, not exact numbers.
        int bits;
        int videoHits, soundHits;
    } cases[] = {{0x10, 0, 0}, {0x10 | 0x20, 1, 0}, {0x10 | 0x40, 0, 1}};
    MakeFrame();
    // Both elements have given up: refused, or fetched and found not to be media.
    const QString settled =
        QStringLiteral("['v','a'].every(function(id){var e=document.getElementById(id);"
                       "return e && (e.error !== null || e.readyState > 0)})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Taken up by the page opened next, so the main window need not be made again for each
        // case.
        settings_.DefaultProperty = c.bits;
        const int videos = Hits("/clip.webm"), sounds = Hits("/tune.mp3");
        CChildFrame* page = OpenLoaded(QStringLiteral("/media.html"));
        ASSERT_TRUE(page);
        // Without this wait, a count of zero might only mean that the element had not asked yet.
        ASSERT_TRUE(WaitFor([&] { return Ask(page, settled).toBool(); }));
        // The engine may ask for one media file several times, so a rise from 1 to 3 counts as 1,
        // just like a rise from 1 to 2.
        EXPECT_EQ(Hits("/clip.webm") - videos > 0 ? 1 : 0, c.videoHits);
        EXPECT_EQ(Hits("/tune.mp3") - sounds > 0 ? 1 : 0, c.soundHits);
        frame_->ClosePage(page);
    }
}

TEST_F(DownloadControlTest, ScriptErrorWhileSilentShowsInTheStatusBarAndNoDialog) {
    MakeFrame();
    CChildFrame* page = OpenLoaded(QStringLiteral("/error.html"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(WaitFor(
        [&] { return frame_->statusBar()->currentMessage() == QStringLiteral("Script Error!"); }));
    // Looked at after the message has appeared, when the error has already been handled and a
    // dialog would be up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The page runs on: its window answers.
    EXPECT_EQ(Ask(page, QStringLiteral("1+1")).toInt(), 2);
}

TEST_F(DownloadControlTest, LocalPagesDownloadAllAndALinkOutTakesTheWindowsOwnBitsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString local = dir.path() + QStringLiteral("/local.html");
    {
        // The local page names its picture by a relative address and gets it from this folder. The
        // server's /pic.gif count therefore stays at 0 until an Internet page asks for it.
        std::ofstream(dir.path().toStdString() + "/pic.gif", std::ios::binary)
            .write(kGif.constData(), kGif.size());
        std::ofstream(local.toStdString())
            << "<!doctype html><title>Local</title><style>html,body{margin:0;height:100%}"
               "a{display:block;width:100%;height:100%}</style><body><a href=\""
            << Url(QStringLiteral("/img.html")).toStdString()
            << "\"><img id=i src=\"pic.gif\"></a></body>";
    }
    settings_.DefaultProperty = 0x60; // this window's own choice: no images
    settings_.DownAll = 1;            // "My Computer Page"
    MakeFrame();
    const QString localUrl = QUrl::fromLocalFile(local).toString();
    CChildFrame* page =
        frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, localUrl, nullptr, true);
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitFor([&] { return Loaded(page, QUrl(localUrl).path()); }));
    // 112 is 0x70: the window's own 0x60 with the image bit added for as long as the local page is
    // shown.
    EXPECT_EQ(page->View()->Core().downloadFlags(), 112);
    EXPECT_EQ(Ask(page, QStringLiteral("document.getElementById('i').naturalWidth")).toInt(), 1)
        << "the local page shows its picture";

    // The link fills the page and the picture lies inside it, so a click in the middle follows the
    // link in the same window.
    ClickPage(page);
    ASSERT_TRUE(WaitFor([&] { return Loaded(page, QStringLiteral("/img.html")); }));
    // The added 0x10 is gone again. Had it stayed, the next page would have fetched its picture
    // from the server.
    EXPECT_EQ(page->View()->Core().downloadFlags(), 0x60);
    EXPECT_EQ(Ask(page, QStringLiteral("document.getElementById('i').naturalWidth")).toInt(), 0);
    EXPECT_EQ(Hits("/pic.gif"), 0) << "the Internet page loads no image";
}

TEST_F(DownloadControlTest, RightClickOnShowImagesFlipsTheBitWithoutReloading) {
    settings_.DefaultProperty = 0x70;
    MakeFrame();
    CChildFrame* page = OpenLoaded(QStringLiteral("/img.html"));
    ASSERT_TRUE(page);
    // The entry of the View menu's "Download Control" sub-menu.
    QMenu* menu = nullptr;
    QAction* item = nullptr;
    // Searches by command number, not by the entry's text, so the menu's language does not matter.
    // The loop does not stop at a match; the last one found is kept.
    for (QMenu* m : frame_->menuBar()->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->property("commandId").toInt() == cmd::ShowImages) menu = m, item = a;
    ASSERT_TRUE(menu && item);
    ASSERT_TRUE(item->isChecked());
    // The menu has to be on screen, laid out and able to take clicks, before the entry's place is
    // asked for.
    menu->popup(frame_->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QPoint at = menu->actionGeometry(item).center();
    // Flips 0x10 for the page: 0x70 becomes 0x60, and the second click at the same place brings
    // 0x70 back.
    QTest::mouseClick(menu, Qt::RightButton, {}, at);
    EXPECT_EQ(page->View()->Core().downloadFlags(), 0x60);
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(menu->isVisible()) << "the menu stays open with the new mark";
    QTest::mouseClick(menu, Qt::RightButton, {}, at);
    EXPECT_EQ(page->View()->Core().downloadFlags(), 0x70);
    EXPECT_TRUE(item->isChecked());
    menu->hide();
    // No reload was asked: the page answers and was fetched once.
    EXPECT_EQ(Ask(page, QStringLiteral("1")).toInt(), 1);
    // Checked after the page has answered, which gives a wrongly started reload time to show up as
    // a second hit.
    EXPECT_EQ(Hits("/img.html"), 1);
}

TEST_F(DownloadControlTest, DownloadPageOfTheOptionsWritesDefaultsSwitchesAndManager) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path().toStdString();
    IniRegistryStore registry(folder / "Registry.ini");
    // Gives the switches their starting values in a file of the test's own folder; the dialog's
    // boxes are checked against them below.
    SeedEngineDefaults(registry);
    settings_.SetRegistry(&registry);
    settings_.DefaultProperty = 0x70;
    // The opposite of what SetUp chose, so that the script debugger value written by the dialog
    // can be seen to follow it.
    settings_.Silent = 0;
    {
        // The inner block closes the file before it is loaded. Index 0 stands for "None", which
        // puts S1 at index 1 of the dialog's list.
        std::ofstream(folder / "DownManager.ini")
            << "[DownManager]\nManagerIndex=0\nS1=<script>dl('%download_url')</script>\n";
    }
    DownloadManager manager = LoadDownloadManager(IniFile(folder / "DownManager.ini"));
    IniFile ini(folder / "Ravelo.ini");
    MakeFrame();
    frame_->SetDownloadManagerFile(&manager, folder / "DownManager.ini");
    frame_->LoadFilterLists(folder / "Filter.ini", &ini);

    bool seen = false;
    // The options dialog is modal, so Execute returns only after it has closed. The timer is set
    // beforehand and fires inside the dialog's own event loop, where this code plays the user.
    QTimer::singleShot(0, frame_.get(), [&] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* page = qobject_cast<CDownProp*>(dialog->Page(str::DownloadPage));
        // Closing the dialog lets Execute return; "seen" stays false and fails the test
        // afterwards.
        if (!page) return dialog->reject();
        seen = true;
        dialog->ShowPage(str::DownloadPage);
        EXPECT_TRUE(page->ImagesBox()->isChecked());
        // Ticked because 0x80 is absent from 0x70: the box says that scripts run, the bit that
        // they do not.
        EXPECT_TRUE(page->ScriptsBox()->isChecked());
        EXPECT_FALSE(page->AnimationsBox()->isChecked());
        EXPECT_TRUE(page->FlashBox()->isChecked());
        ASSERT_EQ(page->ManagerList()->count(), 2); // "None" and S1
        page->ImagesBox()->setChecked(false);
        page->ScriptsBox()->setChecked(false);
        page->AnimationsBox()->setChecked(true);
        page->FlashBox()->setChecked(false);
        page->DownAllList()->setCurrentIndex(1);
        page->ManagerList()->setCurrentIndex(1);
        page->FileTypesEdit()->setText(QStringLiteral(".zip;.7z"));
        dialog->accept();
    });
    frame_->Dispatcher().Execute(cmd::Options);
    ASSERT_TRUE(seen);
    // From 0x70, unticking images takes away 0x10 and unticking scripts adds 0x80, which gives
    // 0xE0.
    EXPECT_EQ(settings_.DefaultProperty, 0x60 | 0x80);
    EXPECT_EQ(settings_.DownAll, 1);
    // A new IniFile reads what is really on disk, and the default of -1 cannot pass for a saved
    // value.
    EXPECT_EQ(IniFile(folder / "Ravelo.ini").GetInt("Settings", "DefaultProperty", -1), 0xE0);
    EXPECT_EQ(IniFile(folder / "Ravelo.ini").GetInt("Settings", "DownAll", -1), 1);
    EXPECT_EQ(registry.GetString(kEngineMainKey, "Disable Script Debugger"), "no")
        << "the script debugger follows Silent";
    EXPECT_TRUE(AnimationsEnabled(registry));
    EXPECT_FALSE(FlashEnabled(registry));
    EXPECT_EQ(manager.managerIndex, 1);
    // The list typed as ".zip;.7z" is kept in capitals.
    EXPECT_EQ(manager.monitorFileType, ".ZIP;.7Z");
    // The menu's switches show the registry's values.
    EXPECT_FALSE(Checked(cmd::DisableAnimations));
    // The command is worded as "disable", so its tick is the reverse of the dialog's box: flash
    // was unticked there and shows as ticked here. Running the command turns flash on again in the
    // registry.
    EXPECT_TRUE(Checked(cmd::DisableDownloadFlash));
    frame_->Dispatcher().Execute(cmd::DisableDownloadFlash);
    EXPECT_TRUE(FlashEnabled(registry));
    EXPECT_FALSE(Checked(cmd::DisableDownloadFlash));
    // New windows start with the new defaults.
    CChildFrame* page = OpenLoaded(QStringLiteral("/img.html"));
    ASSERT_TRUE(page);
    // The page takes the saved 0xE0, which lacks 0x10. Its image is plain markup, so the missing
    // request comes from the image bit and not from scripts being off.
    EXPECT_EQ(page->View()->Core().downloadFlags(), 0xE0);
    EXPECT_EQ(Hits("/pic.gif"), 0);
    // The registry store is a local of this test and is destroyed before TearDown closes the
    // window, so the settings must let go of it first.
    settings_.SetRegistry(nullptr);
}

} // namespace
} // namespace ravelo
