// Typed-text completion and the address-form test over 100,000 realistic typed strings: hosts,
// single words, paths, user@host, ftp. hosts, localhost, drive paths, full URLs and searches of
// several words. One iteration handles every string once; per_string is the time of one.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "urlbar/UrlForms.h"

using namespace ravelo;

namespace {

// Also the item count behind per_string, so both timed loops must go through the whole list
// exactly once per iteration.
constexpr std::size_t kStrings = 100000;

// A small linear congruential generator: the same strings on every run and machine.
struct Lcg {
    // The seed is fixed, so changing it or either constant below changes the strings, and earlier
    // timings no longer compare.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint32_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of a generator modulo 2^64 repeat quickly (the lowest one just alternates),
        // so the result takes the top 31 bits. Without the shift, Next() % 2 would flip between 0
        // and 1 on each call.
        return static_cast<std::uint32_t>(state >> 33);
    }
    // Returns a reference into the array, with no copy. An empty array would divide by zero.
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& from) {
        return from[Next() % N];
    }
};

const std::array<std::string, 16> kWords = {
    "news",  "weather", "mail",   "maps",   "video", "music",  "shop",   "forum",
    "games", "travel",  "school", "photos", "wiki",  "search", "recipe", "stocks"};
const std::array<std::string, 8> kEndings = {".com",    ".net",   ".org", ".edu",
                                             ".com.cn", ".co.uk", ".de",  ".test"};
const std::array<std::string, 6> kPaths = {"/",           "/index.html", "/a/b/c.htm",
                                           "/search?q=x", "/docs/",      "/img/logo.png"};

std::vector<std::string> TypedStrings() {
    Lcg rng;
    std::vector<std::string> out;
    out.reserve(kStrings);
    // Each pass adds exactly one string, so the list ends at kStrings and the reserved space is
    // enough.
    while (out.size() < kStrings) {
        const std::string& w = rng.Pick(kWords);
        // The twelve forms are about equally likely, which gives some 8,300 strings of each.
        switch (rng.Next() % 12) {
        case 0:
            out.push_back(w);
            break; // a word
        case 1:
            out.push_back(w + rng.Pick(kEndings));
            break; // a bare host
        case 2:
            out.push_back("www." + w + rng.Pick(kEndings) + rng.Pick(kPaths));
            break;
        case 3:
            out.push_back("http://" + w + rng.Pick(kEndings) + rng.Pick(kPaths));
            break;
        case 4:
            out.push_back("https://" + w + ".example" + rng.Pick(kPaths));
            break;
        case 5:
            out.push_back(w + "@" + rng.Pick(kWords) + rng.Pick(kEndings));
            break;
        case 6:
            out.push_back("ftp." + w + rng.Pick(kEndings) + "/pub/");
            break;
        case 7:
            out.push_back(rng.Next() % 2 ? "localhost" : "localhost:8080/app");
            break;
        case 8:
            out.push_back("C:\\Users\\" + w + "\\Documents\\file" +
                          std::to_string(rng.Next() % 100) + ".htm");
            break;
        case 9:
            out.push_back(w + " " + rng.Pick(kWords) + " " + rng.Pick(kWords));
            break;
        case 10:
            // Blanks on both sides put untrimmed input into the mix.
            out.push_back("  " + w + rng.Pick(kEndings) + rng.Pick(kPaths) + " ");
            break;
        // Only 11 is left for this branch. Both numbers stay within 0 to 255, so the address is a
        // valid dotted one.
        default:
            out.push_back("192.168." + std::to_string(rng.Next() % 256) + "." +
                          std::to_string(rng.Next() % 256) + rng.Pick(kPaths));
        }
    }
    return out;
}

const std::vector<std::string>& Strings() {
    // Built on the first call and shared by both benchmarks. They call this before their timed
    // loops, so building the list is not measured.
    static const std::vector<std::string> strings = TypedStrings();
    return strings;
}

void PerString(benchmark::State& state) {
    // The rate multiplies the count by the iterations and divides by the time, and kInvert turns
    // that into seconds per string. At 20 ms per iteration, 100,000 / 0.02 is 5,000,000 per
    // second, shown inverted as 200 ns.
    state.counters["per_string"] = benchmark::Counter(
        static_cast<double>(kStrings),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CompleteTyped(benchmark::State& state) {
    const auto& strings = Strings();
    const DomainAffixes domains;
    const std::vector<SearchEngineTemplate> engines = {{"wiki", "http://w.test/?q=%s"},
                                                       {"news", "http://n.test/?q=%u"}};
    // The index mask 3 in the loop relies on exactly four entries. As 100,000 is divisible by 4, a
    // string meets the same modifiers in every iteration although i is never reset.
    const TypedModifiers mods[] = {{}, {.ctrl = true}, {.shift = true}, {.alt = true}};
    std::size_t i = 0;
    for (auto _ : state) {
        for (const std::string& s : strings) {
            TypedResult r = CompleteTyped(s, mods[i++ & 3], domains, engines);
            benchmark::DoNotOptimize(r);
        }
    }
    PerString(state);
}
BENCHMARK(BM_CompleteTyped)->Unit(benchmark::kMillisecond);

void BM_IsUrlForm(benchmark::State& state) {
    const auto& strings = Strings();
    for (auto _ : state) {
        std::size_t forms = 0;
        for (const std::string& s : strings)
            forms += IsUrlForm(s);
        // The sum depends on every call, so keeping this one value alive is enough to stop the
        // compiler from dropping the calls.
        benchmark::DoNotOptimize(forms);
    }
    PerString(state);
}
BENCHMARK(BM_IsUrlForm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
