/*
 * Checks how the program's folders are worked out from the executable's folder, an optional user
 * folder override and an environment lookup. Resources stay beside the executable, while the user
 * folder and the ini file in it can move: an override comes first, then the portable folder if it
 * is usable, then the XDG data folder. The tests work on real folders under a temporary root,
 * because usability depends on what is on disk. The environment is passed in as a function, so the
 * variables of the test process play no part.
 */
#include "platform/ProgramPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

class ProgramPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters in place, so tmpl has to be a
        // writable string and holds the real path afterwards.
        std::string tmpl = (fs::path(::testing::TempDir()) / "ravelo-paths-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        program = root / "prog";
        fs::create_directories(program);
    }
    void TearDown() override { fs::remove_all(root); }

    // The map is captured by value, so the returned function stays valid after this call. A name
    // that is not in the map gives nullopt, which differs from a variable set to an empty text.
    GetEnvFunction Env(std::map<std::string, std::string> vars) {
        return [vars](const char* name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    }

    fs::path root, program;
};

TEST_F(ProgramPathsTest, PortableLayoutBesideTheExecutable) {
    // The executable folder is given with and without a final slash, and both must produce the
    // same strings.
    for (const fs::path& exeDir : {program, fs::path(program.string() + "/")}) {
        ProgramPaths p = ResolveProgramPaths(exeDir, std::nullopt, Env({}));
        const std::string base = program.string() + "/";
        EXPECT_EQ(p.programFolder.string(), base);
        EXPECT_EQ(ProgramFolderString(p), base);
        EXPECT_EQ(p.userFolder.string(), base + "User/");
        EXPECT_EQ(p.resourceFolder.string(), base + "Resource/");
        EXPECT_EQ(p.languageFolder.string(), base + "Language/");
        EXPECT_EQ(p.skinFolder.string(), base + "skin/");
        EXPECT_EQ(p.iniFile.string(), base + "User/Ravelo.ini");
    }
}

TEST_F(ProgramPathsTest, ProgramFolderIsNormalised) {
    // "sub" is not created, so the ".." has to be resolved without the folder being there.
    ProgramPaths p = ResolveProgramPaths(program / "sub" / "..", std::nullopt, Env({}));
    EXPECT_EQ(p.programFolder.string(), program.string() + "/");
}

// When program folder + "User/" cannot be used the user folder moves to the XDG data folder.
TEST_F(ProgramPathsTest, UnusableUserFolderFallsBackToXdgDataHome) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string expectedUnderRoot; // relative to root, or "" for the portable folder
    };
    const std::string r = root.string();
    // In order of preference: an absolute XDG_DATA_HOME, then .local/share under HOME. With
    // neither, the portable path is returned although it is blocked.
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME set",
         {{"XDG_DATA_HOME", r + "/xdg"}, {"HOME", r + "/home"}},
         "xdg/ravelo/User/"},
        {"XDG_DATA_HOME relative is ignored",
         {{"XDG_DATA_HOME", "xdg"}, {"HOME", r + "/home"}},
         "home/.local/share/ravelo/User/"},
        {"only HOME", {{"HOME", r + "/home"}}, "home/.local/share/ravelo/User/"},
        {"nothing at all", {}, ""},
    };
    // A plain file named User blocks the portable folder.
    std::ofstream(program / "User") << "not a folder";
    for (const Case& c : cases) {
        ProgramPaths p = ResolveProgramPaths(program, std::nullopt, Env(c.env));
        const std::string want = c.expectedUnderRoot.empty() ? program.string() + "/User/"
                                                             : r + "/" + c.expectedUnderRoot;
        EXPECT_EQ(p.userFolder.string(), want) << c.what;
        EXPECT_EQ(p.iniFile.string(), want + "Ravelo.ini") << c.what;
        // Only the user side moves; resources are still looked for beside the executable.
        EXPECT_EQ(p.resourceFolder.string(), program.string() + "/Resource/") << c.what;
    }
}

TEST_F(ProgramPathsTest, DanglingUserLinkIsNotUsable) {
    // The link's target is missing, so a check that follows links finds nothing there, yet the
    // name User is taken.
    fs::create_symlink(root / "nowhere", program / "User");
    ProgramPaths p = ResolveProgramPaths(program, std::nullopt,
                                         Env({{"XDG_DATA_HOME", root.string() + "/xdg"}}));
    EXPECT_EQ(p.userFolder.string(), root.string() + "/xdg/ravelo/User/");
}

TEST_F(ProgramPathsTest, UserDataDirOverrides) {
    // The override wins even though the portable folder is usable and XDG_DATA_HOME is set.
    ProgramPaths p = ResolveProgramPaths(program, root / "mine",
                                         Env({{"XDG_DATA_HOME", root.string() + "/xdg"}}));
    EXPECT_EQ(p.userFolder.string(), root.string() + "/mine/");
    EXPECT_EQ(p.iniFile.string(), root.string() + "/mine/Ravelo.ini");
    EXPECT_EQ(p.resourceFolder.string(), program.string() + "/Resource/");

    // A relative value is taken from the current folder.
    ProgramPaths rel = ResolveProgramPaths(program, fs::path("rel/dir"), Env({}));
    EXPECT_EQ(rel.userFolder.string(), (fs::current_path() / "rel/dir").string() + "/");

    // An empty value is no override.
    ProgramPaths empty = ResolveProgramPaths(program, fs::path(), Env({}));
    EXPECT_EQ(empty.userFolder.string(), program.string() + "/User/");
}

TEST_F(ProgramPathsTest, WritableOrCreatable) {
    EXPECT_TRUE(FolderWritableOrCreatable(program));
    // None of a, b and c exists, so the answer depends on whether they could be created below
    // program.
    EXPECT_TRUE(FolderWritableOrCreatable(program / "a" / "b" / "c/"));
    std::ofstream(program / "file") << "x";
    EXPECT_FALSE(FolderWritableOrCreatable(program / "file"));
    // A plain file stands where a parent folder would be needed, so nothing can be created below
    // it.
    EXPECT_FALSE(FolderWritableOrCreatable(program / "file" / "below"));
}

TEST(ProgramPathsTrailingSlash, ExactlyOneSlash) {
    EXPECT_EQ(WithTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingSlash("/a/b/"), "/a/b/");
    EXPECT_EQ(WithTrailingSlash("/a/b//"), "/a/b/");
    EXPECT_EQ(WithTrailingSlash("/"), "/");
}

TEST(ExecutableFolderTest, IsTheRunningProgramsFolder) {
    fs::path dir = ExecutableFolder();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.string().back(), '/');
    // program_invocation_short_name is glibc's name of the running program without its folder, so
    // finding that file in dir shows that dir is the right one.
    EXPECT_TRUE(fs::exists(dir / program_invocation_short_name)) << dir;
}

} // namespace
} // namespace ravelo
