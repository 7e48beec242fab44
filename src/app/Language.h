#pragma once
// The active language file: read whole into memory and searched for every string, menu and dialog
// text. The lookup is deliberately literal (see LookupText) so that language files behave the same
// everywhere.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Utf8Text.h"

namespace ravelo {

class Language {
  public:
    // Files larger than this are treated as unreadable.
    static constexpr std::uintmax_t kMaxFileSize = 16u * 1024u * 1024u;

    // Drops the previous text. With useLngFile 0 nothing more happens. Otherwise the file is read
    // as raw bytes; a file that cannot be opened, is empty or is too large sets useLngFile to 0.
    // Returns whether a text is active afterwards.
    bool LoadLanguage(const std::filesystem::path& path, int& useLngFile);
    // Uses `text` as the language file (mainly for tests and for reading a file just listed).
    void SetText(std::string text);
    void Clear();
    bool Active() const { return active_; }
    const std::string& Text() const { return text_; }

    // The value of `key` in `section`, or `def` ("" when def is null) when not found.
    // - the section is the first "[section]" anywhere in the text (case-sensitive);
    // - it ends at the first "]" followed by CR after that header;
    // - the key is only found as CR LF key "=" after the header and before that end;
    // - the value runs to the next CR; a value with no CR after it is not found;
    // - the value is cut to size - 1 bytes (a buffer of `size` with its terminating zero), backing
    //   off so a UTF-8 sequence is never split.
    // The text is treated like a C string: it ends at its first NUL byte.
    std::string LookupText(std::string_view section, std::string_view key, const char* def,
                           std::size_t size, bool* found = nullptr) const;

    // [StringTable] <id> (size 512) with "\r" and "\n" escapes replaced, else the built-in string.
    std::string LoadString(int id) const;

  private:
    std::string text_;
    bool active_ = false;
};

// Which two-character escapes a value uses: strings and dialog texts know "\r" and "\n", menu
// texts only "\t" (a menu text "C:\new" stays as written).
enum class Escapes { LineBreaks, Tab };
// Replaces the escapes of that kind by the control characters; other backslashes stay.
std::string ReplaceEscapes(std::string_view text, Escapes kind);

} // namespace ravelo
