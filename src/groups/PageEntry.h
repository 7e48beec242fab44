#pragma once
// One page of a group: what the menus list, the dialogs edit and a group opens.
#include <string>

namespace ravelo {

struct PageEntry {
    std::string name;  // title shown for the page
    std::string url;   // the address
    bool state = true; // checked: opened with the group
    int download = -1; // download-control bits for the page window, -1 for none

    bool operator==(const PageEntry&) const = default;
};

} // namespace ravelo
