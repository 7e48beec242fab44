#include "filter/ContentIndex.h"

#include "filter/FilterList.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

inline std::uint32_t SlotHash(std::uint32_t g) {
    return g * 0x9E3779B1u;
}
inline std::uint32_t BitHash(std::uint32_t g) {
    return (g ^ (g >> 15)) * 0x85EBCA77u;
}
// A 3-byte gram is counted apart from a 4-byte one with the same bytes.
inline std::uint32_t CountHash(std::uint32_t g, bool three) {
    return (g ^ (three ? 0x5BD1E995u : 0u)) * 0xC2B2AE35u;
}

std::uint32_t BitsFor(std::size_t n) {
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) < n)
        ++bits;
    return bits;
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

const ContentIndex::Slot* ContentIndex::GramTable::Find(std::uint32_t gram) const {
    std::uint64_t bit = BitHash(gram) >> bitShift;
    if (!(bits[bit >> 6] & (std::uint64_t{1} << (bit & 63)))) return nullptr;
    std::size_t mask = slots.size() - 1;
    for (std::size_t i = SlotHash(gram) >> shift;; i = (i + 1) & mask) {
        const Slot& s = slots[i];
        if (s.start == kEmpty) return nullptr;
        if (s.gram == gram) return &s;
    }
}

void ContentIndex::Clear() {
    arena_.clear();
    arena_.shrink_to_fit();
    begin_.clear();
    begin_.shrink_to_fit();
    postings_.clear();
    postings_.shrink_to_fit();
    gram4_ = GramTable{};
    gram3_ = GramTable{};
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
    const std::uint32_t countBits = std::clamp<std::uint32_t>(BitsFor(total), 12, 22);
    std::vector<std::uint16_t> counts(std::size_t{1} << countBits, 0);
    const std::uint32_t countShift = 32 - countBits;
    auto bump = [&](std::uint32_t h) {
        std::uint16_t& c = counts[h >> countShift];
        if (c != 0xFFFF) ++c;
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        ForEachSegment(Pattern(i), [&](std::string_view seg, bool, bool) {
            if (seg.size() >= 4) {
                for (std::size_t j = 0; j + 4 <= seg.size(); ++j)
                    bump(CountHash(Load4(seg.data() + j), false));
            } else if (seg.size() == 3) {
                bump(CountHash(Load3(seg.data()), true));
            }
        });
    }

    // Where each pattern is filed: the rarest 4-byte gram of its segments, else the rarest
    // 3-byte segment, else the first byte of its first segment, else the last byte of its last.
    enum Where : std::uint8_t { kGram4, kGram3, kFirst, kLast, kAlways, kAll };
    std::vector<std::uint32_t> key(n);
    std::vector<Where> where(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t best4 = kNone, best3 = kNone;
        std::uint32_t g4 = 0, g3 = 0;
        int firstByte = -1, lastByte = -1;
        bool anyLiteral = false;
        ForEachSegment(Pattern(i), [&](std::string_view seg, bool first, bool last) {
            if (seg.empty()) return;
            anyLiteral = true;
            if (first) firstByte = static_cast<unsigned char>(seg.front());
            if (last && !first) lastByte = static_cast<unsigned char>(seg.back());
            if (seg.size() >= 4) {
                for (std::size_t j = 0; j + 4 <= seg.size(); ++j) {
                    std::uint32_t g = Load4(seg.data() + j);
                    std::uint32_t c = counts[CountHash(g, false) >> countShift];
                    if (c < best4) best4 = c, g4 = g;
                }
            } else if (seg.size() == 3) {
                std::uint32_t g = Load3(seg.data());
                std::uint32_t c = counts[CountHash(g, true) >> countShift];
                if (c < best3) best3 = c, g3 = g;
            }
        });
        if (!anyLiteral) {
            where[i] = kAll;
            stats_.matchesAll = true;
        } else if (best4 != kNone) {
            where[i] = kGram4, key[i] = g4, ++stats_.byGram4;
        } else if (best3 != kNone) {
            where[i] = kGram3, key[i] = g3, ++stats_.byGram3;
        } else if (firstByte >= 0) {
            where[i] = kFirst, key[i] = static_cast<std::uint32_t>(firstByte), ++stats_.byFirstByte;
        } else if (lastByte >= 0) {
            where[i] = kLast, key[i] = static_cast<std::uint32_t>(lastByte), ++stats_.byLastByte;
        } else {
            where[i] = kAlways, ++stats_.alwaysTried;
        }
    }
    counts = {};
    if (stats_.matchesAll) return; // every URL matches; nothing else is ever asked

    // Gram tables: count per gram, offsets, then the postings in list order.
    auto buildTable = [&](GramTable& t, Where w, std::size_t filed,
                          std::vector<std::uint32_t>& slotOf) {
        if (filed == 0) return;
        std::uint32_t bits = BitsFor(filed * 2);
        t.slots.assign(std::size_t{1} << bits, Slot{});
        t.shift = 32 - bits;
        std::uint32_t bitBits = std::min<std::uint32_t>(BitsFor(filed * 16), 31);
        t.bits.assign(std::max<std::size_t>((std::size_t{1} << bitBits) / 64, 1), 0);
        t.bitShift = 32 - bitBits;
        std::size_t mask = t.slots.size() - 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (where[i] != w) continue;
            std::uint32_t g = key[i];
            std::size_t at = SlotHash(g) >> t.shift;
            while (t.slots[at].start != kEmpty && t.slots[at].gram != g)
                at = (at + 1) & mask;
            Slot& s = t.slots[at];
            if (s.start == kEmpty) {
                s.gram = g;
                s.start = 0;
                ++stats_.gramKeys;
                std::uint32_t bit = BitHash(g) >> t.bitShift;
                t.bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
            }
            ++s.count;
            slotOf[i] = static_cast<std::uint32_t>(at);
        }
        for (Slot& s : t.slots) {
            if (s.start == kEmpty) continue;
            s.start = static_cast<std::uint32_t>(postings_.size());
            postings_.resize(postings_.size() + s.count);
            stats_.largestBucket = std::max<std::size_t>(stats_.largestBucket, s.count);
            s.count = 0;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            if (where[i] != w) continue;
            Slot& s = t.slots[slotOf[i]];
            postings_[s.start + s.count++] = i;
        }
    };
    postings_.reserve(n);
    {
        std::vector<std::uint32_t> slotOf(n);
        buildTable(gram4_, kGram4, stats_.byGram4, slotOf);
        buildTable(gram3_, kGram3, stats_.byGram3, slotOf);
    }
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
            if (where[i] == w) postings_[fill[key[i]]++] = i;
    };
    buildBytes(firstByte_, kFirst, stats_.byFirstByte);
    buildBytes(lastByte_, kLast, stats_.byLastByte);
    alwaysStart_ = static_cast<std::uint32_t>(postings_.size());
    for (std::uint32_t i = 0; i < n; ++i)
        if (where[i] == kAlways) postings_.push_back(i);
    alwaysCount_ = static_cast<std::uint32_t>(postings_.size()) - alwaysStart_;
    stats_.largestBucket = std::max<std::size_t>(stats_.largestBucket, alwaysCount_);
}

