#include <gtest/gtest.h>

#include "frame/PagePassword.h"

#include <cstring>
#include <string>

namespace ravelo {
namespace {

TEST(PagePasswordTest, MatchesOnlyTheExactPassword) {
    struct Case {
        std::string entered;
        bool matches;
    };
    const std::string password = "Secret pw 1";
    const Case cases[] = {
        {"Secret pw 1", true},
        {"secret pw 1", false},  // case matters
        {"Secret pw 1 ", false}, // so do blanks
        {" Secret pw 1", false},
        {"Secret pw ", false},   // a prefix is not enough
        {"Secret pw 12", false}, // nor a longer text
        {"", false},
        {std::string("Secret pw 1\0", 12), false}, // an embedded zero byte is a character
    };
    PagePassword pw;
    ASSERT_TRUE(pw.Set(password));
    EXPECT_TRUE(pw.IsSet());
    for (const Case& c : cases)
        EXPECT_EQ(pw.Matches(c.entered), c.matches) << "'" << c.entered << "'";
}

TEST(PagePasswordTest, EmptyPasswordIsRefusedAndChangesNothing) {
    PagePassword pw;
    EXPECT_FALSE(pw.Set(""));
    EXPECT_FALSE(pw.IsSet());
    EXPECT_FALSE(pw.Matches(""));

    ASSERT_TRUE(pw.Set("old"));
    EXPECT_FALSE(pw.Set(""));
    EXPECT_TRUE(pw.IsSet());
    EXPECT_TRUE(pw.Matches("old"));
}

TEST(PagePasswordTest, SetReplacesAndClearForgets) {
    PagePassword pw;
    ASSERT_TRUE(pw.Set("first"));
    ASSERT_TRUE(pw.Set("second"));
    EXPECT_FALSE(pw.Matches("first"));
    EXPECT_TRUE(pw.Matches("second"));
    pw.Clear();
    EXPECT_FALSE(pw.IsSet());
    EXPECT_FALSE(pw.Matches("second"));
    EXPECT_FALSE(pw.Matches(""));
}

TEST(PagePasswordTest, NonAsciiAndLongPasswords) {
    const std::string cases[] = {"Gr\xC3\xB6\xC3\x9F"
                                 "e",
                                 std::string(10000, 'x'), "\xE6\x97\xA5\xE6\x9C\xAC"};
    for (const std::string& password : cases) {
        PagePassword pw;
        ASSERT_TRUE(pw.Set(password));
        EXPECT_TRUE(pw.Matches(password));
        std::string other = password;
        other.back() = static_cast<char>(other.back() ^ 1);
        EXPECT_FALSE(pw.Matches(other));
    }
}

TEST(PagePasswordTest, EachPageHasItsOwnSalt) {
    // Two pages protected with one password keep unrelated digests, and each still matches.
    PagePassword a, b;
    ASSERT_TRUE(a.Set("same"));
    ASSERT_TRUE(b.Set("same"));
    EXPECT_TRUE(a.Matches("same"));
    EXPECT_TRUE(b.Matches("same"));
    EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(PagePasswordTest, NoCopyOfThePasswordInTheObject) {
    const std::string password = "findable-secret-text";
    PagePassword pw;
    ASSERT_TRUE(pw.Set(password));
    const auto* bytes = reinterpret_cast<const char*>(&pw);
    const std::string image(bytes, sizeof pw);
    EXPECT_EQ(image.find("findable"), std::string::npos);
    EXPECT_LE(sizeof pw, PagePassword::kSaltBytes + PagePassword::kDigestBytes + 8);
}

TEST(RememberedSecretTest, KeepsThePasswordOnlyWhileTheBoxIsChecked) {
    struct Step {
        const char* entered;
        bool remember;
        const char* password; // what pre-fills the next dialog
    };
    const Step steps[] = {
        {"one", true, "one"},
        {"two", true, "two"},
        // unchecking forgets the copy, and the box stays unchecked
        {"three", false, ""},
        {"four", true, "four"},
        // checked with nothing typed keeps nothing
        {"", true, ""},
    };
    RememberedSecret secret;
    EXPECT_FALSE(secret.Remember());
    EXPECT_EQ(secret.Password(), "");
    for (const Step& s : steps) {
        ASSERT_TRUE(secret.Update(s.entered, s.remember)) << s.entered;
        EXPECT_EQ(secret.Remember(), s.remember) << s.entered;
        EXPECT_EQ(secret.Password(), s.password) << s.entered;
    }
    ASSERT_TRUE(secret.Update("five", true));
    secret.Clear();
    EXPECT_FALSE(secret.Remember());
    EXPECT_EQ(secret.Password(), "");
}

TEST(RememberedSecretTest, CopyIsIndependentOfTheCallersText) {
    RememberedSecret secret;
    std::string typed = "typed secret";
    ASSERT_TRUE(secret.Update(typed, true));
    WipeSecret(typed);
    EXPECT_EQ(secret.Password(), "typed secret");
}

TEST(WipeSecretTest, OverwritesEveryByteOfTheBuffer) {
    for (std::size_t length : {std::size_t{5}, std::size_t{14}, std::size_t{200}}) {
        std::string text(length, 's');
        const char* data = text.data();
        const std::size_t capacity = text.capacity();
        WipeSecret(text);
        EXPECT_TRUE(text.empty());
        // The same buffer, now all zero bytes (short strings live inside the object itself).
        ASSERT_EQ(text.data(), data);
        EXPECT_EQ(std::string(data, capacity), std::string(capacity, '\0')) << length;
    }
}

} // namespace
} // namespace ravelo
