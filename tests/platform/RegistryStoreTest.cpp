/*
 * Exercises a registry-like store kept in Registry.ini, where a key path becomes a section name
 * and a value becomes one line in it. Values are written through one store and read through
 * another on the same folder, and the raw text is checked too, so both the round trip and the file
 * format are fixed. Text that cannot be read as the requested type counts as absent. The last test
 * fills in engine defaults on top of a value the user has set.
 */
#include "platform/RegistryStore.h"

#include "app/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using ravelo::IniRegistryStore;
using ravelo::kEngineMainKey;

namespace {

class RegistryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rv-reg-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Reads the raw bytes, so line ends are compared as they stand in the file. A missing file
    // gives an empty string.
    std::string FileText() const {
        std::ifstream in(dir_ / "Registry.ini", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

TEST_F(RegistryStoreTest, ValuesSurviveAndUseKeyPathSections) {
    {
        // The block ends the first store's life before the second one is made, so the values read
        // below come from the file.
        auto reg = IniRegistryStore::InUserFolder(dir_);
        EXPECT_TRUE(reg.SetString(kEngineMainKey, "Disable Script Debugger", "yes"));
        EXPECT_TRUE(reg.SetString(kEngineMainKey, "Padded", "  two blanks \"quoted\"  "));
        EXPECT_TRUE(reg.SetString(kEngineMainKey, "Empty", ""));
        EXPECT_TRUE(reg.SetDword("HKEY_LOCAL_MACHINE\\Software\\X", "Compatibility Flags", 1024));
        EXPECT_TRUE(reg.SetDword("HKEY_LOCAL_MACHINE\\Software\\X", "Max", 4294967295u));
        // The pattern is i * 7 cut to one byte: 0, 7, 14, 21 are written as 00070e15, the start
        // looked for in the file text below.
        std::vector<std::uint8_t> blob(4000);
        for (std::size_t i = 0; i < blob.size(); ++i)
            blob[i] = static_cast<std::uint8_t>(i * 7);
        EXPECT_TRUE(reg.SetBinary("HKEY_CURRENT_USER\\Order\\Favorites", "Order", blob));
    }
    auto reg = IniRegistryStore::InUserFolder(dir_);
    // Written as "Disable Script Debugger": value names are found without regard to case.
    EXPECT_EQ(reg.GetString(kEngineMainKey, "disable script debugger"), "yes");
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Padded"), "  two blanks \"quoted\"  ");
    // An empty value is present and differs from an absent one, which gives nullopt.
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Empty"), "");
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Absent"), std::nullopt);
    EXPECT_EQ(reg.GetDword("HKEY_LOCAL_MACHINE\\Software\\X", "Compatibility Flags"), 1024u);
    EXPECT_EQ(reg.GetDword("HKEY_LOCAL_MACHINE\\Software\\X", "Max"), 4294967295u);
    auto blob = reg.GetBinary("HKEY_CURRENT_USER\\Order\\Favorites", "Order");
    ASSERT_TRUE(blob.has_value());
    ASSERT_EQ(blob->size(), 4000u);
    EXPECT_EQ((*blob)[3999], static_cast<std::uint8_t>(3999 * 7));

    std::string text = FileText();
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main]\n"),
              std::string::npos);
    EXPECT_NE(text.find("Compatibility Flags=1024\n"), std::string::npos);
    EXPECT_NE(text.find("Order=00070e15"), std::string::npos);
}

TEST_F(RegistryStoreTest, MalformedValuesReadAsAbsent) {
    {
        std::ofstream out(dir_ / "Registry.ini");
        // 4294967296 is one more than 32 bits hold, "12abc" is refused whole instead of read as
        // 12, and "abc" has an odd number of hex digits.
        out << "[K]\nneg=-1\nbig=4294967296\nword=12abc\nodd=abc\nnothex=zz\nempty=\n";
    }
    IniRegistryStore reg(dir_ / "Registry.ini");
    for (const char* name : {"neg", "big", "word", "empty", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg.GetDword("K", name), std::nullopt);
    }
    for (const char* name : {"odd", "nothex", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reg.GetBinary("K", name), std::nullopt);
    }
    // An empty text is a valid blob of no bytes, though it is no number.
    EXPECT_EQ(reg.GetBinary("K", "empty"), std::vector<std::uint8_t>{});
}

TEST_F(RegistryStoreTest, DeleteValueAndRefusedNames) {
    auto reg = IniRegistryStore::InUserFolder(dir_);
    ASSERT_TRUE(reg.SetString("K", "a", "1"));
    // The line break is dropped on writing, which leaves "2c=3". Kept, it would start a new line
    // and create a value named c.
    ASSERT_TRUE(reg.SetString("K", "b", "2\r\nc=3"));
    EXPECT_TRUE(reg.DeleteValue("K", "a"));
    EXPECT_EQ(reg.GetString("K", "a"), std::nullopt);
    EXPECT_EQ(reg.GetString("K", "b"), "2c=3");
    EXPECT_EQ(reg.GetString("K", "c"), std::nullopt);
    // A "]" would end the section header early and a "=" would split the name in the wrong place,
    // so both are refused.
    EXPECT_FALSE(reg.SetString("K]", "x", "1"));
    EXPECT_FALSE(reg.SetString("K", "x=y", "1"));
}

TEST_F(RegistryStoreTest, SeedGivesEngineDefaultsAndKeepsUserChoices) {
    auto reg = IniRegistryStore::InUserFolder(dir_);
    // Set before the seeding, which must fill in what is absent and leave this "no" alone.
    ASSERT_TRUE(reg.SetString(kEngineMainKey, "Display Inline Videos", "no"));
    ravelo::SeedEngineDefaults(reg);
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Display Inline Images"), "yes");
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Display Inline Videos"), "no");
    EXPECT_EQ(reg.GetString(kEngineMainKey, "Play_Background_Sounds"), "yes");
    // New pages then get images and sounds by default, as the engine would give them.
    EXPECT_EQ(ravelo::Settings::DefaultPropertyFromRegistry(&reg), 0x10 | 0x40);
}

} // namespace
