/*
 * Checks how typed URLs are loaded, saved and cleaned as the values url1, url2 and so on of one
 * registry key, kept in a Registry.ini file. Each test writes that file as raw text or saves
 * through a store, then reads it back through a newly made store, so that the result comes from
 * the file. The numbering carries the meaning: loading and cleaning both stop at the first missing
 * number, so saving must leave no gap.
 */
#include "urlbar/TypedUrls.h"

#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::string>;

// Has to name the same key as kTypedUrlsKey; otherwise the loader would find no values in the
// files written here.
const std::string kSection =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedUrls]\n";

class TypedUrlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rv-typed-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty dir_.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    void WriteFile(const std::string& text) const {
        std::ofstream out(dir_ / "Registry.ini", std::ios::binary | std::ios::trunc);
        out << text;
    }
    IniRegistryStore Store() const { return IniRegistryStore::InUserFolder(dir_); }
    // url1, url2, ... as stored, up to the first missing one.
    Items Stored() const {
        // Reads the values one by one without LoadTypedUrls, so empty or overlong ones would show
        // here instead of being skipped or cut. Only a missing value ends the loop.
        Items out;
        const auto reg = Store();
        for (int n = 1;; ++n) {
            auto v = reg.GetString(kTypedUrlsKey, TypedUrlName(n));
            if (!v) break;
            out.push_back(*v);
        }
        return out;
    }
    fs::path dir_;
};

Items Numbered(int count, const std::string& prefix = "http://site") {
    Items out;
    for (int i = 1; i <= count; ++i)
        out.push_back(prefix + std::to_string(i) + ".test/");
    return out;
}

// Turns the values into file lines numbered from 1, so values[0] becomes url1.
std::string Lines(const Items& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out += "url" + std::to_string(i + 1) + "=" + values[i] + "\n";
    return out;
}

TEST_F(TypedUrlsTest, LoadReadsUpToTheFirstMissingValue) {
    const std::string longAscii(10 * 1024, 'a');
    std::string longWide;
    while (longWide.size() < 10 * 1024)
        longWide += "\xC3\xA9"; // two bytes each: 259 falls inside one
    struct Case {
        const char* name;
        std::string file;
        Items expected;
    };
    // With a limit of 259 bytes, the two-byte characters of longWide fit 129 times, so the cut
    // falls back to 258 bytes. One outer pair of quotes is taken off, which keeps the blanks
    // inside it, and a second pair belongs to the value. Empty and invalid values are skipped, but
    // since they exist they don't end the list as a gap does.
    const std::vector<Case> cases = {
        {"no file", "", {}},
        {"no key", "[Other]\nurl1=http://a/\n", {}},
        {"gap-free",
         kSection + Lines({"http://a/", "http://b/", "http://c/"}),
         {"http://a/", "http://b/", "http://c/"}},
        {"a gap ends the list",
         kSection + "url1=http://a/\nurl3=http://c/\nurl4=http://d/\n",
         {"http://a/"}},
        {"starts at url1", kSection + "url0=http://zero/\nurl2=http://b/\n", {}},
        {"empty values are skipped, the list goes on",
         kSection + "url1=\nurl2=\"\"\nurl3=http://c/\n",
         {"http://c/"}},
        {"names in any case, quotes and blanks kept",
         kSection + "URL1=\"  spaced \"\nUrl2=\"\"quoted\"\"\n",
         {"  spaced ", "\"quoted\""}},
        {"10 kB values are cut to the buffer",
         kSection + Lines({longAscii, "http://after/"}),
         {std::string(kTypedUrlMaxBytes, 'a'), "http://after/"}},
        {"a cut never splits a character",
         kSection + Lines({longWide}),
         {longWide.substr(0, kTypedUrlMaxBytes - 1)}},
        {"hex of binary data is text", kSection + "url1=00070e15ff\n", {"00070e15ff"}},
        {"control bytes are text",
         kSection + "url1=a\x01\x07\x1b"
                    "b\n",
         {"a\x01\x07\x1b"
          "b"}},
        {"bytes that are no UTF-8 are left out, the list goes on",
         kSection + "url1=\xFF\xFE\x80junk\nurl2=\xC0\xAF\nurl3=\xED\xA0\x80\nurl4=http://ok/\n",
         {"http://ok/"}},
        {"a file ending without a line break",
         kSection + "url1=http://a/\nurl2=http://b/",
         {"http://a/", "http://b/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        EXPECT_EQ(LoadTypedUrls(Store()), c.expected);
    }
}

TEST_F(TypedUrlsTest, LoadStopsAtItsLimit) {
    // 50 values more than the limit, so that it is the limit and not the end of the list that
    // stops the loader.
    WriteFile(kSection + Lines(Numbered(kTypedUrlsReadLimit + 50)));
    const Items items = LoadTypedUrls(Store());
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kTypedUrlsReadLimit));
    EXPECT_EQ(items.back(), Numbered(kTypedUrlsReadLimit).back());
}

