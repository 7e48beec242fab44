#pragma once
// The three files of closed pages and sessions, in the user folder:
//   LastClose.ini  [LastClose]  name<i>, url<i>            oldest closed page first
//   LastVisit.ini  [LastVisit]  state<i>, name<i>, url<i>  tab order, written at an orderly exit
//   Visiting.ini   [LastVisit]  the same, the snapshot of the running session
// Values are read with at most 2047 bytes; every reader stops at the first number whose key is
// missing or empty. Each save replaces its section in one atomic rewrite of the file.
#include <string>
#include <string_view>
#include <vector>

#include "base/IniFile.h"
#include "session/ClosedPages.h"

namespace ravelo {

inline constexpr std::string_view kLastCloseFile = "LastClose.ini";
inline constexpr std::string_view kLastVisitFile = "LastVisit.ini";
inline constexpr std::string_view kVisitingFile = "Visiting.ini";
inline constexpr std::string_view kLastCloseSection = "LastClose";
inline constexpr std::string_view kSessionSection = "LastVisit";
// Values are read into buffers of this size (the terminating zero included).
inline constexpr std::size_t kSessionValueBuffer = 2048;
// The tab image of a locked page; a session entry with this state comes back locked.
inline constexpr int kLockedState = 4;

// The ring from LastClose.ini, appended to what it holds (empty at start): a file of more than
// 23 entries leaves its last 23.
void LoadClosedPages(ClosedPages& ring, const IniFile& file);
// Replaces section LastClose by the ring's entries, oldest first; an empty ring removes it.
bool SaveClosedPages(const ClosedPages& ring, IniFile& file);
// The closed pages of LastClose.ini, oldest first, read by the same rules as LoadClosedPages
// but without the limit of the ring.
std::vector<ClosedPage> ReadClosedPages(const IniFile& file);

// What the session snapshot needs to know of one tab.
struct SessionPage {
    bool hasView = true;
    bool closing = false;
    std::string url; // the view's current URL
    int tabImage = -1;
    std::string title;
    std::string fixedTitle;
};

struct SessionRow {
    int state = 0; // the tab image number
    std::string name;
    std::string url;
    bool operator==(const SessionRow&) const = default;
};

// The rows a session file records for these tabs (in tab order): a tab without a view, with an
// empty URL, a closing view or exactly "about:blank" is left out; the name is the fixed title
// when there is one, else the title.
std::vector<SessionRow> SessionRows(const std::vector<SessionPage>& tabs);
// The key=value entries of section LastVisit for the rows: state<n>, name<n>, url<n>.
IniEntries SessionEntries(const std::vector<SessionRow>& rows);
// SessionRows written to `file`'s section LastVisit in one rewrite; false when it failed.
bool SaveSession(const std::vector<SessionPage>& tabs, IniFile& file);
// The rows of a session file: stop at the first url<i> missing or empty; state<i> reads 0 when
// missing, name<i> "" when missing.
std::vector<SessionRow> ReadSessionRows(const IniFile& file);

// The status timer's tick counter of the session snapshot: it runs 0 ... 40 and back to 0, and
// stands still while the main window is hidden or minimized.
class SnapshotTicker {
  public:
    static constexpr int kCycle = 41;
    struct Tick {
        bool refreshCommands = false; // even count while the window is active
        bool takeSnapshot = false;    // moreover the count is 40 and the session changed
    };
    Tick OnTick(bool shownNotMinimized, bool active, bool sessionDirty);
    int Counter() const { return counter_; }

  private:
    int counter_ = 0;
};

} // namespace ravelo
