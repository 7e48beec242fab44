// The hand-off as a user meets it: the running instance is the application object in this
// process (its windows can be looked at), the second start is the real ravelo binary.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "RaveloProcesses.h"
#include "TestHttpServer.h"
#include "app/qt/RaveloApp.h"
#include "app/qt/SingleInstance.h"
#include "base/IniFile.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;

// A peer on the running instance's socket that sends exactly the bytes a test gives it.
class RawPeer {
  public:
    explicit RawPeer(const QString& name) {
        const QByteArray path = QFile::encodeName(name);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), path.size());
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    bool SendUrlFrame(const std::string& payload) {
        const auto n = static_cast<std::uint32_t>(payload.size());
        return Send(std::string{'U', char(n >> 24), char(n >> 16), char(n >> 8), char(n)} +
                    payload);
    }
    // Serves the receiver until it answers or hangs up: the answer byte, or nothing.
    std::optional<char> Answer() const {
        pollfd p{fd_, POLLIN, 0};
        if (!QTest::qWaitFor([&] { return ::poll(&p, 1, 0) != 0; }, kWaitMs)) return '?';
        char byte = 0;
        if (::read(fd_, &byte, 1) == 1) return byte;
        return std::nullopt;
    }

  private:
    int fd_ = -1;
};

class HandOffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString()) / "User";
        runs_ = std::make_unique<test::RaveloProcesses>(user_, dir_.path().toStdString());
        ASSERT_TRUE(server_.Start());
    }

    void TearDown() override {
        runs_.reset();
        app_.reset();
    }

    // useLngFile 2 asks the first-start language question.
    void WriteIni(int useLngFile, const std::string& extra = {}) {
        fs::create_directories(user_);
        std::ofstream(user_ / "Ravelo.ini", std::ios::binary)
            << "[Settings]\r\nUseLngFile=" << useLngFile
            << "\r\nStartupMode=6\r\nConfirmExit=0\r\nConfirmExitDowning=0\r\n"
            << extra;
    }

    // Starts the running instance here; whileStarting runs inside its first-start dialog.
    std::optional<int> StartFirst(std::vector<std::string> args = {},
                                  std::function<void(QWidget* dialog)> whileStarting = {}) {
        if (whileStarting) {
            QTimer::singleShot(0, [whileStarting] {
                QWidget* dialog = nullptr;
                if (!QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()); },
                                     kWaitMs))
                    return;
                whileStarting(dialog);
                // Never leave start-up hanging on a question the test did not answer.
                if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    open->reject();
            });
        }
        args.insert(args.end(), {"--user-data-dir", user_.string()});
        app_ = std::make_unique<RaveloApp>();
        return app_->Start(args);
    }

    QProcess* LaunchSecond(const QStringList& extraArgs) { return runs_->Launch(extraArgs); }
    static bool Ended(QProcess* p) { return test::RaveloProcesses::Ended(p, kWaitMs); }

    QString ServerName() const { return SingleInstance::ServerNameFor(user_); }

    int Key(const char* key) const {
        return IniFile(user_ / "Ravelo.ini").GetInt("Settings", key, -99);
    }

    // Answers the language question as a user does: Enter on what has the focus.
    static void Accept(QWidget* dialog) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
    }

    QTemporaryDir dir_;
    fs::path user_;
    test::TestHttpServer server_;
    std::unique_ptr<test::RaveloProcesses> runs_;
    std::unique_ptr<RaveloApp> app_;
};

TEST_F(HandOffTest, UrlHandedOverDuringTheFirstStartQuestionOpensOnceStarted) {
    WriteIni(2);
    server_.Route("/waited.html", "<html><body>waited</body></html>");
    QProcess* second = nullptr;
    bool dialogCameForward = false;
    const auto code = StartFirst({}, [&](QWidget* dialog) {
        if (!dialog) return;
        dialog->showMinimized(); // put aside by the user
        second = LaunchSecond({server_.Url("/waited.html").toString()});
        dialogCameForward = QTest::qWaitFor([&] { return !dialog->isMinimized(); }, kWaitMs);
        Accept(dialog);
    });
    ASSERT_FALSE(code.has_value());
    ASSERT_NE(app_->MainFrame(), nullptr);
    EXPECT_TRUE(dialogCameForward);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Ended(second));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Hits("/waited.html") >= 1; }, kWaitMs));
    EXPECT_EQ(app_->MainFrame()->PageCount(), 1);
}

TEST_F(HandOffTest, PlainSecondStartGoesOnWhileTheFirstHasNoMainWindow) {
    WriteIni(2, "ForbidMult=1\r\n");
    QProcess* second = nullptr;
    bool secondStarted = false;
    const auto code = StartFirst({}, [&](QWidget* dialog) {
        second = LaunchSecond({});
        // Only a start that went on to the end marks itself running; this one is still asking.
        secondStarted =
            QTest::qWaitFor(
                [&] { return Key("Running") == 1 || second->state() == QProcess::NotRunning; },
                kWaitMs) &&
            second->state() == QProcess::Running;
        Accept(dialog);
    });
    ASSERT_FALSE(code.has_value());
    EXPECT_TRUE(secondStarted) << second->readAllStandardError().toStdString();
}

