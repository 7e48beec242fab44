#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

using S = std::optional<std::string>;
const S none = std::nullopt;

enum Flag { E = 1, A = 2, R = 4, U = 8 }; // Embedding, Automation, RegServer, UnregServer

struct Case {
    Case(const char* w, std::vector<std::string> a, S f, int fl = 0, S dir = std::nullopt)
        : what(w), args(std::move(a)), fileArg(std::move(f)), flags(fl),
          userDataDir(std::move(dir)) {}
    const char* what;
    std::vector<std::string> args;
    S fileArg;
    int flags;
    S userDataDir;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Parses) {
    const Case& c = GetParam();
    CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.fileArg, c.fileArg);
    EXPECT_EQ(cl.embedding, (c.flags & E) != 0);
    EXPECT_EQ(cl.automation, (c.flags & A) != 0);
    EXPECT_EQ(cl.regServer, (c.flags & R) != 0);
    EXPECT_EQ(cl.unregServer, (c.flags & U) != 0);
    EXPECT_EQ(cl.userDataDir, c.userDataDir);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        Case{"plain start", {}, none},
        Case{"url", {"http://example.test/a?b=c"}, S("http://example.test/a?b=c")},
        Case{"absolute path is a file, not a flag", {"/home/u/page.html"}, S("/home/u/page.html")},
        Case{"path named like a flag but with more", {"/Embedding.html"}, S("/Embedding.html")},
        Case{"first non-flag wins", {"a.html", "b.html"}, S("a.html")},
        Case{"shortcut file", {"/tmp/Site.URL"}, S("/tmp/Site.URL")},
        Case{"embedding with dash", {"-Embedding"}, none, E},
        Case{"embedding with slash, any case", {"/embedding"}, none, E},
        Case{"automation", {"/Automation", "x.html"}, S("x.html"), A},
        Case{"regserver any case", {"-REGSERVER"}, none, R},
        Case{"regserver slash", {"/RegServer"}, none, R},
        Case{"unregserver", {"/unregserver"}, none, U},
        Case{"double dash flag", {"--Embedding"}, none, E},
        Case{"unknown dash flags skipped", {"-x", "--verbose", "page.html"}, S("page.html")},
        Case{"toolkit option value skipped", {"-platform", "offscreen", "p.html"}, S("p.html")},
        Case{"toolkit option with = keeps next", {"--style=fusion", "p.html"}, S("p.html")},
        Case{"no-sandbox skipped", {"--no-sandbox", "p.html"}, S("p.html")},
        Case{"engine arguments ignored",
             {"--webEngineArgs", "--proxy-pac-url=http://127.0.0.1:1/p", "x.html"},
             none},
        Case{"engine arguments after the file",
             {"f.html", "--webEngineArgs", "g.html"},
             S("f.html")},
        Case{"user data dir separate",
             {"--user-data-dir", "/tmp/u", "p.html"},
             S("p.html"),
             0,
             S("/tmp/u")},
        Case{"user data dir joined", {"--user-data-dir=/tmp/u2"}, none, 0, S("/tmp/u2")},
        Case{"user data dir value is not the file", {"--user-data-dir", "rel"}, none, 0, S("rel")},
        Case{"user data dir without value", {"--user-data-dir"}, none},
        Case{"user data dir empty", {"--user-data-dir="}, none},
        Case{"empty argument skipped", {"", "p.html"}, S("p.html")},
        Case{"lone dash is a flag", {"-", "p.html"}, S("p.html")},
        Case{"unknown slash word is a file", {"/tmp"}, S("/tmp")}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
} // namespace ravelo
