/*
 * Answers the page views' pop-up questions by combining the pattern lists, the settings and what
 * the shell reports. List questions go straight to FilterLists, while the confirmation adds sound,
 * a dialog and the user's wish to extend the list or stop being asked. Blocked windows are counted
 * and passed to the collector, and the duplicate search walks the shell's tabs. The master toggle
 * needs no blocker object and works on the settings alone.
 */
#include "filter/PopupBlocker.h"

#include "app/Settings.h"
#include "app/StringTable.h"
#include "filter/FilterList.h"
#include "filter/FilterSwitches.h"
#include "urlbar/UrlForms.h"
#include "view/PageView.h"

namespace ravelo {

bool PopupBlocker::InPopupFilterList(const std::string& url) {
    return lists_.InPopupFilterList(url, shell_.CtrlHeld());
}

bool PopupBlocker::NotInPopupExceptions(const std::string& url) {
    return lists_.NotInPopupExceptions(url);
}

// True means the window is to be blocked. The sound comes before every early return, so it is also
// heard when no dialog opens.
bool PopupBlocker::ConfirmPopupBlock(const std::string& url, bool ask) {
    if (settings_.PlayPopupFilterSound) shell_.PlayFilterSound();
    if (!ask) return true;
    // No question is needed for a URL the filter list already names, once the user has opted out,
    // or for "about:blank".
    if (lists_.InPopupList(url) || settings_.NotConfirmPopupFilter || url == "about:blank")
        return true;
    // The dialog runs its own event loop while the engine waits; a page that keeps asking for
    // windows meanwhile gets them refused rather than a pile of dialogs.
    if (asking_) return true;
    asking_ = true;
    const PopupShell::Confirmation answer = shell_.AskConfirmation(url);
    asking_ = false;
    // Cancel leaves before the two check boxes are looked at, so a ticked box has no effect
    // without OK.
    if (!answer.ok) return false;
    // A pattern already in the list is not appended again, and then the settings are not marked
    // dirty either.
    if (answer.addToList && lists_.AddPopupPattern(answer.editedText)) settings_.MarkDirty();
    if (answer.dontShowAgain) {
        settings_.NotConfirmPopupFilter = 1;
        shell_.WriteNotConfirmPopupFilter(1);
    }
    return true;
}

void PopupBlocker::RecordBlockedPopup(const std::string& url, int reason) {
    ++blocked_;
    std::string text;
    if (reason == blockreason::Automatic)
        text = shell_.LoadString(str::AutoPopupFilter);
    else if (reason == blockreason::Listed)
        text = shell_.LoadString(str::UserListFilter);
    else if (reason == blockreason::Dialog)
        text = shell_.LoadString(str::DialogFilter);
    // A reason outside the three known ones, such as 1, leaves the text empty: the URL is recorded
    // without a prefix and still counted.
    shell_.AddToCollector(text + url, kCollectorBlockedKind);
}

int PopupBlocker::FindDuplicateTab(const std::string& url, const PageView* exclude) {
    if (!settings_.KillDupWin) return -1;
    const std::string norm = NormalizeForCompare(url);
    const int n = shell_.TabCount();
    for (int i = 0; i < n; ++i) {
        const PageView* view = shell_.TabView(i);
        // Tabs without a page window are skipped, as is the excluded view. The first match in tab
        // order wins.
        if (view && view != exclude && view->currentUrl() == norm) return i;
    }
    return -1;
}

int PopupBlocker::ShowExistingWindow(const std::string& url) {
    if (!settings_.KillPop || !settings_.KillDupWin) return -1;
    const int index = FindDuplicateTab(url, nullptr);
    if (index >= 0) shell_.ActivateTab(index);
    return index;
}

bool PopupBlocker::ToggleAllFilters(Settings& settings) {
    FilterSwitches s;
    s.killPop = settings.KillPop != 0;
    s.useUrlFilter = settings.UseUrlFilter != 0;
    s.useDialogFilter = settings.UseDialogFilter != 0;
    s.useFlyingFilter = settings.UseFlyingFilter != 0;
    s.enableFilter = settings.EnableFilter;
    // The namespace prefix is required: inside the class the plain name finds this member, which
    // takes Settings. For example, with KillPop and UseDialogFilter on, EnableFilter becomes 1 | 4
    // = 5 and the result is false; the next call turns those two back on and returns true, because
    // the dialog filter needs the interceptor.
    s = ravelo::ToggleAllFilters(s);
    settings.KillPop = s.killPop ? 1 : 0;
    settings.UseUrlFilter = s.useUrlFilter ? 1 : 0;
    settings.UseDialogFilter = s.useDialogFilter ? 1 : 0;
    settings.UseFlyingFilter = s.useFlyingFilter ? 1 : 0;
    settings.EnableFilter = s.enableFilter;
    settings.MarkDirty();
    return s.NeedsInterceptor();
}

} // namespace ravelo
