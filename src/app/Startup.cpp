#include "app/Startup.h"

#include "base/AsciiText.h"

#include "base/IniFile.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace ravelo {

FirstPagesAction DecideFirstPages(const FirstPagesInput& in) {
    if (in.hasFileArgument) return FirstPagesAction::OpenFileArgument;
    if (in.firstInstance && in.running == 1) return FirstPagesAction::CrashRecovery;
    switch (in.startupMode) {
    case 0:
        return FirstPagesAction::BlankPage;
    case 1:
        return FirstPagesAction::HomePage;
    case 2:
        return in.lastVisitHasUrl0 ? FirstPagesAction::LastVisitDialog : FirstPagesAction::Nothing;
    case 3:
        return FirstPagesAction::LastVisitDirect;
    case 4:
        return FirstPagesAction::StartupFavorites;
    case 5:
        return FirstPagesAction::StartupGroup;
    default:
        return FirstPagesAction::Nothing;
    }
}

bool PostsKeepOneBlankPage(int keepOnePage, int startupMode) {
    return keepOnePage == 1 && startupMode != 0 && startupMode != 6;
}

bool IsUrlShortcut(std::string_view text) {
    return EndsWithNoCase(text, ".url");
}

std::string ReadShortcutUrl(const std::filesystem::path& file) {
    return IniFile(file).GetString("InternetShortcut", "URL", "", 2048);
}

std::string ResolveOpenArgument(const std::string& arg) {
    return IsUrlShortcut(arg) ? ReadShortcutUrl(arg) : arg;
}

void RecoverCrashedSession(const std::filesystem::path& userFolder) {
    std::error_code ec;
    std::filesystem::remove(userFolder / "LastVisit.ini", ec);
    std::filesystem::rename(userFolder / "Visiting.ini", userFolder / "LastVisit.ini", ec);
}

std::vector<LastVisitPage> ReadLastVisitPages(const std::filesystem::path& lastVisitFile) {
    IniFile ini(lastVisitFile);
    std::vector<LastVisitPage> pages;
    // A missing key reads as the default; a sentinel that no stored URL can equal tells them apart.
    static constexpr std::string_view kMissing = "\x01missing";
    for (int i = 0;; ++i) {
        const std::string n = std::to_string(i);
        std::string url = ini.GetString("LastVisit", "url" + n, kMissing, 2048);
        if (url == kMissing) break;
        pages.push_back({std::move(url), ini.GetInt("LastVisit", "state" + n, 0) == 4});
    }
    return pages;
}

} // namespace ravelo
