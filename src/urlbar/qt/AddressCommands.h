#pragma once
// The address bar in the main window: the Go button and its menu, the box's images, drops,
// "Clean Typed A&ddress" and the "Open File" dialog.
#include <functional>
#include <string>

class QMenu;

namespace ravelo {

class ActionRegistry;
class CMainFrame;
class Language;
class Settings;
class ShellOpen;

// Run once the frame's address bar, tool bar and command table exist. language gives the frame's
// current language each time a text is needed.
void InstallAddressBar(CMainFrame& frame, Settings& settings,
                       std::function<const Language&()> language);

// The Go button's drop-down: with GoProxyMenu the web-proxy menu, else the search-engine menu.
void FillGoMenu(QMenu* menu, const Settings& settings, ActionRegistry& actions);

// "Open File" on OK: the settings take the check boxes; an address that nothing outside takes
// opens in the active page window, or a new one when there is none or openInNew is set, and is
// navigated as it stands. shell: where folders and programs go (none: nowhere).
void OpenChosenAddress(CMainFrame& frame, Settings& settings, const std::string& address,
                       bool openInNew, bool directOpen, ShellOpen* shell);

} // namespace ravelo
