#include "app/Startup.h"

#include "base/AsciiText.h"

#include "base/AtomicFile.h"
#include "base/IniFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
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

namespace {

// Whether the file can be read to its end (or far enough for any shortcut).
bool Readable(const std::filesystem::path& file) {
    std::error_code ec;
    // Only a regular file: opening a pipe would wait for a writer.
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return false;
    constexpr std::streamsize kEnough = 1 << 20;
    std::array<char, 4096> buffer;
    std::streamsize total = 0;
    while (total < kEnough && in.read(buffer.data(), buffer.size()))
        total += in.gcount();
    return !in.bad();
}

} // namespace

std::optional<std::string> ReadShortcutUrl(const std::filesystem::path& file) {
    if (!Readable(file)) return std::nullopt;
    return IniFile(file).GetString("InternetShortcut", "URL", "", 2048);
}

std::optional<std::string> ResolveOpenArgument(const std::string& arg) {
    if (IsUrlShortcut(arg)) return ReadShortcutUrl(arg);
    return arg;
}

void RecoverCrashedSession(const std::filesystem::path& userFolder) {
    // One rename replaces the old session, so a crash here leaves one of the two complete. With
    // no snapshot the last session stays: it is what an interrupted recovery moved there.
    const std::filesystem::path visiting = userFolder / "Visiting.ini";
    if (IsMissingFile(visiting)) return;
    std::error_code ec;
    std::filesystem::rename(visiting, userFolder / "LastVisit.ini", ec);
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
