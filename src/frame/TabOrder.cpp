/*
 * Picks the next active tab, as an index into the list that no longer holds the closed one.
 */
#include "frame/TabOrder.h"

#include <algorithm>

namespace ravelo {

int TabToActivateAfterClose(int removed, int remaining, int closeSequence) {
    if (remaining <= 0) return -1;
    const int w = std::clamp(removed, 0, remaining);
    switch (closeSequence) {
    case 0:
        return remaining - 1;
    case 1:
        // With 3 left, closing index 3 gives 2.
        return std::min(w, remaining - 1);
    default:
        return w == 0 ? 0 : w - 1;
    }
}

} // namespace ravelo
