/*
 * Runs the browser executable as child processes for tests, all of one object's children on the
 * same user folder, and checks how they start and stop. Launch hands each child its own ready-file
 * path through the environment, and WaitReady compares the pid found there with the child's own.
 * Terminate asks for an orderly exit, while the destructor kills whatever still runs.
 */
#include "RaveloProcesses.h"

#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <fstream>
#include <string>

#include <unistd.h>

namespace ravelo::test {

namespace fs = std::filesystem;

RaveloProcesses::RaveloProcesses(fs::path userFolder, fs::path scratch)
    : user_(std::move(userFolder)), scratch_(std::move(scratch)) {}

RaveloProcesses::~RaveloProcesses() {
    for (auto& p : processes_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
}

QProcess* RaveloProcesses::Launch(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to start as root with its sandbox on, so a root test run has to turn it
    // off.
    if (::geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The index is taken before the process is stored: the first child gets ready-0, the second
    // ready-1.
    const fs::path ready = scratch_ / ("ready-" + std::to_string(processes_.size()));
    env.insert("RAVELO_READY_FILE", QString::fromStdString(ready.string()));
    ready_[p.get()] = ready;
    p->setProcessEnvironment(env);
    p->setProgram(RAVELO_EXECUTABLE);
    p->setArguments(QStringList(args)
                    << "--user-data-dir" << QString::fromStdString(user_.string()));
    p->start();
    // A failed start is recorded but the pointer is still returned; WaitReady then fails on it
    // too.
    EXPECT_TRUE(p->waitForStarted(10000));
    // This object keeps ownership; the caller must not delete the returned process.
    processes_.push_back(std::move(p));
    return processes_.back().get();
}

::testing::AssertionResult RaveloProcesses::WaitReady(QProcess* p, int timeoutMs) const {
    const fs::path& file = ReadyFile(p);
    // Either outcome is read below; the wait itself says nothing more.
    (void)QTest::qWaitFor([&] { return fs::exists(file) || p->state() == QProcess::NotRunning; },
                          timeoutMs);
    // Stays empty if the file is missing or empty, and so matches no process id.
    std::string pid;
    std::ifstream(file) >> pid;
    if (pid != std::to_string(p->processId()))
        return ::testing::AssertionFailure() << "ready file holds \"" << pid << "\"; state "
                                             << p->state() << " exit " << p->exitCode() << "\n"
                                             << p->readAllStandardError().right(3000).toStdString();
    if (p->state() != QProcess::Running)
        return ::testing::AssertionFailure() << "exited after start-up, code " << p->exitCode();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RaveloProcesses::Terminate(QProcess* p) {
    // An ended process has pid 0, and kill(0) would signal the test's whole process group.
    const auto pid = static_cast<pid_t>(p->processId());
    if (pid <= 0)
        return ::testing::AssertionFailure() << "had already ended, exit " << p->exitCode() << "\n"
                                             << p->readAllStandardError().right(3000).toStdString();
    ::kill(pid, SIGTERM);
    // Death by the signal itself counts as CrashExit, so success needs the program to handle
    // SIGTERM and return 0 within 30 seconds.
    if (QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, 30000) &&
        p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "state " << p->state() << " exit " << p->exitCode() << "\n"
           << p->readAllStandardError().right(3000).toStdString();
}

// Only waits: on timeout it returns false and the process runs on. The exit code is not looked at.
bool RaveloProcesses::Ended(QProcess* p, int timeoutMs) {
    return QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, timeoutMs);
}

} // namespace ravelo::test
