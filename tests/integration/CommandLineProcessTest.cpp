// The command line as a user meets it: the real ravelo binary, started by its arguments.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TestHttpServer.h"
#include "app/CommandLine.h"
#include "base/IniFile.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Runs the built executable as a child process and judges it from outside, by its exit code, its
// two output streams and the ini file it leaves behind. The table rows go through one
// parameterised test body that takes the display away and expects the program to end by itself.
// The last test lets the program start fully on the offscreen platform, with a user folder written
// beforehand and a page on a loopback server, then ends it with SIGTERM.
struct NoDisplayCase {
    const char* what;
    QStringList args;
    int exitCode;
    std::string out; // the whole of standard output
    bool complains;  // standard error names the faulty option
};

// GoogleTest picks this up by argument lookup and prints the case's label instead of its raw
// bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.what;
}

class CommandLineNoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

// Without a display and without a platform chosen, the toolkit aborts as soon as the application
// object is made: each of these cases must be decided before that.
TEST_P(CommandLineNoDisplayTest, EndsBeforeTheToolkitStarts) {
    const NoDisplayCase& c = GetParam();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed from a copy, so the test process keeps its own display. An inherited QT_QPA_PLATFORM
    // would let the toolkit start and hide a decision made too late.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    p.setProcessEnvironment(env);
    p.start(RAVELO_EXECUTABLE, c.args);
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string err = p.readAllStandardError().toStdString();
    // An abort ends as a crash, and the exit code means nothing then, so the kind of exit is
    // settled first.
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(p.exitCode(), c.exitCode) << err;
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), c.out);
    if (c.complains)
        EXPECT_NE(err.find("--user-data-dir"), std::string::npos) << err;
    else
        EXPECT_EQ(err, "");
}

const std::string kVersionLine = "ravelo " + std::string(ProgramVersion()) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineNoDisplayTest,
    ::testing::Values(NoDisplayCase{"help", {"--help"}, 0, UsageText(), false},
                      NoDisplayCase{"help short", {"-h"}, 0, UsageText(), false},
                      NoDisplayCase{"help wins over a page and a folder",
                                    {"http://127.0.0.1:9/", "--help", "--user-data-dir"},
                                    0,
                                    UsageText(),
                                    false},
                      NoDisplayCase{"version", {"--version"}, 0, kVersionLine, false},
                      NoDisplayCase{"user folder without value", {"--user-data-dir"}, 2, "", true},
                      NoDisplayCase{"user folder before the engine marker",
                                    {"--user-data-dir", "--webEngineArgs"},
                                    2,
                                    "",
                                    true},
                      NoDisplayCase{"user folder empty", {"--user-data-dir="}, 2, "", true},
                      NoDisplayCase{"embedding", {"-Embedding"}, 0, "", false}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a case name, so "help short"
        // becomes "help_short". Two labels must not become equal this way.
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(CommandLineProcessTest, ToolkitOptionWithoutValueLeavesTheNextOptionAlone) {
    // "-style" has no value here: the toolkit must not take "--user-data-dir" as the style, which
    // would leave the folder as the page to open and the user folder at its default.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path user = fs::path(dir.path().toStdString()) / "User";
    fs::create_directories(user);
    // The stream is a temporary: the file is written and closed at the end of this statement,
    // before the program starts and reads it.
    std::ofstream(user / "Ravelo.ini", std::ios::binary)
        << "[Settings]\r\nUseLngFile=0\r\nStartupMode=6\r\nConfirmExitDowning=0\r\n";
    test::TestHttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("/page", "<html><title>p</title>page</html>");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start as root while its sandbox is on.
    if (geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    p.setProcessEnvironment(env);
    p.start(RAVELO_EXECUTABLE, {"-style", "--user-data-dir", QString::fromStdString(user.string()),
                                server.Url("/page").toString()});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Builds a new IniFile on each call, because another process changes the file while the test
    // waits. A missing key counts as not running.
    const auto running = [&] {
        return IniFile(user / "Ravelo.ini").GetInt("Settings", "Running", 0) == 1;
    };
    const bool started = QTest::qWaitFor(
        [&] {
            // The wait also ends when the process has died, so an early exit is reported at once
            // and not after a minute. The state check below tells the two apart.
            return (running() && server.Hits("/page") > 0) || p.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_TRUE(started && p.state() == QProcess::Running)
        << p.readAllStandardError().right(3000).toStdString();
    EXPECT_TRUE(running());
    EXPECT_GE(server.Hits("/page"), 1);

    // The process id is 0 once the program has ended, and kill with 0 would signal the test's own
    // process group.
    if (p.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(p.exitCode(), 0);
    // The default of -1 makes a missing key fail: the program must have written 0 on its way out.
    EXPECT_EQ(IniFile(user / "Ravelo.ini").GetInt("Settings", "Running", -1), 0);
}

} // namespace
} // namespace ravelo
