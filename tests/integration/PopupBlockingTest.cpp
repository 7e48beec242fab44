// Pop-up blocking on the real engine: windows a page opens by itself never get a tab, windows a
// click opens do, duplicates show the open tab, listed windows close without a question, Ctrl
// held lets them through, and hostile pages leave no hidden window behind. Clicks and keys go to
// the page's focus proxy, as a user's do.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "EventWait.h"
#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/OptionsDialog.h"
#include "base/IniFile.h"
#include "filter/FilterList.h"
#include "filter/qt/AddPopupFilterDialog.h"
#include "filter/qt/PopupConfirmDialog.h"
#include "filter/qt/PopupFilterPage.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

constexpr int kTimeoutMs = 30000;

// A page that is one big element running script when clicked.
QByteArray ClickPage(const QByteArray& onclick) {
    return "<!doctype html><title>Click</title><style>html,body{margin:0;height:100%}"
           "div{width:100%;height:100%}</style><body><div id=d onclick=\"" +
           onclick + "\">click</div></body>";
}
QByteArray LoadPage(const QByteArray& script) {
    return "<!doctype html><title>Load</title><body>load<script>" + script + "</script>";
}

class PopupBlockingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        for (int i = 0; i < 4; ++i)
            server_.Route(QStringLiteral("/p%1.html").arg(i),
                          "<!doctype html><title>P" + QByteArray::number(i) + "</title>page");
        server_.Route("/ad1.html", "<!doctype html><title>Ad</title>ad");
        server_.Route("/ad2.html", "<!doctype html><title>Ad</title>ad");
        settings_.SetProgramFolder(RAVELO_BINARY_DIR); // the sound file lies there
        settings_.ActiveNew = 1;
        settings_.ActiveFileNew = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.ConfirmCloseLock = 0;
        settings_.ConfirmUnsafePage = 0;
        settings_.Silent = 1;
        settings_.KillPop = settings_.KillAutoWin = settings_.KillDupWin = settings_.KillListWin =
            1;
        settings_.NotConfirmPopupFilter = 0; // any question would be seen
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->Filters().popFilter = {"*/ad*"};
        frame_->resize(900, 700);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        // Every question that comes up is counted and cancelled.
        QObject::connect(&questionWatch_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++questions_;
                dialog->reject();
            }
        });
        questionWatch_.start(20);
    }

    void TearDown() override {
        questionWatch_.stop();
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    static bool WaitFor(const std::function<bool()>& done, int ms = kTimeoutMs) {
        return test::WaitUntil(done, ms);
    }
    QString Url(const QString& path) const { return server_.Url(path).toString(); }

    CChildFrame* OpenLoaded(const QString& path) {
        CChildFrame* page =
            frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, Url(path), nullptr, true);
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        EXPECT_TRUE(WaitFor([&] {
            return page->View()->Core().progress() == viewprogress::Done &&
                   page->View()->LocationUrl().path() == path;
        })) << path.toStdString();
        return page;
    }
    // Page windows that exist at all, listed or not (a refused one is deleted, not hidden).
    int WindowsAlive() const {
        return static_cast<int>(frame_->findChildren<CChildFrame*>().size());
    }
    bool OnlyTabsRemain() const { return WindowsAlive() == frame_->PageCount(); }

    // A user's click in the middle of the page, with the modifiers held.
    static void Click(CChildFrame* page, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = page->View()->WebView()->focusProxy();
        ASSERT_TRUE(target);
        const QPoint middle = target->rect().center();
        // A fresh page drops input until its first frame is up: the click waits until the
        // pointer is seen over the page, as a user's hand would be.
        bool hovered = false;
        for (int round = 0; round < 100 && !hovered; ++round) {
            QTest::mouseMove(target, middle + QPoint(round % 2, 0));
            bool answered = false;
            page->View()->Page()->runJavaScript(
                QStringLiteral("document.querySelector(':hover') !== null"),
                [&](const QVariant& v) {
                    hovered = v.toBool();
                    answered = true;
                });
            ASSERT_TRUE(WaitFor([&] { return answered; }));
            if (!hovered) QTest::qWait(20);
        }
        ASSERT_TRUE(hovered);
        QTest::mouseClick(target, Qt::LeftButton, modifiers, middle);
    }
    // The page has handled everything asked of it before this call.
    static void Settle(CChildFrame* page) {
        bool answered = false;
        page->View()->Page()->runJavaScript(QStringLiteral("1"),
                                            [&](const QVariant&) { answered = true; });
        ASSERT_TRUE(WaitFor([&] { return answered; }));
        QCoreApplication::processEvents();
    }
    // The window still answers: a page opens and loads.
    void ExpectResponsive() {
        const int before = frame_->PageCount();
        CChildFrame* page = OpenLoaded(QStringLiteral("/p0.html"));
        ASSERT_TRUE(page);
        EXPECT_EQ(frame_->PageCount(), before + 1);
    }

    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
    QTimer questionWatch_;
    int questions_ = 0;
};

