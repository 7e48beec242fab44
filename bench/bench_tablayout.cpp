// Tab strip layout at 10, 100 and 1,000 tabs: the fixed width, the rows and the texts of every
// tab, as one layout pass does them; the per-tab figure must stay flat as the count grows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frame/TabLayout.h"

using namespace ravelo;

namespace {

void Counters(benchmark::State& state, int n) {
    state.counters["per_tab"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetComplexityN(n);
}

void BM_LayoutMultiLine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int w = FixedTabWidth(1200, n, 1, 100, 50);
        std::vector<int> widths(n, w);
        TabRows rows = AssignTabRows(widths, 1200, true);
        benchmark::DoNotOptimize(TabBandHeight(19, rows.rows, 1));
        benchmark::DoNotOptimize(rows.tabs.data());
    }
    Counters(state, n);
}
BENCHMARK(BM_LayoutMultiLine)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

void BM_LayoutSingleRowScrolled(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<int> widths(n);
    for (int i = 0; i < n; ++i)
        widths[i] = 60 + (i * 37) % 90;
    for (auto _ : state) {
        TabRows rows = AssignTabRows(widths, 1200, false);
        benchmark::DoNotOptimize(ScrollOffset(rows, widths, 1200, n - 1, 0));
    }
    Counters(state, n);
}
BENCHMARK(BM_LayoutSingleRowScrolled)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

// Every tab's text cut from a long title, as after renumbering all tabs.
void BM_CutAllTabTexts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> titles(n);
    for (int i = 0; i < n; ++i)
        titles[i] = std::to_string(i + 1) + "-A page title that is a good deal longer than a tab " +
                    "\xE4\xB8\xAD\xE6\x96\x87";
    for (auto _ : state)
        for (const std::string& t : titles)
            benchmark::DoNotOptimize(CutTabText(t, 20));
    Counters(state, n);
}
BENCHMARK(BM_CutAllTabTexts)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
