/*
 * Checks the text DroppedFileText returns for a path: the URL held in a .url or .desktop link
 * file, the target of a symbolic link that resolves, and otherwise the path itself. The cases run
 * on real files in a scratch directory that the fixture makes before the test and deletes after
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/DroppedFiles.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

class DroppedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ravelo-drop-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run never reaches TearDown, and create_symlink throws when the link name
        // already exists, so leftovers have to go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Write(const std::string& name, const std::string& text) {
        // Binary mode keeps the \r\n of the .url samples as written. The temporary stream closes
        // at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    fs::path dir_;
};

TEST_F(DroppedFilesTest, ShortcutsAndLinksOpenWhatTheyName) {
    const fs::path page = Write("page.html", "<p>x</p>");
    fs::create_symlink(page, dir_ / "page-link");
    fs::create_symlink(dir_ / "gone.html", dir_ / "dangling");
    struct Case {
        const char* name;
        fs::path file;
        std::string expected;
    };
    const Case cases[] = {
        {"url shortcut",
         Write("Site.URL", "[InternetShortcut]\r\nURL=http://127.0.0.1:8080/a.html\r\n"),
         "http://127.0.0.1:8080/a.html"},
        {"url shortcut without a URL", Write("empty.url", "[InternetShortcut]\r\n"), ""},
        {"symbolic link", dir_ / "page-link", page.string()},
        {"dangling link", dir_ / "dangling", (dir_ / "dangling").string()},
        {"desktop link entry",
         Write("site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=http://127.0.0.1/d\n"),
         "http://127.0.0.1/d"},
        {"desktop application entry",
         Write("app.desktop", "[Desktop Entry]\nType=Application\nExec=true\n"), ""},
        {"plain file", page, page.string()},
    };
    for (const Case& c : cases) {
        // An empty expected text means the file's own path, as for empty.url, which has a section
        // but no URL line.
        const std::string expected = c.expected.empty() ? c.file.string() : c.expected;
        EXPECT_EQ(DroppedFileText(c.file), expected) << c.name;
    }
}

} // namespace
} // namespace ravelo
