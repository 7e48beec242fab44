/*
 * Checks how binary menu-order records are parsed, built and kept in a registry store. The parser
 * tests feed hand-made bytes to ParseOrderRecord and read the result through orderIndex, whose
 * pairs lead from a menu position to an entry. A seeded fuzz run holds damaged records to the same
 * structural rules, and the write test sends BuildOrderRecord's output back through the parser.
 * The registry tests use an INI-backed store in a temporary folder, with a separate key for each
 * menu folder's record.
 */
#include "favorites/MenuOrder.h"

#include <gtest/gtest.h>

#include <random>

#include "FavoritesFixtures.h"
#include "platform/RegistryStore.h"

namespace ravelo {
namespace {

using test::Bytes;
using test::OrderEntryBytes;
using test::OrderRecordBytes;
using test::ShortAndLongNames;

// Follows each pair from its position to the entry it points at, so names come out in menu order,
// not in the order the record stores them. An entry without a slot is missing from the result. The
// index is not checked here; ExpectSound tests that bound.
std::vector<std::string> LongNamesInSlotOrder(const OrderRecord& r) {
    std::vector<std::string> out;
    for (const auto& [position, index] : r.orderIndex)
        out.push_back(r.entries[index].longName);
    return out;
}

struct NameFormCase {
    const char* what;
    std::uint16_t type;
    Bytes names;
    std::string firstName, longName;
};

// Each case wraps its name bytes in one entry at position 0 with count 1, so cases differ in type
// and names alone. The entry count is asserted first because entries[0] is undefined on an empty
// vector.
TEST(OrderRecordParse, EachNameFormGivesItsLongName) {
    const NameFormCase cases[] = {
        {"8-bit short name and UTF-16 long name in an extension block", 0x32,
         ShortAndLongNames("LONGFI~1.URL", u"Long file name.url"), "LONGFI~1.URL",
         "Long file name.url"},
        {"8-bit name that is also the long name, short name after it", 0x32,
         Bytes().str("b.url").str("B.URL"), "b.url", "b.url"},
        {"UTF-16 first name (type bit 4) followed by a short name", 0x36,
         Bytes().wide(u"\u94fe\u63a5.url").str("__~1.URL"), "\xe9\x93\xbe\xe6\x8e\xa5.url",
         "\xe9\x93\xbe\xe6\x8e\xa5.url"},
        {"first name holding 03 04: UTF-16 long name at the next non-zero byte", 0x32,
         Bytes().str("x\x03\x04y").zeros(3).wide(u"Wide.url"), "x\x03\x04y", "Wide.url"},
        {"zero padding of any length before the extension block", 0x31,
         Bytes().str("NEWS").zeros(5).u16(0x20).u16(3).u32(0xBEEF0004).zeros(12).wide(u"News"),
         "NEWS", "News"},
    };
    for (const NameFormCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = OrderRecordBytes({OrderEntryBytes(0, c.type, 0x20, c.names)}, 1);
        const OrderRecord r = ParseOrderRecord(data);
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].firstName, c.firstName);
        EXPECT_EQ(r.entries[0].longName, c.longName);
        EXPECT_EQ(r.entries[0].attributes, 0x20);
        ASSERT_EQ(r.orderIndex.size(), 1u);
    }
}

// Count 3 limits the reading to c.url, a.url and far.url. Positions 2 and 0 get slots; far.url at
// position 3 is not below the count, so it stays in entries without one. The index thus holds two
// pairs for three entries, sorted as 0 then 2.
TEST(OrderRecordParse, PositionsOutsideTheCountAndRepeatedPositionsTakeNoSlot) {
    const auto data = OrderRecordBytes(
        {
            OrderEntryBytes(2, 0x32, 0x20, Bytes().str("c.url").str("")),
            OrderEntryBytes(0, 0x32, 0x20, Bytes().str("a.url").str("")),
            OrderEntryBytes(3, 0x32, 0x20, Bytes().str("far.url").str("")),          // >= count
            OrderEntryBytes(0xFFFFFFFF, 0x32, 0x20, Bytes().str("neg.url").str("")), // -1
            OrderEntryBytes(0, 0x32, 0x20, Bytes().str("again.url").str("")),        // taken
        },
        3);
    const OrderRecord r = ParseOrderRecord(data);
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.entries.size(), 3u) << "only count entries are read";
    EXPECT_EQ(LongNamesInSlotOrder(r), (std::vector<std::string>{"a.url", "c.url"}));
}

