/*
 * Converts text between UTF-8 and little-endian UTF-16 bytes, one code point at a time. Neither
 * direction reports an error: what cannot be decoded is replaced and the reading goes on.
 * IsValidUtf8 builds on this by converting there and back and comparing the result with the input.
 */
#include "favorites/Utf16Text.h"

namespace ravelo {

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::vector<std::uint8_t>& out, std::uint32_t cp) {
    auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600: the top ten bits give the unit D83D, the low ten give DE00,
        // stored as 3D D8 00 DE.
        cp -= 0x10000;
        unit(0xD800 | (cp >> 10));
        unit(0xDC00 | (cp & 0x3FF));
    } else {
        unit(cp);
    }
}

} // namespace

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounding down drops an odd last byte.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = bytes[2 * i] | (std::uint32_t(bytes[2 * i + 1]) << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            std::uint32_t lo = bytes[2 * i + 2] | (std::uint32_t(bytes[2 * i + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate that gets here has no partner. Only this unit is used up, so the next one is
        // still decoded in its own right.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    // An invalid byte comes back as a two-byte character, so the texts differ: E9 alone returns as
    // C3 A9. Empty text counts as valid.
    const std::vector<std::uint8_t> wide = Utf8ToUtf16Le(text);
    return Utf16LeToUtf8(wide) == text;
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte's high bits; 0 marks a byte that cannot start a
        // sequence, such as a continuation byte.
        std::size_t len = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
        std::uint32_t cp = 0;
        bool ok = len != 0 && i + len <= text.size();
        if (ok) {
            cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
            for (std::size_t k = 1; k < len && ok; ++k) {
                const auto c = static_cast<unsigned char>(text[i + k]);
                ok = (c & 0xC0) == 0x80;
                cp = (cp << 6) | (c & 0x3F);
            }
            // Smallest code point for each length, indexed by length. It refuses overlong forms:
            // C0 80 decodes to 0, below the 0x80 that two bytes need.
            static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!ok) {
            AppendUtf16(out, b); // a stray byte stands for itself
            // Only one byte is skipped, so the bytes after it get a fresh start: E9 41 gives
            // U+00E9 and then "A".
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += len;
    }
    return out;
}

} // namespace ravelo
