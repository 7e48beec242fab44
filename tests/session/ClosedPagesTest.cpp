#include "session/ClosedPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelo {
namespace {

std::string U(int i) {
    return "http://127.0.0.1/" + std::to_string(i);
}

std::vector<std::string> Urls(const ClosedPages& ring) {
    std::vector<std::string> out;
    for (const ClosedPage& p : ring.OldestFirst())
        out.push_back(p.url);
    return out;
}

// A ring whose entries start at `offset`, holding `count` pages numbered from 0.
ClosedPages RingAt(int offset, int count) {
    ClosedPages ring;
    // A full ring whose oldest entry sits at offset, emptied from its newest end.
    for (int i = 0; i < ClosedPages::kMaxEntries + offset; ++i)
        ring.Push("x", "x");
    while (ring.TakeNewest()) {
    }
    for (int i = 0; i < count; ++i)
        ring.Push(U(i), "t" + std::to_string(i));
    return ring;
}

TEST(ClosedPages, TwentyFourClosesKeepTheTwentyThreeNewest) {
    ClosedPages ring;
    EXPECT_TRUE(ring.Empty());
    for (int i = 0; i < 24; ++i)
        ring.Push(U(i), "t" + std::to_string(i));
    EXPECT_EQ(ring.Count(), 23);
    EXPECT_EQ(ring.Head(), 1);
    EXPECT_EQ(ring.Tail(), 0);
    std::vector<std::string> expected;
    for (int i = 1; i < 24; ++i)
        expected.push_back(U(i));
    EXPECT_EQ(Urls(ring), expected);
    // The newest is first in the menu.
    ASSERT_FALSE(ring.SlotsNewestFirst().empty());
    EXPECT_EQ(ring.Url(ring.SlotsNewestFirst().front()), U(23));
    // Many more keep wrapping the same way.
    for (int i = 24; i < 100; ++i)
        ring.Push(U(i), "");
    EXPECT_EQ(ring.Count(), 23);
    EXPECT_EQ(ring.OldestFirst().front().url, U(77));
}

TEST(ClosedPages, UndoRecentTakesTheNewestButNotAnEmptyUrl) {
    ClosedPages ring;
    EXPECT_FALSE(ring.TakeNewest());
    ring.Push(U(1), "one");
    ring.Push("", "empty");
    // The newest has no URL: nothing happens and it stays.
    EXPECT_FALSE(ring.TakeNewest());
    EXPECT_EQ(ring.Count(), 2);
    EXPECT_EQ(ring.Tail(), 2);
    // Its menu entry still opens it (an empty URL) and removes it.
    EXPECT_EQ(ring.TakeSlot(1), std::optional<std::string>(""));
    EXPECT_EQ(ring.Count(), 1);
    EXPECT_EQ(ring.TakeNewest(), std::optional<std::string>(U(1)));
    EXPECT_TRUE(ring.Empty());
    EXPECT_FALSE(ring.TakeSlot(0)) << "no entry there any more";
}

TEST(ClosedPages, TakingAnEntryKeepsTheOthersInOrderAcrossTheWrap) {
    struct Case {
        int offset;  // where the oldest entry sits
        int count;   // entries in the ring
        int removed; // which of them (0 oldest) is taken
    };
    for (const Case c : {Case{0, 5, 2}, Case{21, 5, 2}, Case{22, 5, 1}, Case{23, 5, 4},
                         Case{20, 23, 0}, Case{5, 23, 22}, Case{0, 1, 0}, Case{12, 23, 11}}) {
        SCOPED_TRACE(testing::Message() << c.offset << "/" << c.count << "/" << c.removed);
        ClosedPages ring = RingAt(c.offset, c.count);
        ASSERT_EQ(ring.Head(), c.offset % ClosedPages::kSlots);
        const int slot = (c.offset + c.removed) % ClosedPages::kSlots;
        EXPECT_EQ(ring.TakeSlot(slot), std::optional<std::string>(U(c.removed)));
        std::vector<std::string> expected;
        for (int i = 0; i < c.count; ++i)
            if (i != c.removed) expected.push_back(U(i));
        EXPECT_EQ(Urls(ring), expected);
        EXPECT_EQ(ring.Count(), c.count - 1);
        EXPECT_EQ(ring.Head(), c.offset % ClosedPages::kSlots);
        if (c.count > 1) {
            const int newest = c.removed == c.count - 1 ? c.count - 2 : c.count - 1;
            EXPECT_EQ(ring.Url(ring.SlotsNewestFirst().front()), U(newest));
        }
        // The freed slot takes the next push.
        ring.Push("next", "");
        EXPECT_EQ(ring.OldestFirst().back().url, "next");
    }
}

TEST(ClosedPages, SlotsOutsideTheEntriesAreNotTaken) {
    ClosedPages ring = RingAt(10, 3);
    for (int slot : {-1, 9, 13, 24, 100})
        EXPECT_FALSE(ring.TakeSlot(slot)) << slot;
    EXPECT_EQ(ring.Count(), 3);
    ring.Clear();
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(ring.Head(), 0);
    EXPECT_EQ(ring.Tail(), 0);
}

} // namespace
} // namespace ravelo
