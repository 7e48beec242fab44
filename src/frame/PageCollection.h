#pragma once
// The page windows of the main window as the core sees them: the ordered tabs (there is no other
// list of page windows), the active page, hidden pages that have no tab yet, the state a user
// gives a page, and every decision about where a tab goes, which page becomes active, which
// blank page is reused and which pages a close command closes. The shell's windows and the tab
// strip only forward to it and draw what it says.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Clock.h"

namespace ravelo {

using PageId = std::uint32_t; // 0 is no page

// Tab images (indices into the strip's image list; 11 and above are site icons).
namespace tabimg {
inline constexpr int None = -1, Plain = 0, Loading1 = 1, Loading2 = 2, Loading3 = 3, Locked = 4,
                     Unread = 5, Protected = 6, Saved = 7, Close = 8, Read = 9, Marked = 10,
                     FirstSiteIcon = 11;
}

// Progress values of a view beyond 0..100.
namespace progress {
inline constexpr int Fresh = -1;    // never started loading
inline constexpr int Stopped = -10; // stopped by the user
} // namespace progress

// PlacementFlags bits copied from the opener's link action.
namespace placement {
inline constexpr int Activate = 2, Background = 4, OtherSide = 8;
}

struct Page {
    PageId id = 0;
    // Hidden, no tab yet (until AddTab).
    bool tabPending = true;
    bool activateOnShow = false;
    int placementFlags = 0;
    bool locked = false;
    // Protected by a password (the shell keeps the password's digest with the window).
    bool isProtected = false;
    bool Protected() const { return isProtected; }
    std::string title;      // as the page last reported it
    std::string fixedTitle; // empty when none
    // View state the rules read (the view owns the behaviour).
    std::string currentUrl;
    std::string locationUrl; // the engine's location
    int progress = progress::Fresh;
    bool closing = false;
    bool isActive = false;
    bool navigationLocked = false; // "Forbid Auto Navigate"
    int tabIcon = tabimg::None;
    int savedTabImage = tabimg::None;
    // Reused by a navigation (OpenPage 3b): activated at its next navigation.
    bool reusedByNavigation = false;
    PageId lastChild = 0;
    Clock::time_point lastChildTime{};

    bool Marked() const { return tabIcon == tabimg::Marked; }
    // The text a tab and a window show: the fixed title when set, else the title.
    const std::string& ShownTitle() const { return fixedTitle.empty() ? title : fixedTitle; }
};

class PageCollection {
  public:
    explicit PageCollection(const Clock& clock);

    // ---- pages ----
    // A new hidden page without a tab.
    PageId Create(bool activateOnShow);
    Page* Find(PageId id);
    const Page* Find(PageId id) const;
    // Forgets a page (after its window is gone). Removes its tab first when it has one.
    void Destroy(PageId id);

    // ---- tabs, in strip order ----
    int Count() const { return static_cast<int>(tabs_.size()); }
    const std::vector<PageId>& Tabs() const { return tabs_; }
    PageId At(int index) const; // 0 when out of range
    // Tab index, or -2 when the page has no tab.
    int FindTab(PageId id) const;
    int Selected() const { return selected_; }
    PageId Active() const { return active_; }
    PageId LastActivated() const { return lastActivated_; }
    int ProtectedCount() const;

    struct Insertion {
        int position = 0;      // where the tab went
        int selected = -1;     // the selected index afterwards
        bool activate = false; // the new page becomes the active one
        int renumberFrom = 0;  // tab texts to renumber from here on (Count() when none)
    };
    // AddPageTab: gives a pending page its tab by NewSequence and the placement flags, decides
    // the selection and whether the page becomes active (then clears activateOnShow), clears
    // the placement flags and sets the tab image to Plain. The page is made active here when
    // `activate` is set (the shell shows that). A page that already has a tab keeps it (its
    // index, nothing renumbered), an unknown one gives -2; an unknown NewSequence acts as 1.
    Insertion AddTab(PageId id, int newSequence, int activeNew);

    struct Removal {
        int removed = -2;     // the index the tab had, -2 when it had none
        PageId activate = 0;  // the page to activate (only when the closed one was active)
        bool wasLast = false; // no tab remains
    };
    // Removes a page's tab; when the page was the active one, the next active page follows
    // CloseSequence.
    Removal RemoveTab(PageId id, int closeSequence);
    // A tab dragged from `from` and released over `onto`; returns its new index (no change when
    // the two are equal or out of range, then `from`).
    int MoveTab(int from, int onto);

    // Records that a page became the active one (and its tab the selected one).
    void SetActive(PageId id);
    // Only the selection (the tab was selected by the user; activation follows).
    void Select(int index);

    // ---- OpenPage decisions ----
    // Step 3: the page to reuse for a new URL, or 0. navigate 0 or 1 only; `opener` may be 0.
    PageId FindReusable(int navigate, PageId opener, bool filteBlank) const;
    // FindReusable, and a page found by walking the tabs is marked as reused by a navigation.
    PageId TakeReusable(int navigate, PageId opener, bool filteBlank);
    // The new page of an opener's window: remembered with the time (for the 0.25 s rule).
    void SetLastChild(PageId opener, PageId child);

    // ---- switching ----
    // Previous/next with wrap-around; the target tab index, -1 when there are no tabs.
    int StepTarget(int step) const;
    // Ctrl+1..9 -> 0..8, Ctrl+0 -> 9: the index when that tab exists, else -1.
    int NumberTarget(int digit) const;

