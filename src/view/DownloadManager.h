#pragma once
// The download manager a monitored file type is handed to, and the scripts it is given.
#include <optional>
#include <string>
#include <string_view>

#include "base/IniFile.h"
#include "view/PageView.h"

namespace ravelo {

// Section DownManager of DownManager.ini: ManagerIndex, S1.., MonitorFileType. A selected entry
// that is missing or empty reads as no manager (nothing would take the download).
DownloadManager LoadDownloadManager(const IniFile& ini);

// The text as the content of a JavaScript string literal in either kind of quotes: nothing in
// it can end the literal or the script.
std::string JsStringContent(std::string_view text);

// The manager's script with every "%download_url" and "%download_info" replaced by the escaped
// values (one pass: a value that itself holds a placeholder stays as it is).
std::string FillManagerScript(std::string_view script, std::string_view url, std::string_view info);

// A script written as a script element: "<script language=...>code</script>".
struct ScriptElement {
    std::string language; // "javascript", "jscript" or "vbscript"
    std::string code;
};
std::optional<ScriptElement> ParseScriptElement(std::string_view text);

} // namespace ravelo
