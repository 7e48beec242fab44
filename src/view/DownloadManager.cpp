/*
 * Prepares the script that passes a download to an external manager. LoadDownloadManager reads the
 * chosen script and the monitored file types from the INI file. FillManagerScript puts the address
 * and the description into a script, passing both through JsStringContent so that they stay inside
 * their string literals. ParseScriptElement splits a script written as an element into its
 * language and its code.
 */
#include "view/DownloadManager.h"

#include <cstdio>

#include "base/AsciiText.h"

namespace ravelo {

namespace {

constexpr std::string_view kSection = "DownManager";

std::string WithLineBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Gives the first match at or after `from`, or npos. The length test comes first, as a longer
// `what` can never match.
std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from = 0) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + what.size() <= text.size(); ++i)
        if (EqualNoCase(text.substr(i, what.size()), what)) return i;
    return std::string_view::npos;
}

} // namespace

DownloadManager LoadDownloadManager(const IniFile& ini) {
    DownloadManager manager;
    manager.monitorFileType =
        AsciiUpperCopy(ini.GetString(kSection, "MonitorFileType", ".ZIP;.RAR;.EXE"));
    const int index = ini.GetInt(kSection, "ManagerIndex", 0);
    // Entries count from S1, so 0 and negative numbers choose no manager and no script is read.
    if (index > 0) {
        // Scripts are longer than a name or a path.
        manager.script =
            WithLineBreaks(ini.GetString(kSection, "S" + std::to_string(index), "", 65536));
        if (!manager.script.empty()) manager.managerIndex = index;
    }
    return manager;
}

std::string JsStringContent(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative: they would pass for control
        // characters below and never equal 0xE2.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '`':
            out += "\\x60";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '<':
            out += "\\x3C";
            break; // never "</script>"
        case '>':
            out += "\\x3E";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                // A tab becomes \x09. The escape takes exactly two digits, so a digit that follows
                // in the text is not drawn into it.
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else if (c == 0xE2 && i + 2 < text.size() &&
                       static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                // U+2028 and U+2029 end a line inside older script engines.
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                // The loop's own step adds one more, so all three bytes of the character are used
                // up.
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// Adds no quotes of its own, so the script must have its placeholders inside string literals.
std::string FillManagerScript(std::string_view script, std::string_view url,
                              std::string_view info) {
    static constexpr std::string_view kUrl = "%download_url", kInfo = "%download_info";
    const std::string safeUrl = JsStringContent(url), safeInfo = JsStringContent(info);
    std::string out;
    out.reserve(script.size() + safeUrl.size());
    for (std::size_t i = 0; i < script.size();) {
        // compare takes at most the characters that are left, so a placeholder cut off at the end
        // does not match and is copied as plain text.
        if (script.compare(i, kUrl.size(), kUrl) == 0) {
            out += safeUrl;
            i += kUrl.size();
        } else if (script.compare(i, kInfo.size(), kInfo) == 0) {
            out += safeInfo;
            i += kInfo.size();
        } else {
            out += script[i++];
        }
    }
    return out;
}

// Text before the first "<" is skipped, and a ">" that comes earlier makes the whole text invalid.
// <script language=JScript>f()</SCRIPT> gives "jscript" and "f()".
std::optional<ScriptElement> ParseScriptElement(std::string_view text) {
    const std::size_t open = text.find('<'), close = text.find('>');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const std::string tag = AsciiLowerCopy(text.substr(open, close - open + 1));
    ScriptElement element;
    // The name may stand anywhere in the lower-cased tag, so type="text/javascript" counts too. A
    // tag that names none of the three is refused.
    if (tag.find("javascript", 1) != std::string::npos)
        element.language = "javascript";
    else if (tag.find("jscript") != std::string::npos)
        element.language = "jscript";
    else if (tag.find("vbscript") != std::string::npos)
        element.language = "vbscript";
    else
        return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    const std::size_t end = FindNoCase(rest, "</script>");
    // An element that is never closed, or has no code, gives nothing.
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    element.code = std::string(rest.substr(0, end));
    return element;
}

} // namespace ravelo
