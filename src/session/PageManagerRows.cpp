/*
 * Builds the page manager's rows from session files, open tabs and the closed-page ring, and
 * writes an edited list back to the ring. Closed pages are listed newest first, while their file
 * and the ring's pushes run oldest first, so the order is turned round on the way in and out.
 */
#include "session/PageManagerRows.h"

#include <algorithm>

namespace ravelo {

std::vector<ManagerRow> LastVisitingRows(const IniFile& lastVisit) {
    std::vector<ManagerRow> rows;
    for (SessionRow& r : ReadSessionRows(lastVisit)) {
        ManagerRow row;
        row.title = std::move(r.name);
        row.url = std::move(r.url);
        row.image = r.state;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ManagerRow> LastClosedRows(const IniFile& lastClose) {
    std::vector<ManagerRow> rows;
    for (ClosedPage& page : ReadClosedPages(lastClose)) {
        ManagerRow row;
        row.title = std::move(page.title);
        row.url = std::move(page.url);
        rows.push_back(std::move(row));
    }
    // The file numbers its oldest page 0.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<ManagerRow> CurrentVisitingRows(const std::vector<OpenTab>& tabs) {
    std::vector<ManagerRow> rows;
    for (const OpenTab& tab : tabs) {
        if (!tab.hasView || tab.url.empty() || tab.closing) continue;
        ManagerRow row;
        // A fixed title takes precedence over the page's own.
        row.title = tab.fixedTitle.empty() ? tab.title : tab.fixedTitle;
        row.url = tab.url;
        row.image = tab.tabImage;
        row.page = tab.page;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ManagerRow> CurrentClosedRows(const ClosedPages& ring) {
    std::vector<ManagerRow> rows;
    for (int slot : ring.SlotsNewestFirst()) {
        ManagerRow row;
        row.title = ring.Title(slot);
        row.url = ring.Url(slot);
        rows.push_back(std::move(row));
    }
    return rows;
}

void ReplaceRing(ClosedPages& ring, const std::vector<ManagerRow>& rows) {
    ring.Clear();
    // Goes from the bottom up because the last push becomes the newest entry. Of 25 rows the
    // bottom two are pushed first and drop out, leaving the top 23.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        ring.Push(it->url, it->title);
}

} // namespace ravelo
