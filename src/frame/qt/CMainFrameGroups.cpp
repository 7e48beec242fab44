// Groups of pages in the main window: the menus, commands and dialogs live in GroupsShell.
#include <QAction>
#include <QMenu>

#include "app/MenuResource.h"
#include "frame/qt/CMainFrame.h"
#include "groups/qt/GroupsShell.h"

namespace ravelo {

// The shell is made on the first call and reused later; until then the other methods here do
// nothing.
void CMainFrame::RegisterGroupCommands() {
    if (!groups_) groups_ = new GroupsShell(*this);
    groups_->Register();
}

void CMainFrame::RebuildGroupsMenu() {
    if (groups_) groups_->RebuildMenu();
}

void CMainFrame::RefillGroupsMenu() {
    // Unlike RebuildGroupsMenu, this leaves a menu alone that has not been built yet.
    if (groups_ && groups_->Built()) groups_->RebuildMenu();
}

void CMainFrame::OpenGroupFile(const std::string& file) {
    if (groups_) groups_->OpenGroupFile(file);
}

void CMainFrame::FillTabGroupMenu(QMenu* tabMenu, CChildFrame* page) {
    if (!groups_ || !tabMenu) return;
    const auto actions = tabMenu->actions();
    // The position is checked before indexing, so a shorter tab menu stays as it is.
    if (actions.size() > menupos::TabAddToGroup)
        groups_->FillAddToGroupMenu(actions[menupos::TabAddToGroup]->menu(), page);
}

} // namespace ravelo
