#include "filter/ContentIndex.h"

#include "filter/FilterList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace ravelo {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

inline std::uint32_t Load4(const char* p) {
    std::uint32_t g;
    std::memcpy(&g, p, 4);
    return g;
}

inline std::uint32_t Load3(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16;
}

inline std::uint64_t Load8(const char* p) {
    std::uint64_t g;
    std::memcpy(&g, p, 8);
    return g;
}

inline std::uint32_t SlotHash(std::uint32_t g) {
    return g * 0x9E3779B1u;
}
inline std::uint32_t SlotHash(std::uint64_t g) {
    return static_cast<std::uint32_t>((g * 0x9E3779B97F4A7C15ull) >> 32);
}
inline std::uint32_t Fold(std::uint64_t g) {
    return static_cast<std::uint32_t>(g ^ (g >> 32));
}
inline std::uint32_t BitHash(std::uint32_t g) {
    return (g ^ (g >> 15)) * 0x85EBCA77u;
}
// Counters for grams of the three lengths share one array; a collision only overestimates.
inline std::uint32_t CountHash(std::uint64_t g, std::uint32_t len) {
    return static_cast<std::uint32_t>(((g ^ (std::uint64_t{len} << 59)) * 0xC2B2AE3D27D4EB4Full) >>
                                      32);
}

// Words are the runs of letters and digits; everything else separates them.
constexpr auto kWordByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return t;
}();
inline bool IsWordByte(char c) {
    return kWordByte[static_cast<unsigned char>(c)];
}

inline std::uint64_t WordStep(std::uint64_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
}
constexpr std::uint64_t kWordSeed = 0xCBF29CE484222325ull;
inline std::uint64_t WordFinish(std::uint64_t h) {
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// Keys of whole words: a word itself, or the first or last four bytes of a word.
inline std::uint64_t WordKey(char tag, std::string_view bytes) {
    std::uint64_t h = WordStep(kWordSeed, tag);
    for (char c : bytes)
        h = WordStep(h, c);
    return WordFinish(h);
}

// Calls f(key) for what each run of word bytes in a segment says about the words of any URL the
// pattern matches. A run bounded on both sides (by separators inside the segment, by the URL's
// start for the first segment, by its end for the last one) is a whole word of the URL; bounded
// on the left only, the URL has a word that begins with it; on the right only, one that ends
// with it.
template <class F> void ForEachWordKey(std::string_view seg, bool first, bool last, F&& f) {
    std::size_t i = 0;
    while (i < seg.size()) {
        if (!IsWordByte(seg[i])) {
            ++i;
            continue;
        }
        std::size_t b = i;
        while (i < seg.size() && IsWordByte(seg[i]))
            ++i;
        bool left = b > 0 || first, right = i < seg.size() || last;
        std::string_view run = seg.substr(b, i - b);
        if (left && right)
            f(WordKey('w', run));
        else if (left && run.size() >= 4)
            f(WordKey('p', run.substr(0, 4)));
        else if (right && run.size() >= 4)
            f(WordKey('s', run.substr(run.size() - 4)));
    }
}

std::uint32_t BitsFor(std::size_t n) {
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) < n)
        ++bits;
    return bits;
}

// Host strings are hashed from their last byte back, so that one pass over the text before a "/"
// yields the hash of every dot-bounded tail of it on the way.
constexpr std::uint64_t kHostSeed = 0x84222325CBF29CE4ull;
constexpr std::uint64_t kAfterSchemeMark = 0x9E3779B97F4A7C15ull;
inline std::uint64_t HostFinish(std::uint64_t h, bool afterScheme) {
    return WordFinish(afterScheme ? h ^ kAfterSchemeMark : h);
}
std::uint64_t HostHash(std::string_view host, bool afterScheme) {
    std::uint64_t h = kHostSeed;
    for (std::size_t i = host.size(); i-- > 0;)
        h = WordStep(h, host[i]);
    return HostFinish(h, afterScheme);
}

// The host of "*://host/*" (afterScheme) or "*.host/*", or empty for any other pattern.
std::string_view HostOfPattern(std::string_view p, bool& afterScheme) {
    if (!p.ends_with("/*")) return {};
    std::string_view h;
    if (p.starts_with("*://") && p.size() > 6) {
        afterScheme = true;
        h = p.substr(4, p.size() - 6);
    } else if (p.starts_with("*.") && p.size() > 4) {
        afterScheme = false;
        h = p.substr(2, p.size() - 4);
    } else {
        return {};
    }
    return h.find_first_of("*/") == std::string_view::npos ? h : std::string_view{};
}

