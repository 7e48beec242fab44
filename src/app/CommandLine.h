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
#include <optional>
#include <string>
#include <vector>

namespace ravelo {

struct CommandLine {
    std::optional<std::string> fileArg;
    bool embedding = false;
    bool automation = false;
    bool regServer = false;
    bool unregServer = false;
    std::optional<std::string> userDataDir;
};

// args: the arguments without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

} // namespace ravelo
