#pragma once
// The decisions of opening favorites: one favorite in the active or a new page window, a whole
// folder as a batch, the "Add URL Here..." file, and the "Reset Favorites Order" question.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "favorites/FavoriteFile.h"

namespace ravelo {

enum class FavoriteOpenAction {
    Nothing,        // no address could be had
    Outside,        // taken by the outside handlers
    NavigateActive, // the active page navigates; download bits and command are not applied
    NewWindow,      // a new page window with the bits (when not -1) and the queued command
};

struct FavoriteOpenDecision {
    FavoriteOpenAction action = FavoriteOpenAction::Nothing;
    FavoriteTarget target;
};

struct FavoriteOpenContext {
    bool hasActivePage = false;
    bool favInNewWindow = true;
    bool ctrlHeld = false;
    // Offers the address to the outside handlers (may rewrite it); true when taken.
    bool (*handleOutside)(std::string& address, void* data) = nullptr;
    void* handleOutsideData = nullptr;
};

FavoriteOpenDecision DecideOpenFavorite(const FavoriteTarget& target,
                                        const FavoriteOpenContext& context);

// The addresses "Open All URL" opens for a folder: its own files (no subfolders, hidden and
// non-regular entries skipped) in enumeration order; ".url" gives its URL, any other file is
// read as a shell link and skipped when that fails. Empty addresses are skipped.
std::vector<std::string> FolderBatchAddresses(const std::filesystem::path& folder);

// The "Add to Favorite" dialog's rules.
// The name shown first: the title, or for a title in URL form the part after its last "/" or
// "\" when that is not empty; cleaned with CleanFavoriteName.
std::string AddFavoriteInitialName(std::string_view title);
// The Property value of the six boxes is DefaultPropertyOf of view/DownloadOptions.h.
// Writes folder + CleanFavoriteName(name) + ".url" (FavoritesEdit.h); nullopt when the name is
// empty or the file could not be written, else the file written.
std::optional<std::filesystem::path> AddUrlHere(const std::filesystem::path& folder,
                                                std::string_view name, std::string_view url,
                                                std::optional<int> property,
                                                std::optional<int> autoRunCmd);

// "Do you want to " + the menu text up to any "(" (without "&" and the accelerator) + " ?".
std::string ResetOrderQuestion(std::string_view prefix, std::string_view menuText);

} // namespace ravelo
