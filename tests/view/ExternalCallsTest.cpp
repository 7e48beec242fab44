/*
 * Checks the steps a call from a page's script goes through before the program acts on it. The
 * message is parsed into a Call, the caller's addresses are resolved to real files to decide
 * whether it may run commands, and the arguments are then checked for the method named. Most tests
 * are tables of inputs with the expected outcome, where an empty optional or false means refused.
 * The fixture builds a real folder tree with symbolic links, because the decision depends on where
 * a path ends up and not on how it is spelled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/Commands.h"
#include "view/ExternalCalls.h"

namespace ravelo::external {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::optional<std::string>>;

TEST(ExternalCallsTest, NamesFollowTheirCaseRules) {
    // addFavorite is found in whatever case it is written, while the other names must match
    // exactly. Nothing is trimmed, so a trailing space already makes a name unknown.
    const struct {
        const char* name;
        Method method;
    } cases[] = {
        {"addFavorite", Method::AddFavorite},
        {"AddFavorite", Method::AddFavorite},
        {"ADDFAVORITE", Method::AddFavorite},
        {"addfavorite", Method::AddFavorite},
        {"addProxy", Method::AddProxy},
        {"AddProxy", Method::None},
        {"addproxy", Method::None},
        {"rvExec", Method::RvExec},
        {"RvExec", Method::None},
        {"rvexec", Method::None},
        {"rvIsAdContent", Method::RvIsAdContent},
        {"rvIsAdcontent", Method::None},
        {"", Method::None},
        {"addFavorite ", Method::None},
        {"toString", Method::None},
        {"__proto__", Method::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MethodOfName(c.name), c.method) << c.name;
}

TEST(ExternalCallsTest, MessagesRoundTripThroughTheParser) {
    // The values cover what an encoder can easily lose: a quote and a backslash, a null that must
    // not turn into an empty string, control characters, and UTF-8 sequences of three and four
    // bytes.
    const Args args = {std::string("a\"b\\c"), std::nullopt, std::string("\n\x01\x7f"),
                       std::string("\xe4\xb8\xad\xf0\x9f\x98\x80")};
    const auto call = ParseCall(EncodeCall("rvExec", "file:///x/y.html", 9, args));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, Method::RvExec);
    EXPECT_EQ(call->frameUrl, "file:///x/y.html");
    // The stated count is kept apart from the values passed along, so 9 survives although only
    // four arguments travel with it.
    EXPECT_EQ(call->argumentCount, 9);
    EXPECT_EQ(call->args, args);
}

TEST(ExternalCallsTest, ParsesWhatTheScriptWritesAndRefusesEverythingElse) {
    // One argument is exactly at the limit and the other a single byte over it, which shows that
    // the limit itself is still accepted.
    const std::string big(kMaxArgumentBytes + 1, 'a');
    const std::string fits(kMaxArgumentBytes, 'a');
    // An unknown name such as x still parses, since the form of the message is judged apart from
    // the method. The count is text and has to fit the values: "2" with null and "x" passes
    // because null fills a place, while "1" with no value is refused.
    const struct {
        std::string message;
        bool ok;
    } cases[] = {
        {R"(["rvIsAdContent","http://a/","1","http://b/"])", true},
        {R"( [ "rvExec" , "u" , "0" ] )", true},
        {R"(["rvExec","u","2",null,"x"])", true},
        {R"(["x","u","1","\u00e9\ud83d\ude00\/"])", true},
        {"[\"rvExec\",\"u\",\"1\",\"" + fits + "\"]", true},
        {"[\"rvExec\",\"u\",\"1\",\"" + big + "\"]", false},  // argument over the limit
        {R"(["rvExec","u","1"])", false},                     // fewer arguments than counted
        {R"(["rvExec","u","0","x"])", false},                 // more arguments than counted
        {R"(["rvExec","u","9","1","2","3","4","5"])", false}, // more than the script passes
        {R"(["rvExec","u","-1"])", false},
        {R"(["rvExec","u","one"])", false},
        {R"(["rvExec","u"])", false},
        {R"([null,"u","0"])", false},
        {R"(["rvExec",null,"0"])", false},
        {R"(["rvExec","u",0])", false}, // a number, not text
        {R"(["rvExec","u","0",)", false},
        {R"(["rvExec","u","0"] x)", false},
        {R"(["rvExec","u","0"]])", false},
        {R"({"m":"rvExec"})", false},
        {R"(["rvExec","u","1",["1"]])", false},
        {R"(["x","u","1","\ud83d"])", false}, // lone surrogate
        {R"(["x","u","1","\ude00"])", false},
        {R"(["x","u","1","\q"])", false},
        {R"(["x","u","1","\u12g4"])", false},
        {"[\"x\",\"u\",\"1\",\"a\nb\"]", false},         // raw control character
        {"[\"x\",\"u\",\"1\",\"\xff\xfe\"]", false},     // invalid UTF-8
        {"[\"x\",\"u\",\"1\",\"\xed\xa0\x80\"]", false}, // encoded surrogate
        {"[\"x\",\"u\",\"1\",\"\xc0\xaf\"]", false},     // overlong form
        {"[\"x\",\"u\",\"1\",\"\xe4\xb8\"]", false},     // cut sequence
        {"", false},
        {"[", false},
        {std::string(kMaxMessageBytes + 1, ' '), false},
    };
    // Some messages are as long as the limits allow, so only their first 80 bytes go into the
    // failure text.
    for (const auto& c : cases)
        EXPECT_EQ(ParseCall(c.message).has_value(), c.ok) << c.message.substr(0, 80);
}

TEST(ExternalCallsTest, FileUrlsGiveTheirDecodedPathOrNothing) {
    // The query and fragment are cut off before the path is judged, so dots in ?x=../.. do no harm
    // to the result. Dot segments are looked for after decoding: app%2Fpage.html becomes
    // app/page.html and passes, while ..%2F..%2Fetc becomes ../../etc and is refused. The host may
    // be empty or localhost in whatever case, but not an IP address.
    const struct {
        const char* url;
        const char* path; // nullptr: refused
    } cases[] = {
        {"file:///opt/app/page.html", "/opt/app/page.html"},
        {"FILE:///opt/app/page.html", "/opt/app/page.html"},
        {"file://localhost/opt/app/page.html", "/opt/app/page.html"},
        {"file://LocalHost/opt/a.html", "/opt/a.html"},
        {"file:///opt/app/page.html?x=../..#frag", "/opt/app/page.html"},
        {"file:///opt/app/my%20page.html", "/opt/app/my page.html"},
        {"file:///opt/app/%E4%B8%AD.html", "/opt/app/\xe4\xb8\xad.html"},
        {"file:///opt/app%2Fpage.html", "/opt/app/page.html"},
        {"file:///opt/app/..%2F..%2Fetc/passwd", nullptr},
        {"file:///opt/app/../etc/passwd", nullptr},
        {"file:///opt/app/%2e%2e/etc/passwd", nullptr},
        {"file:///opt/app/%2E%2E", nullptr},
        {"file:///opt/app/./page.html", nullptr},
        {"file:///opt/app/page.html%00.txt", nullptr},
        {"file:///opt/app/%zz.html", nullptr},
        {"file:///opt/app/%4", nullptr},
        {"file://evil.example/opt/app/page.html", nullptr},
        {"file://127.0.0.1/opt/app/page.html", nullptr},
        {"file:opt/app/page.html", nullptr},
        {"file://", nullptr},
        {"http://127.0.0.1/opt/app/page.html", nullptr},
        {"https://localhost/opt/app/page.html", nullptr},
        {"about:blank", nullptr},
        {"about:srcdoc", nullptr},
        {"data:text/html,x", nullptr},
        {"filesystem:file:///opt/app/page.html", nullptr},
        {"blob:file:///0000", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = LocalPathOfFileUrl(c.url);
        if (c.path) {
            ASSERT_TRUE(path) << c.url;
            EXPECT_EQ(path->string(), c.path) << c.url;
        } else {
            EXPECT_FALSE(path) << c.url << " -> " << (path ? path->string() : "");
        }
    }
}

// A program folder with pages, a user folder inside it, a folder beside it and links between.
class ExternalProgramFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs at the same time apart, and the test name keeps the tests of
        // one run apart.
        root_ = fs::temp_directory_path() /
                ("ravelo-external-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // prog-other begins with the same letters as prog, so a plain comparison of text prefixes
        // would take its files for the program's own. prog/User lies inside prog but is excluded.
        for (const char* dir : {"prog/Resource", "prog/User", "prog-other", "out"})
            fs::create_directories(root_ / dir);
        for (const char* file : {"prog/page.html", "prog/Resource/deep page.html",
                                 "prog/User/saved.html", "prog-other/page.html", "out/evil.html"})
            std::ofstream(root_ / file) << "<p>x";
        // The links cross the border of the program folder in both directions. The target of
        // link-in.html is relative, so it is resolved from prog, the folder that holds the link;
        // the other targets start from root_.
        fs::create_symlink(root_ / "out/evil.html", root_ / "prog/link-out.html");
        fs::create_symlink(root_ / "out", root_ / "prog/dir-out");
        fs::create_symlink("Resource/deep page.html", root_ / "prog/link-in.html");
        fs::create_symlink(root_ / "prog/page.html", root_ / "out/points-in.html");
        fs::create_symlink(root_ / "prog", root_ / "prog-alias");
    }
    // remove_all deletes the links themselves and does not follow them, so the links that cross
    // between the folders cause no trouble here.
    void TearDown() override { fs::remove_all(root_); }

    std::string Url(const std::string& rel) const { return "file://" + (root_ / rel).string(); }
    fs::path Program() const { return root_ / "prog"; }
    std::vector<fs::path> Excluded() const { return {root_ / "prog/User"}; }

    fs::path root_;
};

TEST_F(ExternalProgramFolderTest, OnlyFilesResolvedInsideTheProgramFolderMayRunCommands) {
    const struct {
        std::string rel;
        bool inside;
    } cases[] = {
        {"prog/page.html", true},
        {"prog/Resource/deep%20page.html", true},
        {"prog/link-in.html", true},       // a link that stays inside
        {"out/points-in.html", true},      // resolves to the program's own file
        {"prog-alias/page.html", true},    // the folder reached through a link
        {"prog/link-out.html", false},     // a link to a file outside
        {"prog/dir-out/evil.html", false}, // a linked folder outside
        {"prog/User/saved.html", false},   // the user's own files live here
        {"prog/../out/evil.html", false},
        {"prog/%2e%2e/out/evil.html", false},
        {"prog/Resource/..%2F..%2Fout/evil.html", false},
        {"prog-other/page.html", false}, // shares the folder's name as a prefix
        {"out/evil.html", false},
        {"prog/missing.html", false},
        {"prog", false},          // the folder itself
        {"prog/Resource", false}, // a folder listing is no page of ours
        {"prog/page.html%00", false},
    };
    for (const auto& c : cases) {
        const std::string url = Url(c.rel);
        // Origin and top page are made to agree with the frame, so the location of the file alone
        // decides the outcome.
        const CallerFacts caller{"file:///", url, url};
        EXPECT_EQ(MayRunCommands(caller, Program(), Excluded()), c.inside) << c.rel;
    }
}

TEST_F(ExternalProgramFolderTest, TheEngineOriginAndTheTopPageMustAgreeWithTheFrame) {
    const std::string page = Url("prog/page.html");
    const std::string evil = Url("out/evil.html");
    // The fields are the engine's origin, the top page and the frame, followed by a mark that
    // another page opened the window. Each refused row spoils one of them and leaves the others
    // good, so a check that is dropped shows up in its own row.
    const struct {
        CallerFacts caller;
        bool may;
    } cases[] = {
        {{"file:///", page, page}, true},
        {{"file://", page, page}, true},
        {{"http://127.0.0.1:8080", page, page}, false}, // a web frame claiming a local URL
        {{"", page, page}, false},
        {{"null", page, page}, false},
        {{"file:///", evil, page}, false}, // a local page outside holds the frame
        {{"file:///", page, evil}, false}, // the frame itself is outside
        {{"file:///", "http://127.0.0.1/", page}, false},
        {{"file:///", page, "http://127.0.0.1/x"}, false},
        {{"file:///", page, "about:blank"}, false},
        {{"file:///", page, page, true}, false}, // another page opened this window
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayRunCommands(c.caller, Program(), Excluded()), c.may)
            << c.caller.securityOrigin << " " << c.caller.topUrl << " " << c.caller.frameUrl;
    // Without a program folder, or with one that does not exist, no page may run commands, not
    // even one that passes above.
    EXPECT_FALSE(MayRunCommands({"file:///", page, page}, fs::path()));
    EXPECT_FALSE(MayRunCommands({"file:///", page, page}, root_ / "missing"));
}

TEST(ExternalCallsTest, CommandArgumentsAreWholeNumbersOfCommands) {
    // A command is a plain decimal number from 1 to 65535, with spaces allowed around it. Signs,
    // fractions, exponents and hex are refused as a whole rather than read up to the first odd
    // character, so 32824abc does not become 32824. A number too long for an int gives nothing as
    // well.
    const struct {
        std::optional<std::string> arg;
        std::optional<int> id;
    } cases[] = {
        {"32824", 32824},   {" 57 ", 57},
        {"1", 1},           {"65535", 65535},
        {"0", {}},          {"65536", {}},
        {"-32824", {}},     {"32824.5", {}},
        {"3e4", {}},        {"0x8038", {}},
        {"", {}},           {"abc", {}},
        {"32824abc", {}},   {"99999999999999999999", {}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandArgument(c.arg), c.id) << c.arg.value_or("null");
}

TEST(ExternalCallsTest, CleaningCommandsAskTheirQuestion) {
    for (int id : {cmd::CleanCookies, cmd::CleanHistory, cmd::CleanCache, cmd::CleanTypedAddress,
                   cmd::CleanFormData, cmd::CleanTypedSearch, cmd::CleanUndoClose})
        EXPECT_TRUE(IsCleaningCommand(id)) << id;
    for (int id : {cmd::BlankPage, cmd::SaveAs, 0, 65535})
        EXPECT_FALSE(IsCleaningCommand(id));
    // The question is the prefix, the menu label and " ?". The label loses its & and everything
    // from the parenthesis on, but keeps the space before it, which is why the second result has
    // two spaces before the question mark.
    EXPECT_EQ(CleaningQuestion("Do you want to ", "&Clean Cookies"),
              "Do you want to Clean Cookies ?");
    EXPECT_EQ(CleaningQuestion("Do you want to ", "Clean &History (All)\tCtrl+H"),
              "Do you want to Clean History  ?");
    EXPECT_EQ(CleaningQuestion("X ", ""), "X  ?");
}

// Builds a call without going through the parser. The count is given separately from the values,
// so a test can also state one that differs from args.size(). The frame address stays empty.
Call Made(Method method, int count, Args args) {
    Call call;
    call.method = method;
    call.argumentCount = count;
    call.args = std::move(args);
    return call;
}

TEST(ExternalCallsTest, ProxyOffersNeedExactlyFourSoundArguments) {
    const std::string longField(2049, 'a');
    // The arguments are alias, address, a number and the list. The alias may be empty but the
    // address may not. List 1 stays 1 and larger values such as 7 become 2, while 0 and -1 are
    // refused. Line breaks are refused in both text fields, as are 2049 characters.
    const struct {
        int count;
        Args args;
        std::optional<int> list; // nullopt: refused
    } cases[] = {
        {4, {"Home", "127.0.0.1:3128", "2", "1"}, 1},
        {4, {"Home", "127.0.0.1:3128", "2", "2"}, 2},
        {4, {"Home", "127.0.0.1:3128", "2", "7"}, 2},
        {4, {"", "127.0.0.1:3128", "0", "1"}, 1},
        {4, {"Home", "127.0.0.1:3128", "2", "0"}, {}},
        {4, {"Home", "127.0.0.1:3128", "2", "-1"}, {}},
        {3, {"Home", "127.0.0.1:3128", "2"}, {}},
        {5, {"Home", "127.0.0.1:3128", "2", "1"}, {}},
        {4, {"Home", "", "2", "1"}, {}},
        {4, {"Home", "127.0.0.1:3128", "fast", "1"}, {}},
        {4, {"Home", "127.0.0.1:3128", "2", std::nullopt}, {}},
        {4, {std::nullopt, "127.0.0.1:3128", "2", "1"}, {}},
        {4, {"Ho\nme", "127.0.0.1:3128", "2", "1"}, {}},
        {4, {"Home", "127.0.0.1:3128\r\n[Evil]", "2", "1"}, {}},
        {4, {longField, "127.0.0.1:3128", "2", "1"}, {}},
        {4, {"Home", longField, "2", "1"}, {}},
    };
    for (const auto& c : cases) {
        const auto offer = ProxyArguments(Made(Method::AddProxy, c.count, c.args));
        // This has to be an assertion that stops the test: below it, c.list is read whenever there
        // is an offer.
        ASSERT_EQ(offer.has_value(), c.list.has_value()) << c.count << " " << c.args.size();
        if (offer) {
            EXPECT_EQ(offer->list, *c.list);
            EXPECT_EQ(offer->address, *c.args[1]);
        }
    }
}

TEST(ExternalCallsTest, OfferedProxiesAreAddedOncePerListAndCapped) {
    OfferedProxies proxies;
    EXPECT_TRUE(proxies.Add({"a", "127.0.0.1:1", 1, 1}));
    // A repeated address is turned down within its list even when the alias and the number differ,
    // and the first entry stays. The other list still takes the same address.
    EXPECT_FALSE(proxies.Add({"b", "127.0.0.1:1", 2, 1}));
    EXPECT_TRUE(proxies.Add({"b", "127.0.0.1:1", 2, 2}));
    ASSERT_EQ(proxies.List(1).size(), 1u);
    EXPECT_EQ(proxies.List(1)[0].alias, "a");
    // These are 4998 more addresses, all different, so the size reached is due to the cap and not
    // to the check for duplicates.
    for (int i = 2; i < 5000; ++i)
        proxies.Add({"x", "127.0.0.1:" + std::to_string(i), 0, 1});
    EXPECT_EQ(proxies.List(1).size(), OfferedProxies::kMaxPerList);
    EXPECT_EQ(proxies.List(2).size(), 1u);
}

TEST(ExternalCallsTest, FavoriteAndAdContentArguments) {
    EXPECT_FALSE(FavoriteArguments(Made(Method::AddFavorite, 0, {})));
    EXPECT_FALSE(FavoriteArguments(Made(Method::AddFavorite, 1, {std::nullopt})));
    EXPECT_FALSE(FavoriteArguments(Made(Method::AddFavorite, 1, {""})));
    EXPECT_FALSE(FavoriteArguments(Made(Method::AddFavorite, 2, {"http://a/", "t\r\n"})));
    const auto one = FavoriteArguments(Made(Method::AddFavorite, 1, {"http://a/"}));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title, "");
    // Only the first two arguments count. The null in fourth place would be refused as an address,
    // but here it is ignored with the rest.
    const auto extra =
        FavoriteArguments(Made(Method::AddFavorite, 9, {"http://a/", "T", "x", std::nullopt}));
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->url, "http://a/");
    EXPECT_EQ(extra->title, "T");

    EXPECT_FALSE(AdContentArgument(Made(Method::RvIsAdContent, 0, {})));
    EXPECT_FALSE(AdContentArgument(Made(Method::RvIsAdContent, 1, {std::nullopt})));
    EXPECT_EQ(AdContentArgument(Made(Method::RvIsAdContent, 2, {"http://ad/", "x"})), "http://ad/");
}

} // namespace
} // namespace ravelo::external
