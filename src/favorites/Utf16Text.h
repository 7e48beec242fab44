#pragma once
// UTF-16LE bytes to and from UTF-8 for the binary favorites formats. Unpaired surrogates become
// U+FFFD; invalid UTF-8 bytes are taken as Latin-1 characters, so no name is lost.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view text);
bool IsValidUtf8(std::string_view text);

} // namespace ravelo
