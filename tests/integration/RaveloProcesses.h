#pragma once
// Runs of the built ravelo executable on one user folder, for tests that watch a whole process:
// each run writes its own ready file once start-up has finished, and every run still going
// when the helper goes is killed.
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ravelo::test {

class RaveloProcesses {
  public:
    // userFolder: passed as --user-data-dir; scratch: where the ready files go.
    RaveloProcesses(std::filesystem::path userFolder, std::filesystem::path scratch);
    ~RaveloProcesses(); // kills what still runs
    RaveloProcesses(const RaveloProcesses&) = delete;
    RaveloProcesses& operator=(const RaveloProcesses&) = delete;

    // Starts ravelo offscreen with `args` and the user folder.
    QProcess* Launch(const QStringList& args);
    const std::filesystem::path& ReadyFile(const QProcess* p) const { return ready_.at(p); }

    // Start-up has finished, the deferred stage included, and the process still runs: it wrote
    // its pid to its ready file and has not exited since.
    ::testing::AssertionResult WaitReady(QProcess* p, int timeoutMs = kStartTimeoutMs) const;
    // SIGTERM, then an exit with code 0 in time.
    static ::testing::AssertionResult Terminate(QProcess* p);
    // The process ended (by itself) in time.
    static bool Ended(QProcess* p, int timeoutMs = kStartTimeoutMs);

    static constexpr int kStartTimeoutMs = 60000;

  private:
    std::filesystem::path user_;
    std::filesystem::path scratch_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::unordered_map<const QProcess*, std::filesystem::path> ready_;
};

} // namespace ravelo::test
