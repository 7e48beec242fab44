#pragma once
// The menu order record: the user's arrangement of one favorites folder, a binary value "Order"
// under the folder's key below kMenuOrderKey. The parser reads every field within the entry
// that holds it and never trusts a size or count; the writer produces records the parser (and
// the other browsers that keep this record) read back.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravelo {

class RegistryStore;

// The root folder's key; a subfolder's key adds "\" and its relative path with "\" separators.
inline constexpr std::string_view kMenuOrderKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\"
    "Favorites";
inline constexpr std::string_view kMenuOrderValue = "Order";

// Attributes an entry may carry.
inline constexpr std::uint16_t kOrderAttrFolder = 0x10, kOrderAttrSystemFolder = 0x14,
                               kOrderAttrFile = 0x20;

struct OrderEntry {
    std::uint32_t position = 0;
    std::uint16_t type = 0;
    std::uint16_t attributes = 0;
    std::string firstName; // UTF-8 when it was stored in UTF-16, else the stored bytes
    std::string longName;  // the name matched against the folder's entries
    // Attributes 0x20 or 0: a file entry; 0, 0x10 or 0x14: a folder entry (0 is both).
    bool MayBeFile() const { return attributes == kOrderAttrFile || attributes == 0; }
    bool MayBeFolder() const {
        return attributes == 0 || attributes == kOrderAttrFolder ||
               attributes == kOrderAttrSystemFolder;
    }
};

struct OrderRecord {
    std::uint32_t count = 0;         // as stored
    std::vector<OrderEntry> entries; // as stored, the ones that could be read
    // The order index: (position, index into entries) for every occupied position below count,
    // ascending; the first entry holding a position takes it, later ones are in no slot.
    std::vector<std::pair<std::uint32_t, std::size_t>> orderIndex;
};

// Reads as far as the data is sound; an empty record when even the header is missing.
OrderRecord ParseOrderRecord(std::span<const std::uint8_t> data);

struct OrderItem {
    std::string name; // file or folder name as on disk (UTF-8 or any bytes)
    bool folder = false;
};
// A record that lists `items` at positions 0, 1, ... in the given order.
std::vector<std::uint8_t> BuildOrderRecord(std::span<const OrderItem> items);

// The key of the folder with this relative path ("/" or "\" separators; "" is the root).
std::string MenuOrderKey(std::string_view relativePath);

// The folder's record from the registry; nullopt when there is none (or it is not binary).
std::optional<OrderRecord> ReadFolderOrder(const RegistryStore& registry,
                                           std::string_view relativePath);
bool WriteFolderOrder(RegistryStore& registry, std::string_view relativePath,
                      std::span<const OrderItem> items);
// Deletes the "Order" value of one folder (the side bar's "Reset Order").
bool ResetFolderOrder(RegistryStore& registry, std::string_view relativePath);
// Deletes kMenuOrderKey with all its subkeys ("&Reset Favorites Order").
bool ResetAllFolderOrders(RegistryStore& registry);

} // namespace ravelo
