// The download control of one page view: the bits it answers with, the toggle commands with their
// reload, the values favorites and groups fix, and the bits a window takes from its opener.
#include "app/Commands.h"
#include "app/Settings.h"
#include "urlbar/UrlForms.h"
#include "view/PageHost.h"
#include "view/PageView.h"

namespace ravelo {

namespace {

constexpr int kNoActiveXDownload = 0x400;

// The bit of a toggle command and whether the menu's check mark shows while it is set.
struct DownloadCommand {
    int command;
    int bit;
    bool checkedWhenSet;
};
constexpr DownloadCommand kDownloadCommands[] = {
    {cmd::ShowImages, 0x10, true},   {cmd::PlayVideos, 0x20, true},
    {cmd::PlaySounds, 0x40, true},   {cmd::EnableScripts, 0x80, false},
    {cmd::EnableJava, 0x100, false}, {cmd::EnableActiveX, 0x200, false},
};

const DownloadCommand* FindDownloadCommand(int command) {
    for (const DownloadCommand& c : kDownloadCommands)
        if (c.command == command) return &c;
    return nullptr;
}

} // namespace

int PageView::AnsweredDownloadFlags() const {
    return downloadFlags_ | (settings_.DisDownActivex ? kNoActiveXDownload : 0);
}

void PageView::ApplyDownloadFlags() {
    chosenDownloadFlags_ = downloadFlags_;
    page_.SetDownloadControl(AnsweredDownloadFlags());
}

void PageView::SetDownloadFlags(int flags) {
    downloadFlags_ = flags;
    ApplyDownloadFlags();
    flagsFixed_ = true;
}

void PageView::TakeOpenerFlags(int flags) {
    downloadFlags_ = flags;
    page_.SetDownloadControl(AnsweredDownloadFlags());
}

bool PageView::ToggleDownloadCommand(int command, bool ctrl) {
    const DownloadCommand* c = FindDownloadCommand(command);
    if (!c) return false;
    downloadFlags_ ^= c->bit;
    ApplyDownloadFlags();
    if (!ctrl) ReloadForDownloadFlags();
    return true;
}

bool PageView::DownloadCommandChecked(int command) const {
    const DownloadCommand* c = FindDownloadCommand(command);
    if (!c) return false;
    return ((downloadFlags_ & c->bit) != 0) == c->checkedWhenSet;
}

void PageView::FlipDownloadBit(int bit) {
    downloadFlags_ ^= bit;
    ApplyDownloadFlags();
}

void PageView::ReloadForDownloadFlags() {
    if (currentUrl_ == "about:blank") return;
    SetTabImageState(1);
    if (currentUrl_.rfind("res://", 0) != 0) {
        navigationLocked_ = false;
        RefreshLevel(0);
        return;
    }
    // An error page of the engine's own: go to the address it stands for.
    const std::string target = ErrorPageTarget(host_.AddressText());
    if (target.empty()) return;
    if (isActive_) host_.ShowAddressUrl(target);
    Navigate(target);
}

void PageView::OnScriptError() {
    if (settings_.Silent) host_.SetStatusString(viewmsg::ScriptErrorStatus);
}

} // namespace ravelo
