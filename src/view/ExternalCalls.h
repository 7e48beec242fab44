#pragma once
// The decisions behind page script's external object: which method a name stands for, what a
// bridge message says, which arguments a call may have, and which pages may run commands.
// Everything a page sends here is a claim: it is checked, never trusted.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo::external {

enum class Method { None, AddFavorite, AddProxy, RvExec, RvIsAdContent };

// "addFavorite" in any case; the other three exactly as written; anything else is None.
Method MethodOfName(std::string_view name);

// Limits on what a page can hand over. Larger messages or arguments make the call fail.
inline constexpr std::size_t kMaxArgumentBytes = 64 * 1024;
inline constexpr std::size_t kMaxFrameUrlBytes = 64 * 1024;
inline constexpr std::size_t kMaxMessageBytes = 6 * 64 * 1024 + 1024;
// The script passes at most this many arguments; a longer call is reported by its count.
inline constexpr int kMaxPassedArguments = 4;

// One call as the bridge message carries it. An argument that was not a string or a number in
// the page arrives as nullopt.
struct Call {
    Method method = Method::None;
    std::string frameUrl;                         // the calling frame's document URL, as claimed
    int argumentCount = 0;                        // as the page called it (extra ones included)
    std::vector<std::optional<std::string>> args; // the first kMaxPassedArguments of them
};

// The message is a JSON array: [name, frameUrl, count, arg...], every element a string (an
// argument may be null). Anything else (bad JSON, other types, sizes over the limits, invalid
// UTF-8 once unescaped) gives nullopt.
std::optional<Call> ParseCall(std::string_view message);

// JSON array of strings, the way the script writes messages (for tests and tools).
std::string EncodeCall(std::string_view name, std::string_view frameUrl, int count,
                       const std::vector<std::optional<std::string>>& args);

// ---- rvExec ----

// The local path a "file:" URL names, percent-decoded: nullopt for another scheme, a host other
// than none or "localhost", an invalid escape, a NUL, a relative path or a "." or ".." segment.
std::optional<std::filesystem::path> LocalPathOfFileUrl(std::string_view url);

// True when file, resolved through every symbolic link, is an existing file strictly inside
// folder (resolved the same way) and inside none of the excluded folders.
bool LiesInside(const std::filesystem::path& file, const std::filesystem::path& folder,
                const std::vector<std::filesystem::path>& excluded = {});

// What the engine itself reports about a call (the page cannot change these) and what the
// calling frame claims.
struct CallerFacts {
    std::string securityOrigin; // the calling frame's origin as the engine reports it
    std::string topUrl;         // the URL of the page window's top document
    std::string frameUrl;       // claimed by the calling frame's script
    // The page window was opened by another page's script, which can still reach into it.
    bool openedByPage = false;
};

// Commands may run only when the engine puts the caller on a local origin, both the page
// window's document and the calling frame are local files inside the program folder (outside
// the excluded ones, such as a user folder kept inside it), and no other page opened the window
// (an opener of the same local origin could call into it).
bool MayRunCommands(const CallerFacts& caller, const std::filesystem::path& programFolder,
                    const std::vector<std::filesystem::path>& excluded = {});

// The command number of rvExec's argument: a decimal integer in 1..65535, as text (blanks around
// it allowed).
std::optional<int> CommandArgument(const std::optional<std::string>& arg);

// The cleaning commands that ask before they run.
bool IsCleaningCommand(int id);
// prefix + menuText up to its first "(" + " ?", with "&" and the accelerator part removed.
std::string CleaningQuestion(std::string_view prefix, std::string_view menuText);

// ---- addProxy ----

struct ProxyOffer {
    std::string alias;
    std::string address;
    int speed = 0;
    int list = 1; // 1: the first list, 2: the second
};

// Exactly four arguments, alias and address without control characters (address not empty,
// both at most 2048 bytes), speed and list numbers, list >= 1.
std::optional<ProxyOffer> ProxyArguments(const Call& call);

// Proxies offered by pages, kept until the proxy lists take them. Only ever added to.
class OfferedProxies {
  public:
    static constexpr std::size_t kMaxPerList = 1000;
    // true when the address was not yet in its list and was added.
    bool Add(const ProxyOffer& offer);
    const std::vector<ProxyOffer>& List(int list) const { return list == 1 ? first_ : second_; }

  private:
    std::vector<ProxyOffer> first_;
    std::vector<ProxyOffer> second_;
};

// ---- addFavorite ----

struct FavoriteOffer {
    std::string url;
    std::string title;
};

// One or two arguments: a non-empty URL and an optional title, neither with control characters.
std::optional<FavoriteOffer> FavoriteArguments(const Call& call);

// ---- rvIsAdContent ----

// The URL to judge: the first argument as given; nullopt when missing or not text.
std::optional<std::string> AdContentArgument(const Call& call);

} // namespace ravelo::external