TEST_F(PopupBlockingTest, LoadHandlerPopupNeverGetsATab) {
    settings_.NotConfirmPopupFilter = 1;
    server_.Route("/opener.html", LoadPage("onload=function(){window.open('/p3.html')}"));
    int tabsSeen = 0;
    QObject::connect(frame_.get(), &CMainFrame::pageCountChanged,
                     [&](int count) { tabsSeen = std::max(tabsSeen, count); });
    OpenLoaded(QStringLiteral("/opener.html"));
    ASSERT_TRUE(WaitFor([&] { return frame_->BlockedPopupCount() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain(); }));
    EXPECT_EQ(frame_->PageCount(), 1);
    EXPECT_EQ(tabsSeen, 1);
    EXPECT_EQ(server_.Hits(QStringLiteral("/p3.html")), 0); // refused before any request
    EXPECT_EQ(questions_, 0);
}

TEST_F(PopupBlockingTest, ConfirmationCancelLetsTheWindowOpenAndOkAddsTheEditedText) {
    // The question comes up for an unlisted automatic window; Cancel lets it open.
    questionWatch_.stop();
    server_.Route("/opener.html", LoadPage("window.open('/p3.html')"));
    int asked = 0;
    bool addText = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<PopupConfirmDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        ++asked;
        EXPECT_TRUE(dialog->UrlEdit()->text().endsWith(addText ? "/p2.html" : "/p3.html"));
        if (!addText) {
            dialog->reject();
            return;
        }
        dialog->UrlEdit()->setText(Url(QStringLiteral("/p3*")));
        dialog->AddBox()->setChecked(true);
        dialog->accept();
    });
    answer.start(20);
    OpenLoaded(QStringLiteral("/opener.html"));
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }))
        << asked << " " << frame_->BlockedPopupCount();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(frame_->BlockedPopupCount(), 0);
    EXPECT_TRUE(WaitFor([&] { return server_.Hits(QStringLiteral("/p3.html")) == 1; }));

    addText = true;
    server_.Route("/opener2.html", LoadPage("window.open('/p2.html')"));
    OpenLoaded(QStringLiteral("/opener2.html"));
    ASSERT_TRUE(WaitFor([&] { return frame_->BlockedPopupCount() == 1; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(frame_->Filters().popFilter.back(), Url(QStringLiteral("/p3*")).toStdString());
    EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain(); }));
    EXPECT_EQ(frame_->PageCount(), 3);
}

TEST_F(PopupBlockingTest, PopupOpenedByAClickIsAdmitted) {
    server_.Route("/click.html", ClickPage("window.open('/p1.html')"));
    CChildFrame* page = OpenLoaded(QStringLiteral("/click.html"));
    ASSERT_TRUE(page);
    Click(page);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    CChildFrame* opened = frame_->ActivePage();
    ASSERT_NE(opened, page);
    EXPECT_TRUE(WaitFor([&] { return opened->View()->LocationUrl().path() == "/p1.html"; }));
    EXPECT_EQ(frame_->BlockedPopupCount(), 0);
    EXPECT_EQ(questions_, 0);
}

