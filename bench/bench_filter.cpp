// The content decision over 200,000 patterns of ad-list shape and 100,000 request URLs: the index
// (lower-casing included) against the plain scan of every pattern, with the index build time and
// memory. Per-URL figures are measured one decision at a time on this thread.
#include "FilterCorpus.h"

#include "filter/FilterList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using ravelo::FilterLists;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPatterns = 200000;
constexpr std::size_t kExceptions = 2000;
constexpr std::size_t kUrls = 100000;
constexpr std::size_t kPlainSampleStep = 200; // every 200th URL for the slow scan: 500 URLs

const ravelo::bench::FilterCorpus& Corpus() {
    static const ravelo::bench::FilterCorpus corpus =
        ravelo::bench::FilterCorpusGenerator(20240611).Make(kPatterns, kExceptions, kUrls);
    return corpus;
}

FilterLists& Lists() {
    static FilterLists* lists = [] {
        auto* l = new FilterLists;
        l->urlFilter = Corpus().patterns;
        l->urlUnFilter = Corpus().exceptions;
        l->RebuildContentTables();
        return l;
    }();
    return *lists;
}

struct Percentiles {
    double median = 0, p99 = 0, max = 0, mean = 0;
};

Percentiles Summarise(std::vector<double> ns) {
    Percentiles p;
    if (ns.empty()) return p;
    double sum = 0;
    for (double v : ns)
        sum += v;
    p.mean = sum / static_cast<double>(ns.size());
    std::sort(ns.begin(), ns.end());
    p.median = ns[ns.size() / 2];
    p.p99 = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)];
    p.max = ns.back();
    return p;
}

void BM_ContentIndexBuild(benchmark::State& state) {
    FilterLists lists;
    lists.urlFilter = Corpus().patterns;
    lists.urlUnFilter = Corpus().exceptions;
    for (auto _ : state) {
        lists.RebuildContentTables();
        benchmark::ClobberMemory();
    }
    const auto& f = lists.ContentFilterTable();
    const auto& st = f.Index().GetStats();
    state.counters["patterns"] = static_cast<double>(lists.urlFilter.size());
    state.counters["index_MB"] =
        static_cast<double>(f.MemoryBytes() + lists.ContentExceptionTable().MemoryBytes()) / 1e6;
    state.counters["by_host"] = static_cast<double>(st.byHost);
    state.counters["by_gram8"] = static_cast<double>(st.byGram8);
    state.counters["by_gram4"] = static_cast<double>(st.byGram4);
    state.counters["by_gram3"] = static_cast<double>(st.byGram3);
    state.counters["always_tried"] = static_cast<double>(st.alwaysTried);
    state.counters["largest_bucket"] = static_cast<double>(st.largestBucket);
}
BENCHMARK(BM_ContentIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// Mean cost per decision over every URL, as the benchmark library measures it.
void BM_ContentIndexDecision(benchmark::State& state) {
    const FilterLists& lists = Lists();
    const auto& urls = Corpus().urls;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lists.IsAdContent(urls[i]));
        if (++i == urls.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContentIndexDecision);

// Each of the 100,000 URLs decided and timed alone (the clock's own cost, some 20 ns, is
// included); with `copyFirst`, each URL is first copied into one reused buffer, as the request
// interceptor hands the decision a URL it has just encoded: its bytes are in cache, the index is
// not. Reports the median and 99th percentile.
void TimeEachUrl(benchmark::State& state, bool copyFirst) {
    const FilterLists& lists = Lists();
    const auto& urls = Corpus().urls;
    std::vector<double> ns(urls.size());
    std::size_t listed = 0;
    std::string buffer;
    for (auto _ : state) {
        listed = 0;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            std::string_view url = urls[i];
            if (copyFirst) {
                buffer.assign(urls[i]);
                benchmark::DoNotOptimize(buffer.data());
                url = buffer;
            }
            auto t0 = Clock::now();
            bool ad = lists.IsAdContent(url);
            auto t1 = Clock::now();
            benchmark::DoNotOptimize(ad);
            listed += ad;
            ns[i] = std::chrono::duration<double, std::nano>(t1 - t0).count();
        }
    }
    Percentiles p = Summarise(ns);
    state.counters["median_ns"] = p.median;
    state.counters["p99_ns"] = p.p99;
    state.counters["max_ns"] = p.max;
    state.counters["mean_ns"] = p.mean;
    state.counters["urls"] = static_cast<double>(urls.size());
    state.counters["listed_pct"] = 100.0 * static_cast<double>(listed) / urls.size();
}

void BM_ContentIndexPerUrl(benchmark::State& state) {
    TimeEachUrl(state, false);
}
BENCHMARK(BM_ContentIndexPerUrl)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ContentIndexPerFreshUrl(benchmark::State& state) {
    TimeEachUrl(state, true);
}
BENCHMARK(BM_ContentIndexPerFreshUrl)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain scan of every pattern on a sample of the URLs, the index on the same sample, and
// whether the two decide alike on every one of them.
void BM_PlainScanPerUrl(benchmark::State& state) {
    const FilterLists& lists = Lists();
    const auto& urls = Corpus().urls;
    std::vector<double> plainNs, indexNs;
    std::size_t disagree = 0, listed = 0;
    for (auto _ : state) {
        plainNs.clear();
        indexNs.clear();
        disagree = listed = 0;
        for (std::size_t i = 0; i < urls.size(); i += kPlainSampleStep) {
            auto t0 = Clock::now();
            bool plain = lists.IsAdContentPlain(urls[i]);
            auto t1 = Clock::now();
            bool fast = lists.IsAdContent(urls[i]);
            auto t2 = Clock::now();
            plainNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
            indexNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
            disagree += plain != fast;
            listed += plain;
        }
    }
    Percentiles plain = Summarise(plainNs), fast = Summarise(indexNs);
    state.counters["plain_median_us"] = plain.median / 1000;
    state.counters["plain_p99_us"] = plain.p99 / 1000;
    state.counters["index_median_ns"] = fast.median;
    state.counters["speedup_median"] = fast.median > 0 ? plain.median / fast.median : 0;
    state.counters["sample"] = static_cast<double>(plainNs.size());
    state.counters["sample_listed"] = static_cast<double>(listed);
    state.counters["disagree"] = static_cast<double>(disagree);
    if (disagree) state.SkipWithError("the index and the plain scan disagree");
}
BENCHMARK(BM_PlainScanPerUrl)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
