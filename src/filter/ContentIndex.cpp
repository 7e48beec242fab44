#include "filter/ContentIndex.h"

#include "filter/FilterList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ravelo {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kNoDot = ~std::size_t{0};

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
// The gate is tested at every place of a URL: one multiply.
inline std::uint32_t GateHash(std::uint32_t g) {
    return g * 0x9E3779B1u;
}
// The bit of a 4-byte gram in a URL's 256-bit signature.
inline std::uint8_t SignatureBit(std::uint32_t g) {
    return static_cast<std::uint8_t>(GateHash(g) >> 24);
}
inline std::uint32_t BitHash(std::uint32_t g) {
    return (g ^ (g >> 15)) * 0x85EBCA77u;
}
// Counters for grams of the three lengths share one array; a collision only overestimates.
inline std::uint32_t CountHash(std::uint64_t g, std::uint32_t len) {
    return static_cast<std::uint32_t>(((g ^ (std::uint64_t{len} << 59)) * 0xC2B2AE3D27D4EB4Full) >>
                                      32);
}

inline std::uint64_t WordFinish(std::uint64_t h) {
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// Words most request URLs hold somewhere: a gram made of one of them is met on most lookups, so a
// pattern is filed under it only when it has nothing rarer.
constexpr const char* kCommonUrlWords[] = {
    "http",   "https",  "www",     "com",   "net",   "org",    "static", "content", "assets",
    "images", "image",  "img",     "media", "api",   "video",  "upload", "uploads", "wp-content",
    "js",     "css",    "fonts",   "font",  "dist",  "lib",    "cdn",    "index",   "html",
    "php",    "gif",    "jpg",     "jpeg",  "png",   "svg",    "json",   "woff",    "ads",
    "ad",     "banner", "banners", "track", "event", "server", "serve",  "thumb",   "widgets"};

class CommonGrams {
  public:
    CommonGrams() {
        for (const char* w : kCommonUrlWords) {
            for (const std::string& s : {std::string("/") + w + "/", std::string(".") + w + ".",
                                         std::string("/") + w + ".", std::string(".") + w + "/"})
                for (std::size_t j = 0; j + 4 <= s.size(); ++j)
                    Add(Load4(s.data() + j));
        }
    }
    bool Has(std::uint32_t g) const {
        std::uint32_t h = g * 0x9E3779B1u >> (32 - kBits);
        for (;; h = (h + 1) & (kSize - 1)) {
            if (!used_[h]) return false;
            if (grams_[h] == g) return true;
        }
    }

  private:
    static constexpr std::uint32_t kBits = 11, kSize = 1u << kBits;
    void Add(std::uint32_t g) {
        std::uint32_t h = g * 0x9E3779B1u >> (32 - kBits);
        for (; used_[h]; h = (h + 1) & (kSize - 1))
            if (grams_[h] == g) return;
        used_[h] = true;
        grams_[h] = g;
    }
    std::array<std::uint32_t, kSize> grams_{};
    std::array<bool, kSize> used_{};
};

std::uint32_t BitsFor(std::size_t n) {
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) < n)
        ++bits;
    return bits;
}

// Host strings are hashed label by label from the last back, so that one pass over the text
// before a "/" yields the hash of every dot-bounded tail of it on the way; a label of up to 8
// bytes is one load.
constexpr std::uint64_t kHostSeed = 0x84222325CBF29CE4ull;
constexpr std::uint64_t kAfterSchemeMark = 0x9E3779B97F4A7C15ull;
inline std::uint64_t HostFinish(std::uint64_t h, bool afterScheme) {
    return WordFinish(afterScheme ? h ^ kAfterSchemeMark : h);
}
// The `len` (at most 8) bytes at p as a number; `end` bounds what may be read.
inline std::uint64_t LoadPart(const char* p, std::size_t len, const char* end) {
    std::uint64_t w = 0;
    if (end - p >= 8) {
        w = Load8(p);
        if (len < 8) w &= (std::uint64_t{1} << (8 * len)) - 1;
    } else {
        std::memcpy(&w, p, len);
    }
    return w;
}
inline std::uint64_t LabelHash(const char* p, std::size_t len, const char* end) {
    std::uint64_t h = (len + 1) * 0x9E3779B97F4A7C15ull;
    for (; len > 8; p += 8, len -= 8)
        h = (h ^ Load8(p)) * 0xBF58476D1CE4E5B9ull;
    return (h ^ LoadPart(p, len, end)) * 0x94D049BB133111EBull;
}
// The hash of a tail grown by one label in front.
inline std::uint64_t HostStep(std::uint64_t tail, std::uint64_t label) {
    return (std::rotl(tail, 27) ^ label) * 0xD6E8FEB86659FD93ull;
}
std::uint64_t HostHash(std::string_view host, bool afterScheme) {
    const char* p = host.data();
    const char* end = p + host.size();
    std::uint64_t h = kHostSeed;
    std::size_t labelEnd = host.size();
    for (std::size_t d = host.size(); d-- > 0;)
        if (p[d] == '.') {
            h = HostStep(h, LabelHash(p + d + 1, labelEnd - d - 1, end));
            labelEnd = d;
        }
    return HostFinish(HostStep(h, LabelHash(p, labelEnd, end)), afterScheme);
}