// The content rule, with the cheap anchored tests first: the tail is compared with the URL's end
// regardless of what the middle matched, so testing it early changes no answer.
bool ContentMatch(std::string_view p, std::string_view url) {
    std::size_t firstStar = p.find('*');
    std::size_t lastStar = p.rfind('*');
    if (firstStar == std::string_view::npos) return false;
    if (p.size() == 1) return true; // "*"
    std::string_view head = p.substr(0, firstStar), tail = p.substr(lastStar + 1);
    if (head.size() > url.size() || tail.size() > url.size()) return false;
    if (!tail.empty() &&
        std::memcmp(url.data() + url.size() - tail.size(), tail.data(), tail.size()) != 0)
        return false;
    if (!head.empty() && std::memcmp(url.data(), head.data(), head.size()) != 0) return false;
    std::size_t pos = head.size();
    for (std::size_t from = firstStar + 1; from < lastStar;) {
        std::size_t next = p.find('*', from);
        if (next > from) {
            std::size_t at = url.find(p.substr(from, next - from), pos);
            if (at == std::string_view::npos) return false;
            pos = at + (next - from);
        }
        from = next + 1;
    }
    return true;
}

// One of 96 bits for a 3-byte gram.
inline void SetGramBit(std::uint32_t* bits, std::uint32_t gram) {
    std::uint32_t b = static_cast<std::uint32_t>((std::uint64_t{gram * 0x9E3779B1u} * 96) >> 32);
    bits[b >> 5] |= std::uint32_t{1} << (b & 31);
}

// Calls f(segment, isFirst, isLast) for each segment of a pattern cut at "*".
template <class F> void ForEachSegment(std::string_view p, F&& f) {
    std::size_t from = 0;
    bool first = true;
    while (true) {
        std::size_t star = p.find('*', from);
        bool last = star == std::string_view::npos;
        f(p.substr(from, last ? std::string_view::npos : star - from), first, last);
        if (last) return;
        first = false;
        from = star + 1;
    }
}

} // namespace

template <class Key>
const typename ContentIndex::GramTable<Key>::Slot*
ContentIndex::GramTable<Key>::Find(Key gram) const {
    std::size_t mask = entries.size() - 1;
    for (std::size_t i = SlotHash(gram) >> shift;; i = (i + 1) & mask) {
        const Slot& s = entries[i];
        if (s.start == kEmpty) return nullptr;
        if (s.gram == gram) return &s;
    }
}

// Two bits per gram: a URL's gram that is not filed then reaches a table about once in 70 times
// instead of once in 16.
void ContentIndex::GramBits::Set(std::uint32_t gram) {
    std::uint32_t h = BitHash(gram);
    std::uint32_t a = h >> shift, b = (h * 0x2545F491u ^ h >> 16) >> shift;
    words[a >> 6] |= std::uint64_t{1} << (a & 63);
    words[b >> 6] |= std::uint64_t{1} << (b & 63);
}

inline bool ContentIndex::GramBits::Test(std::uint32_t gram) const {
    std::uint32_t h = BitHash(gram);
    std::uint32_t a = h >> shift;
    if (!((words[a >> 6] >> (a & 63)) & 1)) return false;
    std::uint32_t b = (h * 0x2545F491u ^ h >> 16) >> shift;
    return (words[b >> 6] >> (b & 63)) & 1;
}

void ContentIndex::Clear() {
    arena_.clear();
    arena_.shrink_to_fit();
    begin_.clear();
    begin_.shrink_to_fit();
    postings_.clear();
    postings_.shrink_to_fit();
    hosts_.clear();
    hosts_.shrink_to_fit();
    hostShift_ = 32;
    words_ = {};
    wordBits_ = {};
    gram8_ = {};
    gram4_ = {};
    gram3_ = {};
    bits4_ = {};
    bits8_ = {};
    bits3_ = {};
    firstByte_.clear();
    lastByte_.clear();
    alwaysStart_ = alwaysCount_ = 0;
    stats_ = Stats{};
}