TEST_F(PopupBlockingTest, DuplicatePopupIsRefusedAndTheOpenTabComesForward) {
    CChildFrame* existing = OpenLoaded(QStringLiteral("/p2.html"));
    server_.Route("/click.html", ClickPage("window.open('/p2.html')"));
    CChildFrame* page = OpenLoaded(QStringLiteral("/click.html"));
    ASSERT_TRUE(existing && page);
    ASSERT_EQ(frame_->ActivePage(), page);
    Click(page);
    EXPECT_TRUE(WaitFor([&] { return frame_->ActivePage() == existing; }));
    EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain(); }));
    EXPECT_EQ(frame_->PageCount(), 2);
    EXPECT_EQ(server_.Hits(QStringLiteral("/p2.html")), 1);
    EXPECT_EQ(frame_->BlockedPopupCount(), 0); // duplicates are not counted
}

TEST_F(PopupBlockingTest, ListedPopupsCloseWithoutTheQuestion) {
    // One the page opens by itself, refused at its first navigation.
    server_.Route("/opener.html", LoadPage("window.open('/ad1.html')"));
    OpenLoaded(QStringLiteral("/opener.html"));
    ASSERT_TRUE(WaitFor([&] { return frame_->BlockedPopupCount() == 1; }));
    EXPECT_EQ(server_.Hits(QStringLiteral("/ad1.html")), 0);
    // One a click opens: it loads and closes as it completes.
    server_.Route("/click.html", ClickPage("window.open('/ad2.html')"));
    CChildFrame* page = OpenLoaded(QStringLiteral("/click.html"));
    ASSERT_TRUE(page);
    Click(page);
    ASSERT_TRUE(WaitFor([&] { return frame_->BlockedPopupCount() == 2; }));
    EXPECT_EQ(server_.Hits(QStringLiteral("/ad2.html")), 1);
    EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain() && frame_->PageCount() == 2; }));
    EXPECT_EQ(questions_, 0);
}

// Off for now: without a real keyboard the held Ctrl is only the modifier state of the last
// synthetic event, and the window's first navigation sometimes sees it released. To move to the
// real-input tests, where the X server holds the key.
TEST_F(PopupBlockingTest, DISABLED_CtrlHeldLetsAListedPopupThrough) {
    server_.Route("/click.html", ClickPage("window.open('/ad2.html')"));
    CChildFrame* page = OpenLoaded(QStringLiteral("/click.html"));
    ASSERT_TRUE(page);
    page->View()->WebView()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    // The user holds Ctrl down (the key repeats while held, to whatever has the focus),
    // clicks, and lets go once the window has loaded.
    const auto holdCtrl = [] {
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyPress(focus, Qt::Key_Control, Qt::ControlModifier);
    };
    holdCtrl();
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, holdCtrl);
    repeat.start(30);
    Click(page, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    CChildFrame* opened = nullptr;
    for (CChildFrame* p : frame_->Pages())
        if (p != page) opened = p;
    ASSERT_TRUE(opened);
    QPointer<CChildFrame> watched = opened;
    EXPECT_TRUE(WaitFor([&] {
        return watched && watched->View()->LocationUrl().path() == "/ad2.html" &&
               watched->View()->Core().progress() == viewprogress::Done;
    }));
    repeat.stop();
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    EXPECT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    EXPECT_TRUE(watched);
    EXPECT_EQ(frame_->BlockedPopupCount(), 0);
    EXPECT_EQ(frame_->PageCount(), 2);
}