// The last "." in u[lo, hi), or kNoDot.
inline std::size_t LastDot(const char* u, std::size_t lo, std::size_t hi) {
#if defined(__SSE2__)
    const __m128i dots = _mm_set1_epi8('.');
    while (hi > lo) {
        const std::size_t b = hi >= 16 ? hi - 16 : 0;
        __m128i v;
        if (hi >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + b));
        } else {
            alignas(16) char t[16] = {};
            std::memcpy(t, u, hi);
            v = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
        }
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dots)));
        m &= (1u << (hi - b)) - 1;
        if (b < lo) m &= ~0u << (lo - b);
        if (m) return b + 31 - static_cast<std::size_t>(std::countl_zero(m));
        if (b <= lo) return kNoDot;
        hi = b;
    }
    return kNoDot;
#else
    while (hi > lo)
        if (u[--hi] == '.') return hi;
    return kNoDot;
#endif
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

// First place at or after `pos` where `seg` (not empty) stands in `url`. Sixteen places at a
// time are tested for the segment's first and last byte before any comparison.
inline std::size_t FindSegment(std::string_view url, std::string_view seg, std::size_t pos) {
    const std::size_t m = seg.size(), n = url.size();
    if (m > n || pos > n - m) return std::string_view::npos;
    const char* u = url.data();
    const char* s = seg.data();
    if (m == 1) {
        const void* at = std::memchr(u + pos, s[0], n - pos);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - u)
                  : std::string_view::npos;
    }
    const std::size_t last = n - m; // last place a match may begin
    std::size_t i = pos;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(s[0]), end = _mm_set1_epi8(s[m - 1]);
    for (; i + 15 <= last; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
        while (mask) {
            std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (std::memcmp(u + at + 1, s + 1, m - 2) == 0) return at;
            mask &= mask - 1;
        }
    }
    // The places left, fewer than 16: one more block that ends at the last place, without the
    // places already looked at.
    if (i <= last && last >= 15) {
        const std::size_t j = last - 15;
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + j));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + j + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, end))));
        mask &= ~0u << (i - j);
        while (mask) {
            std::size_t at = j + static_cast<std::size_t>(std::countr_zero(mask));
            if (std::memcmp(u + at + 1, s + 1, m - 2) == 0) return at;
            mask &= mask - 1;
        }
        return std::string_view::npos;
    }
#endif
    for (; i <= last; ++i)
        if (u[i] == s[0] && u[i + m - 1] == s[m - 1] && std::memcmp(u + i + 1, s + 1, m - 2) == 0)
            return i;
    return std::string_view::npos;
}

// Patterns are short and their stars near the ends: a plain loop beats a library call here.
inline std::size_t NextStar(const char* p, std::size_t from, std::size_t n) {
    while (from < n && p[from] != '*')
        ++from;
    return from;
}

// The content rule, with the cheap anchored tests first: the tail is compared with the URL's end
// regardless of what the middle matched, so testing it early changes no answer.
// `headLen` and `tailLen`: the bytes before the first star and after the last, when known
// (kUnknown otherwise).
constexpr std::size_t kUnknown = ~std::size_t{0};
bool ContentMatch(std::string_view pattern, std::string_view url, std::size_t knownHead = kUnknown,
                  std::size_t knownTail = kUnknown) {
    const char* p = pattern.data();
    const std::size_t n = pattern.size();
    const std::size_t firstStar = knownHead != kUnknown ? knownHead : NextStar(p, 0, n);
    if (firstStar == n) return false;
    if (n == 1) return true; // "*"
    std::size_t lastStar = n - 1;
    if (knownTail != kUnknown)
        lastStar = n - 1 - knownTail;
    else
        while (p[lastStar] != '*')
            --lastStar;
    const std::size_t headLen = firstStar, tailLen = n - lastStar - 1;
    if (headLen > url.size() || tailLen > url.size()) return false;
    if (tailLen != 0 && std::memcmp(url.data() + url.size() - tailLen, p + lastStar + 1, tailLen) != 0)
        return false;
    if (headLen != 0 && std::memcmp(url.data(), p, headLen) != 0) return false;
    // The last of two or more middle segments is looked for first, anywhere after the head:
    // patterns tried in vain mostly lack it, and then the others need not be searched.
    if (lastStar > firstStar + 1) {
        std::size_t prevStar = lastStar - 1;
        while (p[prevStar] != '*')
            --prevStar;
        if (prevStar > firstStar && prevStar + 1 < lastStar &&
            FindSegment(url, std::string_view(p + prevStar + 1, lastStar - prevStar - 1),
                        headLen) == std::string_view::npos)
            return false;
    }
    std::size_t pos = headLen;
    for (std::size_t from = firstStar + 1; from < lastStar;) {
        std::size_t next = NextStar(p, from, lastStar);
        if (next > from) {
            std::size_t at = FindSegment(url, std::string_view(p + from, next - from), pos);
            if (at == std::string_view::npos) return false;
            pos = at + (next - from);
        }
        from = next + 1;
    }
    return true;
}

// URL bytes [at, at + len) equal the first len (at most 8) bytes of `bytes`.
inline bool BytesAt(const char* u, std::size_t n, std::size_t at, std::uint64_t bytes,
                    std::size_t len) {
    if (len == 0) return true;
    if (at + len > n) return false;
    if (at + 8 <= n) {
        std::uint64_t mask = len >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * len)) - 1;
        return ((Load8(u + at) ^ bytes) & mask) == 0;
    }
    for (std::size_t k = 0; k < len; ++k)
        if (static_cast<unsigned char>(u[at + k]) != ((bytes >> (8 * k)) & 0xFF)) return false;
    return true;
}

