/*
 * Turns a menu description into Qt menus whose entries follow one shared source action per
 * command. ActionRegistry makes and owns the source actions; MakeMenuAction makes an entry for
 * each menu position, which copies the source's state and sends its clicks to the dispatcher.
 * BuildMenu and AppendMenuItems call each other for nested pop-ups. PopulateMenuBar rebuilds the
 * bar and then settles clashes between shortcuts and title mnemonics. Entries hold plain
 * references to the registry and its actions, so the registry must outlive them.
 */
#include "app/qt/MenuBuilder.h"

#include "base/AsciiText.h"

#include "app/Commands.h"
#include "app/qt/QtText.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace ravelo {

namespace {

// On a match, whatever the letter case, the prefix is cut off the caller's view; otherwise the
// view is untouched, so several prefixes can be tried in turn.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!StartsWithNoCase(text, prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Gives the Qt key for a bare key name, or 0 if there is none. The table is tried first; other
// names, such as "W" or "F5", go through QKeySequence and are refused if they hold several keys or
// a modifier.
int KeyFromName(std::string_view name) {
    if (name.empty()) return 0;
    struct Named {
        std::string_view name;
        int key;
    };
    static const Named kNames[] = {
        {"PgDown", Qt::Key_PageDown}, {"PageDown", Qt::Key_PageDown}, {"PgDn", Qt::Key_PageDown},
        {"PgUp", Qt::Key_PageUp},     {"PageUp", Qt::Key_PageUp},     {"Esc", Qt::Key_Escape},
        {"Escape", Qt::Key_Escape},   {"`", Qt::Key_QuoteLeft},       {"+", Qt::Key_Plus},
        {"-", Qt::Key_Minus},         {"/", Qt::Key_Slash},           {"*", Qt::Key_Asterisk},
        {"Del", Qt::Key_Delete},      {"Ins", Qt::Key_Insert},        {"Enter", Qt::Key_Return},
    };
    for (const auto& n : kNames) {
        std::string_view probe = name;
        // The whole name must be used up: "Escape" starts with "Esc" but leaves "ape", so it goes
        // on to its own entry.
        if (TakePrefix(probe, n.name) && probe.empty()) return n.key;
    }
    const QKeySequence seq = QKeySequence::fromString(ToQString(name), QKeySequence::PortableText);
    if (seq.count() != 1) return 0;
    const QKeyCombination combo = seq[0];
    if (combo.keyboardModifiers() != Qt::NoModifier) return 0;
    return combo.key();
}

void ParseOne(std::string_view text, QList<QKeySequence>& out) {
    text = Trim(text);
    // "Ctrl/Alt+U": the same key with either modifier.
    const auto slash = text.find('/');
    const auto plus = text.find('+');
    // Only a slash before the first plus separates modifiers. In "Ctrl/Alt+U" the slash is at 4
    // and the plus at 8, which gives "Ctrl+U" and "Alt+U"; in "Ctrl+Numpad /" the plus comes first
    // and the slash remains a key.
    if (slash != std::string_view::npos && plus != std::string_view::npos && slash < plus &&
        slash > 0) {
        const std::string rest(text.substr(plus));
        ParseOne(std::string(text.substr(0, slash)) + rest, out);
        // The second half may hold another slash: "Ctrl/Shift/Alt+U" passes "Shift/Alt+U" here,
        // which splits again.
        ParseOne(std::string(text.substr(slash + 1, plus - slash - 1)) + rest, out);
        return;
    }
    Qt::KeyboardModifiers mods;
    // Repeats until a pass takes nothing, so the modifiers may stand in any order: "Shift+Ctrl+W"
    // loses "Shift+" in the first pass and "Ctrl+" in the second.
    for (bool more = true; more;) {
        more = false;
        if (TakePrefix(text, "Ctrl+")) mods |= Qt::ControlModifier, more = true;
        if (TakePrefix(text, "Shift+")) mods |= Qt::ShiftModifier, more = true;
        if (TakePrefix(text, "Alt+")) mods |= Qt::AltModifier, more = true;
    }
    // Qt treats the keypad as a modifier, so "Ctrl+Numpad /" becomes Ctrl and keypad with
    // Key_Slash.
    if (TakePrefix(text, "Numpad ") || TakePrefix(text, "Num ")) mods |= Qt::KeypadModifier;
    const int key = KeyFromName(Trim(text));
    // An unknown key name adds nothing; the other keys of the list are still taken.
    if (key == 0) return;
    out.append(QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key))));
}

