#include <gtest/gtest.h>

#include "frame/TabOrder.h"

namespace ravelo {
namespace {

TEST(TabOrderTest, ActivationAfterCloseFollowsCloseSequence) {
    struct Case {
        int removed, remaining, sequence, expected;
    };
    const Case cases[] = {
        // Tail
        {1, 4, 0, 3},
        {0, 1, 0, 0},
        // Next: the tab that moved into the place; the new last when the last closed
        {1, 4, 1, 1},
        {4, 4, 1, 3},
        // Previous (the default): the one before, or the new first
        {2, 4, 2, 1},
        {0, 4, 2, 0},
        {3, 3, 2, 2},
        // nothing left
        {0, 0, 2, -1},
        {0, 0, 0, -1},
        // unknown values act as the default
        {2, 4, 7, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabToActivateAfterClose(c.removed, c.remaining, c.sequence), c.expected)
            << "removed " << c.removed << " of " << c.remaining + 1 << ", sequence " << c.sequence;
}

} // namespace
} // namespace ravelo
