// The favorites menu model for a tree of 10,000 favorites (100 folders of 100, each folder with
// an order record listing half of its entries in reverse), built the way every menu rebuild does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "favorites/FavoritesMenu.h"
#include "favorites/MenuOrder.h"
#include "platform/RegistryStore.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100, kPerFolder = 100;

struct Tree {
    Tree() {
        std::string tmpl = (fs::temp_directory_path() / "rv-favbench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return;
        root = tmpl;
        fav = root / "Favorites";
        registry = std::make_unique<ravelo::IniRegistryStore>(root / "Registry.ini");
        for (int f = 0; f < kFolders; ++f) {
            const std::string name = "Folder " + std::to_string(f);
            fs::create_directories(fav / name);
            std::vector<ravelo::OrderItem> order;
            for (int i = 0; i < kPerFolder; ++i) {
                const std::string file = "Site " + std::to_string(i) + ".url";
                std::ofstream(fav / name / file)
                    << "[InternetShortcut]\nURL=http://example.com/" << f << "/" << i << "\n";
                if (i % 2 == 0) order.insert(order.begin(), {file, false});
            }
            ravelo::WriteFolderOrder(*registry, name, order);
        }
    }
    ~Tree() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    fs::path root, fav;
    std::unique_ptr<ravelo::IniRegistryStore> registry;
};

void BM_FavoritesModelOf10000WithOrderRecords(benchmark::State& state) {
    Tree tree;
    ravelo::FavoritesBuildOptions options;
    options.favoritesFolder = tree.fav.string() + "/";
    std::size_t items = 0;
    for (auto _ : state) {
        const ravelo::FavoritesMenuModel model =
            ravelo::BuildFavoritesMenus(options, tree.registry.get());
        items = model.items.size();
        benchmark::DoNotOptimize(model.entries.data());
    }
    if (items != static_cast<std::size_t>(kFolders * kPerFolder))
        state.SkipWithError("not every favorite was built");
    state.counters["favorites"] = static_cast<double>(items);
}
BENCHMARK(BM_FavoritesModelOf10000WithOrderRecords)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
