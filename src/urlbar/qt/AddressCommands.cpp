/*
 * Connects the address bar to the main window, its settings and its commands. The install step
 * runs once: it sets the images, adds the Go button and registers handlers that do their work
 * later, at a menu opening, a drop or a command. The open-file handler passes the dialog's answer
 * to OpenChosenAddress, which offers the address to HandleOutside before any page gets it. The
 * handlers hold references to the frame and settings, so both must outlive them.
 */
#include "urlbar/qt/AddressCommands.h"

#include <QMenu>
#include <QToolBar>
#include <memory>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/QtText.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/qt/DesktopShellOpen.h"
#include "urlbar/UrlForms.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/OpenFileDialog.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

// The bar clears the menu before each call, so this only adds. addAction(QAction*) leaves
// ownership where it was, so that clearing does not delete the registry's action.
void FillGoMenu(QMenu* menu, const Settings& settings, ActionRegistry& actions) {
    if (!menu) return;
    // The proxy lists and the search engines are not there yet: the web-proxy menu holds its
    // switch only, the engine menu nothing.
    if (settings.GoProxyMenu != 0) {
        if (QAction* web = actions.Action(cmd::EnableWebProxy)) menu->addAction(web);
    }
}

void OpenChosenAddress(CMainFrame& frame, Settings& settings, const std::string& address,
                       bool openInNew, bool directOpen, ShellOpen* shell) {
    // Runs before the empty-address check, so changed check boxes are kept even when nothing
    // opens.
    if (settings.OpenInNew != int(openInNew) || settings.DirectOpenFile != int(directOpen)) {
        settings.OpenInNew = openInNew;
        settings.DirectOpenFile = directOpen;
        settings.MarkDirty();
    }
    // A copy, because HandleOutside rewrites its argument: a leading "%VAR%" or ".\" is already
    // expanded in the text navigated to below.
    std::string text = address;
    if (text.empty()) return;
    const OutsideRules rules = OutsideRulesFrom(settings, nullptr, shell);
    if (HandleOutside(text, rules) != OutsideDecision::NotHandled) return;
    CRaveloView* view = frame.ActiveView();
    if (!view || openInNew) {
        CChildFrame* page =
            frame.OpenPage(CMainFrame::CreateOnly, CMainFrame::UrlKind, {}, nullptr, true);
        if (!page) return;
        view = page->View();
    }
    // As it stands: no completion, no web proxy.
    view->Core().SetCurrentUrl(text);
    view->Core().NavigateRaw(text);
}

void InstallAddressBar(CMainFrame& frame, Settings& settings,
                       std::function<const Language&()> language) {
    AddressBar* bar = frame.Address();
    // Without a tool bar as the box's direct parent nothing is installed, the two commands
    // included.
    auto* toolBar = qobject_cast<QToolBar*>(bar ? bar->parentWidget() : nullptr);
    if (!bar || !toolBar) return;
    const QString skins = ToQString(settings.SkinFolder);
    const QString skin = ToQString(settings.SkinName);
    bar->ShowImages(settings.ComboShowIcon != 0, skins, skin);
    // Read once here, whereas the dialog below asks for the language at each opening.
    bar->AddGoButton(toolBar, skins, skin, ToQString(language().LoadString(str::GoButton)),
                     settings.ShowAddressBarButton != 0);
    ActionRegistry* actions = &frame.Actions();
    bar->SetGoMenuFiller(
        [&settings, actions](QMenu* menu) { FillGoMenu(menu, settings, *actions); });

    // A dropped text opens in a new page window; with Ctrl or Shift it is for the search bar.
    QObject::connect(bar, &AddressBar::urlDropped, &frame, [&frame](const QString& text) {
        frame.OpenPage(CMainFrame::CreateOrReuse, CMainFrame::UrlKind, text, nullptr, true);
    });

    // Shared so that the handler's captured copy keeps it alive after this function returns.
    auto shell = std::make_shared<DesktopShellOpen>();
    CommandDispatcher& dispatcher = frame.Dispatcher();
    dispatcher.On(cmd::CleanTypedAddress, [bar] { bar->CleanTypedUrls(); });
    dispatcher.On(cmd::OpenFile, [&frame, &settings, language, bar, shell] {
        const auto choice =
            OpenFileDialog::Ask(&frame, language(), bar->TypedUrls(), bar->ItemImage(),
                                settings.OpenInNew != 0, settings.DirectOpenFile != 0);
        if (!choice) return;
        OpenChosenAddress(frame, settings, choice->address, choice->openInNew, choice->directOpen,
                          shell.get());
    });
}

} // namespace ravelo
