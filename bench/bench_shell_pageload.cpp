// The time from a navigation request to loadFinished for a small local page, with the real engine
// (offscreen) on the program's profile: a plain engine view, and the program's page view, whose
// every engine event goes through the core view. Both run in one process, one after the other,
// each load a single measurement; the medians and their ratio come at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <vector>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/qt/EngineSetup.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace {

constexpr int kLoads = 100;
constexpr int kTimeoutMs = 30000;

// What both kinds share: the engine, the page file, the two views (made once, warmed up once,
// so that renderer start-up is not measured).
struct Bench {
    std::unique_ptr<ravelo::BrowserEngine> engine;
    QTemporaryDir dir;
    QString page;
    std::unique_ptr<QWebEngineView> plain;
    std::unique_ptr<ravelo::CRaveloView> ravelo;
    int serial = 0;

    // A URL not loaded before, so no load is a reload of the current one.
    QUrl NextUrl() {
        QUrl url = QUrl::fromLocalFile(page);
        url.setQuery(QStringLiteral("n=%1").arg(++serial));
        return url;
    }
};

Bench* g_bench = nullptr;

// Runs start(url) and waits for page's loadFinished; the time in between, or a negative value.
// A local event loop ends at the signal itself (a polling wait would add its own slices).
template <class Start> double TimeOneLoad(QWebEnginePage* page, const QUrl& url, Start start) {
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
    start(url);
    if (elapsed < 0) loop.exec();
    QObject::disconnect(connection);
    return elapsed >= 0 && ok ? static_cast<double>(elapsed) / 1e9 : -1.0;
}

template <class Start>
void MeasureLoads(benchmark::State& state, QWebEnginePage* page, Start start) {
    for (auto _ : state) {
        const double seconds = TimeOneLoad(page, g_bench->NextUrl(), start);
        if (seconds < 0) {
            state.SkipWithError("the page did not finish loading");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_PageLoad_PlainEngineView(benchmark::State& state) {
    QWebEngineView* view = g_bench->plain.get();
    MeasureLoads(state, view->page(), [view](const QUrl& url) { view->load(url); });
}

void BM_PageLoad_ProgramView(benchmark::State& state) {
    ravelo::CRaveloView* view = g_bench->ravelo.get();
    MeasureLoads(state, view->Page(),
                 [view](const QUrl& url) { view->Navigate(url.toString(QUrl::FullyEncoded)); });
}

BENCHMARK(BM_PageLoad_PlainEngineView)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kLoads)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLoad_ProgramView)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kLoads)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The console report, and the medians kept for the ratio.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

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
        bench.page = bench.dir.path() + QStringLiteral("/page.html");
        std::ofstream(bench.page.toStdString())
            << "<!doctype html><title>Page</title><body><p>A small local page.</p></body>";
        bench.plain = std::make_unique<QWebEngineView>();
        bench.plain->setPage(new QWebEnginePage(bench.engine->Profile(), bench.plain.get()));
        bench.ravelo = std::make_unique<ravelo::CRaveloView>(bench.engine->Profile());
        for (QWidget* w : {static_cast<QWidget*>(bench.plain.get()),
                           static_cast<QWidget*>(bench.ravelo.get())}) {
            w->resize(1000, 700);
            w->show();
        }
        // Warm-up: each view's renderer starts here, outside the measurement.
        const bool warm = TimeOneLoad(bench.plain->page(), bench.NextUrl(),
                                      [&](const QUrl& url) { bench.plain->load(url); }) >= 0 &&
                          TimeOneLoad(bench.ravelo->Page(), bench.NextUrl(), [&](const QUrl& url) {
                              bench.ravelo->Navigate(url.toString(QUrl::FullyEncoded));
                          }) >= 0;
        if (!warm) {
            std::fprintf(stderr, "warm-up load did not finish\n");
            status = 1;
        } else {
            MedianReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            const auto plain = reporter.medians.find("BM_PageLoad_PlainEngineView");
            const auto ours = reporter.medians.find("BM_PageLoad_ProgramView");
            if (plain != reporter.medians.end() && ours != reporter.medians.end() &&
                plain->second > 0)
                std::printf("median page load: plain %.3f ms, program view %.3f ms, ratio %.3f\n",
                            plain->second, ours->second, ours->second / plain->second);
            // The same loads taken in alternation, so that drift of a shared machine falls on
            // both kinds alike.
            std::vector<double> plainTimes;
            std::vector<double> ourTimes;
            for (int i = 0; i < kLoads; ++i) {
                const double a = TimeOneLoad(bench.plain->page(), bench.NextUrl(),
                                             [&](const QUrl& url) { bench.plain->load(url); });
                const double b =
                    TimeOneLoad(bench.ravelo->Page(), bench.NextUrl(), [&](const QUrl& url) {
                        bench.ravelo->Navigate(url.toString(QUrl::FullyEncoded));
                    });
                if (a > 0 && b > 0) {
                    plainTimes.push_back(a * 1e3);
                    ourTimes.push_back(b * 1e3);
                }
            }
            const auto median = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v.empty() ? 0.0 : v[v.size() / 2];
            };
            if (!plainTimes.empty())
                std::printf("alternating, %zu pairs: plain %.3f ms, program view %.3f ms, "
                            "ratio %.3f\n",
                            plainTimes.size(), median(plainTimes), median(ourTimes),
                            median(ourTimes) / median(plainTimes));
        }
        bench.ravelo.reset();
        bench.plain.reset();
        bench.engine.reset();
        g_bench = nullptr;
    }
    benchmark::Shutdown();
    QCoreApplication::processEvents();
    return status;
}
