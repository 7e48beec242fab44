// The search bar in the main window: its commands, the Tools menu's engine list, the Go button's
// engine menu, the address bar's drops for the search bar and the engine editor.
#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWebEnginePage>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/qt/MenuBuilder.h"
#include "frame/qt/CMainFrame.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/AddressCommands.h"
#include "urlbar/qt/SearchBar.h"
#include "urlbar/qt/SearchEngineDialog.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace {

// Hooks the Tools menu's engine sub-menu each time the menu bar gets its menus (again).
class EngineMenuHook : public QObject {
  public:
    // The search bar is the parent, so the hook is deleted together with it. Hook() also runs at
    // once, because menus already in the bar send no further ActionAdded.
    EngineMenuHook(QMenuBar* bar, SearchBar* search) : QObject(search), bar_(bar), search_(search) {
        bar->installEventFilter(this);
        Hook();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each menu put into the bar raises ActionAdded, so a rebuilt menu bar is hooked again
        // without any call from outside. Returning false lets the bar handle the event as usual.
        if (watched == bar_ && event->type() == QEvent::ActionAdded) Hook();
        return false;
    }

  private:
    void Hook() {
        const QList<QAction*> menus = bar_->actions();
        // Menus are found by position, not by text. While the bar is still being filled the
        // position may not exist yet or may hold no menu; the method then leaves quietly and a
        // later ActionAdded tries again.
        if (menus.size() <= menupos::Tools || !menus[menupos::Tools]->menu()) return;
        const QList<QAction*> tools = menus[menupos::Tools]->menu()->actions();
        if (tools.size() <= menupos::ToolsSearchEngines) return;
        QMenu* engines = tools[menupos::ToolsSearchEngines]->menu();
        // Adding several menus calls this several times for the same sub-menu. Without this test
        // each call would add a connection, and one opening would rebuild the list several times.
        if (!engines || engines == hooked_) return;
        hooked_ = engines;
        QPointer<SearchBar> search = search_;
        // The items are built when the menu is about to open, so they show the engines of that
        // moment. The search bar is the context object, so the connection ends with it.
        connect(engines, &QMenu::aboutToShow, search_, [search, engines] {
            if (search) search->RebuildEngineMenu(engines);
        });
    }

    QMenuBar* bar_;
    SearchBar* search_;
    // Becomes null when the menu is deleted, so a new menu that happens to get the same address is
    // still hooked.
    QPointer<QMenu> hooked_;
};

// Gives an empty string when there is no active view or the view has no page, so callers need only
// one test.
QString SelectedText(CMainFrame& frame) {
    CRaveloView* view = frame.ActiveView();
    return view && view->Page() ? view->Page()->selectedText() : QString();
}

} // namespace

