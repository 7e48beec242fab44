// filtercheck [--timing] patterns.txt exceptions.txt urls.txt
//
// Decides for each URL whether the content filter would list it, with the patterns as the
// content filter list and the exceptions as its exception list (one per line, "*" the only
// wildcard; blank lines are skipped). Prints "1 url" or "0 url" per URL. With --timing it also
// prints, on standard error, the median and 99th percentile of one decision (lower-casing
// included), the index build time and memory, and whether the plain scan of every pattern
// decides alike on every URL.
#include "filter/FilterList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool ReadLines(const char* path, std::vector<std::string>& out, bool skipBlank) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (skipBlank && line.find_first_not_of(" \t") == std::string::npos) continue;
        out.push_back(std::move(line));
    }
    return true;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
double Ns(Clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    bool timing = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--timing")
            timing = true;
        else
            files.push_back(argv[i]);
    }
    if (files.size() != 3) {
        std::fprintf(stderr,
                     "usage: filtercheck [--timing] patterns.txt exceptions.txt urls.txt\n");
        return 2;
    }
    ravelo::FilterLists lists;
    std::vector<std::string> urls;
    if (!ReadLines(files[0], lists.urlFilter, true) ||
        !ReadLines(files[1], lists.urlUnFilter, true) || !ReadLines(files[2], urls, false)) {
        std::fprintf(stderr, "filtercheck: cannot read an input file\n");
        return 2;
    }

    auto b0 = Clock::now();
    lists.RebuildContentTables();
    auto b1 = Clock::now();

    std::vector<double> ns;
    std::vector<char> decided;
    ns.reserve(urls.size());
    decided.reserve(urls.size());
    for (const std::string& url : urls) {
        auto t0 = Clock::now();
        bool ad = lists.IsAdContent(url);
        auto t1 = Clock::now();
        ns.push_back(Ns(t1 - t0));
        decided.push_back(ad);
    }
    std::string out;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        out += decided[i] ? "1 " : "0 ";
        out += urls[i];
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (!timing) return 0;

    // The same decisions on a URL just copied into one reused buffer, as the request
    // interceptor hands over a URL it has just encoded.
    std::vector<double> freshNs;
    freshNs.reserve(urls.size());
    std::string buffer;
    for (const std::string& url : urls) {
        buffer.assign(url);
        auto t0 = Clock::now();
        bool ad = lists.IsAdContent(buffer);
        auto t1 = Clock::now();
        freshNs.push_back(Ns(t1 - t0));
        if (ad != (decided[freshNs.size() - 1] != 0)) return 3; // cannot differ
    }

    std::size_t disagree = 0, listed = 0;
    std::vector<double> plainNs;
    plainNs.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto t0 = Clock::now();
        bool plain = lists.IsAdContentPlain(urls[i]);
        plainNs.push_back(Ns(Clock::now() - t0));
        disagree += plain != (decided[i] != 0);
        listed += decided[i];
    }
    auto pct = [](std::vector<double> v, double q) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1,
                          static_cast<std::size_t>(q * static_cast<double>(v.size())))];
    };
    const auto& f = lists.ContentFilterTable();
    const auto& st = f.Index().GetStats();
    std::size_t memory = f.MemoryBytes() + lists.ContentExceptionTable().MemoryBytes();
    std::fprintf(stderr,
                 "patterns %zu (exact %zu, wildcard %zu), exceptions %zu, urls %zu, listed %zu\n"
                 "decision: median %.0f ns, p99 %.0f ns, max %.0f ns (one at a time, "
                 "lower-casing included, the URL read from the list)\n"
                 "decision on a URL just copied: median %.0f ns, p99 %.0f ns\n"
                 "index: build %.1f ms, memory %.2f MB; filed by host %zu, 8-byte gram %zu, "
                 "4-byte gram %zu, 3-byte %zu, first byte %zu, last byte %zu, always tried %zu, "
                 "duplicates %zu\n"
                 "plain scan: median %.0f ns, p99 %.0f ns; %s (%zu of %zu differ)\n",
                 lists.urlFilter.size(), f.ExactCount(), f.Index().PatternCount(),
                 lists.urlUnFilter.size(), urls.size(), listed, pct(ns, 0.5), pct(ns, 0.99),
                 pct(ns, 1.0), pct(freshNs, 0.5), pct(freshNs, 0.99), Ms(b1 - b0), static_cast<double>(memory) / 1e6, st.byHost,
                 st.byGram8, st.byGram4, st.byGram3, st.byFirstByte, st.byLastByte, st.alwaysTried,
                 st.duplicates, pct(plainNs, 0.5), pct(plainNs, 0.99),
                 disagree ? "DISAGREES" : "agrees", disagree, urls.size());
    return disagree ? 1 : 0;
}
