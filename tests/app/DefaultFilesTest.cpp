/*
 * Tests how default settings files are copied into the user folder on a start, and whether the
 * defaults shipped in the source tree are well formed. The fixture builds a private program folder
 * with six small defaults and leaves the user folder uncreated, so a test calls EnsureUserFolder
 * before it copies. The two copy functions return the names they really copied, in order, and the
 * tests compare that list as well as the contents of the folder. The shipped files are read
 * through ParseIni and checked for the numbering and keys of their sections.
 */
#include "app/DefaultFiles.h"

#include <gtest/gtest.h>

#include "support/Unprivileged.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

using ravelo::test::kNobody;
using ravelo::test::RunUnprivileged;

// The order counts: the tests compare these lists directly with the results of the copy functions.
const std::vector<std::string> kEarly = {"Ravelo.ini", "SearchEngine.ini", "Filter.ini"};
const std::vector<std::string> kDeferred = {"DownManager.ini", "CollectorScript.txt", "Proxy.ini"};

// Empty text comes back for a file that cannot be opened as well as for an empty one.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is a temporary and closes at the end of the statement, so the text is in the file
// before the next step looks at it.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Sorted because directory_iterator gives no fixed order. Hidden names are listed too, so a
// leftover temporary file would show up in the comparison.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DefaultFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::path(::testing::TempDir()) / "ravelo-defaults-XXXXXX").string();
        // mkdtemp replaces the six X in place, which is why it gets the string's own writable
        // buffer, and creates the folder for its owner alone.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        paths.programFolder = root / "prog/";
        paths.resourceFolder = paths.programFolder / "Resource/";
        // The nested parents do not exist yet either, so EnsureUserFolder has to create the whole
        // chain. Because of the closing slash, one parent_path call just strips that slash.
        paths.userFolder = root / "deep/er/User/";
        paths.iniFile = paths.userFolder / "Ravelo.ini";
        fs::create_directories(paths.resourceFolder);
        for (const auto& list : {kEarly, kDeferred})
            for (const auto& name : list)
                WriteFile(Default(name), DefaultText(name));
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path Default(const std::string& name) { return paths.resourceFolder / (name + ".default"); }
    fs::path User(const std::string& name) { return paths.userFolder / name; }
    // The text contains the file's name, so a copy made from the wrong default is noticed.
    static std::string DefaultText(const std::string& name) {
        return "[Default]\nfile=" + name + "\n";
    }

    fs::path root;
    ProgramPaths paths;
};

