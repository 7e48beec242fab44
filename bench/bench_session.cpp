// The session snapshot at the size of a heavy user's window: 500 tabs with long URLs and titles,
// turned into rows and written to Visiting.ini in one rewrite, and the same file read back by
// the page manager. Run with --benchmark_repetitions=N to get the median.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFixtures.h"

#include "base/IniFile.h"
#include "session/PageManagerRows.h"
#include "session/SessionFiles.h"

namespace fs = std::filesystem;
using namespace ravelo;

namespace {

std::vector<SessionPage> Tabs(int count, int round) {
    std::vector<SessionPage> tabs(count);
    for (int i = 0; i < count; ++i) {
        SessionPage& t = tabs[i];
        t.url = "https://www.example.org/articles/" + std::to_string(round) + "/" +
                std::to_string(i) +
                "/a-long-path-as-news-sites-have?utm_source=feed&id=" + std::to_string(i * 7919);
        t.title = "A page title of ordinary length, number " + std::to_string(i);
        t.tabImage = i % 11;
        if (i % 50 == 0) t.fixedTitle = "Fixed " + std::to_string(i);
        if (i % 97 == 0) t.url = "about:blank";
    }
    return tabs;
}

void BM_SaveSession500Tabs(benchmark::State& state) {
    bench::TempFolder tmp("rv-bench-session");
    IniFile file(tmp.dir / "Visiting.ini");
    // Two snapshots that differ, so every round really rewrites the file.
    const std::vector<SessionPage> snapshots[2] = {Tabs(500, 0), Tabs(500, 1)};
    int round = 0;
    const auto before = file.RewriteCount();
    for (auto _ : state) {
        if (!SaveSession(snapshots[round++ % 2], file)) state.SkipWithError("save failed");
    }
    if (file.RewriteCount() - before != static_cast<std::uint64_t>(round))
        state.SkipWithError("not one rewrite per snapshot");
    state.counters["tabs"] = 500;
}
BENCHMARK(BM_SaveSession500Tabs)->Unit(benchmark::kMillisecond);

void BM_ListLastSession500Rows(benchmark::State& state) {
    bench::TempFolder tmp("rv-bench-session");
    IniFile file(tmp.dir / "LastVisit.ini");
    SaveSession(Tabs(500, 0), file);
    for (auto _ : state) {
        const IniFile fresh(tmp.dir / "LastVisit.ini");
        auto rows = LastVisitingRows(fresh);
        benchmark::DoNotOptimize(rows);
        if (rows.size() < 490) state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_ListLastSession500Rows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
