/*
 * Synthesises filter patterns, exceptions and request URLs from a single random engine. Make first
 * fixes two pools of hosts, listed and ordinary, then writes patterns, exceptions and URLs in that
 * order, so that URLs can land on hosts the patterns name. The helpers that assemble words,
 * fragments and hosts draw from the same engine, so one added or removed draw changes what follows
 * it for the same seed.
 */
#pragma once
// A seeded generator of content filter lists and request URLs of realistic shape: patterns like
// those of converted ad lists (host rules "*://host/*" and "*.host/*", path rules
// "*/path/fragment*", rules with several "*", file-type tails, a few exact URLs) and the URLs a
// browser requests (pages, scripts, images, trackers; a share of them on listed hosts).
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace ravelo::bench {

struct FilterCorpus {
    std::vector<std::string> patterns;
    std::vector<std::string> exceptions;
    std::vector<std::string> urls;
};

class FilterCorpusGenerator {
  public:
    explicit FilterCorpusGenerator(std::uint32_t seed) : rng_(seed) {}

    // Needs at least one pattern whenever exceptions or URLs are asked for, because both may pick
    // from adHosts. A second call continues the random sequence instead of repeating the first
    // corpus.
    FilterCorpus Make(std::size_t patterns, std::size_t exceptions, std::size_t urls) {
        FilterCorpus c;
        // Listed hosts, one per pattern and no two alike, as in a real list; URLs pick from them
        // now and then.
        std::vector<std::string> adHosts;
        adHosts.reserve(patterns);
        std::unordered_set<std::string> taken;
        // A host drawn twice is dropped and drawn again, so the loop ends with exactly `patterns`
        // distinct names. The set keeps its own copy, which leaves h free to be moved.
        while (adHosts.size() < patterns)
            if (std::string h = Host(true); taken.insert(h).second) adHosts.push_back(std::move(h));
        taken.clear();
        std::vector<std::string> siteHosts;
        // Repeats are allowed here: for 100,000 URLs, some 92,000 draw from these 20,000 entries,
        // between four and five per entry on average.
        for (int i = 0; i < 20000; ++i)
            siteHosts.push_back(Host(false));

        c.patterns.reserve(patterns);
        for (std::size_t i = 0; i < patterns; ++i) {
            const std::string& h = adHosts[i];
            int shape = Pick(0, 99);
            if (shape < 38) {
                c.patterns.push_back("*://" + h + "/*");
            } else if (shape < 62) {
                c.patterns.push_back("*." + h + "/*");
            } else if (shape < 78) {
                c.patterns.push_back("*/" + Word(kPathWords) + "/" + Fragment() + "*");
            } else if (shape < 88) {
                c.patterns.push_back("*" + Word(kAdWords) + "*/" + Word(kPathWords) + "/*" +
                                     Fragment() + "*");
            } else if (shape < 95) {
                c.patterns.push_back("*/" + Word(kAdWords) + Word(kSizes) + "*." +
                                     Word(kMediaTypes));
            } else if (shape < 98) {
                c.patterns.push_back("*" + Fragment() + "_" + Word(kAdWords) + "*");
            } else {
                c.patterns.push_back("http://" + h + "/" + Word(kPathWords) + "/" + Fragment() +
                                     ".js");
            }
        }
        for (std::size_t i = 0; i < exceptions; ++i) {
            const std::string& h = adHosts[Index(adHosts.size())];
            // Half the exceptions open one directory of a listed host; the others combine 27 site
            // words with 10 endings, so a long list repeats some of those 270 forms.
            c.exceptions.push_back(Pick(0, 1) ? "*://" + h + "/" + Word(kPathWords) + "/*"
                                              : "*." + Word(kSiteWords) + Word(kTlds) + "/*");
        }
        c.urls.reserve(urls);
        for (std::size_t i = 0; i < urls; ++i) {
            bool listedHost = Pick(0, 99) < 8;
            std::string host =
                listedHost ? adHosts[Index(adHosts.size())] : siteHosts[Index(siteHosts.size())];
            if (Pick(0, 2) == 0) host = Word(kSubdomains) + "." + host;
            c.urls.push_back(Url(host));
        }
        return c;
    }

  private:
    static constexpr const char* kAdWords[] = {
        "ad",    "ads",     "adserver", "banner",    "track",  "pixel", "click", "pop",
        "promo", "sponsor", "beacon",   "analytics", "metric", "stat",  "count", "tag",
        "sync",  "serve",   "adsys",    "affiliate", "market", "bid",   "rtb",   "impression"};
    static constexpr const char* kSiteWords[] = {
        "news",    "shop",  "video", "mail",   "cloud", "photo", "music", "travel", "sport",
        "weather", "forum", "wiki",  "blog",   "store", "bank",  "game",  "radio",  "food",
        "health",  "auto",  "home",  "garden", "books", "film",  "tech",  "daily",  "city"};
    static constexpr const char* kTlds[] = {".com",   ".net", ".org",  ".io", ".de",
                                            ".co.uk", ".fr",  ".info", ".ru", ".jp"};
    static constexpr const char* kSubdomains[] = {"www", "cdn", "static", "img", "media",
                                                  "api", "s1",  "assets", "m",   "secure"};
    static constexpr const char* kPathWords[] = {
        "static",  "assets",  "js",    "img",     "images",  "media",      "ads",
        "banners", "v1",      "api",   "content", "uploads", "wp-content", "dist",
        "lib",     "widgets", "track", "event",   "beacon",  "css",        "fonts",
        "video",   "thumb",   "serve", "delivery"};
    static constexpr const char* kMediaTypes[] = {"gif", "jpg", "png", "swf", "js", "webp"};
    static constexpr const char* kSizes[] = {"_300x250", "_728x90", "_160x600",
                                             "-468x60",  "_320x50", ""};
    static constexpr const char* kExts[] = {".js",  ".css", ".png",   ".jpg",  ".gif", ".html",
                                            ".php", ".svg", ".woff2", ".json", ""};

    template <std::size_t N> std::string Word(const char* const (&words)[N]) {
        return words[Index(N)];
    }

    std::string Alnum(int len) {
        static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string s;
        for (int i = 0; i < len; ++i)
            s += kChars[Index(36)];
        return s;
    }

    // Four equally likely forms, for example "ad7k", "banner_images", "x9q2f" and "track-417". The
    // shortest possible result has three characters: "ad" plus one.
    std::string Fragment() {
        switch (Pick(0, 3)) {
        case 0:
            return Word(kAdWords) + Alnum(Pick(1, 4));
        case 1:
            return Word(kAdWords) + "_" + Word(kPathWords);
        case 2:
            return Alnum(Pick(4, 8));
        default:
            return Word(kAdWords) + "-" + std::to_string(Pick(1, 999));
        }
    }

    // The flag decides which table the leading word comes from, and the first case crosses the
    // tables: "adnews" against "newsad". Ordinary hosts can therefore contain ad words too.
    std::string Host(bool ad) {
        std::string name = ad ? Word(kAdWords) : Word(kSiteWords);
        switch (Pick(0, 3)) {
        case 0:
            name += ad ? Word(kSiteWords) : Word(kAdWords);
            break;
        case 1:
            name += Alnum(Pick(2, 6));
            break;
        case 2:
            name += "-" + Word(kSiteWords) + std::to_string(Pick(1, 99));
            break;
        default:
            name = Alnum(Pick(5, 10));
        }
        if (Pick(0, 4) == 0) name = Alnum(Pick(2, 5)) + "." + name;
        return name + Word(kTlds);
    }

    std::string Url(const std::string& host) {
        std::string u = Pick(0, 9) < 8 ? "https://" : "http://";
        u += host;
        int depth = Pick(0, 4);
        for (int i = 0; i < depth; ++i) {
            u += "/";
            u += Pick(0, 2) ? Word(kPathWords) : Alnum(Pick(3, 12));
        }
        // Written even at depth 0, so the host is always followed by the "/" that the host rules
        // contain.
        u += "/";
        if (Pick(0, 3)) {
            std::string file = Pick(0, 3) ? Alnum(Pick(3, 16)) : Fragment();
            // Some names carry capitals, as real ones do.
            if (Pick(0, 4) == 0 && !file.empty())
                file[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(file[0])));
            u += file + Word(kExts);
        }
        if (Pick(0, 2) == 0) {
            int params = Pick(1, 4);
            for (int i = 0; i < params; ++i) {
                u += i ? "&" : "?";
                u += Alnum(Pick(1, 6)) + "=" + Alnum(Pick(1, 24));
            }
        }
        return u;
    }

    // Both ends are included: Pick(0, 99) < 8 holds for 8 rolls in 100.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // n must be at least 1: with 0, the unsigned n - 1 wraps to the largest value and the result
    // is no valid index.
    std::size_t Index(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    std::mt19937 rng_;
};

} // namespace ravelo::bench
