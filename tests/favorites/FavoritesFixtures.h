#pragma once
// Small real files for the favorites tests: a temporary folder, shortcut files, shell links and
// order records laid out byte by byte from the documented formats (not from the code under test).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace ravelo::test {

class TempFolder {
  public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rv-fav-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~TempFolder() {
        std::error_code ec;
        // Folders made unreadable by a test are opened again first.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string Slashed() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline void WriteUrlFile(const std::filesystem::path& file, std::string_view url,
                         std::string_view extra = {}) {
    WriteBytes(file, "[InternetShortcut]\r\nURL=" + std::string(url) + "\r\n" + std::string(extra));
}

// Little-endian byte writer.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& str(std::string_view s, bool zero = true) {
        for (char c : s)
            u8(static_cast<std::uint8_t>(c));
        if (zero) u8(0);
        return *this;
    }
    // ASCII text as UTF-16LE, zero-terminated.
    Bytes& wide(std::u16string_view s, bool zero = true) {
        for (char16_t c : s)
            u16(c);
        if (zero) u16(0);
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    std::size_t size() const { return b.size(); }
    void set32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    }
};

// One order record entry: the 22 fixed bytes then `names` (the name area as it is stored).
inline Bytes OrderEntryBytes(std::uint32_t position, std::uint16_t type, std::uint16_t attributes,
                             const Bytes& names) {
    Bytes e;
    e.u32(0).u32(position).u16(0).u16(type).u32(0).u16(0).u16(0).u16(attributes).append(names);
    e.set32(0, static_cast<std::uint32_t>(e.size()));
    return e;
}

// The name area of the common form written by the system's browser: an 8-bit short name, padding
// to an even offset, then an extension block (size, version 3, signature 0xBEEF0004, 12 more
// bytes) followed by the UTF-16 long name.
inline Bytes ShortAndLongNames(std::string_view shortName, std::u16string_view longName,
                               std::size_t entryOffset = 22) {
    Bytes n;
    n.str(shortName);
    if ((entryOffset + n.size()) % 2) n.u8(0);
    const std::size_t extSize = 20 + (longName.size() + 1) * 2 + 2;
    n.u16(static_cast<std::uint32_t>(extSize)).u16(3).u32(0xBEEF0004).zeros(12);
    n.wide(longName).u16(0);
    return n;
}

// A record of the given entries (header: 8 skipped bytes, total, a field, count).
inline std::vector<std::uint8_t> OrderRecordBytes(const std::vector<Bytes>& entries,
                                                  std::uint32_t count) {
    Bytes r;
    r.u32(8).u32(2).u32(0).u32(1).u32(count);
    for (const Bytes& e : entries)
        r.append(e);
    r.set32(8, static_cast<std::uint32_t>(r.size()));
    return r.b;
}

// A shell link: the 76-byte header, an optional item list of `idListBytes`, and a LinkInfo
// block with the local base path (8-bit and, when wide is set, UTF-16) and a path suffix.
struct LinkSpec {
    bool withIdList = true;
    std::size_t idListBytes = 14;
    bool withLinkInfo = true;
    std::string localBasePath;
    std::string suffix;
    bool wide = false;
    std::u16string wideBasePath;
};
inline std::vector<std::uint8_t> ShellLinkBytes(const LinkSpec& s) {
    Bytes h;
    h.u32(0x4C);
    for (std::uint8_t c : {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x46})
        h.u8(c);
    std::uint32_t flags = (s.withIdList ? 0x1 : 0) | (s.withLinkInfo ? 0x2 : 0) | 0x80;
    h.u32(flags).u32(0x20).zeros(24).u32(0).u32(0).u32(1).u16(0).u16(0).u32(0).u32(0);
    if (s.withIdList) {
        h.u16(static_cast<std::uint32_t>(s.idListBytes));
        for (std::size_t i = 0; i < s.idListBytes; ++i)
            h.u8(static_cast<std::uint8_t>(0x30 + i % 7)); // item bytes, read by nobody
    }
    if (s.withLinkInfo) {
        const std::uint32_t headerSize = s.wide ? 0x24 : 0x1C;
        Bytes volume;
        volume.u32(0x11).u32(3).u32(0x1234).u32(0x10).str("");
        Bytes info;
        info.u32(0).u32(headerSize).u32(0x1);
        const std::size_t offsetsAt = info.size();
        info.u32(0).u32(0).u32(0).u32(0);
        if (s.wide) info.u32(0).u32(0);
        const std::size_t volumeAt = info.size();
        info.append(volume);
        const std::size_t baseAt = info.size();
        info.str(s.localBasePath);
        const std::size_t suffixAt = info.size();
        info.str(s.suffix);
        std::size_t wideAt = 0;
        if (s.wide) {
            if (info.size() % 2) info.u8(0);
            wideAt = info.size();
            info.wide(s.wideBasePath);
        }
        info.set32(offsetsAt, static_cast<std::uint32_t>(volumeAt));
        info.set32(offsetsAt + 4, static_cast<std::uint32_t>(baseAt));
        info.set32(offsetsAt + 12, static_cast<std::uint32_t>(suffixAt));
        if (s.wide) info.set32(offsetsAt + 16, static_cast<std::uint32_t>(wideAt));
        info.set32(0, static_cast<std::uint32_t>(info.size()));
        h.append(info);
    }
    h.u32(0); // no extra data
    return h.b;
}

} // namespace ravelo::test
