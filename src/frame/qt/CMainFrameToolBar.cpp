// The navigation bar of the main window: Back and Forward with the page's history as their
// drop-downs, Up with its list of parent addresses, Refresh, Stop and Home. Each button runs its
// command through the dispatcher, so the menus, keys and buttons do the same thing.
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/Commands.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/QtText.h"
#include "frame/qt/CMainFrame.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

// The address bar must exist already, since this bar is inserted before it. AddUndoCloseButton in
// turn depends on the bar made here.
void CMainFrame::CreateNavigationBar() {
    navigationBar_ = new QToolBar(QStringLiteral("Navigation"), this);
    insertToolBar(addressToolBar_, navigationBar_);
    navigationBar_->setObjectName(QStringLiteral("NavigationBar"));
    navigationBar_->setMovable(true);
    // A null menu gives a plain button; otherwise the arrow part opens the menu while the main
    // part still runs the command.
    const auto button = [this](int id, QStyle::StandardPixmap icon, QMenu* menu) {
        auto* tool = new QToolButton(navigationBar_);
        tool->setAutoRaise(true);
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tool->setObjectName(QStringLiteral("nav%1").arg(id));
        // The command's own action gives the icon, tooltip and enabled state.
        if (QAction* action = actions_->Action(id)) {
            action->setIcon(style()->standardIcon(icon));
            tool->setDefaultAction(action);
        } else {
            // Without a shared action the button carries its own icon and sends the command
            // itself.
            tool->setIcon(style()->standardIcon(icon));
            connect(tool, &QToolButton::clicked, this, [this, id] { dispatcher_.Execute(id); });
        }
        if (menu) {
            tool->setMenu(menu);
            tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
        navigationBar_->addWidget(tool);
        return tool;
    };
    auto* backMenu = new QMenu(this);
    // The drop-downs are filled as they open, so they follow whichever page is active at that
    // moment.
    connect(backMenu, &QMenu::aboutToShow, this, [this, backMenu] { FillHistoryMenu(backMenu, true); });
    auto* forwardMenu = new QMenu(this);
    connect(forwardMenu, &QMenu::aboutToShow, this,
            [this, forwardMenu] { FillHistoryMenu(forwardMenu, false); });
    auto* upMenu = new QMenu(this);
    connect(upMenu, &QMenu::aboutToShow, this, [this, upMenu] { FillUpMenu(upMenu); });
    button(cmd::Back, QStyle::SP_ArrowLeft, backMenu);
    button(cmd::Forward, QStyle::SP_ArrowRight, forwardMenu);
    button(cmd::Up, QStyle::SP_ArrowUp, upMenu);
    button(cmd::Refresh, QStyle::SP_BrowserReload, nullptr);
    button(cmd::Stop, QStyle::SP_BrowserStop, nullptr);
    button(cmd::HomePage, QStyle::SP_DirHomeIcon, nullptr);

    // Back and Forward entries share one id range, so the id alone does not tell the direction.
    // historyMenuBack_, set when a drop-down was last filled, decides it.
    dispatcher_.OnRange(cmd::HistoryMenuFirst, cmd::HistoryMenuLast, [this](int id) {
        CRaveloView* view = ActiveView();
        if (!view) return;
        const int index = id - cmd::HistoryMenuFirst;
        if (historyMenuBack_)
            view->Core().GoToBackEntry(index);
        else
            view->Core().GoToForwardEntry(index);
    });
}

// The direction is recorded even when no view is active, and the menu then stays empty.
void CMainFrame::FillHistoryMenu(QMenu* menu, bool back) {
    menu->clear();
    historyMenuBack_ = back;
    const CRaveloView* view = ActiveView();
    if (!view) return;
    const std::vector<HistoryEntry> entries =
        back ? view->Core().BackMenu() : view->Core().ForwardMenu();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A page without a title is listed by its address.
        const std::string& label = entries[i].title.empty() ? entries[i].url : entries[i].title;
        // The third entry, i = 2, gets HistoryMenuFirst + 2, which the range handler turns back
        // into history index 2. The ids therefore have to follow the order of the entries.
        const int id = cmd::HistoryMenuFirst + static_cast<int>(i);
        QAction* item = menu->addAction(ToQString(label));
        connect(item, &QAction::triggered, this, [this, id] { dispatcher_.Execute(id); });
    }
}

} // namespace ravelo
