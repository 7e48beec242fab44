#pragma once
// Byte-length limits on UTF-8 text that never leave half a character behind.
#include <cstddef>
#include <string>
#include <string_view>

namespace ravelo {

// Cuts text to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

} // namespace ravelo