void ContentIndex::Build(const std::vector<std::string>& patterns) {
    Clear();
    std::size_t total = 0;
    for (const std::string& p : patterns)
        total += p.size();
    arena_.reserve(total);
    begin_.reserve(patterns.size() + 1);
    for (const std::string& p : patterns) {
        begin_.push_back(static_cast<std::uint32_t>(arena_.size()));
        arena_ += p;
    }
    begin_.push_back(static_cast<std::uint32_t>(arena_.size()));
    const std::uint32_t n = static_cast<std::uint32_t>(patterns.size());
    stats_.patterns = n;

    // How often each gram occurs over the whole set, estimated in a hashed array of saturating
    // counters: a collision only makes a gram look more common, never changes an answer.
    const std::uint32_t countBits = std::clamp<std::uint32_t>(BitsFor(total * 2), 12, 22);
    std::vector<std::uint16_t> counts(std::size_t{1} << countBits, 0);
    const std::uint32_t countShift = 32 - countBits;
    auto countOf = [&](std::uint64_t g, std::uint32_t len) -> std::uint16_t& {
        return counts[CountHash(g, len) >> countShift];
    };
    // Every key a segment can be filed under: whole words (kind 1), grams of 8 bytes, of 4 bytes
    // in a segment shorter than 8, a 3-byte segment.
    auto forEachKey = [](std::string_view seg, bool first, bool last, auto&& f) {
        ForEachWordKey(seg, first, last, [&](std::uint64_t k) { f(k, 1u); });
        for (std::size_t j = 0; j + 8 <= seg.size(); ++j)
            f(Load8(seg.data() + j), 8u);
        if (seg.size() >= 4 && seg.size() < 8)
            for (std::size_t j = 0; j + 4 <= seg.size(); ++j)
                f(Load4(seg.data() + j), 4u);
        if (seg.size() == 3) f(Load3(seg.data()), 3u);
    };
    // Byte-equal patterns are filed once: the answer is the same with one of them.
    enum Where : std::uint8_t {
        kHost,
        kWord,
        kGram8,
        kGram4,
        kGram3,
        kFirst,
        kLast,
        kAlways,
        kAll,
        kSame
    };
    std::vector<Where> where(n, kAlways);
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            if (!seen.insert(Pattern(i)).second) where[i] = kSame, ++stats_.duplicates;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        bool afterScheme = false;
        if (where[i] != kSame && !HostOfPattern(Pattern(i), afterScheme).empty())
            where[i] = kHost, ++stats_.byHost;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (where[i] == kSame || where[i] == kHost) continue;
        ForEachSegment(Pattern(i), [&](std::string_view seg, bool first, bool last) {
            forEachKey(seg, first, last, [&](std::uint64_t g, std::uint32_t kind) {
                std::uint16_t& c = countOf(g, kind);
                if (c != 0xFFFF) ++c;
            });
        });
    }

    // Where each pattern is filed: its rarest whole word or gram of 8 bytes (or of 4 bytes in a
    // segment shorter than 8; on a tie a word, then the longer gram), else its rarest 3-byte
    // segment, else the first byte of its first segment, else the last byte of its last segment;
    // else it is always tried.
    std::vector<std::uint64_t> key(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (where[i] == kSame || where[i] == kHost) continue;
        // The best word key, the best gram and the best 3-byte segment, apart.
        std::uint32_t bestWord = kNone, bestGram = kNone, best3 = kNone, gramLen = 0;
        std::uint64_t wordKey = 0, gramKey = 0, key3 = 0;
        int firstByte = -1, lastByte = -1;
        bool anyLiteral = false;
        ForEachSegment(Pattern(i), [&](std::string_view seg, bool first, bool last) {
            if (seg.empty()) return;
            anyLiteral = true;
            if (first) firstByte = static_cast<unsigned char>(seg.front());
            if (last && !first) lastByte = static_cast<unsigned char>(seg.back());
            forEachKey(seg, first, last, [&](std::uint64_t g, std::uint32_t kind) {
                std::uint32_t c = countOf(g, kind);
                if (kind == 1) {
                    if (c < bestWord) bestWord = c, wordKey = g;
                } else if (kind == 3) {
                    if (c < best3) best3 = c, key3 = g;
                } else if (c < bestGram || (c == bestGram && kind > gramLen)) {
                    bestGram = c, gramKey = g, gramLen = kind;
                }
            });
        });
        // A URL has far fewer words than grams, so a word is taken unless a gram is much rarer.
        std::uint32_t bestLen = 0;
        std::uint64_t bestKey = 0;
        if (bestWord != kNone &&
            (bestGram == kNone || bestWord <= 4 * static_cast<std::uint64_t>(bestGram) + 8))
            bestLen = 1, bestKey = wordKey;
        else if (bestGram != kNone)
            bestLen = gramLen, bestKey = gramKey;
        else if (best3 != kNone)
            bestLen = 3, bestKey = key3;
        if (!anyLiteral) {
            where[i] = kAll;
            stats_.matchesAll = true;
        } else if (bestLen == 1) {
            where[i] = kWord, key[i] = bestKey, ++stats_.byWord;
        } else if (bestLen == 8) {
            where[i] = kGram8, key[i] = bestKey, ++stats_.byGram8;
        } else if (bestLen == 4) {
            where[i] = kGram4, key[i] = bestKey, ++stats_.byGram4;
        } else if (bestLen == 3) {
            where[i] = kGram3, key[i] = bestKey, ++stats_.byGram3;
        } else if (firstByte >= 0) {
            where[i] = kFirst, key[i] = static_cast<std::uint64_t>(firstByte), ++stats_.byFirstByte;
        } else if (lastByte >= 0) {
            where[i] = kLast, key[i] = static_cast<std::uint64_t>(lastByte), ++stats_.byLastByte;
        } else {
            where[i] = kAlways, ++stats_.alwaysTried;
        }
    }
    counts = {};
    if (stats_.matchesAll) return; // every URL matches; nothing else is ever asked

    if (stats_.byHost > 0) {
        std::uint32_t b = BitsFor(stats_.byHost * 2);
        hosts_.assign(std::size_t{1} << b, {});
        hostShift_ = 32 - b;
        std::size_t mask = hosts_.size() - 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (where[i] != kHost) continue;
            bool afterScheme = false;
            std::string_view host = HostOfPattern(Pattern(i), afterScheme);
            std::uint64_t h = HostHash(host, afterScheme);
            std::size_t at = static_cast<std::uint32_t>(h >> 32) >> hostShift_;
            while (hosts_[at].id != kEmpty)
                at = (at + 1) & mask;
            hosts_[at] = {static_cast<std::uint32_t>(h), i};
        }
    }

    auto sizeBits = [](GramBits& b, std::size_t filed) {
        if (filed == 0 || !b.words.empty()) return;
        std::uint32_t bits = std::clamp<std::uint32_t>(BitsFor(filed * 16), 6, 31);
        b.words.assign((std::size_t{1} << bits) / 64, 0);
        b.shift = 32 - bits;
    };
    sizeBits(wordBits_, stats_.byWord);
    sizeBits(bits8_, stats_.byGram8);
    sizeBits(bits4_, stats_.byGram4);
    sizeBits(bits3_, stats_.byGram3);

    auto posting = [&](std::uint32_t i) {
        Posting post{i, {0, 0, 0}};
        ForEachSegment(Pattern(i), [&](std::string_view seg, bool, bool) {
            for (std::size_t j = 0; j + 3 <= seg.size(); ++j)
                SetGramBit(post.grams, Load3(seg.data() + j));
        });
        return post;
    };
    // Gram tables: count per gram, offsets, then the postings in list order.
    postings_.reserve(n - stats_.byHost - stats_.duplicates);
    std::vector<std::uint32_t> slotOf(n);
    auto buildTable = [&](auto& t, Where w, std::size_t filed, GramBits& bits) {
        using Key = decltype(t.entries[0].gram);
        if (filed == 0) return;
        std::uint32_t b = BitsFor(filed * 2);
        t.entries.assign(std::size_t{1} << b, {});
        t.shift = 32 - b;
        std::size_t mask = t.entries.size() - 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (where[i] != w) continue;
            Key g = static_cast<Key>(key[i]);
            std::size_t at = SlotHash(g) >> t.shift;
            while (t.entries[at].start != kEmpty && t.entries[at].gram != g)
                at = (at + 1) & mask;
            auto& s = t.entries[at];
            if (s.start == kEmpty) {
                s.gram = g;
                s.start = 0;
                ++stats_.gramKeys;
                bits.Set(Fold(g));
            }
            ++s.count;
            slotOf[i] = static_cast<std::uint32_t>(at);
        }
        for (auto& s : t.entries) {
            if (s.start == kEmpty) continue;
            s.start = static_cast<std::uint32_t>(postings_.size());
            postings_.resize(postings_.size() + s.count);
            stats_.largestBucket = std::max<std::size_t>(stats_.largestBucket, s.count);
            s.count = 0;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (where[i] != w) continue;
            auto& s = t.entries[slotOf[i]];
            postings_[s.start + s.count++] = posting(i);
        }
    };
    buildTable(words_, kWord, stats_.byWord, wordBits_);
    buildTable(gram8_, kGram8, stats_.byGram8, bits8_);
    buildTable(gram4_, kGram4, stats_.byGram4, bits4_);
    buildTable(gram3_, kGram3, stats_.byGram3, bits3_);
    slotOf = {};

    auto buildBytes = [&](std::vector<std::uint32_t>& offsets, Where w, std::size_t filed) {
        if (filed == 0) return;
        offsets.assign(257, 0);
        for (std::uint32_t i = 0; i < n; ++i)
            if (where[i] == w) ++offsets[key[i] + 1];
        std::uint32_t base = static_cast<std::uint32_t>(postings_.size());
        for (std::size_t b = 0; b < 256; ++b) {
            stats_.largestBucket = std::max<std::size_t>(stats_.largestBucket, offsets[b + 1]);
            offsets[b + 1] += offsets[b];
        }
        for (std::uint32_t& o : offsets)
            o += base;
        postings_.resize(postings_.size() + filed);
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::uint32_t i = 0; i < n; ++i)
            if (where[i] == w) postings_[fill[key[i]]++] = posting(i);
    };
    buildBytes(firstByte_, kFirst, stats_.byFirstByte);
    buildBytes(lastByte_, kLast, stats_.byLastByte);
    alwaysStart_ = static_cast<std::uint32_t>(postings_.size());
    for (std::uint32_t i = 0; i < n; ++i)
        if (where[i] == kAlways) postings_.push_back(posting(i));
    alwaysCount_ = static_cast<std::uint32_t>(postings_.size()) - alwaysStart_;
    stats_.largestBucket = std::max<std::size_t>(stats_.largestBucket, alwaysCount_);
    postings_.shrink_to_fit();
}

