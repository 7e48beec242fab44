/*
 * Checks how favorites stored as .url and .lnk files are recognised, read and written. The .url
 * tests put small INI texts into a temporary folder and run the shortcut reader and writer on
 * them, with IniFile as a second reader for what was written. The .lnk tests build link bytes in
 * memory from a LinkSpec and parse them, first well formed, then cut or patched. The last test
 * joins both kinds through ReadFavoriteTarget, which gives one result type for either. Tests that
 * touch the disk make their own folder, so none depends on another's files.
 */
#include "favorites/FavoriteFile.h"

#include <gtest/gtest.h>

#include "FavoritesFixtures.h"
#include "base/IniFile.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using test::LinkSpec;
using test::ShellLinkBytes;

// Only the last extension counts, and it needs its dot: "a.url.bak" and "url" are no favorites,
// while a bare ".url" is. Making the .lnk comparison ignore case would break the "X.LNK" and
// "x.Lnk" rows.
TEST(FavoriteKind, UrlInAnyCaseLinkExactly) {
    const std::pair<const char*, FavoriteKind> cases[] = {
        {"a.url", FavoriteKind::Url},  {"X.URL", FavoriteKind::Url},
        {"x.Url", FavoriteKind::Url},  {"a.lnk", FavoriteKind::Link},
        {"X.LNK", FavoriteKind::None}, {"x.Lnk", FavoriteKind::None},
        {"a.txt", FavoriteKind::None}, {"url", FavoriteKind::None},
        {".url", FavoriteKind::Url},   {"a.url.bak", FavoriteKind::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(FavoriteKindOf(name), kind) << name;
}

TEST(InternetShortcutFile, KeysAreReadWithTheirDefaults) {
    test::TempFolder dir;
    struct Case {
        const char* text;
        InternetShortcut expected;
    };
    const std::string longUrl = "http://example.com/" + std::string(3000, 'a');
    // An absent Property reads as -1 and an absent AutoRunCmd as 0. The last row also pins
    // tolerance for key case, spaces around the value and CRLF; its explicit -1 gives the same
    // result as a missing key.
    const Case cases[] = {
        {"[InternetShortcut]\nURL=http://a.example/\n", {"http://a.example/", -1, 0}},
        {"[InternetShortcut]\nURL=http://b.example/\nProperty=144\nAutoRunCmd=32771\n",
         {"http://b.example/", 144, 32771}},
        {"[Other]\nURL=http://wrong.example/\n", {"", -1, 0}},
        {"[InternetShortcut]\r\nurl = http://c.example/ \r\nproperty=-1\r\n",
         {"http://c.example/", -1, 0}},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.Path() / "f.url";
        test::WriteBytes(file, c.text);
        const InternetShortcut s = ReadInternetShortcut(file);
        EXPECT_EQ(s.url, c.expected.url) << c.text;
        EXPECT_EQ(s.property, c.expected.property) << c.text;
        EXPECT_EQ(s.autoRunCmd, c.expected.autoRunCmd) << c.text;
    }
    test::WriteBytes(dir.Path() / "long.url", "[InternetShortcut]\nURL=" + longUrl + "\n");
    // The address is 19 + 3000 = 3019 characters long, and the reader keeps the first 2047 without
    // reporting an error.
    EXPECT_EQ(ReadInternetShortcut(dir.Path() / "long.url").url, longUrl.substr(0, 2047));
    EXPECT_EQ(ReadInternetShortcut(dir.Path() / "missing.url").url, "");
}

TEST(InternetShortcutFile, WriteEmptiesTheSectionAndKeepsOthers) {
    test::TempFolder dir;
    const fs::path file = dir.Path() / "w.url";
    test::WriteBytes(file, "[InternetShortcut]\nURL=old\nIconIndex=3\n[Extra]\nKeep=1\n");
    ASSERT_TRUE(WriteInternetShortcut(file, "http://new.example/", 0x90, 32771));
    const IniFile ini(file);
    EXPECT_EQ(ini.GetString("InternetShortcut", "URL"), "http://new.example/");
    EXPECT_EQ(ini.GetInt("InternetShortcut", "Property", 0), 0x90);
    EXPECT_EQ(ini.GetInt("InternetShortcut", "AutoRunCmd", 0), 32771);
    // IconIndex was in the old section and the writer was not given it, so falling back to "none"
    // shows the section was emptied rather than merged.
    EXPECT_EQ(ini.GetString("InternetShortcut", "IconIndex", "none"), "none");
    EXPECT_EQ(ini.GetString("Extra", "Keep"), "1");
    ASSERT_TRUE(WriteInternetShortcut(file, "http://plain.example/", std::nullopt, std::nullopt));
    // An empty optional leaves its key out. The 0x90 from the first write must be gone too, and
    // the unusual default -7 can't be mistaken for a stored value.
    EXPECT_EQ(IniFile(file).GetInt("InternetShortcut", "Property", -7), -7);

    // A link of that name is not written through.
    const fs::path outside = dir.Path() / "outside.txt";
    test::WriteBytes(outside, "keep");
    fs::create_symlink(outside, dir.Path() / "link.url");
    EXPECT_FALSE(WriteInternetShortcut(dir.Path() / "link.url", "http://x/", {}, {}));
    EXPECT_EQ(IniFile(outside).GetString("InternetShortcut", "URL", "unchanged"), "unchanged");
}

TEST(ShellLink, TheLocalPathIsReadFromTheDocumentedLayout) {
    struct Case {
        const char* what;
        LinkSpec spec;
        // Three outcomes are kept apart: a path, an empty string for a valid link that carries no
        // path, and nullopt for data that is refused.
        std::optional<std::string> target;
    };
    LinkSpec plain;
    plain.localBasePath = "C:\\Docs\\page.html";
    LinkSpec noIdList = plain;
    noIdList.withIdList = false;
    LinkSpec bigIdList = plain;
    bigIdList.idListBytes = 900;
    LinkSpec suffix = plain;
    suffix.localBasePath = "\\\\server\\share\\";
    suffix.suffix = "dir\\file.txt";
    LinkSpec wide = plain;
    wide.wide = true;
    // The 8-bit path copied from plain stays set, so this case proves which one wins. The UTF-16
    // units 94FE 63A5 must come back as the UTF-8 bytes E9 93 BE E6 8E A5.
    wide.wideBasePath = u"/home/user/\u94fe\u63a5.html";
    LinkSpec noInfo = plain;
    noInfo.withLinkInfo = false;
    const Case cases[] = {
        {"item list and 8-bit path", plain, "C:\\Docs\\page.html"},
        {"no item list", noIdList, "C:\\Docs\\page.html"},
        {"large item list skipped by its size", bigIdList, "C:\\Docs\\page.html"},
        {"base path and suffix", suffix, "\\\\server\\share\\dir\\file.txt"},
        {"unicode path preferred", wide, "/home/user/\xe9\x93\xbe\xe6\x8e\xa5.html"},
        {"no link info: no path", noInfo, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShellLinkTarget(ShellLinkBytes(c.spec)), c.target);
    }
}

TEST(ShellLink, BrokenLinksAreRefusedWithoutReadingPastTheData) {
    LinkSpec spec;
    spec.localBasePath = "C:\\x.html";
    const std::vector<std::uint8_t> good = ShellLinkBytes(spec);
    ASSERT_EQ(ShellLinkTarget(good), "C:\\x.html");
    // Every cut into the link info loses the path.
    for (std::size_t cut = 0; cut + 4 < good.size(); ++cut) {
        // Cuts start at zero, so the header and item list are truncated as well. The longest
        // prefix tried is five bytes short of the whole.
        const std::vector<std::uint8_t> part(good.begin(), good.begin() + cut);
        EXPECT_EQ(ShellLinkTarget(part), std::nullopt) << cut;
    }
    struct Patch {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Offset of the link info: the 0x4C-byte header, the 2-byte list size and 14 bytes of list, 92
    // in all. It relies on the fixture's default item list; if that changes size, the patches
    // below hit other fields.
    const std::size_t info = 0x4C + 2 + 14;
    const Patch patches[] = {
        {"wrong header size", 0, 0x4D},
        {"wrong class id", 4, 0x12345678},
        {"item list longer than the file", 0x4C, 0xFFFF},
        {"link info longer than the file", info, 0x7FFFFFFF},
        {"link info shorter than its header", info, 8},
        {"base path offset past the block", info + 16, 0x7FFFFFF0},
    };
    for (const Patch& p : patches) {
        std::vector<std::uint8_t> d = good;
        // The item list size at 0x4C is a 16-bit field; writing four bytes there would also
        // overwrite the start of the list.
        const std::size_t width = p.at == 0x4C ? 2 : 4;
        // Values are stored low byte first, so 0x12345678 becomes 78 56 34 12.
        for (std::size_t i = 0; i < width; ++i)
            d[p.at + i] = static_cast<std::uint8_t>((p.value >> (8 * i)) & 0xFF);
        EXPECT_EQ(ShellLinkTarget(d), std::nullopt) << p.what;
    }
    // A path without its terminator inside the block.
    std::vector<std::uint8_t> d = good;
    // The low two bytes of the little-endian size are enough for a block this small.
    const std::size_t infoSize = d[info] | (d[info + 1] << 8);
    // With the block's last two bytes no longer zero, a string running to its end has no
    // terminator there, and the parser must not look for one beyond the block.
    d[info + infoSize - 1] = 'x';
    d[info + infoSize - 2] = 'x';
    EXPECT_EQ(ShellLinkTarget(d), std::nullopt);
}

TEST(ShellLink, FavoriteAddressesOfLinkFiles) {
    test::TempFolder dir;
    LinkSpec spec;
    spec.localBasePath = "/srv/page.html";
    test::WriteBytes(dir.Path() / "page.lnk", ShellLinkBytes(spec));
    LinkSpec empty;
    empty.withLinkInfo = false;
    test::WriteBytes(dir.Path() / "My Computer.v2.lnk", ShellLinkBytes(empty));
    test::WriteBytes(dir.Path() / "junk.lnk", "not a link at all");
    EXPECT_EQ(LinkFavoriteAddress(dir.Path() / "page.lnk"), "/srv/page.html");
    // A valid link without a path falls back to its file name behind two backslashes. Only the
    // final ".lnk" is dropped, so ".v2" survives.
    EXPECT_EQ(LinkFavoriteAddress(dir.Path() / "My Computer.v2.lnk"), "\\\\My Computer.v2");
    // Unparsable and missing files both give the blank page instead of the name fallback.
    EXPECT_EQ(LinkFavoriteAddress(dir.Path() / "junk.lnk"), "about:blank");
    EXPECT_EQ(LinkFavoriteAddress(dir.Path() / "missing.lnk"), "about:blank");

    test::WriteUrlFile(dir.Path() / "site.url", "http://site.example/",
                       "Property=16\nAutoRunCmd=5\n");
    const auto url = ReadFavoriteTarget(dir.Path() / "site.url");
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->address, "http://site.example/");
    EXPECT_EQ(url->downloadBits, 16);
    EXPECT_EQ(url->command, 5);
    const auto link = ReadFavoriteTarget(dir.Path() / "page.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->address, "/srv/page.html");
    // Link files have no Property key, so they report the same -1 as a .url file without one.
    EXPECT_EQ(link->downloadBits, -1);
    EXPECT_FALSE(ReadFavoriteTarget(dir.Path() / "notes.txt"));
}

} // namespace
} // namespace ravelo
