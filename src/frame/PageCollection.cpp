/*
 * Holds the pages and the strip order, and decides where a tab goes, which page follows a closed
 * one and what image or text a tab shows. pages_ owns the Page objects; tabs_, tabPages_ and
 * position_ describe the same strip and must change together, because lookups use position_ and
 * loops use tabPages_. A page starts in Create, gets its tab in AddTab and leaves through
 * RemoveTab and Destroy. Results such as Removal or an optional image tell the caller what to
 * activate or draw. BatchOpener stands apart: Queue hands out the first URL and Tick the waiting
 * ones.
 */
#include "frame/PageCollection.h"

#include <algorithm>

#include "base/Utf8Text.h"
#include "frame/TabOrder.h"

namespace ravelo {

namespace {

constexpr std::string_view kBlank = "about:blank";
constexpr auto kFreshChildWindow = std::chrono::milliseconds(250);
constexpr int kWindowMenuFirstCommand = 3072;
constexpr int kWindowMenuMaxEntries = 250;

bool IsSiteIcon(int image) {
    return image >= tabimg::FirstSiteIcon;
}

// An empty text matches nothing: an empty answer to "Input URL:" must not close or mark every tab.
bool Contains(const std::string& haystack, std::string_view text) {
    return !text.empty() && haystack.find(text) != std::string::npos;
}

// Titles come from pages: a control character would break a tab or menu line.
void AppendPrintable(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.append(text);
    for (std::size_t i = start; i < out.size(); ++i) {
        // The unsigned cast matters: with a signed char, UTF-8 bytes from 0x80 up would be
        // negative and be replaced as control characters. The swap is byte for byte, so the length
        // stays the same.
        const auto b = static_cast<unsigned char>(out[i]);
        if (b < 0x20 || b == 0x7F) out[i] = ' ';
    }
}

std::string Printable(std::string_view text) {
    std::string out;
    AppendPrintable(out, text);
    return out;
}

} // namespace

PageCollection::PageCollection(const Clock& clock) : clock_(clock) {}

// ---- pages ----

PageId PageCollection::Create(bool activateOnShow) {
    if (nextId_ == 0) ++nextId_; // 0 stays "no page" after a wrap
    const PageId id = nextId_++;
    auto page = std::make_unique<Page>();
    page->id = id;
    page->activateOnShow = activateOnShow;
    pages_.emplace(id, std::move(page));
    return id;
}

Page* PageCollection::Find(PageId id) {
    auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : it->second.get();
}

const Page* PageCollection::Find(PageId id) const {
    auto it = pages_.find(id);
    return it == pages_.end() ? nullptr : it->second.get();
}

void PageCollection::Destroy(PageId id) {
    if (!Find(id)) return;
    // The tab has to go before the page is erased, because tabPages_ holds raw pointers into
    // pages_. The Removal is dropped here, so a caller that needs the successor page calls
    // RemoveTab itself first.
    RemoveTab(id, 0);
    if (active_ == id) active_ = 0;
    if (lastActivated_ == id) lastActivated_ = 0;
    pages_.erase(id);
}

// ---- tabs ----

PageId PageCollection::At(int index) const {
    return index >= 0 && index < Count() ? tabs_[index] : 0;
}

int PageCollection::FindTab(PageId id) const {
    auto it = position_.find(id);
    // -2 differs from the -1 that selected_ uses for no selection, so a page without a tab never
    // compares equal to an empty selection.
    return it == position_.end() ? -2 : it->second;
}

int PageCollection::ProtectedCount() const {
    int n = 0;
    for (const Page* p : tabPages_)
        if (p->Protected()) ++n;
    return n;
}

// Rewrites the stored indices from the first shifted tab onwards; those before it are still right.
// It only sets entries, so RemoveTab erases the removed id from position_ itself.
void PageCollection::Reindex(int from) {
    for (int i = std::max(from, 0); i < Count(); ++i)
        position_[tabs_[i]] = i;
}

PageCollection::Insertion PageCollection::AddTab(PageId id, int newSequence, int activeNew) {
    Insertion result;
    Page* page = Find(id);
    // Nothing changes for an unknown page or one that already has a tab: no flags are cleared, and
    // renumberFrom equal to Count() means no text needs redrawing.
    if (!page || FindTab(id) != -2) {
        result.position = page ? FindTab(id) : -2;
        result.selected = selected_;
        result.renumberFrom = Count();
        return result;
    }
    if (newSequence < 0 || newSequence > 2) newSequence = 1;

    const bool wasEmpty = tabs_.empty();
    const int cur = selected_;
    const bool other = (page->placementFlags & placement::OtherSide) != 0;
    int pos = 0;
    // The OtherSide bit mirrors the rule. With three tabs and tab 1 selected, sequence 1 inserts
    // at 2, or at 1 with the bit set; sequence 2 does the reverse. Sequence 0 appends, or with the
    // bit inserts before the selected tab.
    switch (newSequence) {
    case 0:
        pos = other ? cur : Count();
        break;
    case 1:
        pos = other ? cur : cur + 1;
        break;
    default:
        pos = other ? cur + 1 : cur;
        break;
    }
    // With no selection cur is -1, so the position can come out as -1; the clamp turns that into
    // the front of the strip.
    pos = std::clamp(pos, 0, Count());

    tabs_.insert(tabs_.begin() + pos, id);
    tabPages_.insert(tabPages_.begin() + pos, page);
    Reindex(pos);
    page->tabPending = false;

    const bool background = (page->placementFlags & placement::Background) != 0;
    // The first tab is activated even when Background is set. Otherwise Background overrides both
    // activeNew and activateOnShow.
    result.activate = wasEmpty || (!background && (activeNew == 1 || page->activateOnShow));
    result.position = pos;
    // A page can be active before it has a tab, because SetActive accepts hidden pages. Its new
    // tab then becomes the selected one without a fresh activation.
    if (result.activate || page->isActive) {
        selected_ = pos;
    } else if (cur >= 0) {
        // The previously selected page stays selected wherever it moved.
        selected_ = pos <= cur ? cur + 1 : cur;
    }
    // A tail insertion renumbers only the new tab; any other shifts the tabs after it, which
    // then need their numbers too (also at Tail with the other-side bit).
    result.renumberFrom = pos;

    if (result.activate) {
        // SetActive looks up the tab index, so this has to come after Reindex. The activateOnShow
        // wish is used up only here and survives a background insertion.
        SetActive(id);
        page->activateOnShow = false;
    }
    page->placementFlags = 0;
    page->tabIcon = tabimg::Plain;
    result.selected = selected_;
    return result;
}

PageCollection::Removal PageCollection::RemoveTab(PageId id, int closeSequence) {
    Removal result;
    const int w = FindTab(id);
    if (w < 0) return result;
    Page* page = Find(id);
    // Taken before anything is changed, since active_ and the page's flag are both cleared further
    // down.
    const bool wasActive = active_ == id || (page && page->isActive);

    tabs_.erase(tabs_.begin() + w);
    tabPages_.erase(tabPages_.begin() + w);
    position_.erase(id);
    Reindex(w);
    // When an inactive page's tab was the selected one, the selection returns to the active page's
    // tab, looked up after Reindex so that the index is current. A removed active tab leaves -1
    // until the next activation.
    if (selected_ == w)
        selected_ = wasActive ? -1 : std::max(FindTab(active_), -1);
    else if (selected_ > w)
        --selected_;

    result.removed = w;
    result.wasLast = tabs_.empty();
    if (wasActive) {
        active_ = 0;
        if (page) page->isActive = false;
        // Both w and Count() describe the strip after the removal. At turns an index outside it
        // into 0, so closing the last tab names no successor. The successor is only reported;
        // making it active is left to the caller through SetActive.
        const int next = TabToActivateAfterClose(w, Count(), closeSequence);
        result.activate = At(next);
    }
    return result;
}

int PageCollection::MoveTab(int from, int onto) {
    const int n = Count();
    if (from == onto || from < 0 || from >= n || onto < 0 || onto >= n) return from;
    // Inserted after the target when moving right, before it when moving left: either way the
    // tab ends up at the target's index.
    const PageId moved = tabs_[from];
    // Erasing first makes one insertion index serve both directions. Moving A in A B C D from 0
    // onto 2 leaves B C D, and inserting at 2 gives B C A D.
    tabs_.erase(tabs_.begin() + from);
    tabs_.insert(tabs_.begin() + onto, moved);
    Page* movedPage = tabPages_[from];
    tabPages_.erase(tabPages_.begin() + from);
    tabPages_.insert(tabPages_.begin() + onto, movedPage);
    const int lo = std::min(from, onto), hi = std::max(from, onto);
    // Only the tabs between the two positions have shifted, so those outside keep their indices.
    for (int i = lo; i <= hi; ++i)
        position_[tabs_[i]] = i;

    // The selection follows its tab, not its index. After a move from 0 onto 2, a selected tab 1
    // has become tab 0.
    if (selected_ == from)
        selected_ = onto;
    else if (from < selected_ && selected_ <= onto)
        --selected_;
    else if (onto <= selected_ && selected_ < from)
        ++selected_;
    return onto;
}

void PageCollection::SetActive(PageId id) {
    // Walking over all pages leaves at most one isActive flag set. An unknown id therefore clears
    // every flag, while the selection and lastActivated_ stay as they were.
    for (auto& [pid, page] : pages_)
        page->isActive = pid == id;
    active_ = Find(id) ? id : 0;
    if (active_ == 0) return;
    const int index = FindTab(id);
    if (index >= 0) selected_ = index;
    lastActivated_ = id;
}

void PageCollection::Select(int index) {
    if (index >= -1 && index < Count()) selected_ = index;
}

// ---- OpenPage decisions ----

PageId PageCollection::FindReusableImpl(int navigate, PageId opener, bool filteBlank,
                                        bool* byTabs) const {
    if (byTabs) *byTabs = false;
    if (navigate != 0 && navigate != 1) return 0;
    if (opener != 0 && filteBlank) {
        // A blank child window of the opener takes precedence over the tabs. It is found through
        // pages_, so it may still be hidden without a tab.
        if (const Page* from = Find(opener); from && from->lastChild != 0) {
            const Page* child = Find(from->lastChild);
            if (child && !child->closing) {
                // A child that has no location yet counts as blank only for a short time: 249 ms
                // after SetLastChild it is still reused, at 250 ms it no longer is.
                const bool fresh = clock_.Now() - from->lastChildTime < kFreshChildWindow;
                if (child->locationUrl == kBlank || (child->locationUrl.empty() && fresh))
                    return child->id;
            }
        }
    }
    for (const Page* p : tabPages_) {
        // A progress of 0 or more excludes a page; only negative values such as Fresh or Stopped
        // pass.
        if (p->progress >= 0 || p->closing) continue;
        // A page without a URL is judged by its title. If both are empty it does not count as
        // blank.
        const std::string& shown = p->currentUrl.empty() ? p->title : p->currentUrl;
        if (shown == kBlank) {
            if (byTabs) *byTabs = true;
            return p->id;
        }
    }
    return 0;
}

PageId PageCollection::FindReusable(int navigate, PageId opener, bool filteBlank) const {
    return FindReusableImpl(navigate, opener, filteBlank, nullptr);
}

PageId PageCollection::TakeReusable(int navigate, PageId opener, bool filteBlank) {
    bool byTabs = false;
    const PageId id = FindReusableImpl(navigate, opener, filteBlank, &byTabs);
    // Only a page found among the tabs is marked; an opener's child is returned unmarked. An id of
    // 0 finds no page, so nothing is marked then.
    if (Page* p = Find(id); p && byTabs) p->reusedByNavigation = true;
    return id;
}

void PageCollection::SetLastChild(PageId opener, PageId child) {
    if (Page* p = Find(opener)) {
        p->lastChild = child;
        p->lastChildTime = clock_.Now();
    }
}

// ---- switching ----

int PageCollection::StepTarget(int step) const {
    const int n = Count();
    if (n == 0) return -1;
    int from = selected_;
    // Without a valid selection the start lies just outside the strip, so that step 1 reaches the
    // first tab and step -1 the last.
    if (from < 0 || from >= n) from = step >= 0 ? -1 : n;
    // The wider type keeps a large step from overflowing. The remainder keeps the sign of the
    // dividend, hence the correction below: from tab 0 of 4, step -1 gives -1 and then 3.
    const long long target = (static_cast<long long>(from) + step) % n;
    return static_cast<int>(target < 0 ? target + n : target);
}

int PageCollection::NumberTarget(int digit) const {
    if (digit < 0 || digit > 9) return -1;
    const int index = digit == 0 ? 9 : digit - 1;
    return index < Count() ? index : -1;
}

// ---- close commands ----

std::vector<PageId> PageCollection::CloseTargets(CloseScope scope, PageId reference) const {
    std::vector<PageId> out;
    const int ref = FindTab(reference);
    // The two sided scopes mean nothing without a reference tab and close nothing. AllButReference
    // goes on, and with a reference that has no tab it spares no page on that account.
    if ((scope == CloseScope::LeftOfReference || scope == CloseScope::RightOfReference) && ref < 0)
        return out;
    // Walking from the end yields the last tab first. With five tabs and reference 2,
    // RightOfReference yields the pages at 4 and 3, unless they are locked or already closing.
    for (int i = Count() - 1; i >= 0; --i) {
        const Page* p = tabPages_[i];
        if (p->locked || p->closing) continue;
        bool take = true;
        switch (scope) {
        case CloseScope::All:
            break;
        case CloseScope::AllButReference:
            take = p->id != reference;
            break;
        case CloseScope::LeftOfReference:
            take = i < ref;
            break;
        case CloseScope::RightOfReference:
            take = i > ref;
            break;
        case CloseScope::UnMarked:
            take = !p->Marked();
            break;
        }
        if (take) out.push_back(p->id);
    }
    return out;
}

std::vector<PageId> PageCollection::AlikeTargets(std::string_view text, bool byUrl) const {
    std::vector<PageId> out;
    for (int i = Count() - 1; i >= 0; --i) {
        const Page* p = tabPages_[i];
        if (p->locked || p->closing) continue;
        if (Contains(byUrl ? p->currentUrl : p->ShownTitle(), text)) out.push_back(p->id);
    }
    return out;
}

// ---- page window state ----

std::optional<int> PageCollection::ToggleLock(PageId id) {
    Page* p = Find(id);
    if (!p || p->Protected()) return std::nullopt;
    p->locked = !p->locked;
    // The flag has already flipped at this point. Only the image is left alone while the page
    // loads, so nullopt does not mean that the lock is unchanged.
    if (p->progress >= 0) return std::nullopt;
    if (p->locked) {
        p->savedTabImage = p->tabIcon;
        p->tabIcon = tabimg::Locked;
    } else {
        p->tabIcon = p->savedTabImage;
    }
    return p->tabIcon;
}

std::optional<int> PageCollection::ToggleMark(PageId id) {
    Page* p = Find(id);
    if (!p) return std::nullopt;
    // The mark has no flag of its own: it exists only as the Marked image in tabIcon, so storing
    // another image there removes it.
    if (p->Marked()) {
        p->tabIcon = p->savedTabImage;
    } else {
        p->savedTabImage = p->tabIcon;
        p->tabIcon = tabimg::Marked;
    }
    return p->tabIcon;
}

std::vector<PageId> PageCollection::MarkAlike(std::string_view text) {
    std::vector<PageId> out;
    for (int i = Count() - 1; i >= 0; --i) {
        Page* p = tabPages_[i];
        if (p->closing || !Contains(p->currentUrl, text)) continue;
        // This toggles, so a matching page that was already marked loses its mark and is still in
        // the returned list. Locked pages take part here, unlike in AlikeTargets.
        ToggleMark(p->id);
        out.push_back(p->id);
    }
    return out;
}

std::optional<int> PageCollection::SetProtected(PageId id, bool on) {
    Page* p = Find(id);
    // Setting the state a page already has must stop here; otherwise a second call would save the
    // Protected image over the one to be restored.
    if (!p || p->isProtected == on) return std::nullopt;
    p->isProtected = on;
    if (p->progress >= 0) return std::nullopt;
    if (on) {
        p->savedTabImage = p->tabIcon;
        p->tabIcon = tabimg::Protected;
    } else {
        p->tabIcon = p->savedTabImage;
    }
    return p->tabIcon;
}

bool PageCollection::NeedsPassword(PageId id) const {
    const Page* p = Find(id);
    return p && p->Protected() && !p->isActive && id != lastActivated_;
}

PageCollection::GateRefusal PageCollection::RefusePassword(PageId id) {
    GateRefusal result;
    lastActivated_ = id;
    // The next tab after the refused one that can be activated without another question:
    // protected pages would ask again, closing ones are about to go.
    const int n = Count();
    // A page without a tab gives -1, so the search starts at tab 0. Otherwise it begins right
    // after the refused tab and wraps round, and the last step lands on the refused tab itself,
    // which is skipped.
    const int start = std::max(FindTab(id), -1);
    for (int step = 1; step <= n; ++step) {
        const Page* p = tabPages_[(start + step) % n];
        if (p->id == id || p->Protected() || p->closing) continue;
        result.activate = p->id;
        return result;
    }
    result.openBlank = true;
    return result;
}

// ---- tab images ----

std::optional<int> PageCollection::TabImageFor(int image, int current, bool showRead,
                                               bool showFavIcon, int siteIcon) {
    // None becomes Read before the comparison, so a tab that already shows Read reports no change.
    if (showRead && image == tabimg::None) image = tabimg::Read;
    if (image == current) return std::nullopt;
    // Only the resting images give way to a site icon. With both options on, None over Loading3
    // first becomes Read (9) and then siteIcon 12; a siteIcon below 11 leaves it at 9. Loading,
    // lock and other state images pass through as they are.
    if (showFavIcon &&
        (image == tabimg::Unread || image == tabimg::Read || image == tabimg::None)) {
        if (IsSiteIcon(current)) return std::nullopt;
        if (IsSiteIcon(siteIcon)) image = siteIcon;
    }
    return image;
}

int PageCollection::ActivationImage(const Page& page, bool showRead, bool showFavIcon,
                                    int siteIcon) const {
    if (page.locked) return tabimg::Locked;
    if (page.Protected()) return tabimg::Protected;
    int image = page.tabIcon;
    // Images that activation makes obsolete, or that the options no longer allow, are reset to
    // None and sent through TabImageFor. Unread thus becomes Read when showRead is set and there
    // is no site icon to show.
    if (image == tabimg::Unread || (IsSiteIcon(image) && !showFavIcon) ||
        (image == tabimg::Read && !showRead))
        image = tabimg::None;
    return TabImageFor(image, page.tabIcon, showRead, showFavIcon, siteIcon).value_or(page.tabIcon);
}

std::optional<int> PageCollection::ApplyTabImage(PageId id, int image, bool showRead,
                                                 bool showFavIcon, int siteIcon) {
    Page* p = Find(id);
    if (!p) return std::nullopt;
    const auto shown = TabImageFor(image, p->tabIcon, showRead, showFavIcon, siteIcon);
    if (shown) p->tabIcon = *shown;
    return shown;
}

std::optional<int> PageCollection::RefreshOnActivation(PageId id, bool showRead, bool showFavIcon,
                                                       int siteIcon) {
    Page* p = Find(id);
    if (!p) return std::nullopt;
    // Negative progress lets the refresh run, for Stopped as well as Fresh. While a page loads,
    // only an Unread or Saved image is replaced, so the loading image is not wiped by switching to
    // the tab.
    if (p->tabIcon != tabimg::Unread && p->tabIcon != tabimg::Saved && p->progress >= 0)
        return std::nullopt;
    const int image = ActivationImage(*p, showRead, showFavIcon, siteIcon);
    if (image == p->tabIcon) return std::nullopt;
    p->tabIcon = image;
    return image;
}

std::optional<int> PageCollection::FinishLoad(PageId id, bool showRead, bool showFavIcon,
                                              int siteIcon) {
    Page* p = Find(id);
    // Only the three loading images are replaced, so a lock, mark or protection image stays in
    // place when the load ends.
    if (!p || p->tabIcon < tabimg::Loading1 || p->tabIcon > tabimg::Loading3) return std::nullopt;
    const int image = p->isActive ? tabimg::None : tabimg::Unread;
    return ApplyTabImage(id, image, showRead, showFavIcon, siteIcon);
}

int PageCollection::LoadingImage(int progress) {
    // Dividing by 34 gives exactly three steps: 0 to 33 is Loading1, 34 to 67 Loading2 and 68 to
    // 100 Loading3. A divisor of 33 would take 100 to image 4, which is Locked.
    return std::clamp(progress, 0, 100) / 34 + tabimg::Loading1;
}

// ---- texts ----

std::string PageCollection::TabText(int index, bool showIndex) const {
    if (index < 0 || index >= Count()) return {};
    const Page* p = tabPages_[index];
    // A fixed title is returned without its number even when showIndex is set. Otherwise index 2
    // with the title News gives 3-News.
    if (!p->fixedTitle.empty()) return Printable(p->fixedTitle);
    const std::string_view title = p->title.empty() ? kBlank : std::string_view(p->title);
    std::string text;
    if (showIndex) {
        text.reserve(title.size() + 12);
        text = std::to_string(index + 1);
        text += '-';
    }
    AppendPrintable(text, title);
    return text;
}

std::vector<PageCollection::WindowMenuEntry> PageCollection::WindowMenu(int menuSize) const {
    std::vector<WindowMenuEntry> out;
    const int n = std::min(Count(), kWindowMenuMaxEntries);
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Page* p = tabPages_[i];
        WindowMenuEntry entry;
        // The command encodes the tab index, so it is valid only for the strip order at the time
        // of this call. With the entry limit the commands run from 3072 to 3321.
        entry.command = kWindowMenuFirstCommand + i;
        const std::string& shown = p->ShownTitle();
        std::string text = Printable(shown.empty() ? kBlank : std::string_view(shown));
        // A width of 0 or less would leave every entry empty: such a width cuts nothing.
        if (menuSize > 0) text = CutUtf8(text, static_cast<std::size_t>(menuSize));
        entry.text = std::move(text);
        entry.isDefault = i == selected_;
        out.push_back(std::move(entry));
    }
    return out;
}

