// Whole-process behaviour of start-up and exit: the real ravelo binary with its own user folder.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RaveloProcesses.h"
#include "TestHttpServer.h"
#include "base/IniFile.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 60000;

class RaveloProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString()) / "User";
        runs_ = std::make_unique<test::RaveloProcesses>(user_, dir_.path().toStdString());
        ASSERT_TRUE(server_.Start());
    }

    // A user folder that skips the first-start language question. ConfirmExit stays on (a signal
    // must not ask it); the loading question is off because pages may still be loading when the
    // test ends the run.
    void WriteIni(const std::string& extra = {}) {
        fs::create_directories(user_);
        std::ofstream(user_ / "Ravelo.ini", std::ios::binary)
            << "[Settings]\r\nUseLngFile=0\r\nStartupMode=6\r\nConfirmExit=1\r\nConfirmExitDowning="
               "0\r\n"
            << extra;
    }

    QProcess* Launch(const QStringList& extraArgs) { return runs_->Launch(extraArgs); }
    const fs::path& ReadyFile(const QProcess* p) const { return runs_->ReadyFile(p); }
    ::testing::AssertionResult WaitReady(QProcess* p) const { return runs_->WaitReady(p); }
    static ::testing::AssertionResult Terminate(QProcess* p) {
        return test::RaveloProcesses::Terminate(p);
    }

    int Key(const char* key, int def = -99) const {
        return IniFile(user_ / "Ravelo.ini").GetInt("Settings", key, def);
    }

    QTemporaryDir dir_;
    fs::path user_;
    test::TestHttpServer server_;
    std::unique_ptr<test::RaveloProcesses> runs_;
};

TEST_F(RaveloProcessTest, FirstStartCopiesEarlyDefaultsBeforeReadingAnyKey) {
    // No user folder at all: the first start creates it, copies the three early files, and only
    // then reads its first key (the language has never been chosen, so it asks).
    ASSERT_FALSE(fs::exists(user_));
    QProcess* p = Launch({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Key("UseLngFile") == 0; }, kStartTimeoutMs));
    EXPECT_TRUE(fs::exists(user_ / "SearchEngine.ini"));
    EXPECT_TRUE(fs::exists(user_ / "Filter.ini"));
    // The copy came from the shipped default, not from defaults in memory.
    const IniFile ini(user_ / "Ravelo.ini");
    EXPECT_FALSE(ini.GetSection("MouseGesture").empty());
    // The language question holds start-up until the run ends (here by a signal, which also
    // ends the question). Had start-up gone on without the answer, it would have marked the run
    // as running before it ever looked at the signal.
    ASSERT_TRUE(Terminate(p));
    EXPECT_EQ(Key("Running"), -99);
    EXPECT_FALSE(fs::exists(ReadyFile(p)));
    EXPECT_FALSE(fs::exists(user_ / "DownManager.ini"));
    EXPECT_FALSE(fs::exists(user_ / "Proxy.ini"));
    EXPECT_FALSE(fs::exists(user_ / "CollectorScript.txt"));
}

TEST_F(RaveloProcessTest, SigtermTakesTheOrderlyExit) {
    WriteIni();
    QProcess* p = Launch({});
    ASSERT_TRUE(WaitReady(p));
    EXPECT_EQ(Key("Running"), 1);
    // The deferred stage runs after start-up has returned and copies the remaining files.
    EXPECT_TRUE(fs::exists(user_ / "Proxy.ini"));
    EXPECT_TRUE(fs::exists(user_ / "DownManager.ini"));
    EXPECT_TRUE(fs::exists(user_ / "CollectorScript.txt"));
    // ConfirmExit is on, but a signal ends the program like the end of the session: no question.
    ASSERT_TRUE(Terminate(p));
    EXPECT_EQ(Key("Running"), 0);
    // The exit saved the settings: a key of the saved set is now in the file.
    EXPECT_EQ(Key("KillPop"), 1);
}

TEST_F(RaveloProcessTest, WindowPlacementSurvivesARun) {
    WriteIni("Zoomed=0\r\ntop=100\r\nleft=120\r\nwidth=640\r\nHeight=480\r\n");
    QProcess* p = Launch({});
    ASSERT_TRUE(WaitReady(p));
    ASSERT_TRUE(Terminate(p));
    EXPECT_EQ(Key("Zoomed"), 0);
    EXPECT_EQ(Key("top"), 100);
    EXPECT_EQ(Key("left"), 120);
    EXPECT_EQ(Key("width"), 640);
    EXPECT_EQ(Key("height"), 480);
}