inline std::uint64_t PackBytes(std::string_view b) {
    std::uint64_t v = 0;
    std::memcpy(&v, b.data(), std::min<std::size_t>(b.size(), 8));
    return v;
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

std::uint64_t ContentHash(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
    for (; n >= 8; p += 8, n -= 8) {
        h = (h ^ Load8(p)) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (n > 0) {
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        h = (h ^ tail) * 0xBF58476D1CE4E5B9ull;
    }
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

void ExactUrlSet::Clear() {
    arena_.clear();
    arena_.shrink_to_fit();
    begin_.clear();
    begin_.shrink_to_fit();
    slots_.clear();
    slots_.shrink_to_fit();
    shift_ = 32;
    quick_.clear();
    quick_.shrink_to_fit();
    quickShift_ = 32;
}

namespace {

// A look at the length and the last 8 bytes: most URLs are refused by one bit without hashing
// them whole or touching the table.
inline std::uint32_t QuickKey(std::string_view t) {
    std::uint64_t tail = 0;
    if (t.size() >= 8)
        std::memcpy(&tail, t.data() + t.size() - 8, 8);
    else
        std::memcpy(&tail, t.data(), t.size());
    return static_cast<std::uint32_t>(((tail ^ t.size()) * 0x9E3779B97F4A7C15ull) >> 32);
}

} // namespace

void ExactUrlSet::Build(std::vector<std::string> texts) {
    Clear();
    if (texts.empty()) return;
    std::uint32_t bits = 4;
    while ((std::size_t{1} << bits) < texts.size() * 2)
        ++bits;
    slots_.assign(std::size_t{1} << bits, {});
    shift_ = 32 - bits;
    // About 16 bits of filter per text.
    const std::uint32_t quickBits = std::max<std::uint32_t>(bits + 3, 6);
    quick_.assign((std::size_t{1} << quickBits) / 64, 0);
    quickShift_ = 32 - quickBits;
    const std::size_t mask = slots_.size() - 1;
    std::size_t total = 0;
    for (const std::string& t : texts)
        total += t.size();
    arena_.reserve(total);
    begin_.reserve(texts.size() + 1);
    begin_.push_back(0);
    for (const std::string& t : texts) {
        std::uint64_t h = ContentHash(t);
        std::uint32_t check = static_cast<std::uint32_t>(h);
        std::size_t at = static_cast<std::uint32_t>(h >> 32) >> shift_;
        bool seen = false;
        for (; slots_[at].id != kNone; at = (at + 1) & mask)
            if (slots_[at].check == check && At(slots_[at].id) == t) {
                seen = true;
                break;
            }
        if (seen) continue;
        std::uint32_t q = QuickKey(t) >> quickShift_;
        quick_[q >> 6] |= std::uint64_t{1} << (q & 63);
        slots_[at] = {check, static_cast<std::uint32_t>(begin_.size() - 1)};
        arena_ += t;
        begin_.push_back(static_cast<std::uint32_t>(arena_.size()));
    }
}

bool ExactUrlSet::Contains(std::string_view text) const {
    if (slots_.empty()) return false;
    const std::uint32_t q = QuickKey(text) >> quickShift_;
    if (!((quick_[q >> 6] >> (q & 63)) & 1)) return false;
    const std::size_t mask = slots_.size() - 1;
    std::uint64_t h = ContentHash(text);
    std::uint32_t check = static_cast<std::uint32_t>(h);
    for (std::size_t at = static_cast<std::uint32_t>(h >> 32) >> shift_;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.id == kNone) return false;
        if (s.check == check && At(s.id) == text) return true;
    }
}

std::size_t ExactUrlSet::MemoryBytes() const {
    return arena_.capacity() + begin_.capacity() * sizeof(std::uint32_t) +
           slots_.capacity() * sizeof(Slot) + quick_.capacity() * sizeof(std::uint64_t);
}

template <class Key>
inline const typename ContentIndex::GramTable<Key>::Slot*
ContentIndex::GramTable<Key>::Home(Key gram) const {
    return entries.data() + (SlotHash(gram) >> shift);
}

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

// Two bits per gram, both in one word: one cache line per test, and a URL's gram that is not
// filed reaches a table about once in 30 times.
void ContentIndex::GramBits::Set(std::uint32_t gram) {
    std::uint32_t h = BitHash(gram);
    std::uint32_t a = h >> shift;
    words[a >> 6] |= std::uint64_t{1} << (a & 63) | std::uint64_t{1} << (h & 63);
}

inline bool ContentIndex::GramBits::Test(std::uint32_t gram) const {
    std::uint32_t h = BitHash(gram);
    std::uint32_t a = h >> shift;
    std::uint64_t m = std::uint64_t{1} << (a & 63) | std::uint64_t{1} << (h & 63);
    return (words[a >> 6] & m) == m;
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
    hostBits_.clear();
    hostBits_.shrink_to_fit();
    hostBitsShift_ = 32;
    tailLabels_ = schemeLabels_ = 0;
    gate_ = {};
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

    // Byte-equal patterns are filed once: the answer is the same with one of them.
    enum Where : std::uint8_t {
        kHost,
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
        std::vector<HostSlot> seen(std::size_t{1} << BitsFor(std::size_t{n} * 2));
        const std::size_t mask = seen.size() - 1;
        const std::uint32_t shift = 32 - BitsFor(std::size_t{n} * 2);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::string_view p = Pattern(i);
            std::uint64_t h = ContentHash(p);
            std::uint32_t check = static_cast<std::uint32_t>(h);
            std::size_t at = static_cast<std::uint32_t>(h >> 32) >> shift;
            for (; seen[at].id != kEmpty; at = (at + 1) & mask)
                if (seen[at].check == check && Pattern(seen[at].id) == p) break;
            if (seen[at].id != kEmpty)
                where[i] = kSame, ++stats_.duplicates;
            else
                seen[at] = {check, i};
        }
    }
    std::uint32_t grammed = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        bool afterScheme = false;
        if (where[i] == kSame) continue;
        if (!HostOfPattern(Pattern(i), afterScheme).empty())
            where[i] = kHost, ++stats_.byHost;
        else
            ++grammed;
    }

    // How often each gram occurs over the patterns, estimated in a hashed array of saturating
    // counters: a collision only makes a gram look more common, never changes an answer.
    const std::uint32_t countBits = std::clamp<std::uint32_t>(BitsFor(total * 2), 12, 22);
    std::vector<std::uint16_t> counts(std::size_t{1} << countBits, 0);
    const std::uint32_t countShift = 32 - countBits;
    auto countOf = [&](std::uint64_t g, std::uint32_t len) -> std::uint16_t& {
        return counts[CountHash(g, len) >> countShift];
    };
    // Every key a segment can be filed under: its 8-byte grams, the 4-byte grams of a segment
    // shorter than 8 (a longer one has an 8-byte gram at least as rare around each), a 3-byte
    // segment.
    auto forEachKey = [](std::string_view seg, auto&& f) {
        for (std::size_t j = 0; j + 8 <= seg.size(); ++j)
            f(Load8(seg.data() + j), 8u, j);
        if (seg.size() >= 4 && seg.size() < 8)
            for (std::size_t j = 0; j + 4 <= seg.size(); ++j)
                f(Load4(seg.data() + j), 4u, j);
        if (seg.size() == 3) f(Load3(seg.data()), 3u, std::size_t{0});
    };
    if (grammed > 0)
        for (std::uint32_t i = 0; i < n; ++i) {
            if (where[i] == kSame || where[i] == kHost) continue;
            ForEachSegment(Pattern(i), [&](std::string_view seg, bool, bool) {
                forEachKey(seg, [&](std::uint64_t g, std::uint32_t kind, std::size_t) {
                    std::uint16_t& c = countOf(g, kind);
                    if (c != 0xFFFF) ++c;
                });
            });
        }

    // Where each pattern is filed: its rarest gram of 8 bytes (or of 4 bytes in a segment shorter
    // than 8; on a tie the longer gram), else the first byte of its first segment, else the last
    // byte of its last segment, else its rarest 3-byte segment; else it is always tried.
    std::vector<std::uint64_t> key(n);
    static const CommonGrams common;
    // A gram of common URL words counts as met by many patterns.
    constexpr std::uint32_t kCommonCost = 1u << 17;
    auto costOf = [&](std::uint64_t g, std::uint32_t kind, std::uint32_t c) {
        if (kind == 4 && common.Has(static_cast<std::uint32_t>(g))) return c + kCommonCost;
        if (kind == 8 && common.Has(static_cast<std::uint32_t>(g)) &&
            common.Has(static_cast<std::uint32_t>(g >> 32)))
            return c + kCommonCost;
        return c;
    };
    // Where the chosen gram stands: its segment [segBegin, segEnd) and its place, in the arena.
    struct KeyPlace {
        std::uint32_t segBegin = 0, segEnd = 0, at = 0;
    };
    std::vector<KeyPlace> place(n);
    for (std::uint32_t i = 0; i < n && grammed > 0; ++i) {
        if (where[i] == kSame || where[i] == kHost) continue;
        std::uint32_t bestGram = kNone, best3 = kNone, gramLen = 0;
        std::uint64_t gramKey = 0, key3 = 0;
        KeyPlace gramPlace, place3;
        const char* base = arena_.data();
        int firstByte = -1, lastByte = -1;
        bool anyLiteral = false;
        ForEachSegment(Pattern(i), [&](std::string_view seg, bool first, bool last) {
            if (seg.empty()) return;
            anyLiteral = true;
            if (first) firstByte = static_cast<unsigned char>(seg.front());
            if (last && !first) lastByte = static_cast<unsigned char>(seg.back());
            const std::uint32_t segBegin = static_cast<std::uint32_t>(seg.data() - base);
            const std::uint32_t segEnd = segBegin + static_cast<std::uint32_t>(seg.size());
            forEachKey(seg, [&](std::uint64_t g, std::uint32_t kind, std::size_t j) {
                std::uint32_t c = costOf(g, kind, countOf(g, kind));
                KeyPlace at{segBegin, segEnd, segBegin + static_cast<std::uint32_t>(j)};
                if (kind == 3) {
                    if (c < best3) best3 = c, key3 = g, place3 = at;
                } else if (c < bestGram || (c == bestGram && kind > gramLen)) {
                    bestGram = c, gramKey = g, gramLen = kind, gramPlace = at;
                }
            });
        });
        if (!anyLiteral) {
            where[i] = kAll;
            stats_.matchesAll = true;
        } else if (bestGram != kNone && gramLen == 8) {
            where[i] = kGram8, key[i] = gramKey, place[i] = gramPlace, ++stats_.byGram8;
        } else if (bestGram != kNone) {
            where[i] = kGram4, key[i] = gramKey, place[i] = gramPlace, ++stats_.byGram4;
        } else if (firstByte >= 0) {
            // An anchored end is one look per URL; a 3-byte segment costs a pass over it.
            where[i] = kFirst, key[i] = static_cast<std::uint64_t>(firstByte), ++stats_.byFirstByte;
        } else if (lastByte >= 0) {
            where[i] = kLast, key[i] = static_cast<std::uint64_t>(lastByte), ++stats_.byLastByte;
        } else if (best3 != kNone) {
            where[i] = kGram3, key[i] = key3, place[i] = place3, ++stats_.byGram3;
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
        // About 8 bits of filter per host.
        std::uint32_t words = std::max<std::uint32_t>(BitsFor(stats_.byHost * 8), 7) - 6;
        hostBits_.assign(std::size_t{1} << words, 0);
        hostBitsShift_ = 32 - words;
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
            hostBits_[HostWord(h)] |= HostBitPair(h);
            const std::size_t labels = std::min<std::size_t>(
                static_cast<std::size_t>(std::count(host.begin(), host.end(), '.')) + 1, 63);
            (afterScheme ? schemeLabels_ : tailLabels_) |= std::uint64_t{1} << labels;
        }
    }

    auto sizeBits = [](GramBits& b, std::size_t filed, std::size_t perKey) {
        if (filed == 0 || !b.words.empty()) return;
        std::uint32_t bits = std::clamp<std::uint32_t>(BitsFor(filed * perKey), 6, 26);
        b.words.assign((std::size_t{1} << bits) / 64, 0);
        b.shift = 32 - bits;
    };
    // Small enough to stay in cache beside the host filter.
    sizeBits(gate_, stats_.byGram8 + stats_.byGram4, 8);
    sizeBits(bits8_, stats_.byGram8, 8);
    sizeBits(bits4_, stats_.byGram4, 8);
    sizeBits(bits3_, stats_.byGram3, 8);

    auto posting = [&](std::uint32_t i) {
        std::string_view pat = Pattern(i);
        Posting post{};
        post.begin = begin_[i];
        post.size = static_cast<std::uint16_t>(std::min<std::size_t>(pat.size(), kLongPattern));
        std::size_t firstStar = pat.find('*'), lastStar = pat.rfind('*');
        post.headLen = static_cast<std::uint8_t>(std::min<std::size_t>(firstStar, 8));
        post.head = PackBytes(pat.substr(0, post.headLen));
        post.tailLen =
            static_cast<std::uint8_t>(std::min<std::size_t>(pat.size() - lastStar - 1, 8));
        post.tail = PackBytes(pat.substr(pat.size() - post.tailLen));
        std::uint32_t keyLen = where[i] == kGram8   ? 8
                               : where[i] == kGram4 ? 4
                               : where[i] == kGram3 ? 3
                                                    : 0;
        // The first 4-byte gram of up to two segments without the key.
        const KeyPlace& k = place[i];
        ForEachSegment(pat, [&](std::string_view seg, bool, bool) {
            std::uint32_t b = static_cast<std::uint32_t>(seg.data() - arena_.data());
            if (seg.size() < 4 || post.needCount == 2 || (keyLen != 0 && b == k.segBegin)) return;
            post.need[post.needCount++] = SignatureBit(Load4(seg.data()));
        });
        if (keyLen == 0) return post;
        std::uint32_t from = std::max(k.segBegin, k.at >= 8 ? k.at - 8 : 0u);
        std::uint32_t to = std::min(k.segEnd, k.at + keyLen + 8);
        post.beforeLen = static_cast<std::uint8_t>(k.at - from);
        post.before = PackBytes(std::string_view(arena_).substr(from, k.at - from));
        post.afterLen = static_cast<std::uint8_t>(to - (k.at + keyLen));
        post.after =
            PackBytes(std::string_view(arena_).substr(k.at + keyLen, to - (k.at + keyLen)));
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
                if (w == kGram8 || w == kGram4) {
                    std::uint32_t a = GateHash(static_cast<std::uint32_t>(g)) >> gate_.shift;
                    gate_.words[a >> 6] |= std::uint64_t{1} << (a & 63);
                }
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

bool ContentIndex::TryPattern(const Posting& p, std::string_view url) const {
    // A posting carries up to 8 bytes of each end: fewer tell where the stars are.
    if (p.size != kLongPattern)
        return ContentMatch(std::string_view(arena_).substr(p.begin, p.size), url,
                            p.headLen < 8 ? p.headLen : kUnknown,
                            p.tailLen < 8 ? p.tailLen : kUnknown);
    // Patterns start in ascending order: the next start after this one is its end.
    auto next = std::upper_bound(begin_.begin(), begin_.end(), p.begin);
    return ContentMatch(std::string_view(arena_).substr(p.begin, *next - p.begin), url);
}

inline bool ContentIndex::ProbeHost(std::uint64_t hash, std::string_view host,
                                    bool afterScheme) const {
    // The filter word is in cache far more often than the table's slot.
    const std::uint64_t pair = HostBitPair(hash);
    if ((hostBits_[HostWord(hash)] & pair) != pair) return false;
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
// ends, and only runs that hold a dot or follow "://" can hold one: the URL is read 64 bytes at
// a time as masks of its slashes, dots and places just after "://", and only those runs are
// hashed, label by label from their end back. Their probes wait until the URL's grams have been
// read, so that the filter's cache misses overlap that work.
bool ContentIndex::CollectHostProbes(std::string_view url, HostProbe* held,
                                     std::size_t& count) const {
    const char* u = url.data();
    const std::size_t n = url.size();
    auto offer = [&](std::uint64_t hash, std::size_t begin, std::size_t size, bool afterScheme) {
        if (count < kHeldHostProbes) {
            __builtin_prefetch(&hostBits_[HostWord(hash)]);
            held[count++] = {hash, static_cast<std::uint32_t>(begin),
                             static_cast<std::uint32_t>(size), afterScheme};
            return false;
        }
        return ProbeHost(hash, url.substr(begin, size), afterScheme);
    };
    std::size_t base = 0;   // the block being read
    std::uint64_t dots = 0; // its dots
    // The run [k, j) ends at the "/" at j; its dots are at or after lo.
    auto run = [&](std::size_t k, std::size_t j, std::size_t lo) {
        if (j <= k) return false;
        const bool afterScheme = k >= 3 && u[k - 3] == ':' && u[k - 2] == '/';
        std::uint64_t h = kHostSeed;
        std::size_t labelEnd = j, labels = 0;
        // The last dot before e: from the block's mask when the run lies in this block.
        auto lastDot = [&](std::size_t e) {
            if (lo < base) return LastDot(u, lo, e);
            const std::uint64_t m = dots & ((std::uint64_t{1} << (e - base)) - 1) &
                                    ~((std::uint64_t{1} << (lo - base)) - 1);
            return m ? base + 63 - static_cast<std::size_t>(std::countl_zero(m)) : kNoDot;
        };
        for (std::size_t e = j; (e = lastDot(e)) != kNoDot;) {
            h = HostStep(h, LabelHash(u + e + 1, labelEnd - e - 1, u + n));
            labelEnd = e;
            labels += labels < 63;
            if (e + 1 < j && ((tailLabels_ >> labels) & 1) &&
                offer(HostFinish(h, false), e + 1, j - e - 1, false))
                return true;
        }
        labels += labels < 63;
        return afterScheme && ((schemeLabels_ >> labels) & 1) &&
               offer(HostFinish(HostStep(h, LabelHash(u + k, labelEnd - k, u + n)), true), k,
                     j - k, true);
    };
    std::size_t k = 0;           // start of the current run
    std::size_t open = kNoDot;   // where the current run was found worth probing, once it was
    std::uint64_t carry = 0;     // places after "://" that fall into the next block
    for (; base < n; base += 64) {
        const std::size_t len = std::min<std::size_t>(64, n - base);
        std::uint64_t slashes = 0, colons = 0;
        dots = 0;
#if defined(__SSE2__)
        alignas(16) char tail[16];
        const __m128i slash = _mm_set1_epi8('/'), dot = _mm_set1_epi8('.'),
                      colon = _mm_set1_epi8(':');
        for (std::size_t q = 0; q < len; q += 16) {
            // A group the URL ends in is read as the URL's last 16 bytes, their masks shifted
            // down; only a URL shorter than that is copied.
            const char* at = u + base + q;
            unsigned drop = 0;
            if (q + 16 > len) {
                drop = static_cast<unsigned>(q + 16 - len);
                if (n >= 16) {
                    at = u + n - 16;
                } else {
                    std::memset(tail, 0, sizeof tail);
                    std::memcpy(tail + drop, u + base + q, len - q);
                    at = tail;
                }
            }
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            auto bits = [&](__m128i c) {
                return static_cast<std::uint64_t>(
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))) >> drop)
                       << q;
            };
            slashes |= bits(slash);
            dots |= bits(dot);
            colons |= bits(colon);
        }
#else
        for (std::size_t q = 0; q < len; ++q) {
            const char c = u[base + q];
            slashes |= std::uint64_t{c == '/'} << q;
            dots |= std::uint64_t{c == '.'} << q;
            colons |= std::uint64_t{c == ':'} << q;
        }
#endif
        // Places just after "://": few, so each colon is looked at directly.
        std::uint64_t starts = carry;
        carry = 0;
        for (; colons; colons &= colons - 1) {
            const std::size_t c = base + static_cast<std::size_t>(std::countr_zero(colons));
            if (c + 2 < n && u[c + 1] == '/' && u[c + 2] == '/') {
                if (c + 3 < base + 64)
                    starts |= std::uint64_t{1} << (c + 3 - base);
                else
                    carry |= std::uint64_t{1} << (c + 3 - base - 64);
            }
        }
        std::uint64_t marks = dots | starts;
        while (true) {
            if (open == kNoDot) {
                // Slashes before the next mark only move the run's start.
                if (!marks) {
                    if (slashes) k = base + 64 - static_cast<std::size_t>(std::countl_zero(slashes));
                    break;
                }
                const std::size_t m = static_cast<std::size_t>(std::countr_zero(marks));
                const std::uint64_t before = slashes & ((std::uint64_t{1} << m) - 1);
                if (before) k = base + 64 - static_cast<std::size_t>(std::countl_zero(before));
                slashes &= ~((std::uint64_t{1} << m) - 1);
                open = base + m;
            }
            if (!slashes) break; // the run goes on into the next block
            const std::size_t j = static_cast<std::size_t>(std::countr_zero(slashes));
            // A run found by its place after "://" may hold dots before that place: none, since
            // that place is just after a slash.
            if (run(k, base + j, std::min(open, base + j))) return true;
            k = base + j + 1;
            open = kNoDot;
            const std::uint64_t keep = ~((std::uint64_t{2} << j) - 1);
            slashes &= keep;
            marks &= keep;
        }
    }
    return false;
}

