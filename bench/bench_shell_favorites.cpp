// RebuildFavoritesMenus in the main window for 10,000 favorites (100 folders of 100 with order
// records): the rebuild itself (model, menu from position 4, bars), and the fill of the
// "F&avorites" menu and of one folder's menu when they are opened (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchFixtures.h"

#include "app/Language.h"
#include "app/Settings.h"
#include "app/qt/EngineSetup.h"
#include "favorites/qt/FavoritesMenus.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "view/qt/BrowserEngine.h"

namespace {

namespace fs = std::filesystem;

struct Window {
    Window() {
        user = fs::path(dir.path().toStdString());
        registry = std::make_unique<ravelo::IniRegistryStore>(user / "Registry.ini");
        ravelo::bench::WriteFavoritesTree(user / "Favorites", *registry);
        settings.UseDefaultFavPath = 1;
        settings.SetRegistry(registry.get());
        engine = std::make_unique<ravelo::BrowserEngine>(QString());
        frame = std::make_unique<ravelo::CMainFrame>(settings, language, engine->Profile());
        frame->StartFavorites(user.string() + "/", registry.get());
        frame->resize(1000, 700);
        frame->show();
    }
    ~Window() {
        frame.reset();
        engine.reset();
        QCoreApplication::processEvents();
    }
    QTemporaryDir dir;
    fs::path user;
    std::unique_ptr<ravelo::IniRegistryStore> registry;
    ravelo::Settings settings;
    ravelo::Language language;
    std::unique_ptr<ravelo::BrowserEngine> engine;
    std::unique_ptr<ravelo::CMainFrame> frame;
};

std::unique_ptr<Window> shared;

Window& Shared() {
    if (!shared) shared = std::make_unique<Window>();
    return *shared;
}

// What the event loop does between two rebuilds: the old menus and buttons go.
void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_RebuildFavoritesMenus10000(benchmark::State& state) {
    Window& w = Shared();
    for (auto _ : state) {
        w.frame->Favorites()->Rebuild(1);
        Settle();
    }
    state.counters["favorites"] = static_cast<double>(w.frame->Favorites()->Model().items.size());
}
BENCHMARK(BM_RebuildFavoritesMenus10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Opening the menu after a rebuild: its 100 folder items are made, then one folder's 100
// favorites when that folder opens.
void BM_OpenFavoritesMenuAndOneFolder(benchmark::State& state) {
    Window& w = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        w.frame->Favorites()->Rebuild(2);
        Settle();
        QMenu* menu = w.frame->Favorites()->FavoritesMenu();
        state.ResumeTiming();
        emit menu->aboutToShow();
        QMenu* folder = menu->actions().back()->menu();
        if (!folder) {
            state.SkipWithError("no folder menu");
            break;
        }
        emit folder->aboutToShow();
        benchmark::DoNotOptimize(folder->actions().size());
    }
}
BENCHMARK(BM_OpenFavoritesMenuAndOneFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ravelo::PrepareEngineBeforeApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
