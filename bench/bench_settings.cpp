// Loading the whole option catalogue from Ravelo.ini and saving the saved set.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/IniFile.h"
#include "app/Settings.h"

namespace fs = std::filesystem;
using namespace ravelo;

namespace {

struct Fixture {
    fs::path dir;
    fs::path ini;
    Fixture() {
        std::string tmpl = (fs::temp_directory_path() / "rv-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        ini = dir / "Ravelo.ini";
        // Every catalogue key present, as in a file that has been through a few sessions.
        IniFile file(ini);
        file.BeginBatch();
        for (const OptionDef& d : OptionCatalogue()) {
            if (d.type == OptionType::Str)
                file.WriteString(d.section, d.key, std::string(d.strDefault) + "x");
            else
                file.WriteInt(d.section, d.key, d.intDefault);
        }
        for (int i = 0; i < 20; ++i)
            file.WriteString("SearchKey", "key" + std::to_string(i),
                             "keyword " + std::to_string(i));
        file.Commit();
    }
    ~Fixture() { fs::remove_all(dir); }
};

void BM_LoadAllStages(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        // A fresh IniFile each time would still share the parsed copy; this measures the
        // lookups of a whole start-up after the first read.
        IniFile ini(f.ini);
        Settings s(f.dir, f.dir);
        s.LoadAll(ini);
        benchmark::DoNotOptimize(s.KillPop);
    }
    state.counters["keys"] = static_cast<double>(OptionCatalogue().size());
}
BENCHMARK(BM_LoadAllStages);

void BM_GetIntWarm(benchmark::State& state) {
    Fixture f;
    IniFile ini(f.ini);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.GetInt("Settings", "TabSize", 0));
}
BENCHMARK(BM_GetIntWarm);

void BM_LoadAllStagesColdParse(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        // Another program grows the file: the next read must parse it again.
        {
            std::ofstream out(f.ini, std::ios::app);
            out << "; touched\n";
        }
        state.ResumeTiming();
        IniFile ini(f.ini);
        Settings s(f.dir, f.dir);
        s.LoadAll(ini);
        benchmark::DoNotOptimize(s.KillPop);
    }
}
BENCHMARK(BM_LoadAllStagesColdParse);

void BM_SaveSettings(benchmark::State& state) {
    Fixture f;
    IniFile ini(f.ini);
    Settings s(f.dir, f.dir);
    s.LoadAll(ini);
    std::uint64_t saves = 0;
    for (auto _ : state) {
        s.TabSize = static_cast<int>(saves % 50) + 1; // a real change every time
        s.SaveSettings(ini);
        ++saves;
    }
    state.counters["rewrites_per_save"] =
        saves ? static_cast<double>(ini.RewriteCount()) / static_cast<double>(saves) : 0.0;
}
BENCHMARK(BM_SaveSettings);

void BM_SaveSettingsKeyByKey(benchmark::State& state) {
    // For comparison: the same keys written one at a time, one rewrite each.
    Fixture f;
    IniFile ini(f.ini);
    Settings s(f.dir, f.dir);
    s.LoadAll(ini);
    std::uint64_t saves = 0;
    for (auto _ : state) {
        int n = static_cast<int>(saves++);
        for (const char* key : {"KillPop", "TabSize", "SkinName", "ExpBar", "AutoTab", "PageMax"})
            ini.WriteString("Settings", key, std::to_string(n));
    }
    state.counters["rewrites_per_round"] =
        saves ? static_cast<double>(ini.RewriteCount()) / static_cast<double>(saves) : 0.0;
}
BENCHMARK(BM_SaveSettingsKeyByKey);

} // namespace

BENCHMARK_MAIN();