namespace {

constexpr std::uint64_t kLowBytes[9] = {0,
                                        0xFFull,
                                        0xFFFFull,
                                        0xFFFFFFull,
                                        0xFFFFFFFFull,
                                        0xFFFFFFFFFFull,
                                        0xFFFFFFFFFFFFull,
                                        0xFFFFFFFFFFFFFFull,
                                        ~std::uint64_t{0}};

// The 8 bytes of a URL of at least 8 bytes from `at` (at most its size), with zeros for those
// past its end: read where they fit, without a branch.
inline std::uint64_t LoadClamped(const char* u, std::size_t n, std::size_t at) {
    const std::size_t from = std::min(at, n - 8);
    // Up to 64 bits off (at the URL's end), in two steps so that no shift is by 64.
    const unsigned half = static_cast<unsigned>(4 * (at - from));
    return Load8(u + from) >> half >> half;
}

} // namespace

bool ContentIndex::TryRun(const Posting* run, std::uint32_t count, std::string_view url,
                          std::size_t at, std::size_t keyLen, const std::uint8_t* sig) const {
    const std::size_t n = url.size();
    if (n < 8) return TryRunShort(run, count, url, at, keyLen, sig);
    const char* u = url.data();
    const std::uint64_t head = Load8(u), last = Load8(u + n - 8);
    const std::uint64_t afterKey = keyLen != 0 ? LoadClamped(u, n, at + keyLen) : 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const Posting& p = run[k];
        // Every quick test at once and one branch on the outcome: each test passes or fails
        // about as often as not, so separate branches would each be mispredicted. Bytes read
        // past the URL's end are zeros, and a pattern they let through is refused by its rule.
        std::uint64_t differ = (head ^ p.head) & kLowBytes[p.headLen];
        // The URL's last tailLen bytes, shifted down in two steps so that none is by 64.
        const unsigned drop = 4 * (8u - p.tailLen);
        differ |= ((last >> drop >> drop) ^ p.tail) & kLowBytes[p.tailLen];
        if (keyLen != 0) { // the same for the whole run
            differ |= (afterKey ^ p.after) & kLowBytes[p.afterLen];
            const bool room = at >= p.beforeLen;
            differ |= (LoadClamped(u, n, room ? at - p.beforeLen : 0) ^ p.before) &
                      kLowBytes[p.beforeLen];
            differ |= !room;
        }
        const unsigned present =
            (sig[p.need[0]] | (p.needCount < 1)) & (sig[p.need[1]] | (p.needCount < 2));
        if ((differ != 0) | (present == 0)) continue;
        if (TryPattern(p, url)) return true;
    }
    return false;
}

