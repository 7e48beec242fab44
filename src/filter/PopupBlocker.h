#pragma once
// The pop-up decisions the page views ask, on the filter lists and the pop-up switches: the
// confirmation with its sound, the blocked count and its record, duplicates of open tabs, and
// the master toggle of the four filter switches. What needs a window goes through PopupShell.
#include <string>

#include "view/PageHost.h"

namespace ravelo {

class FilterLists;
class PageView;
class Settings;

// What the blocker asks of the windows around it.
class PopupShell {
  public:
    // The answer of the confirmation dialog.
    struct Confirmation {
        bool ok = false;        // OK (block); false for Cancel
        bool addToList = false; // "Add to Filter List ( Can Modify With * )"
        std::string editedText; // the edit field as the user left it
        bool dontShowAgain = false;
    };

    virtual ~PopupShell() = default;
    virtual bool CtrlHeld() const = 0;
    // Plays the filter sound when its file exists; returns at once, the sound plays on.
    virtual void PlayFilterSound() = 0;
    // The modal confirmation for url.
    virtual Confirmation AskConfirmation(const std::string& url) = 0;
    // Writes NotConfirmPopupFilter to the settings file now.
    virtual void WriteNotConfirmPopupFilter(int value) = 0;
    // The collector's one entry point (kind 11: a blocked window).
    virtual void AddToCollector(const std::string& text, int kind) = 0;
    // A numbered string, translated when a language file is in use.
    virtual std::string LoadString(int id) const = 0;
    // The tabs in order: how many, and the view of one (nullptr when it has no page window).
    virtual int TabCount() const = 0;
    virtual const PageView* TabView(int index) const = 0;
    // Makes the page window of a tab the active one.
    virtual void ActivateTab(int index) = 0;
};

// Reasons of RecordBlockedPopup.
namespace blockreason {
inline constexpr int Automatic = 0, Listed = 2, Dialog = 3;
}
// Collector kind of a blocked window.
inline constexpr int kCollectorBlockedKind = 11;

class PopupBlocker final : public PopupDecisions {
  public:
    PopupBlocker(FilterLists& lists, Settings& settings, PopupShell& shell)
        : lists_(lists), settings_(settings), shell_(shell) {}

    bool InPopupFilterList(const std::string& url) override;
    bool NotInPopupExceptions(const std::string& url) override;
    bool ConfirmPopupBlock(const std::string& url, bool ask) override;
    void RecordBlockedPopup(const std::string& url, int reason) override;
    int FindDuplicateTab(const std::string& url, const PageView* exclude) override;

    // With KillPop and KillDupWin on, a tab that shows url is activated: its index, else -1.
    int ShowExistingWindow(const std::string& url);
    // Windows blocked since start-up (automatic, listed and dialog).
    int BlockedCount() const { return blocked_; }

    // The master toggle: with any of the four switches on, EnableFilter keeps exactly those and
    // all go off; with all off, those of EnableFilter come back on. True when the request
    // interceptor is needed afterwards.
    static bool ToggleAllFilters(Settings& settings);

  private:
    FilterLists& lists_;
    Settings& settings_;
    PopupShell& shell_;
    int blocked_ = 0;
    bool asking_ = false; // a confirmation is open
};

} // namespace ravelo