// Copies state one way, from source to entry. Text stays out because an entry may be translated,
// and shortcuts stay out because the same key on two active actions would be ambiguous to Qt.
void SyncFrom(QAction* entry, const QAction* source) {
    entry->setCheckable(source->isCheckable());
    entry->setChecked(source->isChecked());
    entry->setEnabled(source->isEnabled());
    entry->setVisible(source->isVisible());
}

} // namespace

QList<QKeySequence> ParseAccelerator(std::string_view text) {
    QList<QKeySequence> out;
    // A key list separated by ", " (several keys for one command).
    for (std::string_view piece : SplitKeys(text))
        ParseOne(piece, out);
    return out;
}

ActionRegistry::ActionRegistry(CommandDispatcher& dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher) {}

// A number absent from the command table still gets an action, without text or keys, that reaches
// the dispatcher. The registry owns the result and returns the same pointer on later calls.
QAction* ActionRegistry::Action(int id) {
    if (auto it = actions_.find(id); it != actions_.end()) return it->second;
    auto* action = new QAction(this);
    action->setProperty("commandId", id);
    if (const CommandInfo* info = FindCommand(id)) {
        action->setText(ToQString(MenuTextWithoutAccel(info->text)));
        const QList<QKeySequence> keys = ParseAccelerator(info->keys);
        if (!keys.isEmpty()) action->setShortcuts(keys);
    }
    connect(action, &QAction::triggered, this, [this, id] { dispatcher_.Execute(id); });
    actions_.emplace(id, action);
    return action;
}

void ActionRegistry::AddShortcutsTo(QWidget* window) {
    for (const CommandInfo& info : AllCommands()) {
        if (info.keys.empty()) continue;
        QAction* action = Action(info.id);
        // Adding an action twice would move it to the end of the window's list, so repeated calls
        // skip those already there.
        if (!window->actions().contains(action)) window->addAction(action);
    }
}

QAction* MakeMenuAction(int id, const std::string& text, ActionRegistry& registry,
                        QObject* parent) {
    QAction* source = registry.Action(id);
    auto* entry = new QAction(ToQString(text), parent);
    entry->setProperty("commandId", id);
    SyncFrom(entry, source);
    // With entry as the context object, Qt drops this connection when the entry is deleted, so the
    // longer-lived source never updates a dead entry.
    QObject::connect(source, &QAction::changed, entry,
                     [entry, source] { SyncFrom(entry, source); });
    QObject::connect(entry, &QAction::triggered, entry, [entry, source, id, &registry] {
        registry.Dispatcher().Execute(id);
        // The handler decides the state; a checkable entry must not keep Qt's own toggle.
        SyncFrom(entry, source);
    });
    return entry;
}

void AppendMenuItems(QMenu* menu, const std::vector<MenuItem>& items, ActionRegistry& registry) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator: {
            QAction* sep = menu->addSeparator();
            sep->setProperty("commandId", 0);
            break;
        }
        case MenuItem::Kind::Popup: {
            // The submenu is a child of this menu, so deleting the top menu frees the whole tree.
            QMenu* sub = BuildMenu(item, registry, menu);
            QAction* action = menu->addMenu(sub);
            action->setProperty("commandId", 0);
            break;
        }
        case MenuItem::Kind::Command:
            menu->addAction(MakeMenuAction(item.id, item.text, registry, menu));
            break;
        }
    }
}

QMenu* BuildMenu(const MenuItem& popup, ActionRegistry& registry, QWidget* parent) {
    auto* menu = new QMenu(ToQString(popup.text), parent);
    // Separators stay visible so item positions keep matching the description.
    menu->setSeparatorsCollapsible(false);
    AppendMenuItems(menu, popup.items, registry);
    return menu;
}

