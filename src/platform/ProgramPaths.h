#pragma once
// Where the program and the user's data live. The program folder is the executable's folder;
// the user folder sits inside it when that can be written (a portable install), otherwise in the
// XDG data folder, and --user-data-dir overrides both. Every folder path ends with "/".
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ravelo {

struct ProgramPaths {
    std::filesystem::path programFolder;  // executable's folder, "/"-terminated
    std::filesystem::path userFolder;     // "/"-terminated
    std::filesystem::path resourceFolder; // programFolder + "Resource/"
    std::filesystem::path languageFolder; // programFolder + "Language/"
    std::filesystem::path skinFolder;     // programFolder + "skin/"
    std::filesystem::path iniFile;        // userFolder + "Ravelo.ini"
};

using GetEnvFunction = std::function<std::optional<std::string>(const char*)>;

// The process environment, as a GetEnvFunction (unset or empty variables give nullopt).
std::optional<std::string> ProcessEnv(const char* name);

// exeDir: the executable's folder. userDataDir: the --user-data-dir value, when given (a relative
// value is taken from the current folder). getenv supplies XDG_DATA_HOME and HOME.
ProgramPaths ResolveProgramPaths(const std::filesystem::path& exeDir,
                                 const std::optional<std::filesystem::path>& userDataDir,
                                 const GetEnvFunction& getenv = ProcessEnv);

// The folder of the running executable ("/"-terminated), from /proc/self/exe; empty when unknown.
std::filesystem::path ExecutableFolder();

// A folder path as text with exactly one trailing "/" (the form the relative-path rule appends to).
std::string WithTrailingSlash(const std::filesystem::path& folder);

// The program folder as text, "/"-terminated.
inline std::string ProgramFolderString(const ProgramPaths& paths) {
    return WithTrailingSlash(paths.programFolder);
}

// True when `folder` exists and can be written, or does not exist and its nearest existing
// parent can be written (so it could be created).
bool FolderWritableOrCreatable(const std::filesystem::path& folder);

} // namespace ravelo