TEST(OrderRecordParse, MalformedRecordsAreReadAsFarAsTheyAreSound) {
    const Bytes good = OrderEntryBytes(0, 0x32, 0x20, Bytes().str("a.url").str(""));
    const Bytes second = OrderEntryBytes(1, 0x32, 0x20, Bytes().str("b.url").str(""));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::vector<std::string> orderIndex;
    };
    // Overwrites the 32-bit size at the start of the second entry and leaves its other bytes
    // alone, so a.url before it must still be read. Size 0 matters because a reader that steps by
    // it would never move on; 3 is less than the four bytes of the size itself.
    auto lying = [&](std::uint32_t size) {
        Bytes e = second;
        e.set32(0, size);
        return OrderRecordBytes({good, e}, 2);
    };
    // With three bytes gone, the last entry's stated size runs past the end although its start is
    // still there.
    auto truncated = OrderRecordBytes({good, second}, 2);
    truncated.resize(truncated.size() - 3);
    // This size is honest, 4 + 4 + 2 bytes, so the reader can step over the entry and still reach
    // the good one behind it.
    Bytes tiny;
    tiny.u32(10).u32(1).u16(0); // size 10: no room for the fixed fields
    // Built by hand because the name must lack its terminator. The size goes in as 0 and is
    // patched at offset 0 once the full length is known.
    Bytes unterminated;
    unterminated.u32(0).u32(1).u16(0).u16(0x36).u32(0).u16(0).u16(0).u16(0x20).wide(u"b.url",
                                                                                    false);
    unterminated.set32(0, static_cast<std::uint32_t>(unterminated.size()));
    const Case cases[] = {
        {"empty", {}, {}},
        {"header cut short", std::vector<std::uint8_t>(19, 0), {}},
        {"count larger than the entries", OrderRecordBytes({good}, 1000000), {"a.url"}},
        {"last entry cut off", truncated, {"a.url"}},
        {"size past the end", lying(5000), {"a.url"}},
        {"size zero", lying(0), {"a.url"}},
        {"size below its own field", lying(3), {"a.url"}},
        {"entry too short for its fields is skipped", OrderRecordBytes({tiny, good}, 2), {"a.url"}},
        {"unterminated UTF-16 name ends at the entry's end",
         OrderRecordBytes({good, unterminated}, 2),
         {"a.url", "b.url"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LongNamesInSlotOrder(ParseOrderRecord(c.data)), c.orderIndex);
    }
}

// Structural promises every parse keeps, whatever the bytes.
void ExpectSound(const OrderRecord& r) {
    // Position of the previous pair. It is compared from the second pair on, since the first may
    // rightly be 0.
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < r.orderIndex.size(); ++i) {
        ASSERT_LT(r.orderIndex[i].first, r.count);
        ASSERT_LT(r.orderIndex[i].second, r.entries.size());
        ASSERT_EQ(r.entries[r.orderIndex[i].second].position, r.orderIndex[i].first);
        // Strictly rising means the index is sorted and no position appears twice.
        if (i) ASSERT_GT(r.orderIndex[i].first, last);
        last = r.orderIndex[i].first;
    }
    // Fewer entries than the count are allowed, as when the data ends early; more are not.
    ASSERT_LE(r.entries.size(), r.count);
}

TEST(OrderRecordParse, FuzzedRecordsNeverBreakTheIndex) {
    std::vector<OrderItem> items;
    for (int i = 0; i < 12; ++i)
        items.push_back({"Entry " + std::to_string(i) + (i % 3 ? ".url" : ""), i % 3 == 0});
    items.push_back({"\xe4\xb8\xad\xe6\x96\x87.url", false});
    items.push_back({"raw\xff\xfe.url", false});
    items.push_back({"\xd0\x83\xd0\x84.url", false}); // U+0403 U+0404: bytes 03 04 in UTF-16
    const std::vector<std::uint8_t> base = BuildOrderRecord(items);
    const std::vector<std::uint8_t> common = OrderRecordBytes(
        {OrderEntryBytes(1, 0x32, 0x20, ShortAndLongNames("A~1.URL", u"Alpha.url")),
         OrderEntryBytes(0, 0x31, 0x10, ShortAndLongNames("B", u"Beta"))},
        2);
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    std::mt19937 rng(20241222);
    for (const std::vector<std::uint8_t>* seed : {&base, &common}) {
        // Tries every prefix, from no bytes at all to the whole record, so the data ends once at
        // each offset.
        for (std::size_t cut = 0; cut <= seed->size(); ++cut)
            ExpectSound(ParseOrderRecord(std::span(seed->data(), cut)));
        for (int round = 0; round < 20000; ++round) {
            std::vector<std::uint8_t> d = *seed;
            // One to eight edits per round; a truncation shortens the buffer for the edits that
            // follow it.
            const int flips = 1 + static_cast<int>(rng() % 8);
            for (int f = 0; f < flips; ++f) {
                const std::size_t at = rng() % d.size();
                switch (rng() % 4) {
                case 0:
                    d[at] = static_cast<std::uint8_t>(rng());
                    break;
                case 1:
                    d[at] = 0;
                    break;
                case 2:
                    d[at] = 0xFF;
                    break;
                default:
                    d.resize(at);
                    break;
                }
                // Truncating at 0 leaves nothing to edit, and the next rng() % d.size() would
                // divide by zero.
                if (d.empty()) break;
            }
            ExpectSound(ParseOrderRecord(d));
            // A failed ASSERT in ExpectSound returns from that helper alone, so the loop has to
            // stop itself.
            if (HasFatalFailure()) return;
        }
    }
    // Buffers of 0 to 399 bytes. About five bytes in six are below 8, so zeros and small numbers
    // are far more common than in even noise.
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> d(rng() % 400);
        for (auto& b : d)
            b = static_cast<std::uint8_t>(rng() % 6 == 0 ? rng() : rng() % 8);
        ExpectSound(ParseOrderRecord(d));
        if (HasFatalFailure()) return;
    }
}

