// What the protection password costs on the UI thread: setting it and checking an entry, with the
// keyed digest the page keeps. For comparison, the interactive password hash the form data uses,
// which was judged too slow (and too large: 64 MiB) to run on every activation of a protected page.
#include <benchmark/benchmark.h>

#include <sodium.h>

#include <string>

#include "frame/PagePassword.h"

using namespace ravelo;

namespace {

void BM_PagePasswordSet(benchmark::State& state) {
    PagePassword pw;
    for (auto _ : state)
        benchmark::DoNotOptimize(pw.Set("correct horse battery staple"));
}
BENCHMARK(BM_PagePasswordSet);

void BM_PagePasswordMatches(benchmark::State& state) {
    PagePassword pw;
    if (!pw.Set("correct horse battery staple")) state.SkipWithError("Set failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(pw.Matches("correct horse battery stapler"));
}
BENCHMARK(BM_PagePasswordMatches);

void BM_InteractivePasswordHashVerify(benchmark::State& state) {
    if (sodium_init() < 0) state.SkipWithError("sodium_init failed");
    char hashed[crypto_pwhash_STRBYTES];
    const std::string password = "correct horse battery staple";
    if (crypto_pwhash_str(hashed, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        state.SkipWithError("crypto_pwhash_str failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crypto_pwhash_str_verify(hashed, password.data(), password.size()));
}
BENCHMARK(BM_InteractivePasswordHashVerify)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