bool PageCollection::KeepsLastBlank(PageId id, int keepOnePage) const {
    const Page* p = Find(id);
    // The URL itself has to be about:blank; an empty URL is not enough here, although
    // FindReusableImpl then looks at the title.
    return keepOnePage == 1 && p && Count() == 1 && tabs_[0] == id && p->currentUrl == kBlank;
}

// ---- batch opening ----

std::optional<std::string> BatchOpener::Queue(const std::vector<std::string>& urls, int maxWins) {
    std::size_t take = urls.size();
    if (maxWins > 0) take = std::min(take, static_cast<std::size_t>(maxWins));
    if (take == 0) return std::nullopt;
    // At least one URL is taken at this point, so begin() + 1 stays within the list. URLs still
    // waiting from an earlier batch keep their place in front.
    pending_.insert(pending_.end(), urls.begin() + 1, urls.begin() + take);
    if (!pending_.empty()) running_ = true;
    return urls.front();
}

std::vector<std::string> BatchOpener::Tick(int interval) {
    std::vector<std::string> out;
    if (!running_) return out;
    // Limiting the count to the queue's size keeps pop_front off an empty queue. Eight URLs queued
    // without a limit leave seven here: with interval 0 one tick returns six and the next returns
    // one.
    const std::size_t n = std::min<std::size_t>(interval > 0 ? 1 : 6, pending_.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    // The tick that takes the last URL also ends the run. After Stop the queue is already empty,
    // so the next tick returns nothing and clears the flag here.
    if (pending_.empty()) running_ = false;
    return out;
}

bool BatchOpener::OpensOutside(std::string_view url) {
    return url.ends_with(".exe") || url.ends_with(".EXE");
}

} // namespace ravelo