bool ContentIndex::TryPattern(std::uint32_t id, std::string_view url) const {
    return ContentMatch(Pattern(id), url);
}

inline bool ContentIndex::ProbeHost(std::uint64_t hash, std::string_view host,
                                    bool afterScheme) const {
    const std::size_t mask = hosts_.size() - 1;
    const std::uint32_t check = static_cast<std::uint32_t>(hash);
    for (std::size_t i = static_cast<std::uint32_t>(hash >> 32) >> hostShift_;;
         i = (i + 1) & mask) {
        const HostSlot& s = hosts_[i];
        if (s.id == kEmpty) return false;
        if (s.check != check) continue;
        // A 32-bit check can collide: the pattern's host decides.
        std::string_view p = Pattern(s.id);
        bool scheme = p[1] == ':';
        if (scheme == afterScheme && p.substr(scheme ? 4 : 2, p.size() - (scheme ? 6 : 4)) == host)
            return true;
    }
}

// "*://host/*" matches when some "://" is followed by the host and a "/"; "*.host/*" when some
// "/" follows ".host". Either way the host is a tail of a run of bytes without "/" that a "/"
// ends: each such run is hashed once, from its end back to its first dot (or its start, after
// "://").
bool ContentIndex::MatchesHost(std::string_view url) const {
    const char* u = url.data();
    const std::size_t n = url.size();
    std::size_t k = 0; // start of the current run
    while (k < n) {
        const void* slash = std::memchr(u + k, '/', n - k);
        if (!slash) return false;
        std::size_t j = static_cast<std::size_t>(static_cast<const char*>(slash) - u);
        if (j > k) {
            bool afterScheme = k >= 3 && u[k - 3] == ':' && u[k - 2] == '/';
            const void* dot = std::memchr(u + k, '.', j - k);
            if (dot || afterScheme) {
                std::size_t stop =
                    afterScheme ? k : static_cast<std::size_t>(static_cast<const char*>(dot) - u);
                std::uint64_t h = kHostSeed;
                for (std::size_t d = j; d-- > stop;) {
                    if (u[d] == '.' && d + 1 < j &&
                        ProbeHost(HostFinish(h, false), url.substr(d + 1, j - d - 1), false))
                        return true;
                    h = WordStep(h, u[d]);
                }
                if (afterScheme && ProbeHost(HostFinish(h, true), url.substr(k, j - k), true))
                    return true;
            }
        }
        k = j + 1;
    }
    return false;
}

