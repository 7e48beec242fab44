#include "urlbar/UrlForms.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

struct Case {
    const char* in;
    const char* out;
};

TEST(UrlFormsTest, ForbiddenSchemesAnywhereOrAtTheStart) {
    struct Row {
        const char* text;
        bool anywhere, atStart;
    };
    const Row rows[] = {
        {"javascript:alert(1)", true, true},
        {"mailto:a@127.0.0.1", true, true},
        {"vbscript:x", true, true},
        {"http://127.0.0.1/?u=javascript:x", true, false},
        {"JavaScript:alert(1)", false, false}, // case-sensitive
        {"http://127.0.0.1/", false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(HasForbiddenScheme(r.text), r.anywhere) << r.text;
        EXPECT_EQ(BeginsWithForbiddenScheme(r.text), r.atStart) << r.text;
    }
}

TEST(UrlFormsTest, CompleteBareHostTable) {
    const Case cases[] = {
        {"example.com", "www.example.com"},
        {"example.com.cn", "www.example.com.cn"},
        {"example.net", "www.example.net"},
        {"example.edu", "www.example.edu"},
        {"example.org.uk", "www.example.org.uk"},
        {"example.com/path", "example.com/path"}, // ".com" followed by "/", not end or "."
        {"example.comics", "example.comics"},
        {"example.info", "example.info"},
        {"www.example.com", "www.example.com"},
        {"WWW.example.com", "WWW.example.com"},
        {"mail.example.com", "mail.example.com"}, // three labels: ".exa" is no ending
        {".com", ".com"},                         // first "." at index 0
        {"http://example.com", "http://example.com"},
        {"example", "example"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteBareHost(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, FixNewWindowUrlTrimsAndRefuses) {
    EXPECT_EQ(FixNewWindowUrl("  \thttp://a.test/x\r\n  "), "http://a.test/x");
    EXPECT_EQ(FixNewWindowUrl("http://a.test/\r\nnext"), "http://a.test/next");
    EXPECT_EQ(FixNewWindowUrl(" example.com\n"), "www.example.com");
    EXPECT_EQ(FixNewWindowUrl("   "), "");

    const char* refused[] = {"javascript:alert(1)", "http://a.test/?u=javascript:x",
                             "vbscript:msgbox", "mailto:a@b.test", "  mailto:x\r\n"};
    for (const char* r : refused)
        EXPECT_FALSE(FixNewWindowUrl(r).has_value()) << r;
    // The test is case-sensitive, as the scheme check is an exact byte match.
    EXPECT_EQ(FixNewWindowUrl("JavaScript:x"), "JavaScript:x");
}

TEST(UrlFormsTest, CompleteTypedTable) {
    const Case cases[] = {
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
        {"  https://h.test/  ", "https://h.test/"},
        {"file:C:\\dir\\f.htm", "file:C:/dir/f.htm"},
        {"C:\\dir", "C:/dir"},
        {"about:blank", "about:blank"},
        {"localhost", "http://localhost"},
        {"ftp.h.test", "ftp://ftp.h.test"},
        {"h.test", "http://h.test"},
        {"www.h.test/p", "http://www.h.test/p"},
        {"127.0.0.1/page.html", "http://127.0.0.1/page.html"},
        {"dir/page", "http://dir/page"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"/tmp/page.html", "file:///tmp/page.html"},
        {"www.user@h.test", "http://www.user@h.test"}, // an address form despite the "@"
        // Searches, not addresses: left to the search bar.
        {"word", ""},
        {"user@h.test", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteTyped(c.in), c.out) << "input: " << c.in;
}

TEST(UrlFormsTest, IsUrlFormTable) {
    const std::pair<const char*, bool> cases[] = {
        {"http://a", true}, {"https://a", true},   {"file://x", true}, {"www.a", true},
        {"ftp://a", true},  {"ftp.a", true},       {"res://x", true},  {"about:blank", true},
        {"C:", true},       {"C:\\x", true},       {"C:/x", true},     {"Cx:", false},
        {"a.test", false},  {"about:blan", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsUrlForm(text), expected) << text;
}

TEST(UrlFormsTest, FindTypedUrlMatchesCaseAndTrailingSlash) {
    const std::vector<std::string> list = {"http://a.test/x", "HTTP://B.test/", "http://c.test"};
    EXPECT_EQ(FindTypedUrl(list, "http://a.test/x"), 0);
    EXPECT_EQ(FindTypedUrl(list, "http://A.TEST/X"), 0);
    EXPECT_EQ(FindTypedUrl(list, "http://a.test/x/"), 0);
    EXPECT_EQ(FindTypedUrl(list, "http://b.test"), 1);
    EXPECT_EQ(FindTypedUrl(list, "http://c.test/"), 2);
    EXPECT_EQ(FindTypedUrl(list, "http://c.test//"), -1);
    EXPECT_EQ(FindTypedUrl(list, "http://d.test"), -1);
    EXPECT_EQ(FindTypedUrl({}, "http://a.test"), -1);
}

} // namespace
} // namespace ravelo
