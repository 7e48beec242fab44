#pragma once
// Answers "does any of these content patterns match this lower-case URL" without trying every
// pattern. Each non-empty segment of a matching pattern occurs in the URL, so every pattern is
// filed under one rare key it shares with every URL it matches: an 8-byte gram of a segment, or a
// 4-byte gram of a segment shorter than 8, or a 3-byte segment. A lookup rolls once over the
// URL's 4-byte grams; a one-bit gate, set for every filed 4-byte gram and for the first four
// bytes of every filed 8-byte gram, passes over most places without touching the tables, and
// only the patterns filed under keys the URL contains are tried, with the content rule itself; a
// hash collision costs a try, never a wrong answer.
// Host patterns, "*://host/*" and "*.host/*" with a host free of "/", are filed by their host
// string instead: a URL has such a host only between "://" and the next "/", or as a dot-bounded
// tail of the text before a "/", so a lookup hashes those few strings once each.
// Patterns whose segments are all shorter are filed under the first byte of an anchored first
// segment or the last byte of an anchored last segment; the rest are always tried. The answer is
// exactly that of trying every pattern.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

// A fast hash of a byte string (not for hostile collision resistance: callers compare bytes).
std::uint64_t ContentHash(std::string_view bytes);

// A set of strings in one arena with an open-addressing table of 8-byte slots: a lookup hashes
// the text once and reads one string only when 32 bits of its hash agree.
class ExactUrlSet {
  public:
    void Build(std::vector<std::string> texts); // duplicates are kept once
    void Clear();
    bool Contains(std::string_view text) const;
    std::size_t Size() const { return begin_.empty() ? 0 : begin_.size() - 1; }
    std::size_t MemoryBytes() const;

  private:
    struct Slot {
        std::uint32_t check = 0;
        std::uint32_t id = 0xFFFFFFFFu;
    };
    std::string_view At(std::uint32_t i) const {
        return std::string_view(arena_).substr(begin_[i], begin_[i + 1] - begin_[i]);
    }
    std::string arena_;
    std::vector<std::uint32_t> begin_;
    std::vector<Slot> slots_;
    std::uint32_t shift_ = 32;
    std::vector<std::uint64_t> quick_; // one bit per QuickKey of a text
    std::uint32_t quickShift_ = 32;
};

class ContentIndex {
  public:
    // `patterns`: lower-case, stripped, each holding at least one "*".
    void Build(const std::vector<std::string>& patterns);
    void Clear();

    bool Matches(std::string_view lowerUrl) const;
    // The same answer by trying every pattern in order (the reference).
    bool MatchesPlain(std::string_view lowerUrl) const;

    std::size_t PatternCount() const { return begin_.empty() ? 0 : begin_.size() - 1; }
    std::string_view Pattern(std::size_t i) const {
        return std::string_view(arena_).substr(begin_[i], begin_[i + 1] - begin_[i]);
    }

    struct Stats {
        std::size_t patterns = 0;
        std::size_t duplicates = 0; // byte-equal to an earlier pattern: never tried
        std::size_t byHost = 0;     // "*://host/*" and "*.host/*"
        std::size_t byGram8 = 0;
        std::size_t byGram4 = 0;
        std::size_t byGram3 = 0;
        std::size_t byFirstByte = 0;
        std::size_t byLastByte = 0;
        std::size_t alwaysTried = 0;
        std::size_t gramKeys = 0; // distinct grams with patterns filed under them
        std::size_t largestBucket = 0;
        bool matchesAll = false; // some pattern has no literal at all ("*", "**")
    };
    const Stats& GetStats() const { return stats_; }
    // Heap bytes held by the index.
    std::size_t MemoryBytes() const;

  private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    // Open-addressing table from a gram to its run in `postings_`.
    template <class Key> struct GramTable {
        struct Slot {
            Key gram = 0;
            std::uint32_t start = kEmpty;
            std::uint32_t count = 0;
        };
        std::vector<Slot> entries;
        std::uint32_t shift = 64;
        bool Empty() const { return entries.empty(); }
        const Slot* Find(Key gram) const;
        const Slot* Home(Key gram) const; // the slot a search for the gram starts at
    };
    // Two bits per hashed gram: most grams of a URL are answered here without touching the
    // tables.
    struct GramBits {
        std::vector<std::uint64_t> words;
        std::uint32_t shift = 32;
        void Set(std::uint32_t gram);
        bool Test(std::uint32_t gram) const;
    };

