// The favorites menu model for a tree of 10,000 favorites (100 folders of 100, each folder with
// an order record listing half of its entries in reverse), built the way every menu rebuild does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "BenchFixtures.h"

#include "favorites/FavoritesMenu.h"
#include "platform/RegistryStore.h"

namespace {

namespace fs = std::filesystem;

using ravelo::bench::kFavoriteFolders;
using ravelo::bench::kFavoritesPerFolder;

struct Tree {
    Tree() {
        fav = tmp.dir / "Favorites";
        registry = std::make_unique<ravelo::IniRegistryStore>(tmp.dir / "Registry.ini");
        ravelo::bench::WriteFavoritesTree(fav, *registry);
    }
    ravelo::bench::TempFolder tmp{"rv-favbench"};
    fs::path fav;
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
    if (items != static_cast<std::size_t>(kFavoriteFolders * kFavoritesPerFolder))
        state.SkipWithError("not every favorite was built");
    state.counters["favorites"] = static_cast<double>(items);
}
BENCHMARK(BM_FavoritesModelOf10000WithOrderRecords)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
