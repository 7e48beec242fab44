/*
 * Keeps a list of addresses as consecutively numbered strings under one registry key. Loading,
 * saving and cleaning share TypedUrlName, so the names a save writes are the ones the other two
 * look for. Both of those count up from url1 and stop at the first number without a value, which
 * is why a save must leave no gaps.
 */
#include "urlbar/TypedUrls.h"

#include "base/Utf8Text.h"
#include "platform/RegistryStore.h"

#include <utility>

namespace ravelo {

namespace {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past
// U+10FFFF. Control characters are text like any other.
bool IsUtf8Text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            // The narrowed ranges reject what the first byte alone lets through: E0 or F0 with a
            // lower second byte is overlong, ED with A0 or more is a surrogate, F4 with 90 or more
            // passes U+10FFFF.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

} // namespace

std::string TypedUrlName(int n) {
    return "url" + std::to_string(n);
}

std::vector<std::string> LoadTypedUrls(const RegistryStore& registry) {
    std::vector<std::string> items;
    for (int n = 1; n <= kTypedUrlsReadLimit; ++n) {
        const auto value = registry.GetString(kTypedUrlsKey, TypedUrlName(n));
        if (!value) break;
        // What the buffer holds: a longer value loses its tail, never half a character.
        std::string text = CutUtf8(*value, kTypedUrlMaxBytes);
        // Skipping does not end the run: with url2 empty, url3 is still read.
        if (text.empty() || !IsUtf8Text(text)) continue;
        items.push_back(std::move(text));
    }
    return items;
}

bool SaveTypedUrls(RegistryStore& registry, const std::vector<std::string>& items) {
    std::vector<std::pair<std::string, std::string>> values;
    const std::size_t count = items.size() < kTypedUrlsSaved ? items.size() : kTypedUrlsSaved;
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i].empty()) continue;
        // The number comes from what was kept, not from i: "a", "", "b" become url1 and url2. A
        // gap here would make LoadTypedUrls stop early and lose the items after it.
        values.emplace_back(TypedUrlName(static_cast<int>(values.size()) + 1), items[i]);
    }
    return registry.ReplaceStrings(kTypedUrlsKey, values);
}

int CleanTypedUrls(RegistryStore& registry) {
    int deleted = 0;
    for (int n = 1; n <= kTypedUrlsReadLimit; ++n) {
        const std::string name = TypedUrlName(n);
        if (!registry.GetString(kTypedUrlsKey, name)) break;
        if (!registry.DeleteValue(kTypedUrlsKey, name)) break;
        ++deleted;
    }
    return deleted;
}

} // namespace ravelo