TEST_F(DefaultFilesTest, FirstStartCreatesFolderAndCopiesEarlyFilesInOrder) {
    ASSERT_FALSE(fs::exists(paths.userFolder));
    ASSERT_TRUE(EnsureUserFolder(paths));
    EXPECT_TRUE(fs::is_directory(paths.userFolder));

    EXPECT_EQ(CopyEarlyDefaultFiles(paths), kEarly);
    // Comparing contents as well as names shows that the returned list matches what is really in
    // the folder.
    for (const auto& name : kEarly)
        EXPECT_EQ(ReadFile(User(name)), DefaultText(name)) << name;
    for (const auto& name : kDeferred)
        EXPECT_FALSE(fs::exists(User(name))) << name;

    EXPECT_EQ(CopyDeferredDefaultFiles(paths), kDeferred);
    for (const auto& name : kDeferred)
        EXPECT_EQ(ReadFile(User(name)), DefaultText(name)) << name;

    // Nothing but the six files: no temporary file is left behind.
    std::vector<std::string> all = kEarly;
    all.insert(all.end(), kDeferred.begin(), kDeferred.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(Entries(paths.userFolder), all);

    // A second start copies nothing.
    EXPECT_TRUE(CopyEarlyDefaultFiles(paths).empty());
    EXPECT_TRUE(CopyDeferredDefaultFiles(paths).empty());
}

TEST_F(DefaultFilesTest, ExistingFileIsKept) {
    ASSERT_TRUE(EnsureUserFolder(paths));
    // Differs from the default text, so an overwrite would be visible.
    WriteFile(User("Ravelo.ini"), "[Settings]\nStartupMode=6\n");
    WriteFile(User("Proxy.ini"), "");
    EXPECT_EQ(CopyEarlyDefaultFiles(paths),
              (std::vector<std::string>{"SearchEngine.ini", "Filter.ini"}));
    EXPECT_EQ(ReadFile(User("Ravelo.ini")), "[Settings]\nStartupMode=6\n");
    EXPECT_EQ(CopyDeferredDefaultFiles(paths),
              (std::vector<std::string>{"DownManager.ini", "CollectorScript.txt"}));
    EXPECT_EQ(ReadFile(User("Proxy.ini")), ""); // an empty file is still a file
}

// Only a file that is not there is missing; anything else there is the user's.
TEST_F(DefaultFilesTest, OnlyWhatDoesNotExistIsMissing) {
    ASSERT_TRUE(EnsureUserFolder(paths));
    WriteFile(User("plain.ini"), "[S]\n");
    WriteFile(User("empty.ini"), "");
    fs::create_directory(User("folder.ini"));
    // The target is relative to the folder of the link, not to the working directory.
    fs::create_symlink("nothing.ini", User("dangling.ini"));
    fs::create_symlink("loop2.ini", User("loop1.ini"));
    // Two links that name each other can never be resolved. The lookup then ends with an error
    // other than "not found", so the file does not count as missing.
    fs::create_symlink("loop1.ini", User("loop2.ini"));
    struct Case {
        const char* name;
        bool missing;
    } cases[] = {
        {"absent.ini", true},     {"plain.ini/below.ini", true}, // a file on the way
        {"gone/below.ini", true}, {"dangling.ini", true},
        {"plain.ini", false},     {"empty.ini", false},
        {"folder.ini", false},    {"loop1.ini", false}, // cannot be looked at: still there
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMissingFile(User(c.name)), c.missing) << c.name;
}

// A link to nothing is a missing file; the copy creates what it names and keeps the link.
TEST_F(DefaultFilesTest, LinkToNothingGetsItsTargetCreated) {
    ASSERT_TRUE(EnsureUserFolder(paths));
    // The target lies outside the user folder. A copy that renamed its result onto the link would
    // replace the link and leave this path absent, and the checks below would fail.
    fs::create_symlink(root / "gone.ini", User("SearchEngine.ini"));
    EXPECT_FALSE(CanOpenForReading(User("SearchEngine.ini")));
    EXPECT_EQ(CopyEarlyDefaultFiles(paths), kEarly);
    EXPECT_TRUE(fs::is_symlink(User("SearchEngine.ini")));
    EXPECT_EQ(ReadFile(root / "gone.ini"), DefaultText("SearchEngine.ini"));
    EXPECT_EQ(ReadFile(User("SearchEngine.ini")), DefaultText("SearchEngine.ini"));
}

// Settings the program cannot read now are still the user's: they are never replaced.
TEST_F(DefaultFilesTest, ExistingFileThatCannotBeReadIsLeftAlone) {
    ASSERT_TRUE(EnsureUserFolder(paths));
    WriteFile(User("Filter.ini"), "[PopFilter]\n");
    // Mode 0200 lets the owner write but not read, so the file exists and still cannot be opened
    // for reading.
    ASSERT_EQ(::chmod(User("Filter.ini").c_str(), 0200), 0);
    // Root is not held back by mode bits and could read the file anyway. The folder from mkdtemp
    // has mode 0700, so it is opened up for the other user to reach the files below it.
    if (::geteuid() == 0) {
        // The copy runs as an unprivileged user who owns the user folder.
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        for (const fs::path& p : {User("Filter.ini"), paths.userFolder})
            ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    }
    // The result tells which step failed: 1 if the file could be read after all, 2 if it was taken
    // for missing, 3 if the wrong files were copied, and 0 if all held.
    EXPECT_EQ(RunUnprivileged([&] {
                  if (CanOpenForReading(User("Filter.ini"))) return 1;
                  if (IsMissingFile(User("Filter.ini"))) return 2;
                  if (CopyEarlyDefaultFiles(paths) !=
                      std::vector<std::string>{"Ravelo.ini", "SearchEngine.ini"})
                      return 3;
                  return 0;
              }),
              0);
    // Gives the owner the read bit back; without it ReadFile would return empty text when the test
    // does not run as root.
    ASSERT_EQ(::chmod(User("Filter.ini").c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(User("Filter.ini")), "[PopFilter]\n");
    EXPECT_EQ(ReadFile(User("Ravelo.ini")), DefaultText("Ravelo.ini"));
    EXPECT_EQ(Entries(paths.userFolder),
              (std::vector<std::string>{"Filter.ini", "Ravelo.ini", "SearchEngine.ini"}));
}

TEST_F(DefaultFilesTest, FailingCopyIsSilentAndLeavesNoPartialFile) {
    ASSERT_TRUE(EnsureUserFolder(paths));
    // A folder in the target's place cannot be replaced by a file: the rename fails.
    fs::create_directory(User("Filter.ini"));
    // A default file that is missing has nothing to copy.
    fs::remove(Default("SearchEngine.ini"));

    EXPECT_EQ(CopyEarlyDefaultFiles(paths), (std::vector<std::string>{"Ravelo.ini"}));
    EXPECT_TRUE(fs::is_directory(User("Filter.ini")));
    // A rename that moved the file into the folder, rather than failing, would show here.
    EXPECT_TRUE(fs::is_empty(User("Filter.ini")));
    EXPECT_EQ(Entries(paths.userFolder), (std::vector<std::string>{"Filter.ini", "Ravelo.ini"}));
}

TEST_F(DefaultFilesTest, DefaultThatIsNotARegularFileIsNotCopied) {
    ASSERT_TRUE(EnsureUserFolder(paths));
    // The regular file has to go first, since a folder cannot be created under a name in use.
    fs::remove(Default("Proxy.ini"));
    fs::create_directory(Default("Proxy.ini"));
    EXPECT_EQ(CopyDeferredDefaultFiles(paths),
              (std::vector<std::string>{"DownManager.ini", "CollectorScript.txt"}));
    EXPECT_FALSE(fs::exists(User("Proxy.ini")));
}

TEST_F(DefaultFilesTest, UserFolderBlockedByAFile) {
    // The first parent_path turns "deep/er/User/" into "deep/er/User" and the second into
    // "deep/er", so the parents are created while the name User stays free for the file.
    fs::create_directories(paths.userFolder.parent_path().parent_path());
    WriteFile(root / "deep/er/User", "a file where the folder should be");
    EXPECT_FALSE(EnsureUserFolder(paths));
    EXPECT_TRUE(CopyEarlyDefaultFiles(paths).empty());
    EXPECT_EQ(ReadFile(root / "deep/er/User"), "a file where the folder should be");
}

// Section name -> key -> value, enough to check the shipped files' layout.
using Ini = std::map<std::string, std::map<std::string, std::string>>;
// Lines before the first header go into the section with the empty name, and lines without an
// equals sign are ignored. The key ends at the first equals sign, so "S1=a=b" gives S1 the value
// "a=b". If a key is repeated, the last value stays.
Ini ParseIni(const fs::path& file) {
    Ini ini;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        // std::getline removes the line feed only. A carriage return left behind would stop a
        // header from ending in a bracket.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Enters the section even if no key follows, so that count finds an empty section.
            ini[section];
        } else if (auto eq = line.find('='); eq != std::string::npos) {
            ini[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return ini;
}

const fs::path kShipped = fs::path(RAVELO_SOURCE_DIR) / "resources/Resource";

TEST(ShippedDefaultsTest, AllSixArePresent) {
    for (const auto& list : {kEarly, kDeferred})
        for (const auto& name : list) {
            const fs::path file = kShipped / (name + ".default");
            EXPECT_TRUE(CanOpenForReading(file)) << file;
            EXPECT_GT(fs::file_size(file), 0u) << file;
        }
    EXPECT_TRUE(CanOpenForReading(kShipped / "home.html"));
}

TEST(ShippedDefaultsTest, GestureTableIsWellFormed) {
    Ini ini = ParseIni(kShipped / "Ravelo.ini.default");
    const auto& table = ini["MouseGesture"];
    int count = 0;
    // Has no condition of its own and ends at the first absent or empty N entry, so with N0, N1
    // and N3 the count is 2.
    for (;; ++count) {
        auto n = table.find("N" + std::to_string(count));
        if (n == table.end() || n->second.empty()) break;
        const std::string& g = n->second;
        EXPECT_LE(g.size(), 8u) << g;
        EXPECT_EQ(g.find_first_not_of("UDLR"), std::string::npos) << g;
        // No direction may follow itself: "UDU" passes, "UUD" fails at i = 1.
        for (std::size_t i = 1; i < g.size(); ++i)
            EXPECT_NE(g[i], g[i - 1]) << g;
        auto c = table.find("C" + std::to_string(count));
        ASSERT_NE(c, table.end()) << g;
        // std::stoi throws when the value does not begin with a number, which also fails the test.
        EXPECT_GT(std::stoi(c->second), 0) << g;
    }
    EXPECT_GE(count, 4);
}

TEST(ShippedDefaultsTest, SearchEnginesUseAKeywordPlaceholder) {
    Ini ini = ParseIni(kShipped / "SearchEngine.ini.default");
    const auto& engines = ini["SearchEngine"];
    int count = 0;
    for (;; ++count) {
        auto n = engines.find("N" + std::to_string(count));
        if (n == engines.end() || n->second.empty()) break;
        // Entries named "--" need no address, but the loop still counts them. For the others, at
        // throws if the matching S entry is absent.
        if (n->second == "--") continue;
        const std::string url = engines.at("S" + std::to_string(count));
        EXPECT_TRUE(url.find("%s") != std::string::npos || url.find("%u") != std::string::npos)
            << url;
    }
    EXPECT_GE(count, 3);
}

TEST(ShippedDefaultsTest, FilterListsAreNumberedFromOne) {
    Ini ini = ParseIni(kShipped / "Filter.ini.default");
    for (auto [section, prefix] :
         {std::pair{"PopFilter", "pop"}, std::pair{"PopUnFilter", "pop"},
          std::pair{"UrlFilter", "url"}, std::pair{"UrlUnFilter", "url"}}) {
        ASSERT_TRUE(ini.count(section)) << section;
        const auto& keys = ini[section];
        // Finding every number up to the count of keys also proves that no other key exists: pop1,
        // pop2 and pop4 are three keys, and the loop fails at pop3.
        for (std::size_t n = 1; n <= keys.size(); ++n)
            EXPECT_TRUE(keys.count(prefix + std::to_string(n))) << section << " " << n;
    }
    // The two lists of exceptions may be empty, these two may not.
    EXPECT_FALSE(ini["PopFilter"].empty());
    EXPECT_FALSE(ini["UrlFilter"].empty());
}

TEST(ShippedDefaultsTest, ProxyCategoriesInStandardLayout) {
    Ini ini = ParseIni(kShipped / "Proxy.ini.default");
    // Web list, translation list, proxy servers, in that order.
    const std::vector<std::tuple<std::string, std::string, std::string>> want = {
        {"Proxy", "1", "0"}, {"Proxy1", "1", "1"}, {"Proxy2", "0", "0"}};
    for (const auto& [section, type, translation] : want) {
        // An absent section or key is created as empty text here, so it fails a comparison instead
        // of throwing.
        auto& s = ini[section];
        EXPECT_FALSE(s["CategoryName"].empty()) << section;
        EXPECT_EQ(s["ProxyType"], type) << section;
        EXPECT_EQ(s["Translation"], translation) << section;
        EXPECT_FALSE(s["proxy1"].empty()) << section;
    }
}

TEST(ShippedDefaultsTest, DownloadManagerScriptIsAScriptElement) {
    Ini ini = ParseIni(kShipped / "DownManager.ini.default");
    const std::string script = ini["DownManager"]["S1"];
    // rfind limited to position 0 tests whether the script begins with this text.
    EXPECT_EQ(script.rfind("<script language=\"javascript\">", 0), 0u) << script;
    EXPECT_NE(script.find("%download_url"), std::string::npos);
    EXPECT_NE(script.find("</script>"), std::string::npos);
    EXPECT_EQ(ini["DownManager"]["ManagerIndex"], "0");
}

} // namespace
} // namespace ravelo
