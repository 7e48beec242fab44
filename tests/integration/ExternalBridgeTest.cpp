// Page script's external object on the real engine: what pages of the web, local pages outside
// the program folder, the program's own pages and frames inside them can do through it.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "EventWait.h"
#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "base/IniFile.h"
#include "favorites/qt/AddFavoriteDialog.h"
#include "filter/FilterList.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"
#include "view/qt/ExternalBridge.h"

namespace ravelo {
namespace {

constexpr int kTimeoutMs = 30000;
// Commands of the test: one a page must never reach, one that marks the end of a page's calls.
constexpr int kForbidden = 33398;
constexpr int kSentinel = 33397;

QByteArray Page(const QByteArray& script, const QByteArray& body = {}) {
    return "<!doctype html><meta charset=utf-8><title>loading</title><body>" + body + "<script>" +
           script + "</script></body>";
}

class ExternalBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        ASSERT_TRUE(dir_.isValid());
        program_ = dir_.filePath(QStringLiteral("prog"));
        ASSERT_TRUE(QDir().mkpath(program_ + QStringLiteral("/Resource")));
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("out"))));
        settings_.SetProgramFolder(program_.toStdString());
        settings_.ConfirmCloseAll = 0;
        settings_.ConfirmCloseLock = 0;
        settings_.Silent = 1;
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        frame_->Dispatcher().On(kForbidden, [this] { ++forbiddenRuns_; });
        frame_->Dispatcher().On(kSentinel, [this] { ++sentinelRuns_; });
        frame_->Dispatcher().On(cmd::CleanCookies, [this] { ++cleanRuns_; });
        frame_->Filters().AddContentPattern("*/ad.png");
    }

    void TearDown() override {
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    // Waits in the event loop, so the page's synchronous calls are answered as fast as the program
    // answers them.
    static bool WaitFor(const std::function<bool()>& done, int ms = kTimeoutMs) {
        return test::WaitUntil(done, ms);
    }
    QString Url(const QString& path) const { return server_.Url(path).toString(); }
    // The same server under the other loopback name: another origin.
    QString OtherOriginUrl(const QString& path) const {
        return QStringLiteral("http://localhost:%1%2").arg(server_.Port()).arg(path);
    }
    QString WriteFile(const QString& relative, const QByteArray& content) {
        const QString path = dir_.filePath(relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QUrl::fromLocalFile(path).toString();
    }

    // Opens url in a new page window and waits for the title its script sets when done.
    CChildFrame* OpenUntilTitle(const QString& url, const QString& title) {
        CChildFrame* page =
            frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, url, nullptr, true);
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        // Generous: the flood page makes thousands of synchronous calls, slow under sanitizers.
        EXPECT_TRUE(WaitFor([&] { return page->View()->Title().startsWith(title); }, 90000))
            << url.toStdString() << " shows " << page->View()->Title().toStdString();
        return page;
    }

    // A program page that runs the sentinel command: once it has run, every command an earlier
    // call posted has run too (they run in the order they were posted).
    void RunSentinel() {
        const int before = sentinelRuns_;
        const QString url = WriteFile(
            QStringLiteral("prog/sentinel.html"),
            Page("external.rvExec(" + QByteArray::number(kSentinel) + ");document.title='sent'"));
        OpenUntilTitle(url, QStringLiteral("sent"));
        EXPECT_TRUE(WaitFor([&] { return sentinelRuns_ > before; }));
    }

    // Clicks the named button of the next question box once it is up, and keeps its text.
    void AnswerQuestion(QMessageBox::StandardButton answer) {
        auto* timer = new QTimer(frame_.get());
        QObject::connect(timer, &QTimer::timeout, [this, timer, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->button(answer)) return;
            question_ = box->text();
            timer->stop();
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        timer->start(20);
    }

    test::TestHttpServer server_;
    QTemporaryDir dir_;
    QString program_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
    int forbiddenRuns_ = 0;
    int sentinelRuns_ = 0;
    int cleanRuns_ = 0;
    QString question_;
};

TEST_F(ExternalBridgeTest, PagesSeeTheMethodsWithTheirCaseRulesAndAdAnswersFromTheList) {
    server_.Route("/names.html", Page(R"(
        var e = window.external;
        document.title = 'done ' + JSON.stringify([
            typeof e.addFavorite, typeof e.AddFavorite, typeof e.ADDFAVORITE, typeof e.addProxy,
            typeof e.rvExec, typeof e.rvIsAdContent, typeof e.AddProxy, typeof e.RvExec,
            typeof e.rvisadcontent, 'addfavorite' in e,
            e.rvIsAdContent('http://cdn.example/img/ad.png'),
            e.rvIsAdContent('http://cdn.example/img/ad.gif'),
            e.rvIsAdContent('HTTP://CDN.EXAMPLE/AD.PNG')]);
    )"));
    CChildFrame* page = OpenUntilTitle(Url(QStringLiteral("/names.html")), QStringLiteral("done"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->View()->Title().toStdString(),
              ("done [\"function\",\"function\",\"function\",\"function\","
               "\"function\",\"function\",\"undefined\",\"undefined\","
               "\"undefined\",true,true,false,true]"));
}

TEST_F(ExternalBridgeTest, CommandsRunOnlyFromTheProgramsOwnPagesAndCleaningAsksFirst) {
    const QByteArray forbidden = "external.rvExec(" + QByteArray::number(kForbidden) + ");";
    server_.Route("/web.html", Page(forbidden + "document.title='web'"));
    OpenUntilTitle(Url(QStringLiteral("/web.html")), QStringLiteral("web"));
    // A local page outside the folder, and links that lead out of it.
    const QString outside =
        WriteFile(QStringLiteral("out/evil.html"), Page(forbidden + "document.title='local'"));
    OpenUntilTitle(outside, QStringLiteral("local"));
    ASSERT_EQ(QFile::link(dir_.filePath(QStringLiteral("out/evil.html")),
                          program_ + QStringLiteral("/linked.html")),
              true);
    OpenUntilTitle(QUrl::fromLocalFile(program_ + QStringLiteral("/linked.html")).toString(),
                   QStringLiteral("local"));
    OpenUntilTitle(QUrl::fromLocalFile(program_).toString() + QStringLiteral("/../out/evil.html"),
                   QStringLiteral("local"));
    RunSentinel();
    EXPECT_EQ(forbiddenRuns_, 0);

    // The program's own page: the command runs; a cleaning command asks, and runs on Yes only.
    const QString own = WriteFile(
        QStringLiteral("prog/Resource/own.html"),
        Page("external.rvExec('" + QByteArray::number(kForbidden) + "');document.title='own'"));
    OpenUntilTitle(own, QStringLiteral("own"));
    EXPECT_TRUE(WaitFor([&] { return forbiddenRuns_ == 1; }));

    const QString clean = WriteFile(QStringLiteral("prog/clean.html"),
                                    Page("external.rvExec(32824);document.title='clean'"));
    AnswerQuestion(QMessageBox::No);
    OpenUntilTitle(clean, QStringLiteral("clean"));
    EXPECT_TRUE(WaitFor([&] { return !question_.isEmpty(); }));
    EXPECT_EQ(question_, QStringLiteral("Do you want to Clean Cookies ?"));
    RunSentinel();
    EXPECT_EQ(cleanRuns_, 0);
    question_.clear();
    AnswerQuestion(QMessageBox::Yes);
    OpenUntilTitle(clean, QStringLiteral("clean"));
    EXPECT_TRUE(WaitFor([&] { return cleanRuns_ == 1; }));
}

TEST_F(ExternalBridgeTest, FramesAreJudgedByTheirOwnPageAndCannotClaimAnother) {
    // A frame of another origin than its page: it answers ad questions like any page, but
    // neither its own call nor a hand-made message that names a program page runs a command.
    const QString own =
        WriteFile(QStringLiteral("prog/plain.html"), Page("document.title='plain'"));
    const QByteArray forge = "prompt('\\u0001ravelo-external', JSON.stringify(['rvExec', '" +
                             own.toUtf8() + "', '1', '" + QByteArray::number(kForbidden) + "']));";
    server_.Route("/frame.html",
                  Page("var e = window.external; e.rvExec(" + QByteArray::number(kForbidden) +
                       ");" + forge +
                       "parent.postMessage(JSON.stringify([e.rvIsAdContent('http://x/ad.png'),"
                       " e.rvIsAdContent('http://x/ok.png')]), '*');"));
    const QByteArray frameUrl = OtherOriginUrl(QStringLiteral("/frame.html")).toUtf8();
    server_.Route("/top.html", Page("addEventListener('message', function (m) {"
                                    " document.title = 'both ' + external.rvIsAdContent("
                                    "'http://y/ad.png') + ' ' + m.data; });",
                                    "<iframe src=\"" + frameUrl + "\"></iframe>"));
    CChildFrame* web = OpenUntilTitle(Url(QStringLiteral("/top.html")), QStringLiteral("both"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->View()->Title().toStdString(), "both true [true,false]");

    // A local page outside the folder with the program's page in a frame: it calls the frame's
    // own object, and hand-makes a message in the frame's name.
    const QString holder = WriteFile(
        QStringLiteral("out/holder.html"),
        Page("var f = document.querySelector('iframe'); f.onload = function () {"
             " var r; try { f.contentWindow.external.rvExec(" +
                 QByteArray::number(kForbidden) + "); r = 'reached'; } catch (x) { r = 'kept'; }" +
                 forge + " document.title = 'held ' + r; };",
             "<iframe src=\"" + own.toUtf8() + "\"></iframe>"));
    OpenUntilTitle(holder, QStringLiteral("held"));

    // A local page outside the folder that opens a program page in a new window and calls
    // into it: the call arrives from the program page, in a window another page opened.
    const QString opener = WriteFile(
        QStringLiteral("out/opener.html"),
        Page(
            "var tries = 0; document.body.onclick = function () {"
            " var w = window.open('" +
                own.toUtf8() +
                "');"
                " (function poll() {"
                "  try { if (w.document.URL.indexOf('plain.html') >= 0 &&"
                "   w.document.readyState === 'complete') {"
                "   w.external.rvExec(" +
                QByteArray::number(kForbidden) +
                "); document.title = 'opener called'; return; } } catch (x) {}"
                "  if (++tries < 1000) setTimeout(poll, 20); else document.title = 'opener failed';"
                " })(); }; document.title = 'opener ready';",
            "<style>html,body{margin:0;height:100%}</style>"));
    CChildFrame* openerPage = OpenUntilTitle(opener, QStringLiteral("opener ready"));
    ASSERT_TRUE(openerPage);
    const int pagesBefore = frame_->PageCount();
    QWidget* target = openerPage->View()->WebView()->focusProxy();
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    EXPECT_TRUE(WaitFor([&] { return openerPage->View()->Title().startsWith("opener c"); }))
        << openerPage->View()->Title().toStdString();
    EXPECT_EQ(frame_->PageCount(), pagesBefore + 1);

    // A program page with a frame of its own: the frame's calls count as the program's.
    const QString framed =
        WriteFile(QStringLiteral("prog/framed.html"),
                  Page("var f = document.querySelector('iframe'); f.onload = function () {"
                       " f.contentWindow.external.rvExec(" +
                           QByteArray::number(kSentinel) + "); document.title = 'framed'; };",
                       "<iframe src=\"Resource/inner.html\"></iframe>"));
    WriteFile(QStringLiteral("prog/Resource/inner.html"), Page("document.title='inner'"));
    const int sentinels = sentinelRuns_;
    OpenUntilTitle(framed, QStringLiteral("framed"));
    EXPECT_TRUE(WaitFor([&] { return sentinelRuns_ > sentinels; }));

    RunSentinel();
    EXPECT_EQ(forbiddenRuns_, 0);
}

TEST_F(ExternalBridgeTest, BadArgumentsAndFloodsLeaveThePageAndTheWindowWorking) {
    server_.Route("/flood.html", Page(R"(
        var e = window.external, big = new Array(70000).join('x'), r = [];
        var evil = { toString: function () { throw new Error('no'); } };
        function t(f) { try { r.push(f()); } catch (x) { r.push('threw'); } }
        t(function () { return e.rvExec(); });
        t(function () { return e.rvExec('abc', 1, 2, 3, 4, 5, 6); });
        t(function () { return e.rvExec(evil); });
        t(function () { return e.rvExec(big); });
        t(function () { return e.addProxy(); });
        t(function () { return e.addProxy('a', '127.0.0.1:1', 1); });
        t(function () { return e.addProxy('a', '127.0.0.1:2', 1, 1, 1); });
        t(function () { return e.addProxy(big, big, 1, 1); });
        t(function () { return e.addProxy('a', '127.0.0.1:3', 'fast', 1); });
        t(function () { return e.addProxy('a\r\n[x]', '127.0.0.1:4', 1, 1); });
        t(function () { return e.addProxy('Good', '127.0.0.1:3128', 5, 2); });
        t(function () { return e.addProxy('Again', '127.0.0.1:3128', 5, 2); });
        t(function () { return e.AddFavorite(); });
        t(function () { return e.addFavorite(big, evil); });
        t(function () { return e.rvIsAdContent(); });
        t(function () { return e.rvIsAdContent(evil); });
        t(function () { return e.rvIsAdContent(big + '/ad.png'); });
        t(function () { return e.rvIsAdContent(['http://x/ad.png']); });
        t(function () { return e.noSuchMethod(); });
        var ads = 0;
        for (var i = 0; i < 3000; i++) {
          e.rvExec()" + QByteArray::number(kForbidden) +
                                      R"();
          if (e.rvIsAdContent('http://x/' + i + '/ad.png')) ads++;
        }
        document.title = 'flooded ' + ads + ' ' + JSON.stringify(r);
    )"));
    CChildFrame* page =
        OpenUntilTitle(Url(QStringLiteral("/flood.html")), QStringLiteral("flooded"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->View()->Title().toStdString(),
              ("flooded 3000 [null,null,null,null,null,null,null,null,null,null,"
               "null,null,null,null,false,false,false,false,\"threw\"]"));
    const auto& offered = frame_->External()->OfferedProxies();
    ASSERT_EQ(offered.List(2).size(), 1u);
    EXPECT_EQ(offered.List(2)[0].alias, "Good");
    EXPECT_TRUE(offered.List(1).empty());

    // The page and the window still answer: the page runs script, another page loads.
    bool answered = false;
    page->View()->Page()->runJavaScript(QStringLiteral("1 + 1"),
                                        [&](const QVariant& v) { answered = v.toInt() == 2; });
    EXPECT_TRUE(WaitFor([&] { return answered; }));
    RunSentinel();
    EXPECT_EQ(forbiddenRuns_, 0);
}

// A page asking to add a favorite gets the user's own dialog once, however often it asks; what
// the user confirms there is written.
TEST_F(ExternalBridgeTest, AddFavoriteShowsTheDialogOnceAndWritesWhatTheUserConfirms) {
    const std::string user = dir_.filePath(QStringLiteral("user")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(user)));
    IniRegistryStore registry(user + "/Registry.ini");
    settings_.SetRegistry(&registry);
    frame_->StartFavorites(user + "/", &registry);
    int dialogs = 0;
    QString offeredName;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<AddFavoriteDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("seen").toBool()) return;
        dialog->setProperty("seen", true);
        ++dialogs;
        offeredName = dialog->NameEdit()->text();
        // The key goes where the dialog has put its focus (the name).
        dialog->activateWindow();
        QTest::qWaitForWindowActive(dialog);
        if (QWidget* focused = dialog->focusWidget()) QTest::keyClick(focused, Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject(); // never left hanging on a failed check
    });
    answer.start(20);
    server_.Route("/fav.html", Page("for (var i = 0; i < 50; ++i)"
                                    "  external.addFavorite(location.origin + '/kept.html',"
                                    "                       'Kept page');"
                                    "document.title = 'asked'"));
    OpenUntilTitle(Url(QStringLiteral("/fav.html")), QStringLiteral("asked"));
    const std::string file = user + "/Favorites/Kept page.url";
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(QString::fromStdString(file)); }))
        << offeredName.toStdString();
    EXPECT_EQ(offeredName, QStringLiteral("Kept page"));
    EXPECT_EQ(IniFile(file).GetString("InternetShortcut", "URL", ""),
              Url(QStringLiteral("/kept.html")).toStdString());
    // Every call was made before the first dialog came up; a second one would be posted by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialogs, 1);
}

} // namespace
} // namespace ravelo