TEST_F(PopupBlockingTest, HostilePagesLeaveNoHiddenWindow) {
    settings_.NotConfirmPopupFilter = 1;
    const QByteArray spoof =
        "http://www.example.com%01@127.0.0.1:" + QByteArray::number(server_.Port()) + "/p2.html";
    struct Case {
        const char* what;
        QByteArray page;
        int blocked; // windows counted as blocked
    } cases[] = {
        {"script URL", LoadPage("onload=function(){window.open('javascript:1')}"), 1},
        {"empty URL", LoadPage("onload=function(){window.open('')}"), 1},
        {"spoofed URL", LoadPage("onload=function(){window.open('" + spoof + "')}"), 1},
        {"closes itself", LoadPage("onload=function(){window.open('/p1.html');window.close()}"), 1},
        {"navigates its opener",
         LoadPage("onload=function(){var w=window.open('/p1.html');try{w.opener.location="
                  "'/p3.html'}catch(e){}}"),
         1},
    };
    int expected = 0;
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/hostile%1.html").arg(expected);
        server_.Route(path, c.page);
        frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, Url(path), nullptr, true);
        expected += c.blocked;
        EXPECT_TRUE(WaitFor([&] { return frame_->BlockedPopupCount() == expected; }))
            << c.what << " " << frame_->BlockedPopupCount();
        EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain(); })) << c.what;
    }
    EXPECT_EQ(server_.Hits(QStringLiteral("/p1.html")), 0);

    // A page opening windows as it unloads, closed by the user.
    server_.Route("/unload.html",
                  LoadPage("onunload=function(){for(var i=0;i<20;++i)window.open('/p1.html')}"));
    CChildFrame* unloading = OpenLoaded(QStringLiteral("/unload.html"));
    ASSERT_TRUE(unloading);
    QPointer<CChildFrame> watched = unloading;
    frame_->ClosePage(unloading);
    EXPECT_TRUE(WaitFor([&] { return !watched; }));
    EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain(); }));
    ExpectResponsive();
    EXPECT_EQ(questions_, 0);
}

// Each refused window is judged and counted; none gets a tab or stays behind hidden.
TEST_F(PopupBlockingTest, AThousandWindowsFromOnePageLeaveNoExtraTab) {
    settings_.NotConfirmPopupFilter = 1;
    settings_.PlayPopupFilterSound = 0;
    server_.Route("/flood.html",
                  LoadPage("for(var i=0;i<1000;++i)window.open('/p1.html?'+i,'w'+i)"));
    int tabsSeen = 0;
    QObject::connect(frame_.get(), &CMainFrame::pageCountChanged,
                     [&](int count) { tabsSeen = std::max(tabsSeen, count); });
    CChildFrame* page = frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                         Url(QStringLiteral("/flood.html")), nullptr, true);
    ASSERT_TRUE(page);
    EXPECT_TRUE(WaitFor([&] { return frame_->BlockedPopupCount() == 1000; }, 120000))
        << frame_->BlockedPopupCount();
    // The flooding page's own renderer stays busy for a while; the browser must not.
    EXPECT_TRUE(WaitFor([&] { return OnlyTabsRemain(); }));
    EXPECT_EQ(frame_->PageCount(), 1);
    EXPECT_EQ(tabsSeen, 1);
    ExpectResponsive();
    EXPECT_EQ(questions_, 0);
}

TEST_F(PopupBlockingTest, ClickedWindowWithoutAUrlGetsItsTab) {
    server_.Route("/click.html", ClickPage("var w=window.open('');w.document.title='Written'"));
    CChildFrame* page = OpenLoaded(QStringLiteral("/click.html"));
    ASSERT_TRUE(page);
    Click(page);
    EXPECT_TRUE(WaitFor([&] { return frame_->PageCount() == 2; }));
    EXPECT_TRUE(OnlyTabsRemain());
    EXPECT_EQ(frame_->BlockedPopupCount(), 0);
}