// Builds the bar and connects every command to it. The handlers keep the bar as a plain pointer
// and the frame, settings and action registry by reference, so all of these must live as long as
// the handlers can be called. The language function is copied, and is called when a text is
// needed.
SearchBar* InstallSearchBar(CMainFrame& frame, Settings& settings,
                            std::function<const Language&()> language) {
    auto* bar = new SearchBar(frame, settings, language);
    // A row of its own: the address box takes all the width of its row.
    frame.addToolBarBreak(Qt::TopToolBarArea);
    frame.addToolBar(Qt::TopToolBarArea, bar);
    ActionRegistry& actions = frame.Actions();
    CommandDispatcher& dispatcher = frame.Dispatcher();

    dispatcher.On(cmd::SearchGo, [bar] { bar->RunAction(QGuiApplication::keyboardModifiers()); });
    // The command's distance from the first id is the engine's index: SearchEngineFirst + 2 runs
    // the engine at index 2, counted from zero.
    dispatcher.OnRange(cmd::SearchEngineFirst, cmd::SearchEngineLast, [bar](int id) {
        bar->RunEngine(static_cast<std::size_t>(id - cmd::SearchEngineFirst),
                       QGuiApplication::keyboardModifiers());
    });
    // Shift is read when the command runs and turns the search backwards.
    dispatcher.On(cmd::FindKeywordInPage, [bar] {
        bar->FindInPage((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
    });
    dispatcher.On(cmd::HighlightKeyword, [bar] { bar->HighlightInPage(); });
    // Shared by the four commands on selected text. The keyword has to be set first, because the
    // bar's methods take no text of their own. With nothing selected the old keyword stays and
    // nothing runs.
    const auto fromSelection = [&frame, bar](SearchAction action, bool backward = false) {
        const QString text = SelectedText(frame);
        if (text.isEmpty()) return;
        bar->SetKeyword(text.trimmed());
        if (action == SearchAction::Search)
            bar->SearchSelected();
        else if (action == SearchAction::Highlight)
            bar->HighlightInPage();
        else
            bar->FindInPage(backward);
    };
    dispatcher.On(cmd::SearchSelectedText,
                  [fromSelection] { fromSelection(SearchAction::Search); });
    dispatcher.On(cmd::HighlightSelectedText,
                  [fromSelection] { fromSelection(SearchAction::Highlight); });
    dispatcher.On(cmd::FindNextSelectedText,
                  [fromSelection] { fromSelection(SearchAction::Find); });
    dispatcher.On(cmd::FindPreviousSelectedText,
                  [fromSelection] { fromSelection(SearchAction::Find, true); });
    dispatcher.On(cmd::CleanTypedSearch, [bar] { bar->CleanHistory(); });

    // The three switches with their check marks.
    struct Toggle {
        int id;
        // A pointer to member says which setting a row stands for, so one loop can serve all three
        // switches.
        int Settings::*value;
    };
    for (const Toggle t : {Toggle{cmd::MatchCase, &Settings::SearchMatchCase},
                           Toggle{cmd::MatchWholeWord, &Settings::SearchMatchWhole},
                           Toggle{cmd::NotSaveKeyword, &Settings::NotSaveKeyword}}) {
        QAction* action = actions.Action(t.id);
        action->setCheckable(true);
        action->setChecked(settings.*t.value != 0);
        // The row is captured by value, since the handler is called long after the loop variable
        // is gone.
        dispatcher.On(t.id, [&settings, &actions, t] {
            // Any value other than 0 counts as on: a stored 5 becomes 0, and the next call makes
            // it 1.
            settings.*t.value = settings.*t.value ? 0 : 1;
            settings.MarkDirty();
            if (QAction* a = actions.Action(t.id)) a->setChecked(settings.*t.value != 0);
        });
    }
    QAction* shown = actions.Action(cmd::ViewSearchBar);
    shown->setCheckable(true);
    shown->setChecked(true);
    dispatcher.On(cmd::ViewSearchBar, [bar, &actions] {
        bar->setVisible(!bar->isVisible());
        // The mark is read back from the bar after the change, so it shows the bar's real state
        // and not the requested one.
        if (QAction* a = actions.Action(cmd::ViewSearchBar)) a->setChecked(bar->isVisible());
    });

    // The dialog gets the current engines and hands back an edited list. Cancel gives no list, and
    // neither the bar nor the stored engines change. SaveEngines takes no argument, so SetEngines
    // must come before it.
    dispatcher.On(cmd::SetSearchEngine, [&frame, bar, language] {
        auto rows = SearchEngineDialog::Ask(&frame, language(), bar->Engines());
        if (!rows) return;
        bar->SetEngines(std::move(*rows));
        bar->SaveEngines();
    });

    new EngineMenuHook(frame.menuBar(), bar);

    // The Go button: the web-proxy menu, or the engines searching the address bar's text.
    if (AddressBar* address = frame.Address()) {
        // The setting is read each time the filler runs, so switching between the two menus needs
        // no new installation.
        address->SetGoMenuFiller([&settings, &actions, bar](QMenu* menu) {
            if (settings.GoProxyMenu != 0)
                FillGoMenu(menu, settings, actions);
            else
                bar->AppendEngineItems(menu, true);
        });
        QObject::connect(address, &AddressBar::searchTextDropped, bar,
                         [bar](const QString& text, Qt::KeyboardModifiers mods) {
                             bar->SetKeyword(text);
                             const bool ctrl = (mods & Qt::ControlModifier) != 0;
                             const bool shift = (mods & Qt::ShiftModifier) != 0;
                             // Both keys are tested first, because the test for Ctrl alone would
                             // match them too. Without Ctrl, with or without Shift, the drop only
                             // puts the text into the search bar.
                             if (ctrl && shift)
                                 bar->HighlightInPage();
                             else if (ctrl)
                                 bar->SearchSelected();
                         });
    }
    return bar;
}

} // namespace ravelo