TEST_F(TypedUrlsTest, SaveWritesTheFirstItemsWithoutGaps) {
    const Items thirty = Numbered(30);
    struct Case {
        const char* name;
        std::string before;
        Items items;
        Items stored;
    };
    const std::vector<Case> cases = {
        {"30 items keep the first 24", "", thirty, Items(thirty.begin(), thirty.begin() + 24)},
        {"empty items take no number",
         "",
         {"", "http://a/", "", "", "http://b/", ""},
         {"http://a/", "http://b/"}},
        {"empty items count among the first 24", "",
         [] {
             // Indexes 3 and 10 both lie within the first 24, so 22 values are stored and items 25
             // and 26 don't move up to fill the places.
             Items v = Numbered(30);
             v[3] = v[10] = "";
             return v;
         }(),
         [&] {
             Items v(thirty.begin(), thirty.begin() + 24);
             // The higher index goes first; erasing 3 first would shift the item at 10 down to 9.
             v.erase(v.begin() + 10);
             v.erase(v.begin() + 3);
             return v;
         }()},
        {"a longer old list and stray values go",
         kSection + Lines(Numbered(40, "http://old")) + "url77=http://stray/\nother=1\n",
         {"http://new/"},
         {"http://new/"}},
        {"an empty list leaves nothing", kSection + Lines(Numbered(3)), {}, {}},
        {"other keys stay", "[HKEY_CURRENT_USER\\Other]\nx=1\n", {"http://a/"}, {"http://a/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.before);
        auto reg = Store();
        ASSERT_TRUE(SaveTypedUrls(reg, c.items));
        EXPECT_EQ(Stored(), c.stored);
        EXPECT_EQ(LoadTypedUrls(Store()), c.stored);
        // Nothing past the last number, not even after a gap.
        const auto section = Store().File().GetSection(kTypedUrlsKey);
        // Stored() stops at the first gap, so only the size of the section shows that url77 and
        // "other" are gone as well.
        EXPECT_EQ(section.size(), c.stored.size());
    }
    // Reads what the last case left in the file, so "other keys stay" has to remain at the end of
    // the table.
    EXPECT_EQ(Store().GetString("HKEY_CURRENT_USER\\Other", "x"), "1");
}

TEST_F(TypedUrlsTest, RoundTripKeepsEveryItem) {
    // Each item could be misread in an ini file: outer blanks, quotes, an equals sign, a section
    // header or a comment sign. The run of x's is exactly as long as the limit and must come back
    // uncut.
    const Items items = {"http://127.0.0.1:8765/",
                         "  blanks around  ",
                         "\"quoted\" and = sign",
                         "file:///C:/D/f.htm",
                         "http://xn--caf\xC3\xA9.test/\xE2\x82\xAC",
                         std::string(kTypedUrlMaxBytes, 'x'),
                         "[not a section]",
                         ";not a comment"};
    auto reg = Store();
    ASSERT_TRUE(SaveTypedUrls(reg, items));
    EXPECT_EQ(LoadTypedUrls(Store()), items);
    // Saved again unchanged, the file is the same.
    const Items again = LoadTypedUrls(Store());
    // Saving what was loaded must not add quotes or drop blanks a second time.
    ASSERT_TRUE(SaveTypedUrls(reg, again));
    EXPECT_EQ(Stored(), items);
}

TEST_F(TypedUrlsTest, CleanDeletesUpToTheFirstMissingValue) {
    struct Case {
        const char* name;
        std::string file;
        int deleted;
        Items left; // the values still stored, in file order
    };
    // Unlike saving, which clears the whole key, cleaning counts up from url1: with url3 missing
    // it deletes two values and leaves url4. An empty value exists, so it is deleted and counted.
    const std::vector<Case> cases = {
        {"no key", "", 0, {}},
        {"gap-free", kSection + Lines(Numbered(5)), 5, {}},
        {"url3 missing: url4 stays", kSection + "url1=a\nurl2=b\nurl4=d\n", 2, {"d"}},
        {"empty values are deleted too", kSection + "url1=\nurl2=b\n", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        auto reg = Store();
        EXPECT_EQ(CleanTypedUrls(reg), c.deleted);
        Items left;
        // Walks the section itself, because Stored() would stop at the missing url1 and never show
        // the "d" left under url4.
        for (const auto& [name, value] : Store().File().GetSection(kTypedUrlsKey))
            left.push_back(value);
        EXPECT_EQ(left, c.left);
    }
}

} // namespace
} // namespace ravelo
