/*
 * Builds the list of group file names from the order file and a folder scan, and derives group
 * names and menu texts from it. LoadGroupList reads the order file through ParseGroupOrder and
 * then appends files found only by the scan; GroupOrderText and WriteGroupOrder store a list in
 * the same CR LF form. No state is kept between calls, so a caller holds the list and passes it
 * back in.
 */
#include "groups/GroupList.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <unordered_set>

#include "base/AsciiText.h"
#include "base/AtomicFile.h"
#include "favorites/FavoritesMenu.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// "order.txt" is a short list; a larger file is not read.
constexpr std::size_t kMaxOrderFileSize = std::size_t{4} << 20;

} // namespace

bool IsSafeGroupFileName(std::string_view fileName) {
    if (fileName.empty() || fileName.size() > kMaxGroupFileName) return false;
    if (fileName == "." || fileName == "..") return false;
    // The length 3 is given because the literal contains a NUL; without it the set would end
    // before that byte and a name with a NUL would pass.
    return fileName.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsValidGroupName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("\\/:*?\"<>|\r\n\0", 12)) == std::string_view::npos;
}

std::vector<std::string> ParseGroupOrder(std::string_view text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string_view::npos) break; // a last line without its end is not taken
        const std::string_view line = text.substr(pos, end - pos);
        if (line.empty()) break;
        if (IsSafeGroupFileName(line)) names.emplace_back(line);
        pos = end + 2;
    }
    return names;
}

std::string GroupOrderText(const std::vector<std::string>& fileNames) {
    std::string text;
    for (const std::string& name : fileNames) {
        text += name;
        text += "\r\n";
    }
    return text;
}

bool WriteGroupOrder(const fs::path& folder, const std::vector<std::string>& fileNames) {
    return WriteFileAtomically(folder / kGroupOrderFile, GroupOrderText(fileNames), 0644);
}

std::vector<std::string> LoadGroupList(const fs::path& folder) {
    std::vector<std::string> list;
    std::string text;
    if (ReadRegularFile(folder / kGroupOrderFile, text, kMaxOrderFileSize))
        list = ParseGroupOrder(text);
    if (list.size() > kMaxGroups) list.resize(kMaxGroups);
    // A file is added from the scan when the order file did not give its name (a name taken
    // whole, not a piece of a longer line).
    std::unordered_set<std::string> named(list.begin(), list.end());
    std::error_code ec;
    // A missing folder sets ec and skips the loop, so the order file's names are still returned.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    std::size_t visited = 0;
    for (; !ec && it != fs::directory_iterator() && visited < kMaxScannedGroupFiles &&
           list.size() < kMaxGroups;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!EndsWithNoCase(name, kGroupExtension) || !IsSafeGroupFileName(name)) continue;
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        // Files the order file already named count here too: when 255 of them are visited first, a
        // new file behind them is not added.
        ++visited;
        if (named.insert(name).second) list.push_back(name);
    }
    return list;
}

std::string GroupTimeStampName(const std::tm& local) {
    char buffer[64];
    // tm_mon counts from 0, so 5 March, 14:07:09 gives "03_05-14.07.09".
    std::snprintf(buffer, sizeof buffer, "%02d_%02d-%02d.%02d.%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

std::string NewGroupName(const std::vector<std::string>& taken, std::string_view base) {
    const auto free = [&](const std::string& name) {
        return std::find(taken.begin(), taken.end(), name) == taken.end();
    };
    std::string name(base);
    // Names are compared byte for byte: with "News" and "News (1)" taken, n = 1 fails and n = 2
    // gives "News (2)".
    for (std::size_t n = 1; !free(name); ++n)
        name = std::string(base) + " (" + std::to_string(n) + ")";
    return name;
}

std::string GroupNameOfFile(std::string_view fileName) {
    // The ending is cut by length, not checked: "News.cgp" gives "News", and a name under 4 bytes
    // gives an empty text.
    return std::string(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
}

std::string GroupMenuText(std::size_t index, std::string_view fileName, int menuSize) {
    char number[32];
    // Index 0 gives "01. " and index 99 gives "100. "; menuSize is applied to the name alone,
    // before the number is put in front.
    std::snprintf(number, sizeof number, "%02zu. ", index + 1);
    return number + ShortenMenuText(GroupNameOfFile(fileName), menuSize);
}

std::string GroupMemberMenuText(std::string_view name, int menuSize) {
    return ShortenMenuText(name, menuSize);
}

} // namespace ravelo
