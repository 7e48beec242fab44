#pragma once
// The program's command line. Flags begin with "-" or "/"; the first argument that is not a flag
// is the file argument (a URL, a path or a ".url" shortcut).
//
// On this system an absolute path begins with "/" too, so an argument beginning with "/" is a flag
// only when the rest is exactly one of the known flag names (ignoring case): "Embedding",
// "Automation", "RegServer", "UnregServer". "/home/u/page.html" is therefore a file argument.
// Arguments beginning with "-" are always flags; unknown ones are skipped, as are the toolkit's
// own options (with the value of those that take one) and everything from "--webEngineArgs" on.
// "--user-data-dir DIR" and "--user-data-dir=DIR" choose the user folder and are consumed.
//
// An option that takes a value never takes an argument beginning with "-" as its value: such an
// option has no value, and the next argument is read as what it is.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

struct CommandLine {
    std::optional<std::string> fileArg;
    bool embedding = false;
    bool automation = false;
    bool regServer = false;
    bool unregServer = false;
    std::optional<std::string> userDataDir;
    // "--user-data-dir" came without a folder (none, an empty one, or an option after it).
    bool userDataDirMissing = false;
    bool help = false;    // "-h", "--help"
    bool version = false; // "--version"
};

// args: the arguments without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Positions in args of the toolkit's value-taking options that have no value. They are left out
// of what the toolkit reads, because the toolkit takes the next argument blindly, even another
// option. Nothing from "--webEngineArgs" on is touched: that part belongs to the engine.
std::vector<std::size_t> ToolkitOptionsWithoutValue(const std::vector<std::string>& args);

// What "--help" prints, ending with a newline.
std::string UsageText();

// The program's version, as "--version" prints it after the program name.
std::string_view ProgramVersion();

} // namespace ravelo