    // ---- close commands (pages to close, in the order to post them: last tab first) ----
    enum class CloseScope { All, AllButReference, LeftOfReference, RightOfReference, UnMarked };
    std::vector<PageId> CloseTargets(CloseScope scope, PageId reference) const;
    // Pages whose currentUrl (byUrl) or shown title contains `text` (case-sensitive).
    std::vector<PageId> AlikeTargets(std::string_view text, bool byUrl) const;

    // ---- page window state ----
    // These keep the page's tabIcon and savedTabImage themselves; a returned image is drawn as
    // it is (not passed through TabImageFor again).
    // Toggles the lock; a protected page is left unchanged. Returns the image to show now, or
    // nullopt to leave the tab image alone (the page is loading).
    std::optional<int> ToggleLock(PageId id);
    // Toggles the mark (image 10 / the saved image).
    std::optional<int> ToggleMark(PageId id);
    // Marks toggled by "Mark Alike URL Tabs...": the pages, last tab first.
    std::vector<PageId> MarkAlike(std::string_view text);
    // Protection set (the password was accepted) or removed (it matched). Returns the image to
    // show now: Protected, or the saved image, when the page is idle; nullopt while it loads.
    std::optional<int> SetProtected(PageId id, bool on);
    // Arrangement commands are refused while any page is protected.
    bool ArrangementAllowed() const { return ProtectedCount() == 0; }

    // The password gate of an activation: whether to ask before `id` becomes active.
    bool NeedsPassword(PageId id) const;
    // After a failed or cancelled password: what to do instead.
    struct GateRefusal {
        bool openBlank = false; // every tab is protected: open a blank page and activate it
        PageId activate = 0;    // else this page (the next one)
    };
    GateRefusal RefusePassword(PageId id);

    // The activation refresh of a tab image (locked 4, protected 6, read, site icon or none).
    int ActivationImage(const Page& page, bool showRead, bool showFavIcon, int siteIcon) const;
    // SetTabImage's rule: the image to show for `image`, or nullopt for no change.
    static std::optional<int> TabImageFor(int image, int current, bool showRead, bool showFavIcon,
                                          int siteIcon);
    // TabImageFor applied to a page: stores the result in its tabIcon and returns it (nullopt:
    // the tab keeps its image).
    std::optional<int> ApplyTabImage(PageId id, int image, bool showRead, bool showFavIcon,
                                     int siteIcon);
    // The activation refresh when it is due (tabIcon 5 or 7, or a fresh page), applied and
    // stored; nullopt when nothing changes.
    std::optional<int> RefreshOnActivation(PageId id, bool showRead, bool showFavIcon,
                                           int siteIcon);
    // A finished load: a loading image becomes none for the active page and unread for any
    // other, through the SetTabImage rule; nullopt when the page showed no loading image.
    std::optional<int> FinishLoad(PageId id, bool showRead, bool showFavIcon, int siteIcon);
    // The loading image for a progress of 0..100.
    static int LoadingImage(int progress);

    // ---- texts ----
    // "%d-%s" with the 1-based position when showIndex, else the title; "about:blank" for an
    // empty one; a fixed title stands alone.
    std::string TabText(int index, bool showIndex) const;

    // ---- the Window menu: entries for the tabs (at most 250), shortened to menuSize ----
    struct WindowMenuEntry {
        int command = 0; // 3072 + index
        std::string text;
        bool isDefault = false; // the selected tab
    };
    std::vector<WindowMenuEntry> WindowMenu(int menuSize) const;

    // KeepOnePage: the only tab showing "about:blank" is not closed.
    bool KeepsLastBlank(PageId id, int keepOnePage) const;

  private:
    void Reindex(int from);
    PageId FindReusableImpl(int navigate, PageId opener, bool filteBlank, bool* byTabs) const;

    const Clock& clock_;
    PageId nextId_ = 1;
    std::unordered_map<PageId, std::unique_ptr<Page>> pages_;
    std::vector<PageId> tabs_;
    int selected_ = -1;
    PageId active_ = 0;
    PageId lastActivated_ = 0;
    std::unordered_map<PageId, int> position_; // tab index of every page that has a tab
    std::vector<Page*> tabPages_;              // the pages of tabs_, in the same order
};

// Batch opening: the first URL at once, the rest a few per tick.
class BatchOpener {
  public:
    // Takes at most maxWins URLs (0: all); returns the first to open at once (nullopt when the
    // list is empty). Running() afterwards when more than one was taken.
    std::optional<std::string> Queue(const std::vector<std::string>& urls, int maxWins);
    // One tick: up to 6 URLs when interval is 0, else 1.
    std::vector<std::string> Tick(int interval);
    // A batch URL ending in ".exe" or ".EXE" goes to the desktop's "open" instead of a page.
    static bool OpensOutside(std::string_view url);
    // "Stop Open Windows": the next tick stops.
    void Stop() { pending_.clear(); }
    bool Running() const { return running_; }
    // The timer period for `interval` seconds (20 ms when 0).
    static int PeriodMs(int interval) { return interval > 0 ? interval * 1000 : 20; }
    std::size_t PendingCount() const { return pending_.size(); }

  private:
    std::deque<std::string> pending_; // front first
    bool running_ = false;
};

} // namespace ravelo