bool ContentIndex::TryPattern(std::uint32_t id, std::string_view url) const {
    return ContentRuleMatches(Pattern(id), url);
}

bool ContentIndex::TryRun(const std::uint32_t* ids, std::uint32_t count,
                          std::string_view url) const {
    for (std::uint32_t k = 0; k < count; ++k)
        if (TryPattern(ids[k], url)) return true;
    return false;
}

bool ContentIndex::Matches(std::string_view url) const {
    if (stats_.matchesAll) return true;
    const std::size_t n = url.size();
    const char* u = url.data();
    if (!gram4_.Empty()) {
        for (std::size_t i = 0; i + 4 <= n; ++i) {
            if (const Slot* s = gram4_.Find(Load4(u + i));
                s && TryRun(postings_.data() + s->start, s->count, url))
                return true;
        }
    }
    if (!gram3_.Empty()) {
        for (std::size_t i = 0; i + 3 <= n; ++i) {
            if (const Slot* s = gram3_.Find(Load3(u + i));
                s && TryRun(postings_.data() + s->start, s->count, url))
                return true;
        }
    }
    if (n > 0 && !firstByte_.empty()) {
        unsigned char b = static_cast<unsigned char>(u[0]);
        if (TryRun(postings_.data() + firstByte_[b], firstByte_[b + 1] - firstByte_[b], url))
            return true;
    }
    if (n > 0 && !lastByte_.empty()) {
        unsigned char b = static_cast<unsigned char>(u[n - 1]);
        if (TryRun(postings_.data() + lastByte_[b], lastByte_[b + 1] - lastByte_[b], url))
            return true;
    }
    return TryRun(postings_.data() + alwaysStart_, alwaysCount_, url);
}

bool ContentIndex::MatchesPlain(std::string_view url) const {
    for (std::size_t i = 0, n = PatternCount(); i < n; ++i)
        if (ContentRuleMatches(Pattern(i), url)) return true;
    return false;
}

std::size_t ContentIndex::MemoryBytes() const {
    auto vec = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return arena_.capacity() + vec(begin_) + vec(postings_) + vec(gram4_.slots) + vec(gram4_.bits) +
           vec(gram3_.slots) + vec(gram3_.bits) + vec(firstByte_) + vec(lastByte_);
}

} // namespace ravelo
