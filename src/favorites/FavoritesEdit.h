#pragma once
// Changes the user makes to the favorites folder from the bars, the side bar and the dialogs:
// new shortcut files, renames, moves, deletions, new folders and copies to the startup folder.
// Every change stays inside the favorites folder: names are single entries (never "." or "..",
// never a path), and an entry whose folder resolves outside the root (a link out) is refused.
// Each call does its one change or nothing and reports which.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ravelo {

// Every backslash, slash, colon, asterisk, question mark, double quote, less-than and
// greater-than sign, vertical bar, carriage return and line feed becomes "_".
std::string CleanFavoriteName(std::string_view name);

// A name that can stand for one entry of a folder: not empty, not "." or "..", and without
// "/" or NUL.
bool IsEntryName(std::string_view name);

// True when `folder` is the root or a folder inside it, with every link on the way followed.
// Both must exist.
bool FolderInside(const std::filesystem::path& root, const std::filesystem::path& folder);

// True when `entry` is an entry name of a folder inside the root (FolderInside of its parent).
// The entry itself need not exist; a link entry counts by where it stands, not where it points.
bool EntryInside(const std::filesystem::path& root, const std::filesystem::path& entry);

// Writes folder / (CleanFavoriteName(name) + ".url") with a section "InternetShortcut" holding
// only `URL`, replacing such a file. Nothing for an empty or unusable name, an empty URL, a
// folder outside the root, or an existing entry of that name that is a link or a folder.
std::optional<std::filesystem::path> WriteFavoriteFile(const std::filesystem::path& root,
                                                       const std::filesystem::path& folder,
                                                       std::string_view name, std::string_view url);

// Renames the entry (file or folder) to newName in the same folder; the name must be an entry
// name and free. Returns the new path.
std::optional<std::filesystem::path> RenameFavorite(const std::filesystem::path& root,
                                                    const std::filesystem::path& entry,
                                                    std::string_view newName);

class RegistryStore;

// RenameFavorite, and when the entry's folder has an order record, the record is written again
// with the new name in the old one's place, so the entry keeps its place in the menus.
std::optional<std::filesystem::path>
RenameFavoriteKeepingPlace(const std::filesystem::path& root, const std::filesystem::path& entry,
                           std::string_view newName, RegistryStore* registry, bool showHidden);

// Moves the entry one place up (step -1) or down (+1) in its folder's menu order and writes the
// folder's order record with the whole arranged order. False at either end or when the record
// cannot be written.
bool MoveInFolderOrder(const std::filesystem::path& root, const std::filesystem::path& entry,
                       int step, RegistryStore& registry, bool showHidden);

// Moves the entry into `folder` (the root or a folder inside it) under its own name. A folder
// is never moved into itself or below itself; an existing entry of that name is never replaced.
std::optional<std::filesystem::path> MoveFavorite(const std::filesystem::path& root,
                                                  const std::filesystem::path& entry,
                                                  const std::filesystem::path& folder);

// Deletes a favorite file or a folder with everything in it (a link is removed, never what it
// points to). The root itself is never deleted.
bool DeleteFavorite(const std::filesystem::path& root, const std::filesystem::path& entry);

// Makes the folder parent / name. Returns its path.
std::optional<std::filesystem::path> NewFavoritesFolder(const std::filesystem::path& root,
                                                        const std::filesystem::path& parent,
                                                        std::string_view name);

// Copies a favorite file (a regular file of at most 1 MB) into `folder` under its own name,
// replacing an older copy there, through the atomic rewrite. Returns the copy's path.
std::optional<std::filesystem::path> CopyFavoriteInto(const std::filesystem::path& file,
                                                      const std::filesystem::path& folder);

} // namespace ravelo