TEST_F(RaveloProcessTest, SecondStartHandsItsUrlToTheRunningInstance) {
    WriteIni();
    server_.Route("/handed.html", "<html><head><title>handed</title></head><body>x</body></html>");
    QProcess* first = Launch({});
    ASSERT_TRUE(WaitReady(first));

    QProcess* second = Launch({server_.Url("/handed.html").toString()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    // The first instance opened it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.Hits("/handed.html") >= 1; }, 30000))
        << second->readAllStandardError().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(Terminate(first));
}

TEST_F(RaveloProcessTest, TenSecondStartsAtOnceLoseNoUrl) {
    WriteIni();
    for (int i = 0; i < 10; ++i)
        server_.Route(QString("/p%1.html").arg(i), "<html><body>page</body></html>");
    QProcess* first = Launch({});
    ASSERT_TRUE(WaitReady(first));

    std::vector<QProcess*> senders;
    for (int i = 0; i < 10; ++i)
        senders.push_back(Launch({server_.Url(QString("/p%1.html").arg(i)).toString()}));
    for (QProcess* s : senders) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(s->exitCode(), 0);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < 10; ++i)
                if (server_.Hits(QString("/p%1.html").arg(i)) < 1) return false;
            return true;
        },
        60000));
    EXPECT_TRUE(Terminate(first));
}

TEST_F(RaveloProcessTest, PlainSecondStartFollowsForbidMult) {
    WriteIni("ForbidMult=1\r\n");
    QProcess* first = Launch({});
    ASSERT_TRUE(WaitReady(first));
    // Forbidden: the second start only brings the running window forward and ends.
    QProcess* second = Launch({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(fs::exists(ReadyFile(second)));

    // Allowed: a plain second start is a full instance of its own and keeps running.
    ASSERT_TRUE(IniFile(user_ / "Ravelo.ini").WriteInt("Settings", "ForbidMult", 0));
    QProcess* third = Launch({});
    ASSERT_TRUE(WaitReady(third));
    EXPECT_TRUE(Terminate(third));
    EXPECT_TRUE(Terminate(first));
}

TEST_F(RaveloProcessTest, OverlongArgumentIsRefusedAndNothingIsSent) {
    WriteIni();
    QProcess* first = Launch({});
    ASSERT_TRUE(WaitReady(first));

    const QString path = "/" + QString(2600, QChar('a'));
    server_.Route(path, "<html></html>");
    QProcess* second = Launch({server_.Url(path).toString()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 30000));
    EXPECT_NE(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("at most 2559 bytes"));
    // A later hand-off is taken and its page asks for its image: anything the refused start had
    // sent before it would have been opened and requested by then.
    server_.Route("/after.html", "<html><body><img src=\"/after.png\"></body></html>");
    QProcess* third = Launch({server_.Url("/after.html").toString()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(third->exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.Hits("/after.png") >= 1; }, 30000));
    EXPECT_EQ(server_.Hits(path), 0);
    EXPECT_TRUE(Terminate(first));
}

TEST_F(RaveloProcessTest, CrashedSessionBecomesTheLastVisit) {
    // Running = 1 at a first-instance start means the last run did not end in order.
    WriteIni("Running=1\r\n");
    std::ofstream(user_ / "Visiting.ini", std::ios::binary)
        << "[LastVisit]\r\nurl0=http://127.0.0.1:1/crashed.html\r\n";
    std::ofstream(user_ / "LastVisit.ini", std::ios::binary)
        << "[LastVisit]\r\nurl0=http://127.0.0.1:1/older.html\r\n";
    QProcess* p = Launch({});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !fs::exists(user_ / "Visiting.ini"); }, kStartTimeoutMs));
    EXPECT_EQ(IniFile(user_ / "LastVisit.ini").GetString("LastVisit", "url0"),
              "http://127.0.0.1:1/crashed.html");
    EXPECT_TRUE(Terminate(p));
}

TEST_F(RaveloProcessTest, ShortcutFileArgumentOpensTheUrlInside) {
    WriteIni();
    server_.Route("/from-shortcut.html", "<html><body>shortcut</body></html>");
    const fs::path shortcut = fs::path(dir_.path().toStdString()) / "Page.URL";
    std::ofstream(shortcut, std::ios::binary)
        << "[InternetShortcut]\r\nURL="
        << server_.Url("/from-shortcut.html").toString().toStdString() << "\r\n";
    QProcess* p = Launch({QString::fromStdString(shortcut.string())});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server_.Hits("/from-shortcut.html") >= 1; }, kStartTimeoutMs));
    EXPECT_TRUE(Terminate(p));
}

TEST_F(RaveloProcessTest, RegServerAndEmbeddingEndAtOnce) {
    WriteIni();
    for (const char* flag : {"-RegServer", "/unregserver", "-Embedding", "/Automation"}) {
        QProcess* p = Launch({flag});
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, 30000))
            << flag;
        EXPECT_EQ(p->exitCode(), 0) << flag;
        EXPECT_FALSE(fs::exists(ReadyFile(p))) << flag;
    }
    // Embedding and Automation return before anything else, RegServer after the user folder:
    // no run ever marked itself as running.
    EXPECT_NE(Key("Running"), 1);
}

} // namespace
} // namespace ravelo
