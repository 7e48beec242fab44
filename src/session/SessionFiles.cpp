/*
 * Reads and writes numbered ini entries for closed pages and sessions, and times the snapshots of
 * the running session. Writers number from 0 without gaps, because the readers count up and stop
 * at the first entry that lacks its deciding key. That key is the name for closed pages and the
 * URL for sessions. Both closed-page readers share one loop, so they accept the same entries.
 */
#include "session/SessionFiles.h"

#include <utility>

namespace ravelo {

namespace {

// A missing key reads as the default; a default that no stored value can equal (values never
// hold control characters) tells a missing key from an empty one.
constexpr std::string_view kMissing = "\x01";

std::string Read(const IniFile& file, std::string_view section, const std::string& key) {
    return file.GetString(section, key, kMissing, kSessionValueBuffer);
}

// Missing and empty both count as not present; callers that keep such a value must turn the
// sentinel into "" themselves.
bool Present(const std::string& value) {
    return !value.empty() && value != kMissing;
}

// Algorithm shared by the ring and the page manager: name<i> decides whether an entry exists,
// and an entry without a URL is the last one.
template <class Take> void ForEachClosed(const IniFile& file, Take&& take) {
    // With name0, url0, name1 and name2 in the file but no url1, two entries are taken, the second
    // with an empty URL, and name2 is not reached.
    for (int i = 0;; ++i) {
        const std::string n = std::to_string(i);
        std::string name = Read(file, kLastCloseSection, "name" + n);
        if (!Present(name)) return;
        std::string url = Read(file, kLastCloseSection, "url" + n);
        const bool last = !Present(url);
        // Keeps the sentinel from leaking out as a URL.
        if (url == kMissing) url.clear();
        take(std::move(url), std::move(name));
        if (last) return;
    }
}

} // namespace

// Pushing in file order makes the highest number the newest entry.
void LoadClosedPages(ClosedPages& ring, const IniFile& file) {
    ForEachClosed(file, [&](std::string url, std::string name) {
        ring.Push(std::move(url), std::move(name));
    });
}

std::vector<ClosedPage> ReadClosedPages(const IniFile& file) {
    std::vector<ClosedPage> out;
    ForEachClosed(file, [&](std::string url, std::string name) {
        out.push_back({std::move(url), std::move(name)});
    });
    return out;
}

bool SaveClosedPages(const ClosedPages& ring, IniFile& file) {
    IniEntries entries;
    int i = 0;
    // OldestFirst returns copies, so moving the strings out leaves the ring untouched.
    for (ClosedPage& page : ring.OldestFirst()) {
        const std::string n = std::to_string(i++);
        entries.emplace_back("name" + n, std::move(page.title));
        entries.emplace_back("url" + n, std::move(page.url));
    }
    return file.WriteSection(kLastCloseSection, entries);
}

std::vector<SessionRow> SessionRows(const std::vector<SessionPage>& tabs) {
    std::vector<SessionRow> rows;
    rows.reserve(tabs.size());
    for (const SessionPage& tab : tabs) {
        if (!tab.hasView || tab.url.empty() || tab.closing || tab.url == "about:blank") continue;
        rows.push_back(
            {tab.tabImage, tab.fixedTitle.empty() ? tab.title : tab.fixedTitle, tab.url});
    }
    return rows;
}

IniEntries SessionEntries(const std::vector<SessionRow>& rows) {
    IniEntries entries;
    // Three entries for each row.
    entries.reserve(rows.size() * 3);
    // Numbers follow the filtered rows, not the tabs, so a skipped tab leaves no gap that would
    // end reading early.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string n = std::to_string(i);
        entries.emplace_back("state" + n, std::to_string(rows[i].state));
        entries.emplace_back("name" + n, rows[i].name);
        entries.emplace_back("url" + n, rows[i].url);
    }
    return entries;
}

bool SaveSession(const std::vector<SessionPage>& tabs, IniFile& file) {
    return file.WriteSection(kSessionSection, SessionEntries(SessionRows(tabs)));
}

std::vector<SessionRow> ReadSessionRows(const IniFile& file) {
    std::vector<SessionRow> rows;
    for (int i = 0;; ++i) {
        const std::string n = std::to_string(i);
        std::string url = Read(file, kSessionSection, "url" + n);
        // A row without a URL ends the list, even if its name or state is there.
        if (!Present(url)) break;
        std::string name = Read(file, kSessionSection, "name" + n);
        if (name == kMissing) name.clear();
        rows.push_back(
            {file.GetInt(kSessionSection, "state" + n, 0), std::move(name), std::move(url)});
    }
    return rows;
}

SnapshotTicker::Tick SnapshotTicker::OnTick(bool shownNotMinimized, bool active,
                                            bool sessionDirty) {
    Tick tick;
    // Returns before the counter moves, so a hidden window resumes at the same count.
    if (!shownNotMinimized) return tick;
    if (counter_ % 2 == 0 && active) {
        tick.refreshCommands = true;
        // The last count, 40, is even, so this branch can reach it. If the window is inactive or
        // the session unchanged at that tick, the next chance comes 41 counted ticks later.
        tick.takeSnapshot = counter_ == kCycle - 1 && sessionDirty;
    }
    // Advances on inactive ticks too. As 40 wraps to 0, two even counts follow each other there.
    counter_ = (counter_ + 1) % kCycle;
    return tick;
}

} // namespace ravelo