namespace {

// A command key that equals a menu title's mnemonic (Alt+W and "&Window") is ambiguous to Qt, which
// then runs neither. The command key wins, as it does for an accelerator; the menu still opens from
// the keyboard with Alt and then its letter.
class CommandKeysFirst : public QObject {
  public:
    // Installed on the application, the filter sees a key before the focused widget does. The bar
    // owns it, and Qt removes the filter when it is destroyed.
    CommandKeysFirst(QMenuBar* bar) : QObject(bar), bar_(bar) { qApp->installEventFilter(this); }
    void Set(std::map<int, QAction*> keys) { keys_ = std::move(keys); }

  protected:
    // A key passes here twice. Accepting its ShortcutOverride keeps Qt from the ambiguous shortcut
    // lookup; the KeyPress that follows is caught here and triggers the command.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        if (keys_.empty() || !bar_->window()->isActiveWindow() || QApplication::activePopupWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The map uses Qt's combined value of modifiers and key: Alt+W is 0x08000000 | 0x57 =
        // 0x08000057.
        const auto it = keys_.find(key->keyCombination().toCombined());
        // A disabled command gives up its key, which leaves the mnemonic free to open the menu.
        if (it == keys_.end() || !it->second->isEnabled()) return false;
        (void)watched;
        // Auto-repeated presses are swallowed as well but trigger nothing, so holding the key runs
        // the command once.
        event->accept();
        // The override makes the key an ordinary key press, which then runs the command.
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) it->second->trigger();
        return true;
    }

  private:
    QMenuBar* bar_;
    std::map<int, QAction*> keys_;
};

// Must run after the titles are set, because the mnemonics are read from the labels as shown,
// translated or not.
void PreferCommandKeys(QMenuBar* bar, ActionRegistry& registry) {
    std::map<int, QAction*> clashes;
    for (QAction* title : bar->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
        if (mnemonic.isEmpty()) continue;
        for (const CommandInfo& info : AllCommands()) {
            if (info.keys.empty()) continue;
            QAction* action = registry.Action(info.id);
            // If several commands hold the same key, the last one in the command table wins.
            if (action->shortcuts().contains(mnemonic)) clashes[mnemonic[0].toCombined()] = action;
        }
    }
    // A bar keeps one filter across rebuilds. It is found by dynamic_cast, since qobject_cast
    // would need Q_OBJECT in the class.
    CommandKeysFirst* filter = nullptr;
    for (QObject* child : bar->children())
        if ((filter = dynamic_cast<CommandKeysFirst*>(child))) break;
    if (!filter && clashes.empty()) return;
    if (!filter) filter = new CommandKeysFirst(bar);
    // An empty map is handed over too: it removes the clashes of the previous titles, and the
    // filter then lets keys through.
    filter->Set(std::move(clashes));
}

} // namespace

void PopulateMenuBar(QMenuBar* bar, const MenuItem& root, ActionRegistry& registry,
                     const Language* lang) {
    // Menus are children of the bar; drop the old ones with their entries.
    for (QAction* action : bar->actions())
        if (QMenu* old = action->menu()) old->deleteLater();
    // The old menus are only marked for deletion above. If a rebuild runs from an entry's own
    // command, that entry still exists for the SyncFrom after Execute.
    bar->clear();
    for (std::size_t p = 0; p < root.items.size(); ++p) {
        const MenuItem& item = root.items[p];
        if (item.kind == MenuItem::Kind::Popup) {
            QMenu* menu = BuildMenu(item, registry, bar);
            // The position p counts all items of root, including separators, which get no place on
            // the bar.
            if (lang) menu->setTitle(ToQString(MenuBarLabel(root, static_cast<int>(p), *lang)));
            bar->addMenu(menu);
        } else if (item.kind == MenuItem::Kind::Command) {
            bar->addAction(MakeMenuAction(item.id, item.text, registry, bar));
        }
    }
    PreferCommandKeys(bar, registry);
}

} // namespace ravelo