// The same tests one by one, for a URL shorter than one 8-byte load.
bool ContentIndex::TryRunShort(const Posting* run, std::uint32_t count, std::string_view url,
                               std::size_t at, std::size_t keyLen,
                               const std::uint8_t* sig) const {
    const char* u = url.data();
    const std::size_t n = url.size();
    for (std::uint32_t k = 0; k < count; ++k) {
        const Posting& p = run[k];
        if (keyLen != 0 &&
            (at < p.beforeLen || !BytesAt(u, n, at - p.beforeLen, p.before, p.beforeLen) ||
             !BytesAt(u, n, at + keyLen, p.after, p.afterLen)))
            continue;
        bool missing = false;
        for (std::uint8_t q = 0; q < p.needCount; ++q)
            missing |= !sig[p.need[q]];
        if (missing) continue;
        if (!BytesAt(u, n, 0, p.head, p.headLen) ||
            (p.tailLen != 0 && (n < p.tailLen || !BytesAt(u, n, n - p.tailLen, p.tail, p.tailLen))))
            continue;
        if (TryPattern(p, url)) return true;
    }
    return false;
}

bool ContentIndex::Matches(std::string_view url) const {
    if (stats_.matchesAll) return true;
    HostProbe hostProbes[kHeldHostProbes];
    std::size_t hostProbeCount = 0;
    if (!hosts_.empty() && CollectHostProbes(url, hostProbes, hostProbeCount)) return true;
    const std::size_t n = url.size();
    const char* u = url.data();
    const Posting* post = postings_.data();
    // Grams that pass the filters are looked up after the pass, their slots fetched meanwhile, so
    // that the tables' cache misses overlap; the runs found are tried once the signature holds
    // every 4-byte gram of the URL. Should more turn up than fit here, the rest are looked up and
    // tried at once with a full signature.
    constexpr std::size_t kHeld = 32;
    struct Probe {
        std::uint64_t gram;
        std::uint32_t at, keyLen;
    };
    struct Found {
        std::uint32_t start, count, at, keyLen;
    };
    Probe probes[kHeld];
    Found found[kHeld];
    std::size_t probed = 0, held = 0;
    alignas(64) Signature sig = {};
    static constexpr auto kFull = [] {
        std::array<std::uint8_t, 256> all{};
        all.fill(1);
        return all;
    }();
    auto lookup = [&](std::uint64_t g, std::uint32_t keyLen) {
        return keyLen == 8
                   ? reinterpret_cast<const void*>(gram8_.Find(g))
                   : reinterpret_cast<const void*>(gram4_.Find(static_cast<std::uint32_t>(g)));
    };
    auto runOf = [&](const void* slot, std::uint32_t keyLen, std::uint32_t& start,
                     std::uint32_t& count) {
        if (keyLen == 8) {
            auto* s = static_cast<const GramTable<std::uint64_t>::Slot*>(slot);
            start = s->start, count = s->count;
        } else {
            auto* s = static_cast<const GramTable<std::uint32_t>::Slot*>(slot);
            start = s->start, count = s->count;
        }
    };
    auto pend = [&](std::uint64_t g, std::size_t at, std::uint32_t keyLen) {
        if (probed < kHeld) {
            if (keyLen == 8)
                __builtin_prefetch(gram8_.Home(g));
            else
                __builtin_prefetch(gram4_.Home(static_cast<std::uint32_t>(g)));
            probes[probed++] = {g, static_cast<std::uint32_t>(at), keyLen};
            return false;
        }
        const void* slot = lookup(g, keyLen);
        if (!slot) return false;
        std::uint32_t start, count;
        runOf(slot, keyLen, start, count);
        return TryRun(post + start, count, url, at, keyLen, kFull.data());
    };
    if (!gate_.words.empty()) {
        // Locals: the URL's bytes may alias anything, so members would be read again each place.
        const std::uint64_t* gate = gate_.words.data();
        const std::uint32_t gateShift = gate_.shift;
        const bool any4 = !gram4_.Empty(), any8 = !gram8_.Empty();
        // Places where an 8-byte gram fits, then the last few where only a 4-byte one does.
        const std::size_t end8 = n >= 8 ? n - 7 : 0, end4 = n >= 4 ? n - 3 : 0;
        // The gate's answers are gathered without a branch (which would be mispredicted at some
        // one place in seven), 64 places at a time; only the places it passes are looked at.
        std::uint32_t passed[64];
        for (std::size_t base = 0; base < end4; base += 64) {
            const std::size_t stop = std::min(end4, base + 64);
            std::size_t count = 0;
#pragma GCC unroll 4
            for (std::size_t i = base; i < stop; ++i) {
                std::uint32_t h = GateHash(Load4(u + i));
                sig[h >> 24] = 1;
                std::uint32_t a = h >> gateShift;
                passed[count] = static_cast<std::uint32_t>(i);
                count += (gate[a >> 6] >> (a & 63)) & 1;
            }
            for (std::size_t c = 0; c < count; ++c) {
                const std::size_t i = passed[c];
                std::uint32_t g = Load4(u + i);
                if (any4 && bits4_.Test(g) && pend(g, i, 4)) return true;
                if (any8 && i < end8) {
                    std::uint64_t g8 = Load8(u + i);
                    if (bits8_.Test(Fold(g8)) && pend(g8, i, 8)) return true;
                }
            }
        }
    } else {
        for (std::size_t i = 0; i + 4 <= n; ++i) {
            std::uint32_t h = GateHash(Load4(u + i));
            sig[h >> 24] = 1;
        }
    }
    for (std::size_t k = 0; k < hostProbeCount; ++k) {
        const HostProbe& hp = hostProbes[k];
        if (ProbeHost(hp.hash, url.substr(hp.begin, hp.size), hp.afterScheme)) return true;
    }
    for (std::size_t k = 0; k < probed; ++k) {
        const void* slot = lookup(probes[k].gram, probes[k].keyLen);
        if (!slot) continue;
        Found& f = found[held++];
        runOf(slot, probes[k].keyLen, f.start, f.count);
        f.at = probes[k].at, f.keyLen = probes[k].keyLen;
        __builtin_prefetch(post + f.start);
    }
    for (std::size_t k = 0; k < held; ++k)
        if (TryRun(post + found[k].start, found[k].count, url, found[k].at, found[k].keyLen, sig))
            return true;
    if (!gram3_.Empty()) {
        for (std::size_t i = 0; i + 3 <= n; ++i) {
            std::uint32_t g = Load3(u + i);
            if (!bits3_.Test(g)) continue;
            if (auto* s = gram3_.Find(g); s && TryRun(post + s->start, s->count, url, i, 3, sig))
                return true;
        }
    }
    if (n > 0 && !firstByte_.empty()) {
        unsigned char b = static_cast<unsigned char>(u[0]);
        if (firstByte_[b + 1] != firstByte_[b] &&
            TryRun(post + firstByte_[b], firstByte_[b + 1] - firstByte_[b], url, 0, 0, sig))
            return true;
    }
    if (n > 0 && !lastByte_.empty()) {
        unsigned char b = static_cast<unsigned char>(u[n - 1]);
        if (lastByte_[b + 1] != lastByte_[b] &&
            TryRun(post + lastByte_[b], lastByte_[b + 1] - lastByte_[b], url, 0, 0, sig))
            return true;
    }
    return alwaysCount_ != 0 && TryRun(post + alwaysStart_, alwaysCount_, url, 0, 0, sig);
}

bool ContentIndex::MatchesPlain(std::string_view url) const {
    for (std::size_t i = 0, n = PatternCount(); i < n; ++i)
        if (ContentRuleMatches(Pattern(i), url)) return true;
    return false;
}

std::size_t ContentIndex::MemoryBytes() const {
    auto vec = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return arena_.capacity() + vec(begin_) + vec(postings_) + vec(hosts_) + vec(hostBits_) +
           vec(gate_.words) + vec(gram8_.entries) + vec(gram4_.entries) + vec(gram3_.entries) +
           vec(bits8_.words) + vec(bits4_.words) + vec(bits3_.words) + vec(firstByte_) +
           vec(lastByte_);
}

} // namespace ravelo
