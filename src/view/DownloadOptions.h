#pragma once
// The options behind the "Download" page and the engine-wide switches: the default bits as check
// boxes, the animation and Flash switches kept in the engine's registry, and the download
// manager's choice in DownManager.ini.
#include <cstdint>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "platform/RegistryStore.h"

namespace ravelo {

// DefaultProperty as the page's six check boxes.
struct DownloadBoxes {
    bool images = false, sounds = false, videos = false;
    bool activeX = false, java = false, scripts = false;
};
DownloadBoxes BoxesOf(int defaultProperty);
// The bits the boxes stand for: 0x10, 0x40, 0x20 when ticked; 0x80, 0x100, 0x200 when scripts,
// Java or ActiveX are not.
int DefaultPropertyOf(const DownloadBoxes& boxes);

// HKEY_LOCAL_MACHINE key of the Flash control's compatibility flags.
inline constexpr std::string_view kFlashCompatibilityKey =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\ActiveX "
    "Compatibility\\{D27CDB6E-AE6D-11cf-96B8-444553540000}";
inline constexpr std::uint32_t kFlashKilled = 1024;

// "Play_Animations" is "yes" (anything else, or nothing, is off).
bool AnimationsEnabled(const RegistryStore& registry);
void SetAnimationsEnabled(RegistryStore& registry, bool on);
// "Compatibility Flags" is not 1024 (an unreadable value counts as enabled).
bool FlashEnabled(const RegistryStore& registry);
void SetFlashEnabled(RegistryStore& registry, bool on);
// The main-window commands: "Disable Animations" writes "no" when the value is "yes", else
// "yes"; "Disable Download Flash" writes 0 when the flags are 1024, else 1024.
void ToggleAnimations(RegistryStore& registry);
void ToggleFlash(RegistryStore& registry);

// The manager names the page lists after "None": the values of S1, S2, ... up to the first
// missing key.
std::vector<std::string> DownloadManagerEntries(const IniFile& ini);
int DownloadManagerIndex(const IniFile& ini);
std::string MonitoredFileTypes(const IniFile& ini);
// OK of the page: ManagerIndex when it changed, the file types upper-cased when they changed.
// False when the file could not be written.
bool SaveDownloadManagerChoice(IniFile& ini, int index, const std::string& fileTypes);

} // namespace ravelo
