// The main window's typed addresses and URL commands: Enter in the address bar, a chosen list
// item, Up, Current Up Page, Current Root Page, Open Jump URL Direct and the Up drop-down.
#include "frame/qt/CMainFrame.h"

#include <QApplication>
#include <QMenu>
#include <QWebEngineView>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "frame/qt/CChildFrame.h"
#include "platform/IntranetPrefix.h"
#include "platform/qt/DesktopShellOpen.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/SearchBar.h"
#include "view/DownloadManager.h"
#include "view/PageView.h"

namespace ravelo {

// The shell and the intranet prefix are filled in only where none is set yet. viewEnvironment_
// just borrows the shell, so shell_ must stay alive as long as views may use it. GoUpTo also
// relies on shell_ being set here.
void CMainFrame::RegisterUrlCommands() {
    if (!shell_) shell_ = std::make_unique<DesktopShellOpen>();
    if (!viewEnvironment_.shell) viewEnvironment_.shell = shell_.get();
    // Read from the interfaces the machine has: no name lookup holds up the start.
    if (IntranetPrefix().empty()) SetIntranetPrefix(MachineIntranetPrefix());

    dispatcher_.On(cmd::Up, [this] {
        // Up goes through GoUpTo and may stay in the same tab, whereas Current Up Page below opens
        // a new page whenever the parent differs.
        if (CRaveloView* view = ActiveView()) GoUpTo(ParentUrl(view->Core().currentUrl()));
    });
    dispatcher_.On(cmd::CurrentUpPage, [this] {
        CRaveloView* view = ActiveView();
        if (!view) return;
        const std::string& current = view->Core().currentUrl();
        const std::string up = ParentUrl(current);
        // When ParentUrl gives back the same address there is nowhere to go up to, and no page is
        // opened.
        if (up != current) OpenInNewPage(up, settings_.ActiveFileNew != 0);
    });
    dispatcher_.On(cmd::CurrentRootPage, [this] {
        CRaveloView* view = ActiveView();
        if (!view) return;
        const std::string root = RootUrl(view->Core().currentUrl());
        if (!root.empty()) OpenInNewPage(root, settings_.ActiveFileNew != 0);
    });
    dispatcher_.On(cmd::OpenJumpUrl, [this] {
        CRaveloView* view = ActiveView();
        if (!view) return;
        const std::optional<PageLink> link = view->Core().Page().LinkUnderCursor();
        if (link && !link->url.empty())
            OpenInNewPage(JumpTarget(link->url), settings_.ActiveNew != 0);
    });
    // The id selects from the list that FillUpMenu stored last, so UpMenuFirst + 1 is the second
    // address. The bounds test drops ids beyond the end of that list.
    dispatcher_.OnRange(cmd::UpMenuFirst, cmd::UpMenuLast, [this](int id) {
        const std::size_t index = static_cast<std::size_t>(id - cmd::UpMenuFirst);
        if (index < upMenuUrls_.size()) GoUpTo(upMenuUrls_[index]);
    });
}

// Does nothing for an empty address or the one already shown. After that, a shell folder may go to
// the shell, and only then does the new-window setting choose between a new page and the current
// view.
void CMainFrame::GoUpTo(const std::string& url) {
    CRaveloView* view = ActiveView();
    if (!view || url.empty() || url == view->Core().currentUrl()) return;
    if (settings_.OpenFolderOut != 0 && IsShellFolder(url)) {
        shell_->Open(url);
        return;
    }
    if (settings_.LinkInNewWindow != 0)
        OpenInNewPage(url, settings_.ActiveNew != 0);
    else
        view->Navigate(ToQString(url));
}

void CMainFrame::OpenInNewPage(const std::string& url, bool activate) {
    OpenPage(AlwaysNew, UrlKind, ToQString(url), nullptr, activate);
}

// The stored list is replaced along with the menu, and without a view it becomes empty, so ids
// from an earlier fill no longer lead anywhere.
void CMainFrame::FillUpMenu(QMenu* menu) {
    if (!menu) return;
    menu->clear();
    const CRaveloView* view = ActiveView();
    upMenuUrls_ = view ? UpMenuUrls(view->Core().currentUrl()) : std::vector<std::string>();
    for (std::size_t i = 0; i < upMenuUrls_.size(); ++i) {
        const int id = cmd::UpMenuFirst + static_cast<int>(i);
        QAction* item = menu->addAction(ToQString(upMenuUrls_[i]));
        connect(item, &QAction::triggered, this, [this, id] { dispatcher_.Execute(id); });
    }
}

// ---------------------------------------------------------------------------------------------
// Address bar

void CMainFrame::OnAddressEntered(const QString& text, Qt::KeyboardModifiers modifiers) {
    // CompleteTyped makes the decision from the text, the held keys, the settings and the search
    // engines; the rest of this method only carries out its result.
    const TypedModifiers held{.ctrl = (modifiers & Qt::ControlModifier) != 0,
                              .shift = (modifiers & Qt::ShiftModifier) != 0,
                              .alt = (modifiers & Qt::AltModifier) != 0};
    SearchBar* search = SearchBar::Of(*this);
    // Enter meant for the keyword box runs the search bar's action.
    if (search &&
        (search->Box()->hasFocus() || search->Box()->isAncestorOf(QApplication::focusWidget()))) {
        search->RunAction(modifiers);
        return;
    }
    const OutsideRules rules =
        OutsideRulesFrom(settings_, viewEnvironment_.manager, shell_.get(), held.ctrl);
    // Separators are entries of the engine list without a search of their own, so they are left
    // out. Without a search bar the list stays empty.
    std::vector<SearchEngineTemplate> engines;
    if (search)
        for (const SearchEngine& e : search->Engines())
            if (!e.IsSeparator()) engines.push_back({e.name, e.urlTemplate});
    const TypedResult typed =
        CompleteTyped(ToBytes(text), held, DomainAffixesFrom(settings_), engines, &rules);
    if (!typed.showInAddressBar.empty()) address_->ShowUrl(ToQString(typed.showInAddressBar));
    switch (typed.action) {
    case TypedAction::Outside:
        FinishOutside(typed.outside, typed.text);
        return;
    case TypedAction::Navigate:
        NavigateFromAddress(ToQString(typed.text), typed.newWindow);
        // Only text that led to a navigation is added to the typed addresses; searches and
        // addresses handled outside are not.
        address_->AddTypedUrl(ToQString(typed.text));
        return;
    case TypedAction::Search:
        // One word: the search bar searches it (or highlights it with Shift).
        if (!search) return;
        // The keyword and the pending action must be in place before SearchGo runs, because the
        // command itself carries neither.
        search->SetKeyword(ToQString(typed.text));
        search->SetPendingAction(typed.highlight ? SearchAction::Highlight : SearchAction::Search);
        dispatcher_.Execute(cmd::SearchGo);
        return;
    case TypedAction::Nothing:
        return;
    }
}

// A chosen item gets a simpler path than typed text: no modifier keys, no search engines, and no
// entry in the typed addresses.
void CMainFrame::OnAddressChosen(const QString& text) {
    const OutsideRules rules = OutsideRulesFrom(settings_, viewEnvironment_.manager, shell_.get());
    const TypedResult chosen = CompleteChosen(ToBytes(text), &rules);
    if (!chosen.showInAddressBar.empty()) address_->ShowUrl(ToQString(chosen.showInAddressBar));
    if (chosen.action == TypedAction::Outside)
        FinishOutside(chosen.outside, chosen.text);
    else if (chosen.action == TypedAction::Navigate)
        NavigateFromAddress(ToQString(chosen.text), false);
}

// A new page is used when none is active, when the caller asks for one, or when the setting
// demands it. Otherwise the active view is reused.
void CMainFrame::NavigateFromAddress(const QString& url, bool newWindow) {
    CRaveloView* active = ActiveView();
    CRaveloView* view = active;
    if (!view || newWindow || settings_.AddressInNewWindow != 0) {
        // The page is opened without an address so that the proxy can be set first; if the address
        // were passed here, the first load could start without it.
        CChildFrame* frame =
            OpenPage(CreateOnly, UrlKind, {}, nullptr, settings_.ActiveNewAddress != 0);
        if (!frame) return;
        view = frame->View();
        // The new page goes through the same web proxy as the one it was typed over.
        if (active && active->Core().webProxyOn())
            view->Core().SetWebProxy(true, active->Core().webProxyTemplate());
    }
    view->Navigate(url);
    // Focus goes to the view that is active now, which need not be the one navigated: with
    // ActiveNewAddress at 0 the new page is not asked to become active.
    if (CRaveloView* focus = ActiveView(); focus && focus->WebView()) focus->WebView()->setFocus();
}

// Other decisions call for nothing further here, so they fall through silently.
void CMainFrame::FinishOutside(OutsideDecision decision, const std::string& url) {
    if (decision == OutsideDecision::DownloadManager)
        RunDownloadManager(url);
    else if (decision == OutsideDecision::FtpError)
        MessageBoxText(this, *language_, str::OpenFtpUrlError, QMessageBox::Ok,
                       QMessageBox::Warning);
}

// The manager's script runs inside the active page, so both a configured manager and an active
// view are required.
void CMainFrame::RunDownloadManager(const std::string& url) {
    const DownloadManager* manager = viewEnvironment_.manager;
    CRaveloView* view = ActiveView();
    if (!manager || !view) return;
    // A script that does not parse as a script element is reported to the user instead of being
    // run.
    const std::optional<ScriptElement> element = ParseScriptElement(manager->script);
    if (!element) {
        MessageBoxText(this, *language_, str::ScriptContentError);
        return;
    }
    if (element->language == "vbscript") return; // no engine runs it here
    // Windows the manager's script opens are the program's own, not pop-ups.
    view->Core().SetLastInputKind(2);
    view->Core().Page().RunScript(FillManagerScript(element->code, url, ""));
}

} // namespace ravelo
