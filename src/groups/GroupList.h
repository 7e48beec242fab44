#pragma once
// The group list (file names with ".cgp" in the user's order), "order.txt", group names and the
// texts the Groups menus show.
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

inline constexpr std::string_view kGroupOrderFile = "order.txt";
inline constexpr std::string_view kGroupExtension = ".cgp";
// Group commands run from 24576 and 24832, 256 numbers each: no more groups than that.
inline constexpr std::size_t kMaxGroups = 256;
// The folder scan visits at most this many group files.
inline constexpr std::size_t kMaxScannedGroupFiles = 255;
// A line of "order.txt" longer than a file name is not a group name.
inline constexpr std::size_t kMaxGroupFileName = 259;

// The names of "order.txt": each text ended by CR LF, from the start; the reading stops at the
// first empty line or at a last line without its line end. A line that could name a file outside
// the group folder (a path separator, ".", "..", a NUL byte) or is longer than a file name is
// passed over.
std::vector<std::string> ParseGroupOrder(std::string_view text);
// Each name followed by CR LF.
std::string GroupOrderText(const std::vector<std::string>& fileNames);
// Rewrites "order.txt" in the folder with these file names (atomically).
bool WriteGroupOrder(const std::filesystem::path& folder,
                     const std::vector<std::string>& fileNames);

// The order file's names first, then the "*.cgp" files of the folder that it does not name, in
// the file system's order (at most 255 visited); names whose file is gone stay. At most
// kMaxGroups names.
std::vector<std::string> LoadGroupList(const std::filesystem::path& folder);

// A file name taken from outside (order file, settings) that stays inside the group folder.
bool IsSafeGroupFileName(std::string_view fileName);
// Whether a name typed for a new or renamed group may become its file name: not empty, none of
// \ / : * ? " < > | CR LF (the characters the message names), not "." or "..", no NUL byte.
bool IsValidGroupName(std::string_view name);

// "%02d_%02d-%02d.%02d.%02d" of month, day, hour, minute, second.
std::string GroupTimeStampName(const std::tm& local);

// `base` when no name of `taken` equals it, else `base` + " (n)" for the first n from 1 free.
std::string NewGroupName(const std::vector<std::string>& taken, std::string_view base);

// A file name without its last 4 characters (".cgp").
std::string GroupNameOfFile(std::string_view fileName);

// "%02d. " of index + 1, then the group name shortened by the menu text rule.
std::string GroupMenuText(std::size_t index, std::string_view fileName, int menuSize);
// A member's name shortened by the menu text rule.
std::string GroupMemberMenuText(std::string_view name, int menuSize);

} // namespace ravelo
