// The built ravelo in a real X server (Xvfb), driven with xdotool: keys and clicks arrive the way
// a user's do, through the window system to whatever has the focus, and the test watches only
// what comes out (requests to its loopback server, the settings file).
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TestHttpServer.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;

// One Xvfb on a free display for the test's lifetime.
class XServer {
  public:
    bool Start() {
        for (int n = 90; n < 140; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = QStringLiteral(":%1").arg(n);
            process_.start("Xvfb", {display_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
            if (!process_.waitForStarted(10000)) return false;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (QTest::qWaitFor([&] { return fs::exists(socket); }, 10000)) return true;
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
        if (ravelo_.state() != QProcess::NotRunning) {
            ravelo_.kill();
            ravelo_.waitForFinished(10000);
        }
    }

    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x_.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return env;
    }

    ::testing::AssertionResult StartRavelo() {
        QProcessEnvironment env = Env();
        env.insert("RAVELO_READY_FILE", QString::fromStdString(ready_.string()));
        ravelo_.setProcessEnvironment(env);
        ravelo_.start(RAVELO_EXECUTABLE,
                      {"--user-data-dir", QString::fromStdString(user_.string())});
        if (!ravelo_.waitForStarted(10000)) return ::testing::AssertionFailure() << "no start";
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

    // Puts the pointer over the middle of the main window (without a window manager the
    // keyboard follows the pointer) and clicks there.
    ::testing::AssertionResult PointAtTheWindow() {
        QByteArray id;
        QTest::qWaitFor(
            [&] {
                id = XDo({"search", "--onlyvisible", "--name", "Tessaline"}).trimmed();
                return !id.isEmpty();
            },
            kWaitMs);
        if (id.isEmpty()) return ::testing::AssertionFailure() << "no window titled Tessaline";
        window_ = QString::fromLatin1(id.split('\n').front());
        XDo({"mousemove", "--window", window_, "200", "200"});
        XDo({"click", "1"});
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir_;
    XServer x_;
    test::TestHttpServer server_;
    fs::path user_;
    fs::path ready_;
    QProcess ravelo_;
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
        // F8 puts the keyboard into the address bar; then the user types and presses the key.
        XDo({"key", "F8"});
        XDo({"type", "--delay", "5", server_.Url(QString::fromLatin1(c.path)).toString()});
        XDo({"key", QString::fromLatin1(c.key)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Hits(QString::fromLatin1(c.path)) >= 1; },
                                    kWaitMs))
            << ravelo_.readAllStandardError().right(2000).toStdString();
    }
}

} // namespace
} // namespace ravelo
