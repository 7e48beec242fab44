#pragma once
// Decisions of start-up that need no window: which first pages a start opens, crash recovery of
// the session files, and reading ".url" shortcuts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

enum class FirstPagesAction {
    OpenFileArgument, // the command line named a URL or file
    CrashRecovery,    // last run ended abnormally: offer its pages
    BlankPage,        // mode 0
    HomePage,         // mode 1
    LastVisitDialog,  // mode 2 with a recorded session
    LastVisitDirect,  // mode 3
    StartupFavorites, // mode 4
    StartupGroup,     // mode 5
    Nothing,          // mode 6, mode 2 without a session, unknown modes
};

struct FirstPagesInput {
    bool hasFileArgument = false;
    bool firstInstance = true;
    int running = 0;     // `Running` as read at start
    int startupMode = 2; // `StartupMode`
    bool lastVisitHasUrl0 = false;
};

FirstPagesAction DecideFirstPages(const FirstPagesInput& in);

// `KeepOnePage` posts a blank page after start-up unless the mode opens a blank page itself or
// nothing at all.
bool PostsKeepOneBlankPage(int keepOnePage, int startupMode);

// True when `text` ends in ".url" in any case.
bool IsUrlShortcut(std::string_view text);

// The URL of a ".url" shortcut file: "" when the key is missing, nothing when the file is
// missing or cannot be read (a folder, a device or a pipe is not read at all).
std::optional<std::string> ReadShortcutUrl(const std::filesystem::path& file);

// The text a file argument or hand-off opens: a shortcut is replaced by the URL inside it.
// Nothing when the shortcut cannot be read: then nothing is opened.
std::optional<std::string> ResolveOpenArgument(const std::string& arg);

// Crash recovery: Visiting.ini becomes LastVisit.ini (which stays as it is without one).
void RecoverCrashedSession(const std::filesystem::path& userFolder);

struct LastVisitPage {
    std::string url;
    bool locked = false;
};

// The pages of section LastVisit: "url0", "url1", ... up to the first missing key; a page whose
// "state<i>" is 4 was locked.
std::vector<LastVisitPage> ReadLastVisitPages(const std::filesystem::path& lastVisitFile);

} // namespace ravelo
