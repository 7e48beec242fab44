/*
 * Runs ParseCommandLine and ToolkitOptionsWithoutValue over tables of argument lists and compares
 * the results field by field. A row travels from INSTANTIATE_TEST_SUITE_P through GetParam into
 * the one TEST_P of its fixture, and its description becomes the test name through CaseName. The
 * last two tests read README.md and CMakeLists.txt from the source tree and compare them with
 * UsageText and ProgramVersion, so the README's command block and the project version have to
 * change together with the code.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace ravelo {
namespace {

using S = std::optional<std::string>;
// Stands for "no file expected" in the rows. It differs from S(""), which would be a file argument
// with empty text.
const S none = std::nullopt;

// Embedding, Automation, RegServer, UnregServer, help, version, "--user-data-dir" without a folder.
enum Flag { E = 1, A = 2, R = 4, U = 8, H = 16, V = 32, M = 64 };

// One row of the parser table. A row may stop after the file: flags then default to 0 and the
// folder to none, and the test still compares both, so a switch the row leaves out must be off.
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

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// GoogleTest accepts no spaces or punctuation in these names, so such characters become
// underscores: "help one dash" gives help_one_dash. Two rows of a table whose texts differ just in
// punctuation would collide, and GoogleTest rejects duplicate names.
template <typename T> std::string CaseName(const ::testing::TestParamInfo<T>& info) {
    std::string name;
    for (char ch : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Parses) {
    const Case& c = GetParam();
    // The list holds no program name: for {"a.html", "b.html"} the expected file is the first
    // entry.
    CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.fileArg, c.fileArg);
    EXPECT_EQ(cl.embedding, (c.flags & E) != 0);
    EXPECT_EQ(cl.automation, (c.flags & A) != 0);
    EXPECT_EQ(cl.regServer, (c.flags & R) != 0);
    EXPECT_EQ(cl.unregServer, (c.flags & U) != 0);
    EXPECT_EQ(cl.help, (c.flags & H) != 0);
    EXPECT_EQ(cl.version, (c.flags & V) != 0);
    EXPECT_EQ(cl.userDataDirMissing, (c.flags & M) != 0);
    EXPECT_EQ(cl.userDataDir, c.userDataDir);
}

// Several rows settle which option owns a word. In {"-platform", "-Embedding", "p.html"} the
// toolkit option may not take -Embedding as its value, so E is set and p.html is the file. With
// --user-data-dir in front instead, the folder is lacking as well, giving E | M = 1 | 64 = 65.
// Words after --webEngineArgs set neither a file nor a switch.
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
        Case{"toolkit option with two dashes", {"--style", "fusion", "p.html"}, S("p.html")},
        Case{"toolkit option with = keeps next", {"--style=fusion", "p.html"}, S("p.html")},
        Case{"toolkit option never takes the engine marker",
             {"-style", "--webEngineArgs", "http://x/"},
             none},
        Case{"toolkit option never takes our option",
             {"-platform", "-Embedding", "p.html"},
             S("p.html"),
             E},
        Case{"toolkit option never takes the user folder option",
             {"-style", "--user-data-dir", "/tmp/u", "http://x/"},
             S("http://x/"),
             0,
             S("/tmp/u")},
        Case{"toolkit option last has no value", {"p.html", "-style"}, S("p.html")},
        Case{"toolkit option value may begin with a slash",
             {"-platformpluginpath", "/usr/lib/p", "q.html"},
             S("q.html")},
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
        Case{"user data dir slash value is a folder",
             {"--user-data-dir", "/Embedding"},
             none,
             0,
             S("/Embedding")},
        Case{"user data dir without value", {"--user-data-dir"}, none, M},
        Case{"user data dir empty joined", {"--user-data-dir="}, none, M},
        Case{"user data dir empty separate", {"--user-data-dir", ""}, none, M},
        Case{"user data dir never takes the engine marker",
             {"--user-data-dir", "--webEngineArgs"},
             none,
             M},
        Case{"user data dir never takes another option",
             {"--user-data-dir", "-Embedding", "p.html"},
             S("p.html"),
             E | M},
        Case{"user data dir after the engine marker is the engine's",
             {"--webEngineArgs", "--user-data-dir"},
             none},
        Case{"help", {"--help"}, none, H}, Case{"help short", {"-h"}, none, H},
        Case{"help one dash", {"-help"}, none, H},
        Case{"help after a file", {"p.html", "--help"}, S("p.html"), H},
        Case{"help after the engine marker is the engine's", {"--webEngineArgs", "--help"}, none},
        Case{"version", {"--version"}, none, V}, Case{"version one dash", {"-version"}, none, V},
        Case{"empty argument skipped", {"", "p.html"}, S("p.html")},
        Case{"lone dash is a flag", {"-", "p.html"}, S("p.html")},
        Case{"unknown slash word is a file", {"/tmp"}, S("/tmp")}),
    CaseName<Case>);

struct ToolkitCase {
    const char* what;
    std::vector<std::string> args;
    // Positions in args counted from 0, in ascending order, not the option texts.
    std::vector<std::size_t> dropped;
};

void PrintTo(const ToolkitCase& c, std::ostream* os) {
    *os << c.what;
}

class ToolkitOptionsTest : public ::testing::TestWithParam<ToolkitCase> {};

TEST_P(ToolkitOptionsTest, LeavesOutValueOptionsWithoutValue) {
    EXPECT_EQ(ToolkitOptionsWithoutValue(GetParam().args), GetParam().dropped);
}

// In "several", --style at 0 is followed by another option and so has no value, -platform at 1
// takes offscreen, -name at 3 is followed by -display, and -display at 4 takes ":0"; that leaves
// {0, 3}. A reported option does not use up the next word, which is then judged for itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolkitOptionsTest,
    ::testing::Values(
        ToolkitCase{"nothing", {}, {}},
        ToolkitCase{"value present", {"-style", "fusion", "p.html"}, {}},
        ToolkitCase{"joined value", {"-style=fusion", "p.html"}, {}},
        ToolkitCase{"engine marker after", {"-style", "--webEngineArgs", "http://x/"}, {0}},
        ToolkitCase{"our option after", {"-platform", "--user-data-dir", "/tmp/u"}, {0}},
        ToolkitCase{"last argument", {"p.html", "--stylesheet"}, {1}},
        ToolkitCase{
            "several", {"--style", "-platform", "offscreen", "-name", "-display", ":0"}, {0, 3}},
        ToolkitCase{"a value is not an option", {"-title", "-style", "x"}, {0}},
        ToolkitCase{"other options untouched", {"-reverse", "--user-data-dir", "-Embedding"}, {}},
        ToolkitCase{"the engine's part untouched", {"--webEngineArgs", "-style", "--x"}, {}}),
    CaseName<ToolkitCase>);

// Gives empty text when the file cannot be opened, so the callers' first ASSERT on its content
// fails instead of this function.
std::string ReadSourceFile(const char* name) {
    std::ifstream in(std::string(RAVELO_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(CommandLineUsageTest, ShowsTheCommandLineOfTheReadme) {
    const std::string readme = ReadSourceFile("README.md");
    const auto section = readme.find("## Command line");
    ASSERT_NE(section, std::string::npos);
    // The opening fence must end its line directly, with no language word after it. The 4 skips
    // three backticks and the line feed: with open at 100 and close at 150, the block is the 46
    // characters from 104 to 149.
    const auto open = readme.find("```\n", section);
    ASSERT_NE(open, std::string::npos);
    const auto close = readme.find("```", open + 4);
    ASSERT_NE(close, std::string::npos);
    std::istringstream block(readme.substr(open + 4, close - open - 4));
    const std::string usage = UsageText();
    int lines = 0;
    for (std::string line; std::getline(block, line);) {
        // An empty line would be found in any text and would raise the count without checking
        // anything.
        if (line.empty()) continue;
        ++lines;
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    }
    EXPECT_GE(lines, 2); // the browser's start and the help and version forms
    for (const char* option : {"--user-data-dir DIR", "--help", "--version", "--webEngineArgs"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(usage.back(), '\n');
}

TEST(CommandLineUsageTest, VersionIsTheProjectVersion) {
    const std::string cmake = ReadSourceFile("CMakeLists.txt");
    // The match keeps iterators into cmake, so that string has to outlive m. Group 1 is the number
    // alone: "project(Ravelo VERSION 1.2.3" yields "1.2.3".
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(Ravelo VERSION ([0-9.]+))")));
    EXPECT_EQ(ProgramVersion(), m[1].str());
}

} // namespace
} // namespace ravelo
