// The main window's download control: the per-window toggle commands with their check marks and
// the right click on "Show Images", the engine-wide switches, and the options dialog with its
// "Download" page.
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/OptionsDialog.h"
#include "base/IniFile.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "view/DownloadManager.h"
#include "view/DownloadOptions.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"
#include "view/qt/DownloadPage.h"

namespace ravelo {

namespace {

// These commands share one handler in RegisterDownloadCommands and one pass in
// UpdateDownloadCommandStates, so an id added here must also be understood by the view's
// ToggleDownloadCommand and DownloadCommandChecked.
constexpr int kToggleCommands[] = {cmd::ShowImages,    cmd::PlayVideos, cmd::PlaySounds,
                                   cmd::EnableScripts, cmd::EnableJava, cmd::EnableActiveX};

// A right click on a menu's "Show Images" item flips the images bit of the active view without
// reloading; the menu stays open and shows the new check mark.
class ShowImagesRightClick final : public QObject {
  public:
    ShowImagesRightClick(std::function<void()> flip, QObject* parent)
        : QObject(parent), flip_(std::move(flip)) {}

  protected:
    // Both halves of the right click are swallowed over the item, so QMenu does not act on either
    // and stays open, but only the release calls flip_, so one click flips once. Left clicks and
    // clicks on other items return false and reach the menu as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease &&
            event->type() != QEvent::MouseButtonPress)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton) return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        QAction* at = menu ? menu->actionAt(mouse->position().toPoint()) : nullptr;
        // An entry without the commandId property reads as 0 here, so it is told apart by number
        // and not by its text, which changes with the language.
        if (!at || at->property("commandId").toInt() != cmd::ShowImages) return false;
        if (event->type() == QEvent::MouseButtonRelease) flip_();
        return true;
    }

  private:
    std::function<void()> flip_;
};

} // namespace

// The same pointer is kept twice: the views read it through viewEnvironment_, and the option page
// reloads through editableManager_.
void CMainFrame::SetDownloadManagerFile(DownloadManager* manager, std::filesystem::path file) {
    editableManager_ = manager;
    managerFile_ = std::move(file);
    viewEnvironment_.manager = manager;
}

void CMainFrame::RegisterDownloadCommands() {
    for (int id : kToggleCommands)
        dispatcher_.On(id, [this, id] {
            CRaveloView* view = ActiveView();
            // The dispatcher can run a command without its menu action, so the disabled action
            // alone does not guarantee a view here.
            if (!view) return;
            // Asks for the keys held at this moment instead of those recorded with the last event
            // handled.
            const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
            view->Core().ToggleDownloadCommand(id, ctrl);
            UpdateCommandStates();
        });
    dispatcher_.On(cmd::DisableDownloadActiveX, [this] {
        // Any non-zero value counts as on and becomes 0; 0 becomes 1.
        settings_.DisDownActivex = settings_.DisDownActivex ? 0 : 1;
        settings_.MarkDirty();
        // Every page answers with the new bit from now on.
        for (CChildFrame* frame : Pages())
            if (CRaveloView* view = frame->View())
                view->Core().Page().SetDownloadControl(view->Core().AnsweredDownloadFlags());
        UpdateCommandStates();
    });
    dispatcher_.On(cmd::DisableAnimations, [this] {
        if (RegistryStore* registry = settings_.Registry()) ToggleAnimations(*registry);
        UpdateCommandStates();
    });
    dispatcher_.On(cmd::DisableDownloadFlash, [this] {
        if (RegistryStore* registry = settings_.Registry()) ToggleFlash(*registry);
        UpdateCommandStates();
    });
    dispatcher_.On(cmd::Options, [this] { ShowOptionsDialog(); });

    // The factory reads managerFile_, editableManager_ and language_ when it runs, so values set
    // after registration still count. The reload assigns into the existing manager object instead
    // of replacing it, which keeps the pointer held by the views valid.
    optionPages_.Add({30, str::DownloadPage, [this](const Settings& edited, QWidget* parent) {
                          return new CDownProp(
                              edited, settings_.Registry(), managerFile_,
                              [this] {
                                  if (editableManager_)
                                      *editableManager_ =
                                          LoadDownloadManager(IniFile(managerFile_));
                              },
                              *language_, parent);
                      }});
}

void CMainFrame::ShowOptionsDialog(int page) {
    OptionsDialog dialog(settings_, settingsFile_, *language_, optionPages_, this);
    if (page) dialog.ShowPage(page);
    dialog.exec();
    // Runs however the dialog was closed, since its pages may have changed what the check marks
    // show.
    UpdateCommandStates();
}

void CMainFrame::UpdateDownloadCommandStates() {
    // The action is made checkable first because only a checkable action shows a mark. setChecked
    // emits toggled but not triggered.
    const auto check = [this](int id, bool on) {
        if (QAction* action = actions_->Action(id)) {
            action->setCheckable(true);
            action->setChecked(on);
        }
    };
    const CRaveloView* view = ActiveView();
    for (int id : kToggleCommands) {
        // Without an active view the command shows unchecked and disabled.
        check(id, view && view->Core().DownloadCommandChecked(id));
        if (QAction* action = actions_->Action(id)) action->setEnabled(view != nullptr);
    }
    check(cmd::DisableDownloadActiveX, settings_.DisDownActivex != 0);
    const RegistryStore* registry = settings_.Registry();
    // This command and the next are worded as "disable", so their marks are the inverse of the
    // enabled state.
    check(cmd::DisableAnimations, !registry || !AnimationsEnabled(*registry));
    check(cmd::DisableDownloadFlash, registry && !FlashEnabled(*registry));
}

void CMainFrame::WatchShowImagesRightClick() {
    // Deleting the old filter also detaches it from its menus, so repeated calls do not pile up
    // filters. It belongs to the menu bar; if that destroyed it already, the QPointer is null and
    // the delete does nothing. Only menus present during this call are watched, so menus built
    // later need another call.
    delete showImagesFilter_;
    auto* filter = new ShowImagesRightClick(
        [this] {
            if (CRaveloView* view = ActiveView()) view->Core().FlipDownloadBit(0x10);
            UpdateCommandStates();
        },
        menuBar());
    showImagesFilter_ = filter;
    // The menus hold entries of their own that stand for the command.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        for (QAction* entry : menu->actions())
            if (entry->property("commandId").toInt() == cmd::ShowImages)
                menu->installEventFilter(filter);
}

} // namespace ravelo
