#pragma once
// Qt menus from the menu description: one QAction per command number holds the key bindings and
// the enabled/checked state; the entries of every built menu mirror that action, keep their own
// (possibly translated) text, and run the command through the dispatcher.
#include "app/CommandDispatcher.h"
#include "app/Language.h"
#include "app/MenuResource.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <map>
#include <string_view>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ravelo {

// "Ctrl+W", "Ctrl+Numpad /", "Ctrl+PgDown", "Ctrl+`"... -> key sequences. The accelerator text of
// a menu item may name two keys with a slash ("Ctrl/Alt+U"); both are returned.
QList<QKeySequence> ParseAccelerator(std::string_view text);

class ActionRegistry : public QObject {
    Q_OBJECT
  public:
    ActionRegistry(CommandDispatcher& dispatcher, QObject* parent = nullptr);

    // The action of a command number, made on first use: text from the command table, shortcuts
    // from its keys, triggered -> dispatcher.Execute(id).
    QAction* Action(int id);
    // Makes every command that has keys and adds them to `window`, so the keys work whether or not
    // a menu holding the command is shown.
    void AddShortcutsTo(QWidget* window);

    CommandDispatcher& Dispatcher() { return dispatcher_; }

  private:
    CommandDispatcher& dispatcher_;
    std::map<int, QAction*> actions_;
};

// Clears the bar and fills it with the top-level pop-ups of `root` (labels from [MenuMain] "X<n>"
// when a language is given and has them).
void PopulateMenuBar(QMenuBar* bar, const MenuItem& root, ActionRegistry& registry,
                     const Language* lang = nullptr);
// A QMenu for a pop-up; positions of its actions() equal the item positions (separators count).
// Each action carries the property "commandId" (0 for pop-ups and separators).
QMenu* BuildMenu(const MenuItem& popup, ActionRegistry& registry, QWidget* parent);
// Appends the items of `popup` to an existing menu (for rebuilding the dynamic parts).
void AppendMenuItems(QMenu* menu, const std::vector<MenuItem>& items, ActionRegistry& registry);
// A menu entry for one command that mirrors the registry's action.
QAction* MakeMenuAction(int id, const std::string& text, ActionRegistry& registry, QObject* parent);

} // namespace ravelo