bool ContentIndex::TryRun(const Posting* run, std::uint32_t count, std::string_view url,
                          UrlGrams& grams) const {
    if (count == 0) return false;
    if (!grams.ready) {
        for (std::size_t i = 0; i + 3 <= url.size(); ++i)
            SetGramBit(grams.bits, Load3(url.data() + i));
        grams.ready = true;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const Posting& p = run[k];
        if ((p.grams[0] & ~grams.bits[0]) | (p.grams[1] & ~grams.bits[1]) |
            (p.grams[2] & ~grams.bits[2]))
            continue;
        if (TryPattern(p.id, url)) return true;
    }
    return false;
}

bool ContentIndex::Matches(std::string_view url) const {
    if (stats_.matchesAll) return true;
    if (!hosts_.empty() && MatchesHost(url)) return true;
    const std::size_t n = url.size();
    const char* u = url.data();
    const Posting* post = postings_.data();
    UrlGrams grams;
    auto tryRun = [&](const auto* s) { return TryRun(post + s->start, s->count, url, grams); };
    if (!wordBits_.words.empty()) {
        auto probe = [&](std::uint64_t k) {
            if (!wordBits_.Test(Fold(k))) return false;
            const auto* s = words_.Find(k);
            return s && tryRun(s);
        };
        for (std::size_t i = 0; i < n;) {
            if (!IsWordByte(u[i])) {
                ++i;
                continue;
            }
            std::size_t b = i;
            std::uint64_t h = WordStep(kWordSeed, 'w');
            for (; i < n && IsWordByte(u[i]); ++i)
                h = WordStep(h, u[i]);
            if (probe(WordFinish(h))) return true;
            if (i - b >= 4 && (probe(WordKey('p', url.substr(b, 4))) ||
                               probe(WordKey('s', url.substr(i - 4, 4)))))
                return true;
        }
    }
    if (!bits8_.words.empty()) {
        for (std::size_t i = 0; i + 8 <= n; ++i) {
            std::uint64_t g = Load8(u + i);
            if (!bits8_.Test(Fold(g))) continue;
            if (auto* s = gram8_.Find(g); s && tryRun(s)) return true;
        }
    }
    if (!bits4_.words.empty()) {
        for (std::size_t i = 0; i + 4 <= n; ++i) {
            std::uint32_t g = Load4(u + i);
            if (!bits4_.Test(g)) continue;
            if (auto* s = gram4_.Find(g); s && tryRun(s)) return true;
        }
    }
    if (!bits3_.words.empty()) {
        for (std::size_t i = 0; i + 3 <= n; ++i) {
            std::uint32_t g = Load3(u + i);
            if (!bits3_.Test(g)) continue;
            if (auto* s = gram3_.Find(g); s && tryRun(s)) return true;
        }
    }
    if (n > 0 && !firstByte_.empty()) {
        unsigned char b = static_cast<unsigned char>(u[0]);
        if (TryRun(post + firstByte_[b], firstByte_[b + 1] - firstByte_[b], url, grams))
            return true;
    }
    if (n > 0 && !lastByte_.empty()) {
        unsigned char b = static_cast<unsigned char>(u[n - 1]);
        if (TryRun(post + lastByte_[b], lastByte_[b + 1] - lastByte_[b], url, grams)) return true;
    }
    return TryRun(post + alwaysStart_, alwaysCount_, url, grams);
}

bool ContentIndex::MatchesPlain(std::string_view url) const {
    for (std::size_t i = 0, n = PatternCount(); i < n; ++i)
        if (ContentRuleMatches(Pattern(i), url)) return true;
    return false;
}

std::size_t ContentIndex::MemoryBytes() const {
    auto vec = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return arena_.capacity() + vec(begin_) + vec(postings_) + vec(hosts_) + vec(words_.entries) +
           vec(wordBits_.words) + vec(gram8_.entries) + vec(gram4_.entries) + vec(gram3_.entries) +
           vec(bits8_.words) + vec(bits4_.words) + vec(bits3_.words) + vec(firstByte_) +
           vec(lastByte_);
}

} // namespace ravelo
