#include "platform/ProgramPaths.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// Absolute, normalised and "/"-terminated.
fs::path AsFolder(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    return fs::path(WithTrailingSlash(abs.lexically_normal()));
}

// The path without its trailing separator, so parent_path() climbs one level.
fs::path WithoutTrailingSlash(const fs::path& p) {
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return fs::path(s);
}

bool WritableFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec) && ::access(p.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::optional<std::string> ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

std::string WithTrailingSlash(const fs::path& folder) {
    std::string s = folder.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

bool FolderWritableOrCreatable(const fs::path& folder) {
    fs::path p = WithoutTrailingSlash(folder);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec)) return WritableFolder(p);
    // Not there yet: whether it can be made depends on the nearest folder that exists.
    for (fs::path parent = p.parent_path(); !parent.empty(); parent = parent.parent_path()) {
        if (fs::exists(parent, ec)) return WritableFolder(parent);
        if (parent == parent.root_path()) break;
    }
    return false;
}

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return AsFolder(exe.parent_path());
}

ProgramPaths ResolveProgramPaths(const fs::path& exeDir, const std::optional<fs::path>& userDataDir,
                                 const GetEnvFunction& getenv) {
    ProgramPaths paths;
    paths.programFolder = AsFolder(exeDir);
    paths.resourceFolder = paths.programFolder / "Resource/";
    paths.languageFolder = paths.programFolder / "Language/";
    paths.skinFolder = paths.programFolder / "skin/";

    if (userDataDir && !userDataDir->empty()) {
        paths.userFolder = AsFolder(*userDataDir);
    } else {
        fs::path portable = paths.programFolder / "User/";
        if (FolderWritableOrCreatable(portable)) {
            paths.userFolder = portable;
        } else {
            // An installed, read-only program keeps its user data in the XDG data folder.
            // XDG_DATA_HOME counts only when absolute, as the base-directory rules say.
            fs::path dataHome;
            std::optional<std::string> xdg = getenv ? getenv("XDG_DATA_HOME") : std::nullopt;
            if (xdg && !xdg->empty() && (*xdg)[0] == '/') {
                dataHome = *xdg;
            } else {
                std::optional<std::string> home = getenv ? getenv("HOME") : std::nullopt;
                if (home && !home->empty() && (*home)[0] == '/')
                    dataHome = fs::path(*home) / ".local/share";
            }
            // Without any home there is nowhere better than the program folder.
            paths.userFolder = dataHome.empty() ? portable : AsFolder(dataHome / "ravelo/User");
        }
    }
    paths.iniFile = paths.userFolder / "Ravelo.ini";
    return paths;
}

} // namespace ravelo
