#pragma once
// The closed-page ring: 24 slots, at most 23 entries (one slot always stays free), oldest at
// Head(), the next entry going to Tail(). The main window pushes a page when a window with a tab
// closes; the undo commands take entries back out.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ravelo {

struct ClosedPage {
    std::string url;
    std::string title;
    bool operator==(const ClosedPage&) const = default;
};

class ClosedPages {
  public:
    static constexpr int kSlots = 24;
    static constexpr int kMaxEntries = kSlots - 1;

    int Head() const { return head_; }
    int Tail() const { return tail_; }
    bool Empty() const { return head_ == tail_; }
    int Count() const { return (tail_ - head_ + kSlots) % kSlots; }
    // Whether `slot` holds an entry now.
    bool IsEntry(int slot) const;
    const std::string& Url(int slot) const { return slots_[Wrap(slot)].url; }
    const std::string& Title(int slot) const { return slots_[Wrap(slot)].title; }

    // Adds an entry at the tail; a full ring drops its oldest entry.
    void Push(std::string url, std::string title);
    // "Undo Recently Close": the newest entry's URL, removed from the ring. Nothing (and the
    // ring unchanged) when the ring is empty or the newest URL is empty.
    std::optional<std::string> TakeNewest();
    // An undo-close menu entry: the URL of `slot` (possibly empty), removed from the ring with
    // the newer entries moving down one slot. Nothing when the slot holds no entry.
    std::optional<std::string> TakeSlot(int slot);
    // Empties every slot; both indices 0.
    void Clear();

    // The entries' slots, newest first (the menu's order).
    std::vector<int> SlotsNewestFirst() const;
    std::vector<ClosedPage> OldestFirst() const;

  private:
    static int Wrap(int slot) { return ((slot % kSlots) + kSlots) % kSlots; }

    std::array<ClosedPage, kSlots> slots_{};
    int head_ = 0;
    int tail_ = 0;
};

} // namespace ravelo
