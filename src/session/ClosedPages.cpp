/*
 * A ring buffer of closed pages, whose entries run from head_ up to but not including tail_. Equal
 * indices mean empty, which is why Push never lets the ring fill completely. Removed slots are
 * blanked and tail_ moves back to the freed slot.
 */
#include "session/ClosedPages.h"

namespace ravelo {

bool ClosedPages::IsEntry(int slot) const {
    if (slot < 0 || slot >= kSlots) return false;
    // Distance from the head, across the wrap: with head 22 and tail 2 there are 4 entries, and
    // slot 1 lies at distance 3, so it is one.
    return (slot - head_ + kSlots) % kSlots < Count();
}

void ClosedPages::Push(std::string url, std::string title) {
    slots_[tail_] = {std::move(url), std::move(title)};
    tail_ = (tail_ + 1) % kSlots;
    if (tail_ == head_) {
        // The slot the next push takes must stay free: the oldest entry goes.
        slots_[head_] = {};
        head_ = (head_ + 1) % kSlots;
    }
}

std::optional<std::string> ClosedPages::TakeNewest() {
    if (Empty()) return std::nullopt;
    const int k = (tail_ - 1 + kSlots) % kSlots;
    if (slots_[k].url.empty()) return std::nullopt;
    std::string url = std::move(slots_[k].url);
    slots_[k] = {};
    tail_ = k;
    return url;
}

std::optional<std::string> ClosedPages::TakeSlot(int slot) {
    if (!IsEntry(slot)) return std::nullopt;
    std::string url = slots_[slot].url;
    int last = slot;
    // Closes the gap towards the head. For the newest entry the loop does not run and its own slot
    // is cleared.
    for (int j = (slot + 1) % kSlots; j != tail_; j = (j + 1) % kSlots) {
        slots_[(j - 1 + kSlots) % kSlots] = std::move(slots_[j]);
        last = j;
    }
    slots_[last] = {};
    tail_ = last;
    return url;
}

void ClosedPages::Clear() {
    slots_.fill({});
    head_ = tail_ = 0;
}

std::vector<int> ClosedPages::SlotsNewestFirst() const {
    std::vector<int> out;
    out.reserve(Count());
    for (int k = tail_; k != head_;) {
        // Steps back before use because tail_ itself is the free slot.
        k = (k - 1 + kSlots) % kSlots;
        out.push_back(k);
    }
    return out;
}

std::vector<ClosedPage> ClosedPages::OldestFirst() const {
    std::vector<ClosedPage> out;
    out.reserve(Count());
    for (int k = head_; k != tail_; k = (k + 1) % kSlots)
        out.push_back(slots_[k]);
    return out;
}

} // namespace ravelo
