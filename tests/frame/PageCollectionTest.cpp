/*
 * Exercises the model behind a tab strip: pages are created by id, given tabs, selected,
 * activated, moved, locked, protected and removed, and the results are read back as indices, image
 * numbers and texts. Selection (an index in the strip) and activity (a page id) are separate
 * state, and many tests exist to show how one follows the other. Calls that would touch the screen
 * return what to redraw or which page to activate, and the caller carries it out. A manual clock
 * drives the time-dependent reuse rule. The last tests cover BatchOpener, which hands out a list
 * of URLs a few per tick.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/PageCollection.h"

namespace ravelo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::chrono_literals;

// Gives each test an empty collection on a clock that moves only when told to. Table tests build
// their own collection per row instead, so one row's tabs and selection cannot leak into the next.
class PageCollectionTest : public ::testing::Test {
  protected:
    // n tabs "t0".."t(n-1)" in order; the first is active and selected.
    std::vector<PageId> Strip(int n) {
        std::vector<PageId> ids;
        for (int i = 0; i < n; ++i) {
            const PageId id = pages.Create(false);
            pages.Find(id)->title = "t" + std::to_string(i);
            // Sequence 0 appends at the tail, so ids[i] is the page of tab i until something
            // moves. The first call finds an empty strip and activates its page; the later ones
            // stay in the background because activeNew is 0.
            pages.AddTab(id, 0, 0);
            ids.push_back(id);
        }
        return ids;
    }
    // The strip as the titles of its tabs.
    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        for (PageId id : pages.Tabs())
            out.push_back(pages.Find(id)->title);
        return out;
    }
    // Every tab's index as the collection reports it agrees with the strip order.
    void ExpectIndexConsistent() const {
        // Going from index to id and back catches a page listed twice as well as an index left
        // stale by an insertion, a move or a removal.
        for (int i = 0; i < pages.Count(); ++i)
            EXPECT_EQ(pages.FindTab(pages.At(i)), i);
    }

    // The clock must stay declared before the collection: members are constructed in declaration
    // order, and pages is built from clock.
    ManualClock clock;
    PageCollection pages{clock};
};

// ---- insertion ----

TEST_F(PageCollectionTest, InsertionFollowsNewSequenceAndKeepsTheSelectedPage) {
    // Sequence 0 places the new tab at the tail, 1 after the selected tab and 2 before it.
    // OtherSide turns next into previous and the reverse, and turns tail into the place before the
    // selected tab. Position and selectedAfter are indices in the strip of six that results.
    struct Case {
        const char* name;
        int selected; // before the insertion, in a strip of five
        int sequence, flags, activeNew;
        bool activateOnShow;
        int position, selectedAfter;
        bool activate;
    };
    using namespace placement;
    // In the "previous" row tab 2 is selected and the new tab takes index 2, which pushes the
    // selected page to 3; hence position 2 and selectedAfter 3. With "next" the new tab lands at
    // 3, behind the selected page, which stays at 2. When the new page is activated, selectedAfter
    // equals position instead.
    const Case cases[] = {
        // background pages: the selected page stays selected wherever it moved
        {"tail", 2, 0, 0, 0, false, 5, 2, false},
        {"tail, other side", 2, 0, OtherSide, 0, false, 2, 3, false},
        {"next", 2, 1, 0, 0, false, 3, 2, false},
        {"next, other side", 2, 1, OtherSide, 0, false, 2, 3, false},
        {"previous", 2, 2, 0, 0, false, 2, 3, false},
        {"previous, other side", 2, 2, OtherSide, 0, false, 3, 2, false},
        {"previous at the first tab", 0, 2, 0, 0, false, 0, 1, false},
        {"next at the last tab", 4, 1, 0, 0, false, 5, 4, false},
        {"unknown sequence acts as next", 2, 7, 0, 0, false, 3, 2, false},
        // nothing selected: a negative position becomes 0 and nothing gets selected
        {"previous, nothing selected", -1, 2, 0, 0, false, 0, -1, false},
        {"tail other side, nothing selected", -1, 0, OtherSide, 0, false, 0, -1, false},
        // activation: ActiveNew = 1 or ActivateOnShow, unless kept in the background
        {"ActiveNew", 2, 1, 0, 1, false, 3, 3, true},
        {"ActivateOnShow", 2, 2, 0, 0, true, 2, 2, true},
        {"Activate bit alone does not activate", 2, 1, Activate, 0, false, 3, 2, false},
        {"background beats ActiveNew", 2, 1, Background, 1, false, 3, 2, false},
        {"background beats ActivateOnShow", 2, 0, Background, 0, true, 5, 2, false},
        {"ActiveNew, other side", 1, 0, OtherSide, 1, false, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clk;
        PageCollection pc(clk);
        std::vector<PageId> ids;
        for (int i = 0; i < 5; ++i) {
            ids.push_back(pc.Create(false));
            pc.AddTab(ids.back(), 0, 0);
        }
        // Select moves the selection only. The page activated by the first AddTab stays active, so
        // activeBefore can differ from before, and the two are checked separately below.
        pc.Select(c.selected);
        const PageId before = pc.At(c.selected);
        const PageId activeBefore = pc.Active();

        const PageId id = pc.Create(c.activateOnShow);
        // The flags have to be set before AddTab, which reads them for the placement and then
        // resets them to 0.
        pc.Find(id)->placementFlags = c.flags;
        const auto ins = pc.AddTab(id, c.sequence, c.activeNew);

        EXPECT_EQ(ins.position, c.position);
        EXPECT_EQ(pc.FindTab(id), c.position);
        EXPECT_EQ(ins.selected, c.selectedAfter);
        EXPECT_EQ(pc.Selected(), c.selectedAfter);
        EXPECT_EQ(ins.activate, c.activate);
        // The new tab and those behind it have a new number, so the range to redraw starts at the
        // insertion point.
        EXPECT_EQ(ins.renumberFrom, c.position);
        EXPECT_EQ(pc.Count(), 6);
        if (c.activate) {
            EXPECT_EQ(pc.Active(), id);
            EXPECT_TRUE(pc.Find(id)->isActive);
            // Activation uses up the activateOnShow request. A page kept in the background still
            // has it afterwards, as the other branch checks.
            EXPECT_FALSE(pc.Find(id)->activateOnShow);
        } else {
            EXPECT_EQ(pc.Active(), activeBefore);
            if (c.selected >= 0) {
                EXPECT_EQ(pc.At(pc.Selected()), before);
            }
            EXPECT_EQ(pc.Find(id)->activateOnShow, c.activateOnShow);
        }
        const Page& page = *pc.Find(id);
        EXPECT_FALSE(page.tabPending);
        EXPECT_EQ(page.placementFlags, 0);
        EXPECT_EQ(page.tabIcon, tabimg::Plain);
        for (int i = 0; i < pc.Count(); ++i)
            EXPECT_EQ(pc.FindTab(pc.At(i)), i);
    }
}

// In an empty strip there is no other page to stay active, so the Background flag gives way.
// Sequence 2 with nothing selected also has to end at index 0 rather than at a negative position.
TEST_F(PageCollectionTest, FirstTabOfAnEmptyStripIsActiveEvenInTheBackground) {
    const PageId id = pages.Create(false);
    pages.Find(id)->placementFlags = placement::Background;
    const auto ins = pages.AddTab(id, 2, 0);
    EXPECT_EQ(ins.position, 0);
    EXPECT_TRUE(ins.activate);
    EXPECT_EQ(ins.selected, 0);
    EXPECT_EQ(pages.Active(), id);
    EXPECT_EQ(pages.LastActivated(), id);
}

TEST_F(PageCollectionTest, APageAlreadyActiveIsSelectedWhenItsTabArrives) {
    Strip(3);
    const PageId id = pages.Create(false);
    // The page is active before it has a tab. AddTab then has nothing to activate and reports
    // false, but it must still move the selection to the new tab: three tabs are there, so the
    // tail is index 3.
    pages.Find(id)->isActive = true;
    const auto ins = pages.AddTab(id, 0, 0);
    EXPECT_FALSE(ins.activate);
    EXPECT_EQ(ins.selected, 3);
    EXPECT_EQ(pages.Selected(), 3);
}

TEST_F(PageCollectionTest, AddTabLeavesUnknownAndListedPagesAlone) {
    const auto ids = Strip(3);
    // Adding a listed page again returns its present index and changes nothing, even though
    // activeNew is 1. renumberFrom equals the tab count, which makes the range to renumber empty.
    const auto again = pages.AddTab(ids[1], 1, 1);
    EXPECT_EQ(again.position, 1);
    EXPECT_EQ(again.renumberFrom, 3);
    EXPECT_FALSE(again.activate);
    EXPECT_EQ(pages.Count(), 3);
    const auto unknown = pages.AddTab(999, 1, 1);
    // The value -2 means that the page has no tab, the same answer FindTab and RemoveTab give.
    EXPECT_EQ(unknown.position, -2);
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Active(), ids[0]);
}

TEST_F(PageCollectionTest, RenumberedRangeGivesEveryTabItsOwnNumber) {
    Strip(5);
    pages.Select(1);
    const PageId id = pages.Create(false);
    pages.Find(id)->title = "new";
    const auto ins = pages.AddTab(id, 1, 0);
    // The loop below starts at this value, so a wrong one ends the test here. Tab 1 is selected
    // and sequence 1 places the new page at index 2; its text starts with 3 because the shown
    // numbers count from 1.
    ASSERT_EQ(ins.renumberFrom, 2);
    std::vector<std::string> texts;
    for (int i = ins.renumberFrom; i < pages.Count(); ++i)
        texts.push_back(pages.TabText(i, true));
    EXPECT_THAT(texts, ElementsAre("3-new", "4-t2", "5-t3", "6-t4"));
}

// ---- removal ----

TEST_F(PageCollectionTest, RemovingTheActiveTabActivatesByCloseSequence) {
    // The close sequence uses the same numbers as insertion: 0 takes the last tab, 1 the next, 2
    // the previous. Where there is no such neighbour the one on the other side is used, so closing
    // tab 4 of five with "next" gives original index 3.
    struct Case {
        const char* name;
        int count, remove, sequence;
        int activate; // original index of the page to activate, -1 none
    };
    const Case cases[] = {
        {"previous at the first tab: the new first", 5, 0, 2, 1},
        {"previous", 5, 3, 2, 2},
        {"next", 5, 1, 1, 2},
        {"next at the last tab", 5, 4, 1, 3},
        {"tail", 5, 1, 0, 4},
        {"the only tab", 1, 0, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clk;
        PageCollection pc(clk);
        std::vector<PageId> ids;
        for (int i = 0; i < c.count; ++i) {
            ids.push_back(pc.Create(false));
            pc.AddTab(ids.back(), 0, 0);
        }
        // Only the removal of the active tab asks for a successor, so the tab to remove is made
        // active first.
        pc.SetActive(ids[c.remove]);
        const auto r = pc.RemoveTab(ids[c.remove], c.sequence);
        EXPECT_EQ(r.removed, c.remove);
        // RemoveTab only names the successor. Afterwards no page is active and no tab is selected,
        // as the checks below show, until the caller passes the returned id to SetActive. An id of
        // 0 means there is no page left to activate.
        EXPECT_EQ(r.activate, c.activate < 0 ? 0 : ids[c.activate]);
        EXPECT_EQ(r.wasLast, c.count == 1);
        EXPECT_EQ(pc.Active(), 0u);
        // Removing a tab does not destroy its page: Find still returns it, with its active flag
        // cleared, while FindTab no longer knows it.
        EXPECT_FALSE(pc.Find(ids[c.remove])->isActive);
        EXPECT_EQ(pc.FindTab(ids[c.remove]), -2);
        EXPECT_EQ(pc.Selected(), -1);
        for (int i = 0; i < pc.Count(); ++i)
            EXPECT_EQ(pc.FindTab(pc.At(i)), i);
    }
}

TEST_F(PageCollectionTest, RemovingAnotherTabKeepsTheActivePageAndItsSelection) {
    const auto ids = Strip(5);
    pages.SetActive(ids[3]);
    const auto r = pages.RemoveTab(ids[1], 2);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(r.activate, 0u);
    EXPECT_EQ(pages.Active(), ids[3]);
    // The active page was at index 3, and taking out tab 1 moves it to 2. The selected index has
    // to drop with it or it would point at the neighbour.
    EXPECT_EQ(pages.Selected(), 2);
    EXPECT_EQ(pages.At(2), ids[3]);
    ExpectIndexConsistent();
    EXPECT_EQ(pages.RemoveTab(ids[1], 2).removed, -2);

    // A selected tab whose activation never came: the selection goes back to the active page.
    pages.Select(0);
    pages.RemoveTab(ids[0], 2);
    EXPECT_EQ(pages.Active(), ids[3]);
    EXPECT_EQ(pages.At(pages.Selected()), ids[3]);
}

// Destroy takes the tab away together with the page and clears both the active and the last
// activated id, so neither can name a page that is gone. A page without a tab can be destroyed
// too, and the strip keeps its count.
TEST_F(PageCollectionTest, DestroyForgetsThePageAndItsTab) {
    const auto ids = Strip(3);
    pages.SetActive(ids[2]);
    pages.Destroy(ids[2]);
    EXPECT_EQ(pages.Find(ids[2]), nullptr);
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.Active(), 0u);
    EXPECT_EQ(pages.LastActivated(), 0u);
    const PageId hidden = pages.Create(false);
    pages.Destroy(hidden);
    EXPECT_EQ(pages.Find(hidden), nullptr);
    EXPECT_EQ(pages.Count(), 2);
}

// ---- dragging ----

TEST_F(PageCollectionTest, DraggedTabLandsOnTheTargetAndTheSelectionFollowsItsPage) {
    // The dragged tab ends at exactly the index it was dropped on, and the tabs between close up.
    // The result is its final index; a move that cannot be made returns from unchanged, even when
    // that is -1.
    struct Case {
        int from, onto, selected;
        std::vector<std::string> order;
        int result, selectedAfter;
    };
    // In the third row t0 goes from 0 to 2 while t1 is selected. Taking t0 out shifts t1 from 1 to
    // 0, so the selection becomes 0 although the selected page was not dragged.
    const Case cases[] = {
        {2, 0, 2, {"t2", "t0", "t1", "t3"}, 0, 0}, // third onto first: first
        {0, 2, 0, {"t1", "t2", "t0", "t3"}, 2, 2}, // first onto third: third
        {0, 2, 1, {"t1", "t2", "t0", "t3"}, 2, 0}, // the selected page moves left one
        {3, 1, 2, {"t0", "t3", "t1", "t2"}, 1, 3}, // the selected page moves right one
        {0, 3, 3, {"t1", "t2", "t3", "t0"}, 3, 2},
        {1, 1, 1, {"t0", "t1", "t2", "t3"}, 1, 1}, // same tab: no change
        {1, 4, 0, {"t0", "t1", "t2", "t3"}, 1, 0}, // out of range: no change
        {-1, 2, 0, {"t0", "t1", "t2", "t3"}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " onto " << c.onto);
        ManualClock clk;
        PageCollection pc(clk);
        for (int i = 0; i < 4; ++i) {
            const PageId id = pc.Create(false);
            pc.Find(id)->title = "t" + std::to_string(i);
            pc.AddTab(id, 0, 0);
        }
        pc.Select(c.selected);
        EXPECT_EQ(pc.MoveTab(c.from, c.onto), c.result);
        std::vector<std::string> order;
        for (PageId id : pc.Tabs())
            order.push_back(pc.Find(id)->title);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(pc.Selected(), c.selectedAfter);
        for (int i = 0; i < pc.Count(); ++i)
            EXPECT_EQ(pc.FindTab(pc.At(i)), i);
    }
}

// ---- reuse ----

TEST_F(PageCollectionTest, OpenersFreshChildIsReusedOnlyWhileBlank) {
    // A child qualifies by its location: about:blank at any age, an empty one only while less than
    // 250 ms have passed. The limit itself is excluded, hence the rows at 249 and 250. With
    // filteBlank off the child is not considered.
    struct Case {
        const char* name;
        std::string location;
        std::chrono::milliseconds elapsed;
        bool filteBlank, reused;
    };
    const Case cases[] = {
        {"about:blank, long after", "about:blank", 5000ms, true, true},
        {"empty, just now", "", 100ms, true, true},
        {"empty, almost a quarter second", "", 249ms, true, true},
        {"empty, a quarter second", "", 250ms, true, false},
        {"another location, just now", "http://a.test/", 0ms, true, false},
        {"FilteBlank off", "about:blank", 0ms, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clk;
        PageCollection pc(clk);
        const PageId opener = pc.Create(false);
        pc.AddTab(opener, 0, 0);
        // The opener has a tab of its own. A finished load and a real address keep it from being
        // picked as a fresh blank tab, which would hide the result for the child.
        pc.Find(opener)->progress = 100;
        pc.Find(opener)->currentUrl = "http://o.test/";
        const PageId child = pc.Create(false); // hidden, no tab yet
        pc.Find(child)->locationUrl = c.location;
        pc.SetLastChild(opener, child);
        clk.Advance(c.elapsed);
        // Modes 0 and 1 both allow reuse and agree on the page; mode 2 rules it out. An id of 0
        // tells the caller that there is no page to reuse.
        EXPECT_EQ(pc.FindReusable(1, opener, c.filteBlank), c.reused ? child : 0u);
        EXPECT_EQ(pc.FindReusable(0, opener, c.filteBlank), c.reused ? child : 0u);
        EXPECT_EQ(pc.FindReusable(2, opener, c.filteBlank), 0u);
    }
}

TEST_F(PageCollectionTest, ClosingChildIsNotReused) {
    const PageId opener = pages.Create(false);
    pages.AddTab(opener, 0, 0);
    pages.Find(opener)->progress = 100;
    const PageId child = pages.Create(false);
    pages.Find(child)->locationUrl = "about:blank";
    // Without this flag the child would qualify, since about:blank is reusable at any age. The
    // opener's progress of 100 keeps it out of the search for a fresh tab, so the answer is 0.
    pages.Find(child)->closing = true;
    pages.SetLastChild(opener, child);
    EXPECT_EQ(pages.FindReusable(1, opener, true), 0u);
}

TEST_F(PageCollectionTest, FirstFreshBlankTabIsReused) {
    struct Tab {
        std::string currentUrl, title;
        int progress;
        bool closing;
    };
    struct Case {
        const char* name;
        std::vector<Tab> tabs;
        int reused; // tab index, -1 none
    };
    const Case cases[] = {
        {"fresh blank by url", {{"http://a/", "A", 100, false}, {"about:blank", "", -1, false}}, 1},
        {"empty url, blank title", {{"", "about:blank", -1, false}}, 0},
        {"the first of two", {{"about:blank", "", -1, false}, {"about:blank", "", -1, false}}, 0},
        {"stopped counts as not loading", {{"about:blank", "", progress::Stopped, false}}, 0},
        {"loading", {{"about:blank", "", 0, false}}, -1},
        {"closing is skipped", {{"about:blank", "", -1, true}, {"about:blank", "", -1, false}}, 1},
        {"url wins over title", {{"http://a/", "about:blank", -1, false}}, -1},
        {"nothing blank", {{"http://a/", "A", -1, false}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clk;
        PageCollection pc(clk);
        std::vector<PageId> ids;
        for (const Tab& t : c.tabs) {
            const PageId id = pc.Create(false);
            pc.AddTab(id, 0, 0);
            Page& p = *pc.Find(id);
            p.currentUrl = t.currentUrl;
            p.title = t.title;
            p.progress = t.progress;
            p.closing = t.closing;
            ids.push_back(id);
        }
        const PageId expected = c.reused < 0 ? 0 : ids[c.reused];
        // Opener 0 leaves only the search for a fresh tab. The filteBlank argument has no effect
        // on that search, so this call and the next one pass different values and expect the same
        // page.
        EXPECT_EQ(pc.FindReusable(1, 0, false), expected);
        EXPECT_EQ(pc.FindReusable(0, 0, true), expected);
        EXPECT_EQ(pc.FindReusable(2, 0, false), 0u);
        // TakeReusable makes the same choice as FindReusable but also marks the page it found, so
        // it has to come after the plain queries.
        EXPECT_EQ(pc.TakeReusable(1, 0, false), expected);
        if (expected) {
            EXPECT_TRUE(pc.Find(expected)->reusedByNavigation);
        }
    }
}

TEST_F(PageCollectionTest, OpenerWhoseChildHasMovedOnFallsBackToTheFreshTab) {
    const PageId opener = pages.Create(false);
    pages.AddTab(opener, 0, 0);
    Page& o = *pages.Find(opener);
    o.progress = 100;
    o.currentUrl = "http://o.test/";
    const PageId blank = pages.Create(false);
    pages.AddTab(blank, 0, 0);
    pages.Find(blank)->currentUrl = "about:blank";
    const PageId child = pages.Create(false);
    // The child has gone to a real address, so the opener rule fails. The search then goes on to
    // the strip, where the opener itself is ruled out by its progress and URL and only the blank
    // tab is left.
    pages.Find(child)->locationUrl = "http://elsewhere.test/";
    pages.SetLastChild(opener, child);
    EXPECT_EQ(pages.TakeReusable(1, opener, true), blank);
    EXPECT_TRUE(pages.Find(blank)->reusedByNavigation);

    // Reused under the opener rule: not marked.
    pages.Find(blank)->reusedByNavigation = false;
    pages.Find(child)->locationUrl = "about:blank";
    EXPECT_EQ(pages.TakeReusable(1, opener, true), child);
    EXPECT_FALSE(pages.Find(child)->reusedByNavigation);
    EXPECT_FALSE(pages.Find(blank)->reusedByNavigation);
}

// ---- switching ----

TEST_F(PageCollectionTest, StepTargetWrapsAround) {
    struct Case {
        int count, selected, step, target;
    };
    // With nothing selected, a step forward starts at the first tab and a step back at the last.
    // Simple wrapping would not do for the latter: -1 - 1 over four tabs gives 2, while 3 is
    // expected. An empty strip has no target, and a single tab is its own.
    const Case cases[] = {
        {4, 0, -1, 3}, {4, 3, 1, 0},  {4, 1, 1, 2},   {4, 1, -1, 0},  {1, 0, 1, 0},
        {1, 0, -1, 0}, {4, -1, 1, 0}, {4, -1, -1, 3}, {0, -1, 1, -1}, {0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        ManualClock clk;
        PageCollection pc(clk);
        for (int i = 0; i < c.count; ++i)
            pc.AddTab(pc.Create(false), 0, 0);
        pc.Select(c.selected);
        EXPECT_EQ(pc.StepTarget(c.step), c.target)
            << c.count << " tabs, selected " << c.selected << ", step " << c.step;
    }
}

TEST_F(PageCollectionTest, NumberTargetNeedsTheTab) {
    struct Case {
        int count, digit, target;
    };
    // Digit d means tab d - 1, and 0 means the tenth tab, so it needs ten tabs: with nine the
    // target is -1. Digits outside 0 to 9 have no target even when enough tabs exist, as in the
    // rows with twelve tabs.
    const Case cases[] = {
        {9, 0, -1}, {10, 0, 9}, {9, 9, 8},    {9, 1, 0},
        {3, 4, -1}, {0, 1, -1}, {12, 10, -1}, {12, -1, -1},
    };
    for (const Case& c : cases) {
        ManualClock clk;
        PageCollection pc(clk);
        for (int i = 0; i < c.count; ++i)
            pc.AddTab(pc.Create(false), 0, 0);
        EXPECT_EQ(pc.NumberTarget(c.digit), c.target)
            << "Ctrl+" << c.digit << " with " << c.count << " tabs";
    }
}

// ---- close commands ----

class CloseCommandTest : public PageCollectionTest {
  protected:
    // Starts from six tabs titled t0 to t5. Tabs 1 and 4 are locked and tab 5 is already closing,
    // so only 0, 2 and 3 can ever be close targets. Tab 2 is marked, which matters for the
    // UnMarked scope.
    void SetUp() override {
        ids = Strip(6);
        const char* urls[] = {"http://a.test/x", "http://b.test/",  "http://a.test/y",
                              "http://c.test/",  "http://a.test/z", "http://A.test/"};
        for (int i = 0; i < 6; ++i)
            pages.Find(ids[i])->currentUrl = urls[i];
        pages.Find(ids[1])->locked = true;
        pages.Find(ids[4])->locked = true;
        pages.Find(ids[5])->closing = true;
        pages.ToggleMark(ids[2]);
    }
    // Turns tab indices into page ids in the order given. The comparisons are sensitive to order,
    // so the expected lists are written from the last tab to the first.
    std::vector<PageId> Pages(std::initializer_list<int> indices) const {
        std::vector<PageId> out;
        for (int i : indices)
            out.push_back(ids[i]);
        return out;
    }
    std::vector<PageId> ids;
};

TEST_F(CloseCommandTest, ScopesSkipLockedAndClosingFromTheLastTab) {
    using S = PageCollection::CloseScope;
    struct Case {
        const char* name;
        S scope;
        int reference;
        std::vector<PageId> expected;
    };
    // A missing reference has opposite effects: "all but" then spares no page and equals All,
    // whereas "right of" has nowhere to start and yields nothing. For UnMarked the reference plays
    // no part; tab 2 drops out because of its mark.
    const Case cases[] = {
        {"all", S::All, 0, Pages({3, 2, 0})},
        {"all but the reference", S::AllButReference, 2, Pages({3, 0})},
        {"all but no reference", S::AllButReference, -1, Pages({3, 2, 0})},
        {"left of the reference", S::LeftOfReference, 3, Pages({2, 0})},
        {"left of the first", S::LeftOfReference, 0, {}},
        {"right of the reference", S::RightOfReference, 0, Pages({3, 2})},
        {"right without a reference", S::RightOfReference, -1, {}},
        {"unmarked", S::UnMarked, 0, Pages({3, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageId ref = c.reference < 0 ? 0 : ids[c.reference];
        EXPECT_EQ(pages.CloseTargets(c.scope, ref), c.expected);
    }
}

// CloseTargets leaves out the locked pages and also ids[5], whose closing flag is set. That page
// still has its tab after the loop and is destroyed separately, as the end of its own close would
// do.
TEST_F(CloseCommandTest, CloseAllLeavesExactlyTheLockedPages) {
    for (PageId id : pages.CloseTargets(PageCollection::CloseScope::All, 0))
        pages.Destroy(id);
    pages.Destroy(ids[5]); // its close was already under way
    EXPECT_THAT(pages.Tabs(), ElementsAre(ids[1], ids[4]));
}

TEST_F(CloseCommandTest, AlikeMatchesUrlOrShownTitleCaseSensitively) {
    // The fixed title is what the tab shows, so it is searched in place of the title t3. It
    // contains a.test to show that a title match and a URL match stay apart.
    pages.Find(ids[3])->fixedTitle = "Fixed a.test";
    struct Case {
        const char* name;
        std::string text;
        bool byUrl;
        std::vector<PageId> expected;
    };
    // Searching URLs for a.test finds tabs 0, 2 and 4, and the lock removes 4. The capital
    // spelling occurs only in tab 5, which is closing, so that row is empty. Searching titles for
    // "t" also finds tab 3, through the "t" in its fixed title.
    const Case cases[] = {
        {"url", "a.test", true, Pages({2, 0})},
        {"url, another case", "A.test", true, {}},
        {"title", "t", false, Pages({3, 2, 0})},
        {"fixed title replaces the title", "Fixed", false, Pages({3})},
        {"old title hidden by the fixed one", "t3", false, {}},
        {"empty text matches nothing", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages.AlikeTargets(c.text, c.byUrl), c.expected);
    }
}

// ---- lock, mark, protection ----

TEST_F(PageCollectionTest, LockShowsItsImageOnlyWhileIdle) {
    const auto ids = Strip(2);
    Page& p = *pages.Find(ids[1]);
    // A known image is set first so that unlocking can be seen to bring it back after the lock
    // image.
    p.tabIcon = tabimg::Read;
    EXPECT_EQ(pages.ToggleLock(ids[1]), tabimg::Locked);
    EXPECT_TRUE(p.locked);
    EXPECT_EQ(p.tabIcon, tabimg::Locked);
    EXPECT_EQ(pages.ToggleLock(ids[1]), tabimg::Read);
    EXPECT_FALSE(p.locked);
    EXPECT_EQ(p.tabIcon, tabimg::Read);

    // At a progress of 40 the page is loading. The lock state still flips, but the loading image
    // stays, and nullopt tells the caller there is no image to redraw.
    p.progress = 40;
    p.tabIcon = tabimg::Loading2;
    EXPECT_EQ(pages.ToggleLock(ids[1]), std::nullopt);
    EXPECT_TRUE(p.locked);
    EXPECT_EQ(p.tabIcon, tabimg::Loading2);

    Page& q = *pages.Find(ids[0]);
    // A protected page refuses the lock altogether. Here nullopt comes with an unchanged locked
    // flag, unlike the loading case above, so the return value alone does not tell whether the
    // lock flipped.
    q.isProtected = true;
    EXPECT_EQ(pages.ToggleLock(ids[0]), std::nullopt);
    EXPECT_FALSE(q.locked);
    EXPECT_EQ(pages.ToggleLock(12345), std::nullopt);
}

TEST_F(PageCollectionTest, MarkToggleRestoresTheSavedImage) {
    const auto ids = Strip(1);
    Page& p = *pages.Find(ids[0]);
    // An image number set by hand, which the second toggle has to return exactly; a recomputed
    // default would not match it.
    p.tabIcon = 12;
    EXPECT_EQ(pages.ToggleMark(ids[0]), tabimg::Marked);
    EXPECT_TRUE(p.Marked());
    EXPECT_EQ(pages.ToggleMark(ids[0]), 12);
    EXPECT_FALSE(p.Marked());
}

TEST_F(PageCollectionTest, MarkAlikeTwiceLeavesTheMarksAsTheyWere) {
    const auto ids = Strip(4);
    const char* urls[] = {"http://a.test/1", "http://b.test/", "http://a.test/2",
                          "http://a.test/3"};
    for (int i = 0; i < 4; ++i) {
        pages.Find(ids[i])->currentUrl = urls[i];
        pages.Find(ids[i])->tabIcon = tabimg::Read;
    }
    // One of the three matching pages is marked beforehand. MarkAlike toggles each match instead
    // of setting it, so this page loses its mark while the other two gain theirs, and a second
    // call undoes both.
    pages.ToggleMark(ids[2]);
    auto marks = [&] {
        std::vector<bool> m;
        for (PageId id : ids)
            m.push_back(pages.Find(id)->Marked());
        return m;
    };
    const auto before = marks();
    EXPECT_THAT(pages.MarkAlike("a.test"), ElementsAre(ids[3], ids[2], ids[0]));
    EXPECT_THAT(marks(), ElementsAre(true, false, false, true));
    pages.MarkAlike("a.test");
    EXPECT_EQ(marks(), before);
    // The image has to return along with the mark: the page marked at the start shows Marked
    // again, the others the Read image they had before.
    EXPECT_EQ(pages.Find(ids[2])->tabIcon, tabimg::Marked);
    EXPECT_EQ(pages.Find(ids[0])->tabIcon, tabimg::Read);
    // An empty text would be contained in any URL; it is taken as no match, as it is for
    // AlikeTargets.
    EXPECT_TRUE(pages.MarkAlike("").empty());
}

TEST_F(PageCollectionTest, ProtectionCountsAndShowsItsImageWhileIdle) {
    const auto ids = Strip(3);
    EXPECT_TRUE(pages.ArrangementAllowed());
    Page& p = *pages.Find(ids[1]);
    p.tabIcon = tabimg::Unread;
    EXPECT_EQ(pages.SetProtected(ids[1], true), tabimg::Protected);
    EXPECT_EQ(pages.ProtectedCount(), 1);
    EXPECT_FALSE(pages.ArrangementAllowed());
    // Protecting a page twice must not count it twice. One later unprotect would then leave the
    // count above 0 and arranging would stay disallowed.
    EXPECT_EQ(pages.SetProtected(ids[1], true), std::nullopt); // already
    EXPECT_EQ(pages.ProtectedCount(), 1);

    Page& q = *pages.Find(ids[2]);
    // A loading page is protected and counted like any other, only its loading image is left
    // alone.
    q.progress = 10;
    q.tabIcon = tabimg::Loading1;
    EXPECT_EQ(pages.SetProtected(ids[2], true), std::nullopt);
    EXPECT_EQ(q.tabIcon, tabimg::Loading1);
    EXPECT_EQ(pages.ProtectedCount(), 2);

    EXPECT_EQ(pages.SetProtected(ids[1], false), tabimg::Unread);
    EXPECT_EQ(pages.ProtectedCount(), 1);
    // Destroying a protected page has to give back its share of the count. With the other page
    // unprotected just before, this brings it from 1 to 0 and allows arranging again.
    pages.Destroy(ids[2]);
    EXPECT_EQ(pages.ProtectedCount(), 0);
    EXPECT_TRUE(pages.ArrangementAllowed());
}

// ---- activation and the password gate ----

TEST_F(PageCollectionTest, SetActiveMovesActivityAndSelection) {
    const auto ids = Strip(3);
    pages.SetActive(ids[2]);
    EXPECT_EQ(pages.Active(), ids[2]);
    EXPECT_EQ(pages.Selected(), 2);
    EXPECT_EQ(pages.LastActivated(), ids[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pages.Find(ids[i])->isActive, i == 2);
    // SetActive(0) clears the active page and its flag but keeps LastActivated. NeedsPassword
    // relies on that difference to avoid asking again when the same page comes back.
    pages.SetActive(0); // the area lost activation
    EXPECT_EQ(pages.Active(), 0u);
    EXPECT_EQ(pages.LastActivated(), ids[2]);
    for (PageId id : ids)
        EXPECT_FALSE(pages.Find(id)->isActive);
}

// A password is needed when the page exists, is protected and is not the last one activated.
// Unknown ids need none.
TEST_F(PageCollectionTest, PasswordIsAskedOnlyForAnotherProtectedPage) {
    const auto ids = Strip(3);
    pages.Find(ids[1])->isProtected = true;
    EXPECT_FALSE(pages.NeedsPassword(ids[2])); // not protected
    EXPECT_TRUE(pages.NeedsPassword(ids[1]));
    EXPECT_FALSE(pages.NeedsPassword(999));

    // The password was given: no second question while it stays the last activated.
    pages.SetActive(ids[1]);
    EXPECT_FALSE(pages.NeedsPassword(ids[1])); // active
    pages.SetActive(0);
    EXPECT_FALSE(pages.NeedsPassword(ids[1])); // still the last activated
    pages.SetActive(ids[1]);
    EXPECT_FALSE(pages.NeedsPassword(ids[1]));

    // Activating another page replaces the last activated one, which ends the grace for ids[1], so
    // it is asked for again.
    pages.SetActive(ids[0]);
    EXPECT_TRUE(pages.NeedsPassword(ids[1]));
}

TEST_F(PageCollectionTest, RefusedPasswordMovesToTheNextPageThatNeedsNoPassword) {
    struct Case {
        const char* name;
        std::string kinds; // per tab: p protected, u unprotected, c closing
        int refused;
        int activate; // -1: a blank page is opened
    };
    // The search starts behind the refused tab and goes round the strip, passing over protected
    // and closing pages. For "upp" with tab 1 refused it looks at 2, which is protected, wraps to
    // 0 and stops there.
    const Case cases[] = {
        {"the next tab", "pupu", 0, 1},
        {"skips protected", "ppu", 0, 2},
        {"wraps", "upp", 2, 0},
        {"skips protected, then wraps", "upp", 1, 0},
        {"skips closing", "pcu", 0, 2},
        {"every tab protected", "pp", 0, -1},
        {"only closing left", "pc", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clk;
        PageCollection pc(clk);
        std::vector<PageId> ids;
        for (char k : c.kinds) {
            const PageId id = pc.Create(false);
            pc.AddTab(id, 0, 0);
            if (k == 'p') pc.SetProtected(id, true);
            if (k == 'c') pc.Find(id)->closing = true;
            ids.push_back(id);
        }
        // AddTab has made the first page active. Clearing that gives the refusal a state in which
        // no page is active.
        pc.SetActive(0);
        const auto r = pc.RefusePassword(ids[c.refused]);
        EXPECT_EQ(pc.LastActivated(), ids[c.refused]);
        // Exactly one of the two results is set: either a page to activate, or openBlank with an
        // activate id of 0 when no tab qualifies.
        EXPECT_EQ(r.openBlank, c.activate < 0);
        EXPECT_EQ(r.activate, c.activate < 0 ? 0u : ids[c.activate]);
    }
}

// ---- tab images ----

TEST(TabImageTest, SetTabImageRule) {
    // The inputs are the image asked for, the one now shown, the two options and the icon known
    // for the site, where -2 means none. An empty shown value means that the tab keeps its image
    // and needs no redraw.
    struct Case {
        int image, current;
        bool showRead, showFavIcon;
        int siteIcon;
        std::optional<int> shown;
    };
    // The steps build on each other. In the row {-1, 2, true, true, 12} the request for none
    // becomes read (9) because showRead is on, and read then becomes site icon 12 because
    // showFavIcon is on. Image 4 is not replaced this way, so it also covers a site icon already
    // shown.
    const Case cases[] = {
        {-1, 2, true, false, -2, 9}, // none shows read
        {-1, 2, false, false, -2, -1},
        {-1, 9, true, false, -2, std::nullopt}, // already read
        {3, 3, false, false, -2, std::nullopt},
        {2, 1, false, true, 12, 2},             // loading images never become the site icon
        {5, 2, false, true, 12, 12},            // unread becomes the site icon
        {-1, 2, true, true, 12, 12},            // read becomes the site icon
        {5, 13, false, true, 12, std::nullopt}, // a site icon already shown stays
        {5, 2, false, true, -2, 5},             // no icon known for the site
        {5, 2, false, true, 10, 5},             // only indices above 10 are site icons
        {4, 12, false, true, 12, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            PageCollection::TabImageFor(c.image, c.current, c.showRead, c.showFavIcon, c.siteIcon),
            c.shown)
            << "image " << c.image << " over " << c.current;
}

TEST(TabImageTest, LoadingImageByProgress) {
    // The range is split into thirds, and the rows sit on both sides of each border: 33 gives
    // image 1 and 34 gives 2, 67 gives 2 and 68 gives 3. Values outside 0 to 100 take the nearest
    // end.
    const std::pair<int, int> cases[] = {{0, 1},  {33, 1},  {34, 2}, {67, 2},
                                         {68, 3}, {100, 3}, {-5, 1}, {250, 3}};
    for (auto [progress, image] : cases)
        EXPECT_EQ(PageCollection::LoadingImage(progress), image) << progress;
}

TEST_F(PageCollectionTest, ActivationRefreshShowsReadSiteIconOrNone) {
    struct Case {
        const char* name;
        int image;
        bool locked, isProtected, showRead, showFavIcon;
        int expected;
    };
    // Lock is decided first, then protection, then the site icon, then read, and none is what
    // remains. A site icon already shown is kept as it is: image 13 stays although the known icon
    // is 12.
    const Case cases[] = {
        {"unread, ShowRead", 5, false, false, true, false, 9},
        {"unread, ShowFavIcon", 5, false, false, false, true, 12},
        {"unread, neither", 5, false, false, false, false, -1},
        {"unread, both", 5, false, false, true, true, 12},
        {"read without ShowRead", 9, false, false, false, false, -1},
        {"site icon without ShowFavIcon", 13, false, false, false, false, -1},
        {"site icon without ShowFavIcon, ShowRead", 13, false, false, true, false, 9},
        {"site icon kept", 13, false, false, false, true, 13},
        {"locked", 5, true, false, true, true, 4},
        {"protected", 5, false, true, true, true, 6},
        {"locked and protected", 7, true, true, false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is built on its own and never enters the collection, since ActivationImage
        // works from the page it is given.
        Page p;
        p.tabIcon = c.image;
        p.locked = c.locked;
        p.isProtected = c.isProtected;
        EXPECT_EQ(pages.ActivationImage(p, c.showRead, c.showFavIcon, 12), c.expected);
    }
}

TEST_F(PageCollectionTest, BackgroundLoadShowsUnreadUntilActivated) {
    const auto ids = Strip(2);
    Page& p = *pages.Find(ids[1]);
    p.progress = 50;
    // FinishLoad recognises a load that has just ended by the loading image still on the tab.
    // Progress is already Fresh in both calls below, so it is the image, changed to Unread by the
    // first, that makes the second return nullopt.
    p.tabIcon = PageCollection::LoadingImage(p.progress);
    p.progress = progress::Fresh; // done
    EXPECT_EQ(pages.FinishLoad(ids[1], true, false, -2), tabimg::Unread);
    EXPECT_EQ(p.tabIcon, tabimg::Unread);
    EXPECT_EQ(pages.FinishLoad(ids[1], true, false, -2), std::nullopt); // not loading any more
    // SetActive leaves the tab image alone. The change from Unread to Read comes from
    // RefreshOnActivation, which the caller has to run as a separate step.
    pages.SetActive(ids[1]);
    EXPECT_EQ(pages.RefreshOnActivation(ids[1], true, false, -2), tabimg::Read);
    EXPECT_EQ(p.tabIcon, tabimg::Read);
    EXPECT_EQ(pages.RefreshOnActivation(ids[1], true, false, -2), std::nullopt);

    // The active page finishing its load shows none, or read.
    Page& a = *pages.Find(ids[1]);
    // The loading image is put back by hand because the refresh above replaced it. ids[1] is
    // active now, so its finished load skips Unread and goes straight to None, or to Read when
    // showRead is on.
    a.tabIcon = tabimg::Loading3;
    EXPECT_EQ(pages.FinishLoad(ids[1], false, false, -2), tabimg::None);
    a.tabIcon = tabimg::Loading3;
    EXPECT_EQ(pages.FinishLoad(ids[1], true, false, -2), tabimg::Read);
}

TEST_F(PageCollectionTest, LockedPageShowsItsImageAgainOnEachActivation) {
    const auto ids = Strip(2);
    pages.ToggleLock(ids[1]);
    Page& p = *pages.Find(ids[1]);
    for (int round = 0; round < 2; ++round) {
        // Each round replays a load that ends in the background. Its end puts Unread over the lock
        // image, although the page is still locked, and the next activation has to bring the lock
        // image back.
        p.progress = 80;
        p.tabIcon = PageCollection::LoadingImage(p.progress);
        p.progress = progress::Fresh;
        pages.FinishLoad(ids[1], false, false, -2);
        EXPECT_EQ(p.tabIcon, tabimg::Unread);
        pages.SetActive(ids[1]);
        EXPECT_EQ(pages.RefreshOnActivation(ids[1], false, false, -2), tabimg::Locked);
        // Leaves the page again so that the second round's load also finishes in the background;
        // on the active page FinishLoad would not give Unread.
        pages.SetActive(ids[0]);
    }
}

TEST_F(PageCollectionTest, ActivationRefreshRunsOnlyWhenDue) {
    const auto ids = Strip(1);
    Page& p = *pages.Find(ids[0]);
    // With a progress of 100 and the Read image no refresh is due. A refresh with showRead off
    // would turn Read into None, so the unchanged image shows that it was skipped.
    p.progress = 100;
    p.tabIcon = tabimg::Read;
    EXPECT_EQ(pages.RefreshOnActivation(ids[0], false, false, -2), std::nullopt);
    EXPECT_EQ(p.tabIcon, tabimg::Read);
    // Progress is still 100, yet after these two changes the refresh runs and settles on the lock
    // image.
    p.tabIcon = tabimg::Saved;
    p.locked = true;
    EXPECT_EQ(pages.RefreshOnActivation(ids[0], false, false, -2), tabimg::Locked);
}

// ---- texts ----

TEST_F(PageCollectionTest, TabTextNumbersTitlesAndLetsFixedTitlesStandAlone) {
    const auto ids = Strip(4);
    pages.Find(ids[1])->title = "";
    pages.Find(ids[2])->fixedTitle = "Mine";
    pages.Find(ids[3])->title = "a\tb\nc";
    struct Case {
        int index;
        bool showIndex;
        std::string text;
    };
    // Shown numbers count from 1. An empty title is replaced by about:blank and still numbered,
    // while a fixed title never gets a number. Tabs and line breaks become spaces so that the text
    // stays on one line, and an index outside the strip gives an empty text.
    const Case cases[] = {
        {0, true, "1-t0"},         {0, false, "t0"},  {1, true, "2-about:blank"},
        {1, false, "about:blank"}, {2, true, "Mine"}, {2, false, "Mine"},
        {3, true, "4-a b c"},      {4, true, ""},     {-1, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pages.TabText(c.index, c.showIndex), c.text) << c.index << " " << c.showIndex;
}

TEST_F(PageCollectionTest, WindowMenuListsTabsShortenedWithoutSplittingCharacters) {
    const auto ids = Strip(3);
    // The title is six bytes long and the limit below is 5. A cut at five bytes would split the
    // third character, so the text ends after four bytes, which is two whole characters.
    pages.Find(ids[0])->title = "\xC3\xA9\xC3\xA9\xC3\xA9"; // three two-byte characters
    pages.Find(ids[1])->title = "";
    pages.Find(ids[2])->title = "title";
    pages.Find(ids[2])->fixedTitle = "fixed one";
    pages.SetActive(ids[1]);
    const auto menu = pages.WindowMenu(5);
    ASSERT_EQ(menu.size(), 3u);
    // Commands are 3072 plus the tab index, so the handler can get the tab back by subtracting.
    EXPECT_EQ(menu[0].command, 3072);
    EXPECT_EQ(menu[2].command, 3074);
    EXPECT_EQ(menu[0].text, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(menu[1].text, "about");
    EXPECT_EQ(menu[2].text, "fixed");
    EXPECT_FALSE(menu[0].isDefault);
    EXPECT_TRUE(menu[1].isDefault);
    EXPECT_FALSE(menu[2].isDefault);
    EXPECT_EQ(pages.WindowMenu(50)[1].text, "about:blank");
    // A limit of 0 means no shortening, not an empty text.
    EXPECT_EQ(pages.WindowMenu(0)[2].text, "fixed one");
}

TEST_F(PageCollectionTest, WindowMenuStopsAt250Entries) {
    Strip(260);
    // Tab 255 is selected but lies beyond the last entry, while the first tab is still the active
    // one. That no entry is the default shows that the default follows the selection and not the
    // active page.
    pages.Select(255);
    const auto menu = pages.WindowMenu(50);
    ASSERT_EQ(menu.size(), 250u);
    EXPECT_EQ(menu.back().command, 3072 + 249);
    EXPECT_EQ(menu.back().text, "t249");
    for (const auto& e : menu)
        EXPECT_FALSE(e.isDefault);
}

TEST_F(PageCollectionTest, OnlyTheLastBlankPageIsKept) {
    struct Case {
        const char* name;
        int tabs;
        std::string url;
        int keepOnePage;
        bool kept;
    };
    // A page is kept only when the option is on, it is blank and it has the only tab. Each of the
    // other rows breaks one of these conditions.
    const Case cases[] = {
        {"last blank", 1, "about:blank", 1, true},
        {"option off", 1, "about:blank", 0, false},
        {"not blank", 1, "http://a/", 1, false},
        {"not the only tab", 2, "about:blank", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clk;
        PageCollection pc(clk);
        std::vector<PageId> ids;
        for (int i = 0; i < c.tabs; ++i) {
            ids.push_back(pc.Create(false));
            pc.AddTab(ids.back(), 0, 0);
            pc.Find(ids.back())->currentUrl = c.url;
        }
        EXPECT_EQ(pc.KeepsLastBlank(ids[0], c.keepOnePage), c.kept);
    }
    // This page is blank and the option is on, but it has no tab, so it is not the last one of the
    // strip.
    const PageId hidden = pages.Create(false);
    pages.Find(hidden)->currentUrl = "about:blank";
    EXPECT_FALSE(pages.KeepsLastBlank(hidden, 1));
}

// ---- batch opening ----

std::vector<std::string> Urls(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("http://u" + std::to_string(i) + ".test/");
    return out;
}

TEST(BatchOpenerTest, OpensOneAtOnceThenSixPerTick) {
    BatchOpener batch;
    const auto urls = Urls(30);
    EXPECT_EQ(batch.Queue(urls, 0), urls[0]);
    EXPECT_TRUE(batch.Running());
    EXPECT_EQ(batch.PendingCount(), 29u);
    std::vector<std::string> opened{urls[0]};
    std::vector<std::size_t> perTick;
    // Running turns false in the tick that takes the last URL. Thirty URLs are one at once, four
    // ticks of six and one of five; a later stop would add an empty tick to the list.
    while (batch.Running()) {
        const auto got = batch.Tick(0);
        perTick.push_back(got.size());
        opened.insert(opened.end(), got.begin(), got.end());
    }
    EXPECT_THAT(perTick, ElementsAre(6u, 6u, 6u, 6u, 5u));
    EXPECT_EQ(opened, urls); // in order
    EXPECT_TRUE(batch.Tick(0).empty());
}

TEST(BatchOpenerTest, StopAfterTheFirstTickLeavesSeven) {
    BatchOpener batch;
    // Queue returns the first URL for the caller to open at once, so it counts as opened before
    // any tick. With the six of the first tick that makes seven.
    int opened = batch.Queue(Urls(30), 0) ? 1 : 0;
    opened += static_cast<int>(batch.Tick(0).size());
    batch.Stop();
    EXPECT_EQ(batch.PendingCount(), 0u);
    EXPECT_TRUE(batch.Tick(0).empty());
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(opened, 7);
}

TEST(BatchOpenerTest, IntervalAndMaxWins) {
    // Taken counts the URLs accepted, including the one Queue hands back; perTick is the size of
    // the first tick alone.
    struct Case {
        int count, maxWins, interval;
        std::size_t taken, perTick;
        bool running;
    };
    // A maxWins of 0 sets no limit. With 30 URLs and a limit of 5, one opens at once and the first
    // tick brings the other four. An interval other than 0 slows the pace to one URL per tick.
    // When only one URL is taken nothing is left to wait for, and the opener does not run.
    const Case cases[] = {
        {30, 0, 2, 30, 1, true}, {30, 5, 0, 5, 4, true},  {3, 10, 0, 3, 2, true},
        {1, 0, 0, 1, 0, false},  {30, 1, 0, 1, 0, false}, {2000, 0, 0, 2000, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " urls, MaxWins " << c.maxWins);
        BatchOpener batch;
        ASSERT_TRUE(batch.Queue(Urls(c.count), c.maxWins));
        EXPECT_EQ(batch.Running(), c.running);
        EXPECT_EQ(batch.PendingCount() + 1, c.taken);
        EXPECT_EQ(batch.Tick(c.interval).size(), c.perTick);
    }
    BatchOpener empty;
    EXPECT_EQ(empty.Queue({}, 0), std::nullopt);
    EXPECT_FALSE(empty.Running());
    // The interval is in seconds, so 2 becomes 2000 ms. An interval of 0 still needs a timer
    // period and uses 20 ms.
    EXPECT_EQ(BatchOpener::PeriodMs(0), 20);
    EXPECT_EQ(BatchOpener::PeriodMs(2), 2000);
}

TEST(BatchOpenerTest, ProgramsGoToTheDesktop) {
    // The ending is matched in all lower or all upper case. Mixed case does not match, and neither
    // does a last path part of exe without the dot.
    EXPECT_TRUE(BatchOpener::OpensOutside("http://a.test/setup.exe"));
    EXPECT_TRUE(BatchOpener::OpensOutside("file:///x/SETUP.EXE"));
    EXPECT_FALSE(BatchOpener::OpensOutside("http://a.test/setup.Exe"));
    EXPECT_FALSE(BatchOpener::OpensOutside("http://a.test/exe"));
}

} // namespace
} // namespace ravelo