TEST(OrderRecordWrite, WrittenRecordsReadBackInTheirOrder) {
    const std::string longName(300, 'L');
    const std::vector<std::vector<OrderItem>> cases = {
        {},
        {{"c.lnk", false}, {"b.url", false}, {"News", true}},
        {{"\xe4\xb8\xad\xe6\x96\x87.url", false}, {"\xf0\x9f\x98\x80 emoji", true}},
        {{"raw\xff\xfe name.url", false}, {"\x80", true}},
        {{"\xd0\x83\xd0\x84 pair.url", false}, {longName + ".url", false}},
        {{"\xd0\x83" + longName, true}, {"x", false}},
    };
    // An item's place in the input must come back as its position without gaps, and its name byte
    // for byte, even where it is not valid UTF-8. Exactly one of MayBeFolder and MayBeFile holds
    // for a written entry.
    for (const auto& items : cases) {
        const OrderRecord r = ParseOrderRecord(BuildOrderRecord(items));
        ASSERT_EQ(r.count, items.size());
        ASSERT_EQ(r.orderIndex.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const OrderEntry& e = r.entries[r.orderIndex[i].second];
            SCOPED_TRACE(items[i].name.substr(0, 40));
            EXPECT_EQ(r.orderIndex[i].first, i);
            EXPECT_EQ(e.longName, items[i].name);
            EXPECT_EQ(e.MayBeFolder(), items[i].folder);
            EXPECT_EQ(e.MayBeFile(), !items[i].folder);
        }
    }
}

class OrderRegistryTest : public ::testing::Test {
  protected:
    // Must stay above registry_, whose initialiser calls dir_.Path(): members are built in this
    // order and destroyed in reverse.
    test::TempFolder dir_;
    IniRegistryStore registry_{dir_.Path() / "Registry.ini"};
};

TEST_F(OrderRegistryTest, RecordsLiveUnderTheFolderKeyAndResetRemovesThem) {
    const std::vector<OrderItem> root{{"b.url", false}, {"a.url", false}};
    const std::vector<OrderItem> sub{{"x.url", false}};
    ASSERT_TRUE(WriteFolderOrder(registry_, "", root));
    ASSERT_TRUE(WriteFolderOrder(registry_, "News/Tech", sub));
    ASSERT_TRUE(registry_.SetString(kEngineMainKey, "Start Page", "about:blank"));
    // No backslash stands before Other, so this key shares the text prefix of the menu-order key
    // without lying below it. Removal by bare prefix would take it too.
    ASSERT_TRUE(registry_.SetBinary(std::string(kMenuOrderKey) + "Other", "Order", {1, 2}));

    EXPECT_EQ(MenuOrderKey("News/Tech"), std::string(kMenuOrderKey) + "\\News\\Tech");
    EXPECT_TRUE(registry_.GetBinary(std::string(kMenuOrderKey) + "\\News\\Tech", "Order"));
    const auto readRoot = ReadFolderOrder(registry_, "");
    ASSERT_TRUE(readRoot);
    EXPECT_EQ(LongNamesInSlotOrder(*readRoot), (std::vector<std::string>{"b.url", "a.url"}));
    // News is only the parent of a stored key and has no Order value itself, which reads as no
    // record.
    EXPECT_FALSE(ReadFolderOrder(registry_, "News"));

    ASSERT_TRUE(ResetFolderOrder(registry_, "News/Tech"));
    EXPECT_FALSE(ReadFolderOrder(registry_, "News/Tech"));
    EXPECT_TRUE(ReadFolderOrder(registry_, ""));

    ASSERT_TRUE(WriteFolderOrder(registry_, "News/Tech", sub));
    ASSERT_TRUE(ResetAllFolderOrders(registry_));
    EXPECT_FALSE(ReadFolderOrder(registry_, ""));
    EXPECT_FALSE(ReadFolderOrder(registry_, "News/Tech"));
    // Keys beside the tree stay.
    EXPECT_TRUE(registry_.GetString(kEngineMainKey, "Start Page"));
    EXPECT_TRUE(registry_.GetBinary(std::string(kMenuOrderKey) + "Other", "Order"));
}

// The key and value name are right but the value is a string, so the read gives nothing instead of
// parsing text as record bytes.
TEST_F(OrderRegistryTest, AValueOfAnotherTypeIsNoRecord) {
    ASSERT_TRUE(registry_.SetString(MenuOrderKey(""), "Order", "not binary"));
    EXPECT_FALSE(ReadFolderOrder(registry_, ""));
}

} // namespace
} // namespace ravelo
