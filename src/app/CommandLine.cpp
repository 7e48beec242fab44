/*
 * Turns the argument list into a CommandLine in one pass from left to right, stepping over values
 * that belong to the option before them. ToolkitOptionsWithoutValue walks the same list but
 * reports positions instead of filling fields. Both stop at the engine marker and use the same
 * helpers for option names and values, so a change in those helpers reaches both walks.
 */
#include "app/CommandLine.h"

#include "base/AsciiText.h"

#include <algorithm>
#include <array>

#ifndef RAVELO_VERSION
#error "RAVELO_VERSION must be defined by the build (the project version)"
#endif

namespace ravelo {

namespace {

// Sets the matching field; false when `name` is none of our flags.
bool ApplyKnownFlag(std::string_view name, CommandLine& cl) {
    // The assignment yields true, so one expression sets the field and reports the match.
    if (EqualNoCase(name, "Embedding")) return cl.embedding = true;
    if (EqualNoCase(name, "Automation")) return cl.automation = true;
    if (EqualNoCase(name, "RegServer")) return cl.regServer = true;
    if (EqualNoCase(name, "UnregServer")) return cl.unregServer = true;
    return false;
}

// Toolkit options that take the next argument as their value (the toolkit accepts them with one
// dash or two).
bool ToolkitOptionWithValue(std::string_view name) {
    static constexpr std::array<std::string_view, 16> kWithValue = {
        "platform",        "platformpluginpath",
        "platformtheme",   "plugin",
        "qwindowgeometry", "geometry",
        "qwindowtitle",    "title",
        "qwindowicon",     "icon",
        "display",         "visual",
        "style",           "stylesheet",
        "session",         "name"};
    // Unlike our own flags, these names must match in case and in full. "--style=fusion" does not
    // match, so it does not swallow the argument after it.
    return std::find(kWithValue.begin(), kWithValue.end(), name) != kWithValue.end();
}

constexpr std::string_view kEngineArgs = "--webEngineArgs";
constexpr std::string_view kUserDataDir = "user-data-dir";

// A lone "-" counts as an option too.
bool IsOption(std::string_view arg) {
    return !arg.empty() && arg[0] == '-';
}

// The option's name without its one or two leading dashes.
std::string_view OptionName(std::string_view arg) {
    // Needs a non-empty argument, which callers ensure through IsOption. "-style" and "--style"
    // both give "style", and "-" gives an empty name.
    return arg.substr(arg.size() > 1 && arg[1] == '-' ? 2 : 1);
}

// The argument after position i is a value: it exists and is not an option.
bool ValueFollows(const std::vector<std::string>& args, std::size_t i) {
    // An empty argument counts as a value, so --user-data-dir followed by "" reaches the empty
    // check in setUserDataDir.
    return i + 1 < args.size() && !IsOption(args[i + 1]);
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    auto setUserDataDir = [&cl](std::string_view dir) {
        // A folder set earlier stays, so both fields can be set at once. Among several non-empty
        // folders the last one wins.
        if (dir.empty()) {
            cl.userDataDirMissing = true;
            return;
        }
        cl.userDataDir = std::string(dir);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == kEngineArgs) break; // the rest belongs to the engine
        if (arg.empty()) continue;

        if (IsOption(arg)) {
            const std::string_view name = OptionName(arg);
            if (name == kUserDataDir) {
                // Moving i past the folder keeps it from being taken as the file argument.
                if (ValueFollows(args, i))
                    setUserDataDir(args[++i]);
                else
                    cl.userDataDirMissing = true;
                continue;
            }
            // The length test keeps the index in range, and the '=' test rejects longer names such
            // as "user-data-directory". For "--user-data-dir=/tmp/x" the '=' is at 13 and the
            // folder starts at 14.
            if (name.size() > kUserDataDir.size() && name.starts_with(kUserDataDir) &&
                name[kUserDataDir.size()] == '=') {
                setUserDataDir(name.substr(kUserDataDir.size() + 1));
                continue;
            }
            // The short form is compared with its dash, so "--h" is an unknown flag and is
            // ignored.
            if (arg == "-h" || name == "help") {
                cl.help = true;
                continue;
            }
            if (name == "version") {
                cl.version = true;
                continue;
            }
            if (ApplyKnownFlag(name, cl)) continue;
            // Without this step, "fusion" in "-style fusion" would become the file argument.
            if (ToolkitOptionWithValue(name) && ValueFollows(args, i)) ++i;
            continue; // unknown flags are ignored
        }

        // Only the four names in ApplyKnownFlag work with a slash, so "/help" is a file argument.
        if (arg[0] == '/' && ApplyKnownFlag(arg.substr(1), cl)) continue;

        // Later file arguments are dropped.
        if (!cl.fileArg) cl.fileArg = std::string(arg);
    }
    return cl;
}

// Positions come out in ascending order, so erasing them one by one has to start from the last.
// For "-style", "-h", "-name" the result is 0 and 2.
std::vector<std::size_t> ToolkitOptionsWithoutValue(const std::vector<std::string>& args) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == kEngineArgs) break;
        if (!IsOption(arg) || !ToolkitOptionWithValue(OptionName(arg))) continue;
        if (ValueFollows(args, i))
            ++i;
        else
            out.push_back(i);
    }
    return out;
}

std::string UsageText() {
    return "Usage: ravelo [URL | path | file.url] [--user-data-dir DIR]\n"
           "       ravelo --help | --version\n"
           "\n"
           "  URL, path, file.url  open it in a new page (of a .url shortcut, the URL inside it);\n"
           "                       when Ravelo is already running, the running window opens it\n"
           "  --user-data-dir DIR  use DIR as the user folder\n"
           "  -h, --help           print this help and exit\n"
           "  --version            print the version and exit\n"
           "  --webEngineArgs ...  hand the rest of the command line to the web engine\n";
}

std::string_view ProgramVersion() {
    return RAVELO_VERSION;
}

} // namespace ravelo
