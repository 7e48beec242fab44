// The INI layer at the sizes that lists and sessions reach: a large batch in a large section,
// a whole list rewritten as one section, and the warm single-key read every option uses.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchFixtures.h"

#include "base/IniFile.h"

namespace fs = std::filesystem;
using namespace ravelo;

namespace {

// A section of `lines` keys, with a small section before and after it.
fs::path WriteSectionFile(const fs::path& dir, const char* section, int lines) {
    fs::path file = dir / "Big.ini";
    std::ofstream out(file, std::ios::binary);
    out << "[Head]\nversion=1\n\n[" << section << "]\n";
    for (int i = 0; i < lines; ++i)
        out << "key" << i << "=value number " << i << "\n";
    out << "\n[Tail]\nlast=1\n";
    return file;
}

// 2,000 existing keys of a 20,000-line section change value, committed as one batch.
void BM_BatchOf2000In20000LineSection(benchmark::State& state) {
    bench::TempFolder tmp("rv-bench-ini");
    const fs::path file = WriteSectionFile(tmp.dir, "Big", 20000);
    IniFile ini(file);
    int round = 0;
    for (auto _ : state) {
        ++round; // a real change every time
        ini.BeginBatch();
        for (int i = 0; i < 2000; ++i)
            ini.WriteInt("Big", "key" + std::to_string(i * 10), round * 100000 + i);
        if (!ini.Commit()) state.SkipWithError("commit failed");
    }
    if (ini.GetInt("Big", "key10", 0) != round * 100000 + 1) state.SkipWithError("lost a write");
}
BENCHMARK(BM_BatchOf2000In20000LineSection)->Unit(benchmark::kMillisecond);

// A session-sized list of 1,000 pages rewritten as one section.
void BM_WriteSectionOf1000Entries(benchmark::State& state) {
    bench::TempFolder tmp("rv-bench-ini");
    const fs::path file = WriteSectionFile(tmp.dir, "Visiting", 1000);
    IniFile ini(file);
    IniEntries entries(1000);
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 1000; ++i)
            entries[i] = {"url" + std::to_string(i),
                          "http://example.com/" + std::to_string(round) + "/" + std::to_string(i)};
        if (!ini.WriteSection("Visiting", entries)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteSectionOf1000Entries)->Unit(benchmark::kMillisecond);

// One option read from an unchanged file, as every settings lookup does.
void BM_GetIntWarm(benchmark::State& state) {
    bench::TempFolder tmp("rv-bench-ini");
    const fs::path file = WriteSectionFile(tmp.dir, "Settings", 300);
    IniFile ini(file);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.GetInt("Settings", "key150", 0));
}
BENCHMARK(BM_GetIntWarm);

} // namespace

BENCHMARK_MAIN();
