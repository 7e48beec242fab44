#include "favorites/MenuOrder.h"

#include <algorithm>

#include "favorites/Utf16Text.h"
#include "platform/RegistryStore.h"

namespace ravelo {

namespace {

// Reads inside [begin, end) of the data only.
struct Bounded {
    std::span<const std::uint8_t> d;
    std::size_t end;
    bool Has(std::size_t at, std::size_t n) const { return at <= end && n <= end - at; }
    std::uint32_t U32(std::size_t at) const {
        return d[at] | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
               (std::uint32_t(d[at + 3]) << 24);
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
    }
    // A zero-terminated 8-bit name from `at`; an unterminated one runs to the end. `at` moves
    // past the terminator.
    std::string Narrow(std::size_t& at) const {
        const std::size_t from = at;
        while (at < end && d[at] != 0)
            ++at;
        std::string s(d.begin() + from, d.begin() + at);
        if (at < end) ++at;
        return s;
    }
    // The same for UTF-16 units; `raw` receives the name's bytes.
    std::string Wide(std::size_t& at, std::vector<std::uint8_t>* raw = nullptr) const {
        const std::size_t from = at;
        while (Has(at, 2) && (d[at] != 0 || d[at + 1] != 0))
            at += 2;
        const auto bytes = d.subspan(from, at - from);
        if (raw) raw->assign(bytes.begin(), bytes.end());
        if (Has(at, 2))
            at += 2;
        else
            at = end;
        return Utf16LeToUtf8(bytes);
    }
};

bool HasPair0304(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0x03 && bytes[i + 1] == 0x04) return true;
    return false;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// The 8-bit short name written beside a long name: printable ASCII only, never empty.
std::string ShortName(std::string_view name) {
    std::string s;
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        s += (b > 0x20 && b < 0x7F) ? c : '_';
        if (s.size() == 12) break;
    }
    return s.empty() ? "_" : s;
}

} // namespace

OrderRecord ParseOrderRecord(std::span<const std::uint8_t> data) {
    OrderRecord rec;
    const Bounded whole{data, data.size()};
    if (!whole.Has(0, 20)) return rec;
    rec.count = whole.U32(16);
    std::size_t start = 20;
    for (std::uint32_t i = 0; i < rec.count && whole.Has(start, 4); ++i) {
        const std::uint32_t size = whole.U32(start);
        // A size that cannot hold itself or runs past the record ends the reading.
        if (size < 4 || !whole.Has(start, size)) break;
        const Bounded e{data, start + size};
        const std::size_t entryStart = start;
        start += size;
        if (!e.Has(entryStart, 22)) continue; // too short for its fields: no name to match
        OrderEntry entry;
        entry.position = e.U32(entryStart + 4);
        entry.type = e.U16(entryStart + 10);
        entry.attributes = e.U16(entryStart + 20);
        std::size_t at = entryStart + 22;
        std::vector<std::uint8_t> firstRaw;
        if (entry.type & 4) {
            entry.firstName = e.Wide(at, &firstRaw);
        } else {
            entry.firstName = e.Narrow(at);
            firstRaw.assign(entry.firstName.begin(), entry.firstName.end());
        }
        while (at < e.end && data[at] == 0)
            ++at;
        if (e.Has(at, 5) && data[at + 1] == 0x00 && data[at + 2] == 0x03 && data[at + 3] == 0x00 &&
            data[at + 4] == 0x04) {
            std::size_t longAt = at + 20;
            if (e.Has(longAt, 0)) entry.longName = e.Wide(longAt);
        } else if (HasPair0304(firstRaw)) {
            entry.longName = e.Wide(at);
        } else {
            entry.longName = entry.firstName;
        }
        if (entry.longName.empty()) entry.longName = entry.firstName;
        rec.entries.push_back(std::move(entry));
    }
    for (std::size_t k = 0; k < rec.entries.size(); ++k)
        if (rec.entries[k].position < rec.count)
            rec.orderIndex.emplace_back(rec.entries[k].position, k);
    std::stable_sort(rec.orderIndex.begin(), rec.orderIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    rec.orderIndex.erase(
        std::unique(rec.orderIndex.begin(), rec.orderIndex.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }),
        rec.orderIndex.end());
    return rec;
}

