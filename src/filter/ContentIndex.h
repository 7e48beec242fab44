#pragma once
// Answers "does any of these content patterns match this lower-case URL" without trying every
// pattern. Each non-empty segment of a matching pattern occurs in the URL, so every pattern is
// filed under one rare 4-byte (or 3-byte) gram of its segments; a lookup rolls over the URL's
// grams and tries only the patterns filed under grams it contains, with the content rule itself.
// Patterns whose segments are all shorter are filed under the first byte of an anchored first
// segment or the last byte of an anchored last segment; the rest are always tried. The answer is
// exactly that of trying every pattern.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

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
    // Open-addressing table from a gram to its run in `postings_`.
    struct Slot {
        std::uint32_t gram = 0;
        std::uint32_t start = kEmpty;
        std::uint32_t count = 0;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    struct GramTable {
        std::vector<Slot> slots;
        std::uint32_t shift = 64;
        std::vector<std::uint64_t> bits; // quick "no gram here" test before the table
        std::uint32_t bitShift = 64;
        bool Empty() const { return slots.empty(); }
        const Slot* Find(std::uint32_t gram) const;
    };

    bool TryRun(const std::uint32_t* ids, std::uint32_t count, std::string_view url) const;
    bool TryPattern(std::uint32_t id, std::string_view url) const;

    std::string arena_;                // every pattern, back to back
    std::vector<std::uint32_t> begin_; // pattern i is arena_[begin_[i], begin_[i + 1])
    std::vector<std::uint32_t> postings_;
    GramTable gram4_;
    GramTable gram3_;
    // Runs in `postings_` by first byte and last byte: [byte] .. [byte + 1].
    std::vector<std::uint32_t> firstByte_; // 257 offsets, or empty
    std::vector<std::uint32_t> lastByte_;  // 257 offsets, or empty
    std::uint32_t alwaysStart_ = 0;
    std::uint32_t alwaysCount_ = 0;
    Stats stats_;
};

} // namespace ravelo
