// The built ravelo in a real X server (Xvfb), driven with xdotool: keys and clicks arrive the way
// a user's do, through the window system to whatever has the focus, and the test watches only
// what comes out (requests to its loopback server, the main window's title). Host names resolve
// to the loopback server inside the engine, so no name is ever looked up.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/types.h>
#include <unistd.h>

#include "TestHttpServer.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;

// One Xvfb on a free display for the test's lifetime. Tests may run side by side, so a display
// counts as ours only once our own Xvfb says it is ready on it (it writes the number to its
// standard output then); one that is taken makes that Xvfb exit, and the next number is tried.
class XServer {
  public:
    bool Start() {
        for (int n = 90; n < 140; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = QStringLiteral(":%1").arg(n);
            process_.start("Xvfb", {display_, "-displayfd", "1", "-screen", "0", "1280x800x24",
                                    "-nolisten", "tcp"});
            if (!process_.waitForStarted(10000)) return false;
            const bool said = QTest::qWaitFor(
                [&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                10000);
            if (said && process_.state() == QProcess::Running &&
                process_.readLine().trimmed() == QByteArray::number(n))
                return true;
            process_.kill();
            process_.waitForFinished(5000);
        }
        return false;
    }
    ~XServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }
    const QString& Display() const { return display_; }

  private:
    QProcess process_;
    QString display_;
};

class RealInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(x_.Start()) << "Xvfb could not be started";
        ASSERT_TRUE(server_.Start());
        user_ = fs::path(dir_.path().toStdString()) / "User";
        fs::create_directories(user_);
        std::ofstream(user_ / "Ravelo.ini")
            << "[Settings]\nUseLngFile=0\nStartupMode=0\nConfirmExit=0\nConfirmExitDowning=0\n";
        ready_ = fs::path(dir_.path().toStdString()) / "ready";
    }

    void TearDown() override {
        // The whole group: a child forked by the program (and not yet turned into another
        // program) outlives a kill of the program alone.
        if (raveloPid_ > 0) ::kill(-raveloPid_, SIGKILL);
        if (ravelo_.state() != QProcess::NotRunning) ravelo_.waitForFinished(10000);
    }

    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x_.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        // A session bus that is not there: with none named, the toolkit's accessibility bridge
        // has the bus library fork a launcher for the X display, and a sanitized build can hang
        // for good in that fork before it runs anything.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath("no-session-bus"));
        for (const char* proxy :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            env.remove(QString::fromLatin1(proxy));
        if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return env;
    }

    ::testing::AssertionResult StartRavelo() {
        QProcessEnvironment env = Env();
        env.insert("RAVELO_READY_FILE", QString::fromStdString(ready_.string()));
        ravelo_.setProcessEnvironment(env);
        // Its own process group, so that TearDown reaches everything it forks.
        ravelo_.setChildProcessModifier([] { ::setpgid(0, 0); });
        // Every host name connects to the fixture server, and the engine asks no resolver. The
        // rule holds spaces, which the engine's environment variable for flags splits on, so it
        // goes on the command line after the engine's marker.
        // It opens a start page, whose end of loading shows that start-up has settled (see
        // PointAtTheWindow).
        server_.Route("/start.html", "<!doctype html><title>Start</title><body>start</body>");
        ravelo_.start(
            RAVELO_EXECUTABLE,
            {server_.Url("/start.html").toString(), "--user-data-dir",
             QString::fromStdString(user_.string()), "--webEngineArgs",
             QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1:%1").arg(server_.Port())});
        if (!ravelo_.waitForStarted(10000)) return ::testing::AssertionFailure() << "no start";
        raveloPid_ = static_cast<pid_t>(ravelo_.processId());
        if (!QTest::qWaitFor(
                [&] { return fs::exists(ready_) || ravelo_.state() == QProcess::NotRunning; },
                kWaitMs) ||
            ravelo_.state() != QProcess::Running)
            return ::testing::AssertionFailure() << ravelo_.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Runs xdotool with these arguments; its standard output.
    QByteArray XDo(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.start("xdotool", args);
        EXPECT_TRUE(p.waitForStarted(10000)) << "xdotool is missing";
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.readAllStandardOutput();
    }

    // Waits for the main window with the start page loaded, puts the pointer over it (without a
    // window manager the keyboard follows the pointer), clicks there and gives it the keyboard.
    ::testing::AssertionResult PointAtTheWindow() {
        QByteArray id;
        // An empty id after the wait is the failure, reported below.
        (void)QTest::qWaitFor(
            [&] {
                id = XDo({"search", "--onlyvisible", "--name", "Tessaline"}).trimmed();
                return !id.isEmpty();
            },
            kWaitMs);
        if (id.isEmpty()) return ::testing::AssertionFailure() << "no window titled Tessaline";
        window_ = QString::fromLatin1(id.split('\n').front());
        // Once the start page has loaded, the program has shown its URL in the address bar and
        // will not write there on its own again, over what the test types.
        if (auto started = WaitTitleOf("Start"); !started) return started;
        XDo({"mousemove", "--window", window_, "200", "200"});
        XDo({"click", "1"});
        // The keyboard goes to the window for certain before anything is typed: the focus
        // change is queued ahead of the keys, so the program takes the window as active first.
        XDo({"windowfocus", "--sync", window_});
        return ::testing::AssertionSuccess();
    }

    // The main window's title now.
    // The program window's size as the X server reports it (0 when unknown).
    QSize WindowSize() const {
        QSize size;
        for (const QByteArray& line : XDo({"getwindowgeometry", "--shell", window_}).split('\n')) {
            if (line.startsWith("WIDTH=")) size.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT=")) size.setHeight(line.mid(7).toInt());
        }
        return size;
    }

    QString Title() const { return QString::fromUtf8(XDo({"getwindowname", window_}).trimmed()); }

    // The main window's title becomes "<program> - <page title>" with no load percentage in
    // front, i.e. that page is shown and has finished loading.
    ::testing::AssertionResult WaitTitleOf(const QString& pageTitle) {
        const QString want = QStringLiteral("Tessaline - ") + pageTitle;
        QString last;
        if (QTest::qWaitFor(
                [&] {
                    last = Title();
                    return last == want;
                },
                kWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "title \"" << last.toStdString() << "\", wanted \"" << want.toStdString()
               << "\"\n"
               << ravelo_.readAllStandardError().right(2000).toStdString();
    }

    // F8 puts the keyboard into the address bar; then the user types text and presses key.
    void TypeAddress(const QString& text, const QString& key) {
        XDo({"key", "F8"});
        XDo({"type", "--delay", "5", text});
        XDo({"key", key});
    }

    ::testing::AssertionResult WaitHits(const QString& path, int atLeast = 1) {
        if (QTest::qWaitFor([&] { return server_.Hits(path) >= atLeast; }, kWaitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << path.toStdString() << " had " << server_.Hits(path) << " requests; title \""
               << Title().toStdString() << "\"\n"
               << ravelo_.readAllStandardError().right(2000).toStdString();
    }

    QTemporaryDir dir_;
    XServer x_;
    test::TestHttpServer server_;
    fs::path user_;
    fs::path ready_;
    QProcess ravelo_;
    pid_t raveloPid_ = 0;
    QString window_;
};

TEST_F(RealInputTest, TypedAddressAndEnterLoadThePage) {
    server_.Route("/typed.html", "<!doctype html><title>Typed</title><body>typed</body>");
    server_.Route("/keypad.html", "<!doctype html><title>Keypad</title><body>keypad</body>");
    ASSERT_TRUE(StartRavelo());
    ASSERT_TRUE(PointAtTheWindow());
    struct Case {
        const char* path;
        const char* key;
    };
    for (const Case c : {Case{"/typed.html", "Return"}, Case{"/keypad.html", "KP_Enter"}}) {
        SCOPED_TRACE(c.key);
        TypeAddress(server_.Url(QString::fromLatin1(c.path)).toString(),
                    QString::fromLatin1(c.key));
        EXPECT_TRUE(WaitHits(QString::fromLatin1(c.path)));
    }
}

// A single word with Ctrl, Shift or both held on Enter becomes a host under .com, .net or
// .com.cn; the first row types a full address, which shows that host names reach the fixture.
TEST_F(RealInputTest, ModifiedEnterCompletesAWordToAHost) {
    server_.Route("/", "<!doctype html><title>Home</title><body>home</body>");
    ASSERT_TRUE(StartRavelo());
    ASSERT_TRUE(PointAtTheWindow());
    struct Case {
        const char* typed;
        const char* key;
        const char* host;
    };
    for (const Case c : {Case{"http://www.ravelofull.org/", "Return", "www.ravelofull.org"},
                         Case{"ravelocom", "ctrl+Return", "www.ravelocom.com"},
                         Case{"ravelonet", "shift+Return", "www.ravelonet.net"},
                         Case{"ravelocn", "ctrl+shift+Return", "www.ravelocn.com.cn"}}) {
        SCOPED_TRACE(c.key);
        TypeAddress(QString::fromLatin1(c.typed), QString::fromLatin1(c.key));
        const QByteArray host(c.host);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server_.HostHits(host) >= 1; }, kWaitMs))
            << "requests: " << server_.Requests().join(", ").toStdString() << "; title \""
            << Title().toStdString() << "\"\n"
            << ravelo_.readAllStandardError().right(2000).toStdString();
    }
}

// The link covers the whole page, so a click anywhere in the page area lands on it.
TEST_F(RealInputTest, ClickedLinkNavigates) {
    server_.Route("/links.html",
                  "<!doctype html><title>Links</title><body style=\"margin:0\">"
                  "<a href=\"/target.html\" style=\"position:fixed;inset:0;display:block\">"
                  "target</a></body>");
    server_.Route("/target.html", "<!doctype html><title>Target</title><body>target</body>");
    ASSERT_TRUE(StartRavelo());
    ASSERT_TRUE(PointAtTheWindow());
    TypeAddress(server_.Url("/links.html").toString(), "Return");
    ASSERT_TRUE(WaitTitleOf("Links"));
    ASSERT_EQ(server_.Hits("/target.html"), 0);

    // Below the middle of the window: past the bars at the top, above the status bar.
    const QSize window = WindowSize();
    const int width = window.width();
    const int height = window.height();
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    XDo({"mousemove", "--window", window_, QString::number(width / 2),
         QString::number(height * 2 / 3)});
    XDo({"click", "1"});
    EXPECT_TRUE(WaitHits("/target.html"));
    EXPECT_TRUE(WaitTitleOf("Target"));
}

TEST_F(RealInputTest, AltLeftAndAltRightGoBackAndForward) {
    server_.Route("/first.html", "<!doctype html><title>First</title><body>first</body>");
    server_.Route("/second.html", "<!doctype html><title>Second</title><body>second</body>");
    ASSERT_TRUE(StartRavelo());
    ASSERT_TRUE(PointAtTheWindow());
    TypeAddress(server_.Url("/first.html").toString(), "Return");
    ASSERT_TRUE(WaitTitleOf("First"));
    TypeAddress(server_.Url("/second.html").toString(), "Return");
    ASSERT_TRUE(WaitTitleOf("Second"));

    // The pages are not stored (no-store), so each step fetches its page again.
    XDo({"key", "alt+Left"});
    EXPECT_TRUE(WaitTitleOf("First"));
    EXPECT_TRUE(WaitHits("/first.html", 2));
    XDo({"key", "alt+Right"});
    EXPECT_TRUE(WaitTitleOf("Second"));
    EXPECT_TRUE(WaitHits("/second.html", 2));
}

} // namespace
} // namespace ravelo

namespace ravelo {
namespace {

// With Ctrl held down on the real keyboard, a click lets a listed pop-up through: the window
// stays open, which shows as the picture it asks for a moment after it has loaded (a window
// closed as listed never asks).
TEST_F(RealInputTest, CtrlHeldLetsAListedPopupThrough) {
    std::ofstream(user_ / "Filter.ini") << "[PopFilter]\npop1=*/listed.html*\n";
    server_.Route("/opener.html", "<!doctype html><title>Opener</title><body style=\"margin:0\">"
                                  "<div onclick=\"window.open('/listed.html?' + Date.now())\" "
                                  "style=\"position:fixed;inset:0\">open</div></body>");
    server_.Route("/listed.html",
                  "<!doctype html><title>Listed</title><body>listed<script>onload = function() {"
                  "setTimeout(function() { new Image().src = '/still-open.png'; }, 300) }"
                  "</script></body>");
    server_.Route("/still-open.png", "x", "image/png");
    ASSERT_TRUE(StartRavelo());
    ASSERT_TRUE(PointAtTheWindow());
    TypeAddress(server_.Url("/opener.html").toString(), "Return");
    ASSERT_TRUE(WaitTitleOf("Opener"));

    const QSize window = WindowSize();
    const int width = window.width();
    const int height = window.height();
    ASSERT_GT(height, 100);
    XDo({"mousemove", "--window", window_, QString::number(width / 2),
         QString::number(height * 2 / 3)});
    XDo({"keydown", "ctrl"});
    XDo({"click", "1"});
    const bool through = WaitHits("/still-open.png");
    XDo({"keyup", "ctrl"});
    EXPECT_TRUE(through);
    EXPECT_EQ(server_.Hits("/listed.html"), 1);
}

} // namespace
} // namespace ravelo
