#pragma once
// The rows of the page manager's four lists and what its OK and open actions do with them,
// without the dialog: page 0 the last session (LastVisit.ini), page 1 the last run's closed
// pages (LastClose.ini), page 2 the open windows, page 3 the closed-page ring.
#include <cstdint>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "session/ClosedPages.h"
#include "session/SessionFiles.h"

namespace ravelo {

enum class ManagerPage { LastVisiting = 0, LastClosed = 1, CurrentVisiting = 2, CurrentClosed = 3 };

struct ManagerRow {
    std::string title;
    std::string url;
    int image = -1;         // a tab image; -1 shows none
    bool checked = false;   // the row's check box
    std::uint32_t page = 0; // page 2: the page window the row stands for
    bool operator==(const ManagerRow&) const = default;
};

// Page 0: one row per entry of the session file, with its state as image.
std::vector<ManagerRow> LastVisitingRows(const IniFile& lastVisit);
// Page 1: the closed pages of the file, newest first, without images.
std::vector<ManagerRow> LastClosedRows(const IniFile& lastClose);

// What page 2 needs of one tab.
struct OpenTab {
    std::uint32_t page = 0;
    bool hasView = true;
    bool closing = false;
    std::string url;
    int tabImage = -1;
    std::string title;
    std::string fixedTitle;
};
// Page 2: one row per tab with a view, a URL and not closing ("about:blank" included).
std::vector<ManagerRow> CurrentVisitingRows(const std::vector<OpenTab>& tabs);
// Page 3: the ring, newest first.
std::vector<ManagerRow> CurrentClosedRows(const ClosedPages& ring);

// A row of pages 0, 1 and 3 opens its page locked when its image is the locked one.
inline bool OpensLocked(const ManagerRow& row) {
    return row.image == kLockedState;
}
// OK on page 3: the ring becomes the list, its first row the newest entry.
void ReplaceRing(ClosedPages& ring, const std::vector<ManagerRow>& rows);

} // namespace ravelo
