#pragma once
// The typed-URL history the address bar shares with the engine's registry: string values "url1",
// "url2", ... of one key, newest first, numbered without gaps.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

class RegistryStore;

inline constexpr std::string_view kTypedUrlsKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedUrls";
// A value is read into a buffer of 260 bytes with its terminating zero.
inline constexpr std::size_t kTypedUrlMaxBytes = 259;
// How many items a save keeps.
inline constexpr std::size_t kTypedUrlsSaved = 24;
// Reading and cleaning stop here even when the store numbers on: a list no one can have typed.
inline constexpr int kTypedUrlsReadLimit = 1000;

// "url" followed by n.
std::string TypedUrlName(int n);

// url1, url2, ... up to the first value that is missing; each cut to kTypedUrlMaxBytes without
// splitting a character. Empty values and values that are not UTF-8 text are left out; the rest
// keep their order. A missing key gives an empty list.
std::vector<std::string> LoadTypedUrls(const RegistryStore& registry);

// Rewrites the key with the first kTypedUrlsSaved items as url1, url2, ... in list order; empty
// items are skipped and take no number. False when the store refused the write.
bool SaveTypedUrls(RegistryStore& registry, const std::vector<std::string>& items);

// Deletes url1, url2, ... up to the first that does not exist (or cannot be deleted); values
// after a gap stay. Returns how many were deleted.
int CleanTypedUrls(RegistryStore& registry);

} // namespace ravelo