// A modal dialog is open in the running instance: the URL is dropped, but the minimized window
// and its dialog come forward.
TEST_F(HandOffTest, RefusedHandOffRestoresTheMinimizedWindow) {
    WriteIni(0);
    server_.Route("/dropped.html", "<html><body>dropped</body></html>");
    ASSERT_FALSE(StartFirst().has_value());
    CMainFrame* frame = app_->MainFrame();
    ASSERT_NE(frame, nullptr);
    QDialog modal(frame);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());

    QProcess* second = LaunchSecond({server_.Url("/dropped.html").toString()});
    ASSERT_TRUE(Ended(second));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isMinimized(); }, kWaitMs));
    EXPECT_TRUE(modal.isVisible());
    // The handler answered only after deciding: nothing was opened.
    EXPECT_EQ(frame->PageCount(), 0);
    EXPECT_EQ(server_.Hits("/dropped.html"), 0);
}

TEST_F(HandOffTest, OverlongArgumentStillBringsTheWindowForward) {
    WriteIni(0);
    ASSERT_FALSE(StartFirst().has_value());
    CMainFrame* frame = app_->MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());

    const QString path = "/" + QString(2600, QChar('a'));
    server_.Route(path, "<html></html>");
    QProcess* second = LaunchSecond({server_.Url(path).toString()});
    ASSERT_TRUE(Ended(second));
    EXPECT_EQ(second->exitCode(), 2);
    EXPECT_TRUE(second->readAllStandardError().contains("at most 2559 bytes"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isMinimized(); }, kWaitMs));
    EXPECT_EQ(frame->PageCount(), 0);
    EXPECT_EQ(server_.Hits(path), 0);
}

// A shortcut that cannot be read opens nothing, as the first argument and by hand-off; the
// running window still comes forward. A readable one opens the URL inside.
TEST_F(HandOffTest, UnreadableShortcutOpensNothing) {
    WriteIni(0);
    const fs::path base(dir_.path().toStdString());
    fs::create_directory(base / "Folder.url");
    server_.Route("/inside.html", "<html><body>inside</body></html>");
    std::ofstream(base / "Good.URL", std::ios::binary)
        << "[InternetShortcut]\r\nURL=" << server_.Url("/inside.html").toString().toStdString()
        << "\r\n";

    ASSERT_FALSE(StartFirst({(base / "Missing.URL").string()}).has_value());
    CMainFrame* frame = app_->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->PageCount(), 0);

    for (const char* name : {"Missing.url", "Folder.url"}) {
        frame->showMinimized();
        QProcess* second = LaunchSecond({QString::fromStdString((base / name).string())});
        ASSERT_TRUE(Ended(second)) << name;
        EXPECT_EQ(second->exitCode(), 0) << name;
        EXPECT_FALSE(frame->isMinimized()) << name; // forward before the answer
        EXPECT_EQ(frame->PageCount(), 0) << name;
    }

    QProcess* good = LaunchSecond({QString::fromStdString((base / "Good.URL").string())});
    ASSERT_TRUE(Ended(good));
    EXPECT_EQ(good->exitCode(), 0);
    EXPECT_EQ(frame->PageCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Hits("/inside.html") >= 1; }, kWaitMs));
}

// Idle or hung peers on the socket do not make a real second start fail or lose its URL.
TEST_F(HandOffTest, HungPeersDoNotStarveASecondStart) {
    WriteIni(0);
    server_.Route("/through.html", "<html><body>through</body></html>");
    ASSERT_FALSE(StartFirst().has_value());
    std::vector<std::unique_ptr<RawPeer>> hung;
    for (int i = 0; i < 10; ++i) {
        hung.push_back(std::make_unique<RawPeer>(ServerName()));
        ASSERT_TRUE(hung.back()->Connected());
        if (i % 2) {
            ASSERT_TRUE(hung.back()->Send(std::string("U\0", 2))); // stops inside the header
        }
    }
    QProcess* second = LaunchSecond({server_.Url("/through.html").toString()});
    ASSERT_TRUE(Ended(second));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Hits("/through.html") >= 1; }, kWaitMs));
}

// A URL ends at its first zero byte; an empty one is not answered and opens nothing.
TEST_F(HandOffTest, ZeroBytesAndEmptyUrls) {
    WriteIni(0);
    server_.Route("/before-zero.html", "<html><body>z</body></html>");
    ASSERT_FALSE(StartFirst().has_value());
    CMainFrame* frame = app_->MainFrame();
    ASSERT_NE(frame, nullptr);
    using namespace std::string_literals;
    for (const std::string& empty : {""s, "\0"s, "\0http://127.0.0.1:1/x"s}) {
        RawPeer peer(ServerName());
        ASSERT_TRUE(peer.Connected());
        ASSERT_TRUE(peer.SendUrlFrame(empty));
        EXPECT_EQ(peer.Answer(), std::nullopt) << empty.size();
        EXPECT_EQ(frame->PageCount(), 0) << empty.size();
    }
    RawPeer peer(ServerName());
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(
        peer.SendUrlFrame(server_.Url("/before-zero.html").toString().toStdString() + "\0junk"s));
    EXPECT_EQ(peer.Answer(), std::optional<char>('K'));
    EXPECT_EQ(frame->PageCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Hits("/before-zero.html") >= 1; }, kWaitMs));
}

} // namespace
} // namespace ravelo
