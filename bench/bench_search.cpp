// Keyword encoding of a 1 kB keyword (Chinese, Latin letters, blanks and marks mixed): the UTF-8
// form of "%u", the code-page form of "%s" in GBK (through iconv) and in UTF-8, and a template
// of two addresses filled. Repetitions report the median.
#include <benchmark/benchmark.h>

#include <string>

#include "urlbar/SearchEngines.h"

using namespace ravelo;

namespace {

std::string Keyword() {
    // "中文 abc, 1+2 " repeated to 1024 bytes without cutting a character.
    const std::string piece = "\xE4\xB8\xAD\xE6\x96\x87 abc, 1+2 ";
    std::string k;
    while (k.size() + piece.size() <= 1024)
        k += piece;
    k.append(1024 - k.size(), 'x');
    return k;
}

void BM_Utf8Form(benchmark::State& state) {
    const std::string keyword = Keyword();
    for (auto _ : state)
        benchmark::DoNotOptimize(Utf8Form(keyword));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keyword.size()));
}

void BM_CodePageFormGbk(benchmark::State& state) {
    const std::string keyword = Keyword();
    for (auto _ : state)
        benchmark::DoNotOptimize(CodePageForm(keyword, "GBK"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keyword.size()));
}

void BM_CodePageFormUtf8(benchmark::State& state) {
    const std::string keyword = Keyword();
    for (auto _ : state)
        benchmark::DoNotOptimize(CodePageForm(keyword, "UTF-8"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keyword.size()));
}

// Latin-1 holds no Chinese: the character-reference path.
void BM_CodePageFormLatin1Refs(benchmark::State& state) {
    const std::string keyword = Keyword();
    for (auto _ : state)
        benchmark::DoNotOptimize(CodePageForm(keyword, "ISO-8859-1"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * keyword.size()));
}

void BM_TwoTemplates(benchmark::State& state) {
    const std::string keyword = Keyword();
    const std::string t = "http://a.test/search?q=%s&x=1 | http://b.test/?q=%u";
    for (auto _ : state)
        benchmark::DoNotOptimize(EngineUrls(t, keyword, "GBK"));
}

} // namespace

BENCHMARK(BM_Utf8Form)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CodePageFormGbk)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CodePageFormUtf8)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CodePageFormLatin1Refs)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TwoTemplates)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
