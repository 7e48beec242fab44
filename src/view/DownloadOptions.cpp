/*
 * Converts the download options between their stored form and the values a page shows: bits to
 * check boxes, registry values to switches, and INI entries to a list and a choice. The functions
 * keep no state, so each call reads the store afresh.
 */
#include "view/DownloadOptions.h"

#include "base/AsciiText.h"

#include <utility>

namespace ravelo {

namespace {

constexpr std::string_view kSection = "DownManager";
constexpr std::string_view kDefaultTypes = ".ZIP;.RAR;.EXE";
constexpr std::string_view kMissing = "\x01missing\x01";

} // namespace

// The three lower bits allow and the three upper ones forbid. 0x90 gives images ticked and scripts
// not, while Java and ActiveX are ticked because their bits are clear.
DownloadBoxes BoxesOf(int bits) {
    DownloadBoxes b;
    b.images = bits & 0x10;
    b.videos = bits & 0x20;
    b.sounds = bits & 0x40;
    b.scripts = !(bits & 0x80);
    b.java = !(bits & 0x100);
    b.activeX = !(bits & 0x200);
    return b;
}

// Undoes BoxesOf for these six bits only; a caller must carry over any others itself. Images alone
// gives 0x10 + 0x80 + 0x100 + 0x200 = 0x390.
int DefaultPropertyOf(const DownloadBoxes& b) {
    return (b.images ? 0x10 : 0) | (b.sounds ? 0x40 : 0) | (b.videos ? 0x20 : 0) |
           (b.scripts ? 0 : 0x80) | (b.java ? 0 : 0x100) | (b.activeX ? 0 : 0x200);
}

bool AnimationsEnabled(const RegistryStore& registry) {
    const auto v = registry.GetString(kEngineMainKey, "Play_Animations");
    // The match is exact, so "Yes" reads as off.
    return v && *v == "yes";
}

void SetAnimationsEnabled(RegistryStore& registry, bool on) {
    registry.SetString(kEngineMainKey, "Play_Animations", on ? "yes" : "no");
}

bool FlashEnabled(const RegistryStore& registry) {
    const auto v = registry.GetDword(kFlashCompatibilityKey, "Compatibility Flags");
    return !v || *v != kFlashKilled;
}

void SetFlashEnabled(RegistryStore& registry, bool on) {
    // Replaces the whole value, so other flags stored in it do not survive.
    registry.SetDword(kFlashCompatibilityKey, "Compatibility Flags", on ? 0 : kFlashKilled);
}

void ToggleAnimations(RegistryStore& registry) {
    SetAnimationsEnabled(registry, !AnimationsEnabled(registry));
}

// A missing value reads as enabled, so the first toggle writes 1024.
void ToggleFlash(RegistryStore& registry) {
    SetFlashEnabled(registry, !FlashEnabled(registry));
}

std::vector<std::string> DownloadManagerEntries(const IniFile& ini) {
    std::vector<std::string> names;
    // A missing key ends the list; the count is bounded so a file of junk cannot run on forever.
    for (int n = 1; n <= 10000; ++n) {
        const std::string key = "S" + std::to_string(n);
        // A default no file can hold tells a missing key from an empty one.
        std::string value = ini.GetString(kSection, key, kMissing, 65536);
        if (value == kMissing) break;
        // Empty entries are kept, so the name of S3 is always at index 2.
        names.push_back(std::move(value));
    }
    return names;
}

int DownloadManagerIndex(const IniFile& ini) {
    return ini.GetInt(kSection, "ManagerIndex", 0);
}

std::string MonitoredFileTypes(const IniFile& ini) {
    return ini.GetString(kSection, "MonitorFileType", kDefaultTypes);
}

bool SaveDownloadManagerChoice(IniFile& ini, int index, const std::string& fileTypes) {
    const std::string upper = AsciiUpperCopy(fileTypes);
    bool ok = true;
    if (index != DownloadManagerIndex(ini)) ok = ini.WriteInt(kSection, "ManagerIndex", index);
    // The upper-cased text is compared with the stored one, so a stored ".zip" is rewritten as
    // ".ZIP". The write stands before `&& ok` so that it runs even if the index could not be
    // written.
    if (upper != MonitoredFileTypes(ini))
        ok = ini.WriteString(kSection, "MonitorFileType", upper) && ok;
    return ok;
}

} // namespace ravelo