// Ctrl+Q on the page: the user edits the address into a pattern in the field that has the focus
// and presses Return; the pattern is listed and the page closes.
TEST_F(PopupBlockingTest, AddToPopupFilterListsTheTypedPatternAndClosesThePage) {
    questionWatch_.stop();
    CChildFrame* page = OpenLoaded(QStringLiteral("/p1.html"));
    ASSERT_TRUE(page);
    QPointer<CChildFrame> watched = page;
    QString offered;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<AddPopupFilterDialog*>(QApplication::activeModalWidget());
        if (!dialog || !offered.isEmpty()) return;
        offered = dialog->UrlEdit()->text();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, QStringLiteral("*/p1*"));
        QTest::keyClick(focused, Qt::Key_Return);
    });
    answer.start(20);
    page->View()->WebView()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !offered.isEmpty(); }));
    EXPECT_EQ(offered, Url(QStringLiteral("/p1.html")));
    ASSERT_FALSE(frame_->Filters().popFilter.empty());
    EXPECT_EQ(frame_->Filters().popFilter.back(), "*/p1*");
    EXPECT_TRUE(WaitFor([&] { return !watched; }));
    EXPECT_EQ(frame_->PageCount(), 0);
}

// "Set Ad Filter..." shows the options dialog on the pop-up page; OK keeps what the user changed
// there, Cancel nothing.
TEST_F(PopupBlockingTest, PopupFilterPageOkStoresSwitchesListsAndLevel) {
    questionWatch_.stop();
    const auto fixture =
        std::filesystem::temp_directory_path() /
        ("ravelo-popup-page-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(fixture);
    IniFile ini(fixture / "Ravelo.ini");
    frame_->LoadFilterLists(fixture / "Filter.ini", &ini);
    frame_->Filters().popFilter = {"*/ad*", "*/banner*"};
    frame_->Filters().popUnFilter = {};

    for (const bool ok : {false, true}) {
        bool seen = false;
        QTimer::singleShot(0, frame_.get(), [&] {
            auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            // A failed check must not leave the modal dialog open.
            const auto closer = std::shared_ptr<void>(nullptr, [dialog](void*) {
                if (dialog->isVisible()) dialog->reject();
            });
            auto* page = qobject_cast<CPopupDlg*>(dialog->Page(str::PopupFilterPage));
            ASSERT_TRUE(page);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            EXPECT_TRUE(page->isVisible()) << "the pop-up page comes first";
            seen = true;
            QListWidget* list = page->FilterEditor()->List();
            ASSERT_EQ(list->count(), 2);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            ASSERT_EQ(list->selectedItems().size(), 1);
            QTest::mouseClick(
                page->FilterEditor()->findChild<QPushButton*>(QStringLiteral("PopFilterDelete")),
                Qt::LeftButton);
            EXPECT_EQ(list->count(), 1);
            QTest::mouseClick(page->KillListBox(), Qt::LeftButton, {},
                              QPoint(8, page->KillListBox()->height() / 2));
            EXPECT_FALSE(page->FilterEditor()->isEnabled()) << "the lists follow their switch";
            page->LevelSlider()->setFocus();
            QTest::keyClick(page->LevelSlider(), Qt::Key_Down); // towards "Loose"
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(buttons);
            QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        frame_->Dispatcher().Execute(cmd::SetAdFilter);
        ASSERT_TRUE(seen);
        if (!ok) {
            EXPECT_EQ(settings_.KillListWin, 1);
            EXPECT_EQ(frame_->Filters().popFilter.size(), 2u);
            EXPECT_EQ(settings_.PopupBound, 120);
            continue;
        }
        EXPECT_EQ(settings_.KillListWin, 0);
        EXPECT_EQ(settings_.PopupBound, 140);
        EXPECT_EQ(frame_->Filters().popFilter, std::vector<std::string>{"*/banner*"});
        EXPECT_EQ(IniFile(fixture / "Ravelo.ini").GetInt("Settings", "PopupBound", 0), 140);
        // Filter.ini is written from a copy on a worker thread.
        EXPECT_TRUE(WaitFor([&] {
            return IniFile(fixture / "Filter.ini").GetString("PopFilter", "pop1", "") ==
                   "*/banner*";
        }));
    }
    std::filesystem::remove_all(fixture);
}

} // namespace
} // namespace ravelo
