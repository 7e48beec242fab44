// A batch of 200 local pages opened the way a favorites folder is: the time from the queueing
// until all 200 tabs exist, with the real engine (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Language.h"
#include "app/Settings.h"
#include "app/qt/EngineSetup.h"
#include "frame/qt/CMainFrame.h"
#include "view/qt/BrowserEngine.h"

namespace {

// Writes 200 tiny HTML files once, then for each measured iteration builds a new engine and main
// window, queues all the file URLs and runs the Qt event loop until the window counts 200 pages.
// The environment and engine preparation in main come before the QApplication, which has to exist
// before the benchmarks create widgets.
constexpr int kPages = 200;

void BM_BatchOf200LocalPagesUntilAllTabsExist(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<std::string> urls;
    for (int i = 0; i < kPages; ++i) {
        const std::string file = dir.path().toStdString() + "/p" + std::to_string(i) + ".html";
        std::ofstream(file) << "<!doctype html><title>P" << i << "</title><body>page</body>";
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString());
    }
    ravelo::Settings settings;
    settings.Interval = 0;
    settings.MaxWins = 0;
    settings.ActiveNew = 0;
    settings.Silent = 1;
    ravelo::Language language;
    for (auto _ : state) {
        auto engine = std::make_unique<ravelo::BrowserEngine>(QString());
        auto frame = std::make_unique<ravelo::CMainFrame>(settings, language, engine->Profile());
        frame->resize(1000, 700);
        frame->show();
        // Started after show(), so building the engine and the window stays out of the figure.
        QElapsedTimer clock;
        clock.start();
        frame->QueueUrls(urls);
        // qWaitFor keeps processing events while it polls the count, and gives up with false after
        // 300,000 ms, five minutes.
        const bool done = QTest::qWaitFor([&] { return frame->PageCount() == kPages; }, 300000);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!done) state.SkipWithError("not every tab appeared in time");
        // The window was built on the engine's profile, so it is destroyed before the engine.
        frame.reset();
        engine.reset();
        QCoreApplication::processEvents();
    }
    state.counters["tabs"] = kPages;
}
BENCHMARK(BM_BatchOf200LocalPagesUntilAllTabsExist)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ravelo::PrepareEngineBeforeApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
