#include "base/Utf8Text.h"

namespace ravelo {

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t cut = maxBytes;
    // Back off over continuation bytes to the lead byte, then drop the partial sequence.
    std::size_t back = cut;
    while (back > 0 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80 && cut - back < 3)
        --back;
    if (back != cut && (static_cast<unsigned char>(text[back]) & 0xC0) == 0xC0) cut = back;
    return std::string(text.substr(0, cut));
}

} // namespace ravelo
