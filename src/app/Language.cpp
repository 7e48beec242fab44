/*
 * Holds one language text in memory and answers each lookup by searching it directly, without an
 * index. LoadLanguage checks and reads a file and hands the bytes to SetText, which makes the text
 * active until Clear. While none is active, LookupText gives its default and LoadString the
 * built-in string.
 */
#include "app/Language.h"

#include "app/StringTable.h"

#include <fstream>
#include <system_error>

namespace ravelo {

bool Language::LoadLanguage(const std::filesystem::path& path, int& useLngFile) {
    // Clearing first means a failed or disabled load never leaves the previous language active.
    Clear();
    if (useLngFile == 0) return false;

    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The error is tested first, because size means nothing after one.
    if (ec || size == 0 || size > kMaxFileSize || !std::filesystem::is_regular_file(path, ec)) {
        useLngFile = 0;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        useLngFile = 0;
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank while being read keeps what arrived.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Only the bytes before a NUL count; a file that starts with one is as good as empty.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (text.empty()) {
        useLngFile = 0;
        return false;
    }
    SetText(std::move(text));
    return true;
}

void Language::SetText(std::string text) {
    // The text is a zero-terminated string: whatever follows a NUL byte does not exist.
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    text_ = std::move(text);
    active_ = true;
}

void Language::Clear() {
    text_.clear();
    text_.shrink_to_fit();
    active_ = false;
}

std::string Language::LookupText(std::string_view section, std::string_view key, const char* def,
                                 std::size_t size, bool* found) const {
    if (found) *found = false;
    // Size 0 is handled apart, since size - 1 would wrap to a huge limit.
    auto fallback = [&] { return def ? CutUtf8(def, size ? size - 1 : 0) : std::string(); };
    if (!active_ || section.empty() || key.empty()) return fallback();

    const std::string_view text = text_;
    std::string header;
    header.reserve(section.size() + 2);
    header += '[';
    header += section;
    header += ']';
    const auto h = text.find(header);
    if (h == std::string_view::npos) return fallback();
    const auto afterHeader = h + header.size();

    // The search starts behind the header's own bracket, so it finds a later one. A value ending
    // in "]" also closes the section.
    const auto sectionEnd = text.find("]\r", afterHeader);

    std::string needle;
    needle.reserve(key.size() + 3);
    needle += "\r\n";
    needle += key;
    needle += '=';
    // The leading line break keeps key 2 from matching inside "12=". In
    // "[StringTable]\r\n12=Open\r\n" the header ends at 13, the key matches there, and the value
    // runs from 18 to 22.
    const auto k = text.find(needle, afterHeader);
    if (k == std::string_view::npos) return fallback();
    // The match may belong to a later section.
    if (sectionEnd != std::string_view::npos && k >= sectionEnd) return fallback();

    const auto valueStart = k + needle.size();
    const auto cr = text.find('\r', valueStart);
    if (cr == std::string_view::npos) return fallback();

    if (found) *found = true;
    return CutUtf8(text.substr(valueStart, cr - valueStart), size ? size - 1 : 0);
}

std::string Language::LoadString(int id) const {
    bool found = false;
    if (active_) {
        std::string value = LookupText("StringTable", std::to_string(id), nullptr, 512, &found);
        // Testing found rather than the value lets an empty entry override the built-in string.
        if (found) return ReplaceEscapes(value, Escapes::LineBreaks);
    }
    return BuiltinString(id);
}

std::string ReplaceEscapes(std::string_view text, Escapes kind) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end stays. There is no escape for the backslash itself, so two
        // of them before an n give one backslash and a line feed.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const bool known = kind == Escapes::Tab ? next == 't' : next == 'r' || next == 'n';
            if (known) {
                out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\t';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace ravelo
