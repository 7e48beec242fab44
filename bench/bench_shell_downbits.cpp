// Switching a download bit on a loaded local page: the time from the toggle command to the end of
// the reload it causes, with the real engine (offscreen) and the program's page view. Beside it,
// in the same run, the time to load a new local page in the same view, so the two can be read
// side by side. Each toggle or load is one measurement; medians at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "app/Commands.h"
#include "app/qt/EngineSetup.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace {

constexpr int kRuns = 100;
constexpr int kTimeoutMs = 30000;

struct Bench {
    std::unique_ptr<ravelo::BrowserEngine> engine;
    QTemporaryDir dir;
    QString page;
    std::unique_ptr<ravelo::CRaveloView> view;
    int serial = 0;

    QString NextUrl() {
        QUrl url = QUrl::fromLocalFile(page);
        url.setQuery(QStringLiteral("n=%1").arg(++serial));
        return url.toString(QUrl::FullyEncoded);
    }
};

Bench* g_bench = nullptr;

// Runs start() and waits for the page's loadFinished; the seconds in between, or -1.
template <class Start> double TimeToLoadFinished(QWebEnginePage* page, Start start) {
    QEventLoop loop;
    bool ok = false;
    QElapsedTimer clock;
    qint64 elapsed = -1;
    const auto connection = QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool good) {
        elapsed = clock.nsecsElapsed();
        ok = good;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    start();
    if (elapsed < 0) loop.exec();
    QObject::disconnect(connection);
    return elapsed >= 0 && ok ? static_cast<double>(elapsed) / 1e9 : -1.0;
}

double ToggleImages() {
    ravelo::CRaveloView* view = g_bench->view.get();
    return TimeToLoadFinished(view->Page(), [view] {
        view->Core().ToggleDownloadCommand(ravelo::cmd::ShowImages, false);
    });
}

double LoadNewPage() {
    ravelo::CRaveloView* view = g_bench->view.get();
    const QString url = g_bench->NextUrl();
    return TimeToLoadFinished(view->Page(), [view, url] { view->Navigate(url); });
}

void BM_DownloadBit_ToggleUntilReloaded(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = ToggleImages();
        if (seconds < 0) {
            state.SkipWithError("the reload did not finish");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_DownloadBit_ToggleUntilReloaded)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ravelo::PrepareEngineBeforeApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    int status = 0;
    {
        Bench bench;
        g_bench = &bench;
        bench.engine = std::make_unique<ravelo::BrowserEngine>(QString());
        const QString folder = bench.dir.path();
        bench.page = folder + QStringLiteral("/page.html");
        std::ofstream(bench.page.toStdString())
            << "<!doctype html><title>Page</title><body><p>A small local page with a picture."
               "</p><img src=\"pic.gif\"></body>";
        // A 1x1 GIF beside it.
        const QByteArray gif =
            QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
        std::ofstream(folder.toStdString() + "/pic.gif", std::ios::binary)
            .write(gif.constData(), gif.size());
        bench.view = std::make_unique<ravelo::CRaveloView>(bench.engine->Profile());
        bench.view->resize(1000, 700);
        bench.view->show();
        // Warm-up: the renderer starts here, outside the measurement.
        if (LoadNewPage() < 0 || ToggleImages() < 0) {
            std::fprintf(stderr, "warm-up load did not finish\n");
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            // Toggles and new-page loads in alternation, so drift falls on both alike.
            std::vector<double> toggles, loads;
            for (int i = 0; i < kRuns; ++i) {
                const double t = ToggleImages();
                const double l = LoadNewPage();
                if (t > 0 && l > 0) {
                    toggles.push_back(t * 1e3);
                    loads.push_back(l * 1e3);
                }
            }
            if (!toggles.empty())
                std::printf("alternating, %zu pairs: toggle until reloaded %.3f ms, new page "
                            "load %.3f ms (medians)\n",
                            toggles.size(), Median(toggles), Median(loads));
        }
        bench.view.reset();
        bench.engine.reset();
        g_bench = nullptr;
    }
    benchmark::Shutdown();
    QCoreApplication::processEvents();
    return status;
}
