#pragma once
// The engine as one page view sees it: the few operations the view's rules call on the page it
// shows. The shell implements it on the real engine; tests use a fake. Every call is made on the
// user-interface thread; a failure leaves the page as it was and answers the empty value.
#include <optional>
#include <string>
#include <vector>

namespace ravelo {

// One entry of the engine's travel log, or of the view's own history.
struct HistoryEntry {
    std::string title;
    std::string url;
};

// The engine's back/forward list, when it keeps one.
class TravelLog {
  public:
    virtual ~TravelLog() = default;
    // Entries behind the current one, nearest first (at most max).
    virtual std::vector<HistoryEntry> Back(int max) const = 0;
    // Entries ahead of the current one, nearest first (at most max).
    virtual std::vector<HistoryEntry> Ahead(int max) const = 0;
    // Goes to the entry offset steps away (negative: back).
    virtual void GoToOffset(int offset) = 0;
};

// Commands the engine carries out itself (clipboard, dialogs of its own).
enum class EngineCommand {
    Copy,
    Cut,
    Paste,
    SelectAll,
    Find,
    SaveAs,   // with the save dialog
    SaveHtml, // the source only
    PageSetup,
    Properties,
};

// What focusIsTextField answers.
enum class TextField { None = 0, Input = 1, TextArea = 2 };

// A link in the page: its target and its text.
struct PageLink {
    std::string url;
    std::string text;
};

class EnginePage {
  public:
    virtual ~EnginePage() = default;

    // Navigation (asynchronous: the events follow).
    virtual void Navigate(const std::string& url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    // 0 normal, 1 if expired, 3 completely (bypassing the cache).
    virtual void Refresh(int level) = 0;

    // Where the page is: location URL and name (title); "" when there is none.
    virtual std::string LocationUrl() const = 0;
    virtual std::string LocationName() const = 0;
    // The page is loading.
    virtual bool Busy() const = 0;
    // The page has a document yet (a window made only for a download has none).
    virtual bool HasDocument() const = 0;
    // The page's own history length (window.history.length).
    virtual int HistoryLength() const = 0;
    // The engine's travel log, or nullptr when it offers none (the view then keeps its own).
    virtual TravelLog* Log() = 0;

    // The target of the innermost link containing the point (client coordinates), or "".
    virtual std::string LinkAtPoint(int x, int y) const = 0;
    // The link under the mouse cursor, if any.
    virtual std::optional<PageLink> LinkUnderCursor() const = 0;
    virtual TextField FocusIsTextField() const = 0;
    // The document's protocol name ("" without a document).
    virtual std::string DocumentProtocol() const = 0;

    // Runs a script of the program's own in the page (it runs even while page scripts are off).
    virtual void RunScript(const std::string& script) = 0;
    virtual void Exec(EngineCommand command) = 0;

    // The download-control bits the page answers with (0x10 images, 0x20 videos, 0x40 sounds,
    // 0x80 no scripts, 0x100 no Java, 0x200 no ActiveX, 0x400 no ActiveX downloads). They hold
    // for everything the page loads from now on; what is already shown stays until a reload.
    virtual void SetDownloadControl(int bits) = 0;
};

} // namespace ravelo