    // Host table: 8-byte slots of a 32-bit check hash and a pattern id.
    struct HostSlot {
        std::uint32_t check = 0;
        std::uint32_t id = kEmpty;
    };
    bool ProbeHost(std::uint64_t hash, std::string_view host, bool afterScheme) const;
    // A host string of the URL, hashed, waiting for its probe while its filter word is fetched.
    struct HostProbe {
        std::uint64_t hash;
        std::uint32_t begin, size;
        bool afterScheme;
    };
    static constexpr std::size_t kHeldHostProbes = 16;
    // Hashes every host string of the URL that a host pattern could name. Up to
    // kHeldHostProbes of them are held in `held` for the caller to probe; any more are probed
    // at once (true: one of those matched).
    bool CollectHostProbes(std::string_view url, HostProbe* held, std::size_t& count) const;

    // A pattern filed under a gram, with up to 8 bytes of its segment before the gram and up to
    // 8 after it: every place of the URL that holds the gram is looked at, and the pattern can
    // match only if at one of them the segment's bytes around the gram are there too. Up to 8
    // bytes of an anchored first segment and of an anchored last one must begin and end the URL,
    // and up to two 4-byte grams of its other segments must be among the URL's (a 256-bit
    // signature of them is taken on the pass over the URL). All of that is told without reading
    // the pattern.
    // The pattern is named by its place in the arena and its length rather than its number, so
    // trying it reads the pattern's bytes without a miss on `begin_` first.
    struct Posting {
        std::uint32_t begin;
        std::uint16_t size; // kLongPattern: longer, its end is looked up
        std::uint8_t beforeLen;
        std::uint8_t afterLen;
        std::uint8_t headLen;
        std::uint8_t tailLen;
        std::uint8_t needCount;
        std::uint8_t need[2]; // signature bits
        std::uint64_t before;
        std::uint64_t after;
        std::uint64_t head;
        std::uint64_t tail;
    };
    // One byte per bit: setting one is a plain store, so the pass over the URL carries no
    // read-modify-write chain through memory.
    using Signature = std::uint8_t[256];
    // Tries the run's patterns for a gram of `keyLen` bytes found at `at` (keyLen 0: found by no
    // place, every pattern is tried).
    bool TryRun(const Posting* run, std::uint32_t count, std::string_view url, std::size_t at,
                std::size_t keyLen, const std::uint8_t* sig) const;
    bool TryRunShort(const Posting* run, std::uint32_t count, std::string_view url,
                     std::size_t at, std::size_t keyLen, const std::uint8_t* sig) const;
    static constexpr std::uint16_t kLongPattern = 0xFFFF;
    bool TryPattern(const Posting& p, std::string_view url) const;

    std::string arena_;                // every pattern, back to back
    std::vector<std::uint32_t> begin_; // pattern i is arena_[begin_[i], begin_[i + 1])
    std::vector<Posting> postings_;
    std::vector<HostSlot> hosts_;
    std::uint32_t hostShift_ = 32;
    // A filter in front of the host table: two bits of one word per host.
    std::vector<std::uint64_t> hostBits_;
    std::uint32_t hostBitsShift_ = 32;
    // Bit L (L up to 63, 63 also standing for more): some "*.host/*" host has L dot-separated
    // labels; a URL's tails of other label counts are not probed. The same for "*://host/*".
    std::uint64_t tailLabels_ = 0;
    std::uint64_t schemeLabels_ = 0;
    std::size_t HostWord(std::uint64_t hash) const {
        return static_cast<std::uint32_t>(hash * 0xD6E8FEB86659FD93ull >> 32) >> hostBitsShift_;
    }
    static std::uint64_t HostBitPair(std::uint64_t hash) {
        return std::uint64_t{1} << ((hash >> 20) & 63) | std::uint64_t{1} << ((hash >> 26) & 63);
    }
    // One bit per hashed 4-byte gram: every filed one and the first 4 bytes of every filed 8-byte
    // gram. It is tested at every place of a URL.
    GramBits gate_;
    GramTable<std::uint64_t> gram8_;
    GramTable<std::uint32_t> gram4_;
    GramBits bits8_;
    GramBits bits4_;
    GramTable<std::uint32_t> gram3_;
    GramBits bits3_;
    // Runs in `postings_` by first byte and last byte: [byte] .. [byte + 1].
    std::vector<std::uint32_t> firstByte_; // 257 offsets, or empty
    std::vector<std::uint32_t> lastByte_;  // 257 offsets, or empty
    std::uint32_t alwaysStart_ = 0;
    std::uint32_t alwaysCount_ = 0;
    Stats stats_;
};

} // namespace ravelo
