// The page collection at strip sizes from a few tabs to a thousand: the cost of one tab arriving
// (insertion plus the tab texts it renumbers) must stay linear in the number of tabs, and a large
// batch drains through the ticks the way the batch timer runs it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frame/PageCollection.h"

using namespace ravelo;

namespace {

// A strip of n loaded pages, the first one active.
void FillStrip(PageCollection& pages, int n) {
    for (int i = 0; i < n; ++i) {
        const PageId id = pages.Create(false);
        Page& p = *pages.Find(id);
        p.title = "Page number " + std::to_string(i);
        p.currentUrl = "http://p" + std::to_string(i) + ".test/";
        p.progress = 100;
        pages.AddTab(id, 0, 0);
    }
}

// The texts a shell with ShowIndex = 1 sets after an insertion or removal.
std::size_t Renumber(const PageCollection& pages, int from) {
    std::size_t bytes = 0;
    for (int i = from; i < pages.Count(); ++i)
        bytes += pages.TabText(i, true).size();
    return bytes;
}

// One background page opened next to the selected tab in the middle of a strip of N tabs (about
// N/2 tabs move and get new numbers), then closed again so the strip keeps its size.
void BM_OpenNextToMiddleAndClose(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ManualClock clock;
    PageCollection pages(clock);
    FillStrip(pages, n);
    pages.Select(n / 2);
    for (auto _ : state) {
        const PageId id = pages.Create(false);
        pages.Find(id)->title = "New page";
        const auto ins = pages.AddTab(id, 1, 0);
        benchmark::DoNotOptimize(Renumber(pages, ins.renumberFrom));
        const auto gone = pages.RemoveTab(id, 2);
        pages.Destroy(id);
        benchmark::DoNotOptimize(Renumber(pages, gone.removed));
    }
    if (pages.Count() != n) state.SkipWithError("strip size changed");
    state.SetComplexityN(n);
}
BENCHMARK(BM_OpenNextToMiddleAndClose)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

// The same at the tail: only the new tab gets a number.
void BM_OpenAtTailAndClose(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ManualClock clock;
    PageCollection pages(clock);
    FillStrip(pages, n);
    for (auto _ : state) {
        const PageId id = pages.Create(false);
        pages.Find(id)->title = "New page";
        const auto ins = pages.AddTab(id, 0, 0);
        benchmark::DoNotOptimize(Renumber(pages, ins.renumberFrom));
        pages.Destroy(id);
    }
    if (pages.Count() != n) state.SkipWithError("strip size changed");
    state.SetComplexityN(n);
}
BENCHMARK(BM_OpenAtTailAndClose)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::o1);

// A strip of N tabs built from nothing at the tail, as a folder batch builds it; reported per tab.
void BM_BuildStripAtTail(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ManualClock clock;
        PageCollection pages(clock);
        for (int i = 0; i < n; ++i) {
            const PageId id = pages.Create(false);
            pages.Find(id)->title = "Page";
            const auto ins = pages.AddTab(id, 0, 0);
            benchmark::DoNotOptimize(Renumber(pages, ins.renumberFrom));
        }
        benchmark::DoNotOptimize(pages.Count());
    }
    state.counters["per_tab"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    state.SetComplexityN(n);
}
BENCHMARK(BM_BuildStripAtTail)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

// 2,000 URLs queued at once and drained tick by tick (Interval 0: six per tick); each URL goes
// the way a batch page goes: the reuse check of a new page, a new page and its tab at the tail,
// its tab text.
void BM_Batch2000DrainedByTicks(benchmark::State& state) {
    std::vector<std::string> urls;
    for (int i = 0; i < 2000; ++i)
        urls.push_back("http://batch" + std::to_string(i) + ".test/");
    std::size_t ticks = 0;
    for (auto _ : state) {
        ManualClock clock;
        PageCollection pages(clock);
        BatchOpener batch;
        auto open = [&](const std::string& url) {
            if (pages.FindReusable(1, 0, false) != 0) return;
            const PageId id = pages.Create(false);
            Page& p = *pages.Find(id);
            p.currentUrl = url;
            p.progress = 0;
            const auto ins = pages.AddTab(id, 0, 0);
            benchmark::DoNotOptimize(Renumber(pages, ins.renumberFrom));
        };
        if (auto first = batch.Queue(urls, 0)) open(*first);
        ticks = 0;
        while (batch.Running()) {
            for (const std::string& url : batch.Tick(0))
                open(url);
            ++ticks;
        }
        if (pages.Count() != 2000) state.SkipWithError("batch lost pages");
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["per_url"] = benchmark::Counter(
        2000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Batch2000DrainedByTicks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