std::vector<std::uint8_t> BuildOrderRecord(std::span<const OrderItem> items) {
    std::vector<std::uint8_t> out;
    Put32(out, 8);
    Put32(out, 2);
    Put32(out, 0); // total, set below
    Put32(out, 1);
    Put32(out, static_cast<std::uint32_t>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const OrderItem& item = items[i];
        const std::size_t start = out.size();
        const std::vector<std::uint8_t> wide = Utf8ToUtf16Le(item.name);
        // The long name is normally the first name itself, followed by an 8-bit short name: in
        // UTF-16 for UTF-8 names, as the bytes stand for other names (so they read back as they
        // are on disk). A name whose stored bytes hold the pair 03 04 would read as another form:
        // it goes as an 8-bit short name with the long name in an extension block instead.
        const bool utf8 = IsValidUtf8(item.name);
        const std::vector<std::uint8_t> first =
            utf8 ? wide : std::vector<std::uint8_t>(item.name.begin(), item.name.end());
        const bool extension = HasPair0304(first);
        Put32(out, 0); // size, set below
        Put32(out, static_cast<std::uint32_t>(i));
        Put16(out, 0); // item length, set below
        Put16(out, (item.folder ? 0x31 : 0x32) | (!extension && utf8 ? 4 : 0));
        Put32(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, item.folder ? kOrderAttrFolder : kOrderAttrFile);
        const std::string shortName = ShortName(item.name);
        if (!extension) {
            out.insert(out.end(), first.begin(), first.end());
            if (utf8)
                Put16(out, 0);
            else
                out.push_back(0);
            out.insert(out.end(), shortName.begin(), shortName.end());
            out.push_back(0);
        } else {
            out.insert(out.end(), shortName.begin(), shortName.end());
            out.push_back(0);
            if (out.size() % 2) out.push_back(0);
            const std::size_t ext = out.size();
            const std::size_t extSize = 20 + wide.size() + 2 + 2;
            // The reader finds the block by a non-zero first byte followed by 00 03 00 04.
            Put16(out, static_cast<std::uint32_t>(std::clamp<std::size_t>(extSize, 1, 0xFF)));
            Put16(out, 3);
            Put32(out, 0xBEEF0004);
            out.resize(ext + 20, 0);
            out.insert(out.end(), wide.begin(), wide.end());
            Put16(out, 0);
            Put16(out, static_cast<std::uint32_t>(ext - start));
        }
        if (out.size() % 2) out.push_back(0);
        const std::size_t size = out.size() - start;
        Set32(out, start, static_cast<std::uint32_t>(size));
        out[start + 8] = static_cast<std::uint8_t>((size - 8) & 0xFF);
        out[start + 9] = static_cast<std::uint8_t>(((size - 8) >> 8) & 0xFF);
    }
    Set32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::string MenuOrderKey(std::string_view relativePath) {
    std::string key(kMenuOrderKey);
    std::string rel(relativePath);
    std::replace(rel.begin(), rel.end(), '/', '\\');
    while (!rel.empty() && rel.back() == '\\')
        rel.pop_back();
    while (!rel.empty() && rel.front() == '\\')
        rel.erase(rel.begin());
    if (!rel.empty()) key += "\\" + rel;
    return key;
}

std::optional<OrderRecord> ReadFolderOrder(const RegistryStore& registry,
                                           std::string_view relativePath) {
    const auto value = registry.GetBinary(MenuOrderKey(relativePath), kMenuOrderValue);
    if (!value) return std::nullopt;
    return ParseOrderRecord(*value);
}

bool WriteFolderOrder(RegistryStore& registry, std::string_view relativePath,
                      std::span<const OrderItem> items) {
    return registry.SetBinary(MenuOrderKey(relativePath), kMenuOrderValue, BuildOrderRecord(items));
}

bool ResetFolderOrder(RegistryStore& registry, std::string_view relativePath) {
    return registry.DeleteValue(MenuOrderKey(relativePath), kMenuOrderValue);
}

bool ResetAllFolderOrders(RegistryStore& registry) {
    return registry.DeleteKeyTree(kMenuOrderKey);
}

} // namespace ravelo
