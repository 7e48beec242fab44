#include "app/CommandLine.h"

#include "base/AsciiText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace ravelo {

namespace {

// Sets the matching field; false when `name` is none of our flags.
bool ApplyKnownFlag(std::string_view name, CommandLine& cl) {
    if (EqualNoCase(name, "Embedding")) return cl.embedding = true;
    if (EqualNoCase(name, "Automation")) return cl.automation = true;
    if (EqualNoCase(name, "RegServer")) return cl.regServer = true;
    if (EqualNoCase(name, "UnregServer")) return cl.unregServer = true;
    return false;
}

// Toolkit options that take the next argument as their value (when QApplication has not
// already removed them from the list we are given).
bool ToolkitOptionWithValue(std::string_view name) {
    static constexpr std::array<std::string_view, 15> kWithValue = {"platform",
                                                                    "platformpluginpath",
                                                                    "platformtheme",
                                                                    "plugin",
                                                                    "qwindowgeometry",
                                                                    "geometry",
                                                                    "qwindowtitle",
                                                                    "title",
                                                                    "qwindowicon",
                                                                    "icon",
                                                                    "display",
                                                                    "style",
                                                                    "stylesheet",
                                                                    "session",
                                                                    "name"};
    return std::find(kWithValue.begin(), kWithValue.end(), name) != kWithValue.end();
}

constexpr std::string_view kUserDataDir = "user-data-dir";

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--webEngineArgs") break; // the rest belongs to the engine
        if (arg.empty()) continue;

        if (arg[0] == '-') {
            std::string_view name = arg.substr(arg.size() > 1 && arg[1] == '-' ? 2 : 1);
            if (name == kUserDataDir) {
                if (i + 1 < args.size()) cl.userDataDir = args[++i];
                continue;
            }
            if (name.size() > kUserDataDir.size() &&
                name.substr(0, kUserDataDir.size()) == kUserDataDir &&
                name[kUserDataDir.size()] == '=') {
                cl.userDataDir = std::string(name.substr(kUserDataDir.size() + 1));
                continue;
            }
            if (ApplyKnownFlag(name, cl)) continue;
            if (name.find('=') == std::string_view::npos && ToolkitOptionWithValue(name) &&
                i + 1 < args.size())
                ++i;
            continue; // unknown flags are ignored
        }

        if (arg[0] == '/' && ApplyKnownFlag(arg.substr(1), cl)) continue;

        if (!cl.fileArg) cl.fileArg = std::string(arg);
    }
    if (cl.userDataDir && cl.userDataDir->empty()) cl.userDataDir.reset();
    return cl;
}

} // namespace ravelo
