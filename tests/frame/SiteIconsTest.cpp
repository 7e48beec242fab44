#include <gtest/gtest.h>

#include "frame/SiteIcons.h"

#include <string>
#include <vector>

namespace ravelo {
namespace {

using Kind = SiteIcons::Lookup::Kind;

TEST(SiteIconsTest, SiteRootOfUrls) {
    struct Case {
        const char* url;
        const char* root; // nullptr: no root
    };
    const Case cases[] = {
        {"http://example.com/a/b.html", "http://example.com/"},
        {"https://example.com/", "https://example.com/"},
        // no path: the "/" is added
        {"http://example.com", "http://example.com/"},
        {"https://example.com:8443", "https://example.com:8443/"},
        // ports stay part of the site
        {"http://example.com:8080/x?y=1", "http://example.com:8080/"},
        {"http://127.0.0.1:5000/favicon.ico", "http://127.0.0.1:5000/"},
        {"http://[::1]:8080/p", "http://[::1]:8080/"},
        // a query or fragment right after the host ends it too
        {"http://example.com?q=/x", "http://example.com/"},
        {"https://example.com#frag/x", "https://example.com/"},
        // user name and password are dropped
        {"http://user:secret@example.com/page", "http://example.com/"},
        {"https://a@b@example.com:81/", "https://example.com:81/"},
        {"http://evil.example#@good.example/", "http://evil.example/"},
        // scheme and host fold to lower case, the path does not matter
        {"HTTP://Example.COM/Path", "http://example.com/"},
        {"HttpS://WWW.Example.com", "https://www.example.com/"},
        // not a web page
        {"ftp://example.com/", nullptr},
        {"file:///home/user/a.html", nullptr},
        {"about:blank", nullptr},
        {"javascript:alert(1)", nullptr},
        {"httpx://example.com/", nullptr},
        {"http:/example.com/", nullptr},
        {"example.com/", nullptr},
        {"", nullptr},
        // no host
        {"http://", nullptr},
        {"http:///path", nullptr},
        {"http://user@/x", nullptr},
        {"http://:80/", nullptr},
        {"http://[::1/", nullptr},
    };
    for (const Case& c : cases) {
        const auto root = SiteRoot(c.url);
        if (c.root) {
            ASSERT_TRUE(root.has_value()) << c.url;
            EXPECT_EQ(*root, c.root) << c.url;
        } else {
            EXPECT_FALSE(root.has_value()) << c.url << " gave " << root.value_or("");
        }
    }
}

TEST(SiteIconsTest, FirstMissAsksForOneFetchThenTheIconServesTheWholeSite) {
    SiteIcons icons;
    const auto first = icons.Find("http://example.com/a");
    EXPECT_EQ(first.kind, Kind::Fetch);
    EXPECT_EQ(first.root, "http://example.com/");
    EXPECT_FALSE(icons.Entry("http://example.com/").has_value());

    // Other pages of the site while the fetch runs: no icon and no second fetch.
    for (const char* url : {"http://example.com/b", "HTTP://EXAMPLE.com", "http://example.com/a"}) {
        const auto again = icons.Find(url);
        EXPECT_EQ(again.kind, Kind::None) << url;
        EXPECT_EQ(again.root, "http://example.com/") << url;
    }
    // Another site, and another port, are other roots.
    EXPECT_EQ(icons.Find("https://example.com/").kind, Kind::Fetch);
    EXPECT_EQ(icons.Find("http://example.com:8080/").kind, Kind::Fetch);

    EXPECT_TRUE(icons.Wants("http://example.com/"));
    EXPECT_TRUE(icons.IconFound("http://example.com/", 11));
    for (const char* url :
         {"http://example.com/", "http://example.com/deep/page?x", "http://u@example.com"}) {
        const auto hit = icons.Find(url);
        EXPECT_EQ(hit.kind, Kind::Icon) << url;
        EXPECT_EQ(hit.index, 11) << url;
    }
    // A later icon for the same root is not taken: the tabs already have one.
    EXPECT_FALSE(icons.Wants("http://example.com/"));
    EXPECT_FALSE(icons.IconFound("http://example.com/", 12));
    EXPECT_EQ(icons.Entry("http://example.com/"), 11);
}

TEST(SiteIconsTest, MissIsRememberedAndNotTriedAgain) {
    SiteIcons icons;
    ASSERT_EQ(icons.Find("https://none.example/x").kind, Kind::Fetch);
    icons.IconMissing("https://none.example/");
    EXPECT_EQ(icons.Entry("https://none.example/"), SiteIcons::kNotFound);
    for (int i = 0; i < 3; ++i) {
        const auto again = icons.Find("https://none.example/y");
        EXPECT_EQ(again.kind, Kind::None);
        EXPECT_EQ(again.index, -1);
    }
    // The engine may still report the page's own icon for it.
    EXPECT_TRUE(icons.Wants("https://none.example/"));
    EXPECT_TRUE(icons.IconFound("https://none.example/", 14));
    EXPECT_EQ(icons.Find("https://none.example/").index, 14);
}

TEST(SiteIconsTest, EngineIconBeforeTheFetchEndsWins) {
    SiteIcons icons;
    ASSERT_EQ(icons.Find("http://site.example/").kind, Kind::Fetch);
    EXPECT_TRUE(icons.IconFound("http://site.example/", 12)); // from the engine
    // The fetch then ends either way: neither replaces the icon.
    EXPECT_FALSE(icons.IconFound("http://site.example/", 13));
    icons.IconMissing("http://site.example/");
    EXPECT_EQ(icons.Entry("http://site.example/"), 12);
    // A root never looked up can take an engine icon too.
    EXPECT_TRUE(icons.IconFound("http://fresh.example/", 15));
    EXPECT_EQ(icons.Find("http://fresh.example/a").kind, Kind::Icon);
}

TEST(SiteIconsTest, NonWebUrlsAndBadIndicesChangeNothing) {
    SiteIcons icons;
    for (const char* url : {"about:blank", "file:///tmp/x.html", "ftp://example.com/"}) {
        const auto none = icons.Find(url);
        EXPECT_EQ(none.kind, Kind::None) << url;
        EXPECT_TRUE(none.root.empty()) << url;
    }
    ASSERT_EQ(icons.Find("http://example.com/").kind, Kind::Fetch);
    EXPECT_FALSE(icons.IconFound("http://example.com/", -1));
    EXPECT_FALSE(icons.Entry("http://example.com/").has_value());
}

TEST(SiteIconsTest, RootsAreBounded) {
    SiteIcons icons;
    for (std::size_t i = 0; i < SiteIcons::kMaxRoots; ++i)
        ASSERT_EQ(icons.Find("http://h" + std::to_string(i) + ".example/").kind, Kind::Fetch);
    // Past the bound a new site is neither fetched nor remembered; known ones still answer.
    EXPECT_EQ(icons.Find("http://one-more.example/").kind, Kind::None);
    EXPECT_FALSE(icons.Wants("http://one-more.example/"));
    EXPECT_FALSE(icons.IconFound("http://one-more.example/", 11));
    EXPECT_TRUE(icons.IconFound("http://h0.example/", 11));
    EXPECT_EQ(icons.Find("http://h0.example/x").index, 11);
}

TEST(SiteIconsTest, PagesWithRootFindsEveryTabOfTheSite) {
    const std::vector<std::string> urls = {
        "http://a.example/1",       "https://a.example/", "about:blank",
        "http://A.example:80/",     "http://a.example",   "http://b.example/",
        "http://user@a.example/x?y"};
    EXPECT_EQ(SiteIcons::PagesWithRoot("http://a.example/", urls),
              (std::vector<std::size_t>{0, 4, 6}));
    EXPECT_EQ(SiteIcons::PagesWithRoot("https://a.example/", urls), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(SiteIcons::PagesWithRoot("http://c.example/", urls).empty());
    EXPECT_TRUE(SiteIcons::PagesWithRoot("http://a.example/", {}).empty());
}

} // namespace
} // namespace ravelo
