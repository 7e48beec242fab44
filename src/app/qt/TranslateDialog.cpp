/*
 * Replaces a dialog's built-in texts with those of the active language file; a text without an
 * entry there stays as it is. TranslateDialog sets the caption, then visits the child widgets and
 * finds each one's number, from its property or, for standard buttons, from GeneralNumber. Numbers
 * below 10 go through TranslateGeneral, the others are looked up in the dialog's section. A value
 * starting with the two characters \n can fill a list or combo box through ListPieces and SetList;
 * other values reach SetControlText, which picks the setter by widget class.
 */
#include "app/qt/TranslateDialog.h"

#include "app/qt/QtText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

namespace ravelo {

namespace {

// Zero means there is no general text for the button. A button added to the box without a standard
// role value also ends here, because standardButton returns NoButton for it.
int GeneralNumber(QDialogButtonBox::StandardButton button) {
    switch (button) {
    case QDialogButtonBox::Ok:
        return 1;
    case QDialogButtonBox::Cancel:
        return 2;
    case QDialogButtonBox::Abort:
        return 3;
    case QDialogButtonBox::Retry:
        return 4;
    case QDialogButtonBox::Ignore:
        return 5;
    case QDialogButtonBox::Yes:
        return 6;
    case QDialogButtonBox::No:
        return 7;
    case QDialogButtonBox::Close:
        return 8;
    case QDialogButtonBox::Help:
        return 9;
    default:
        return 0;
    }
}

// "\nFirst\nSecond" -> {"First", "Second"}: the pieces between the two-character escapes.
std::vector<std::string> ListPieces(const std::string& value) {
    std::vector<std::string> pieces;
    // The caller must have checked for the leading escape, since these two characters are skipped
    // unread. In \nA\nB the pieces are A at position 2 and B at position 5; a bare \n gives one
    // empty piece.
    std::size_t pos = 2; // after the leading escape
    while (pos <= value.size()) {
        const auto next = value.find("\\n", pos);
        pieces.push_back(
            value.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos) break;
        pos = next + 2;
    }
    // A closing escape does not start another item.
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

// Returns false when the control is neither a list nor a combo box, so that the caller can still
// use the value as plain text.
bool SetList(QWidget* control, const std::vector<std::string>& pieces) {
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        // Clearing the list loses the current row, so it is remembered by index and restored only
        // if the new list reaches that far.
        const int selected = list->currentRow();
        list->clear();
        for (const auto& p : pieces)
            list->addItem(ToQString(p));
        if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const int selected = combo->currentIndex();
        combo->clear();
        for (const auto& p : pieces)
            combo->addItem(ToQString(p));
        if (selected >= 0 && selected < combo->count()) combo->setCurrentIndex(selected);
        return true;
    }
    return false;
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else
        control->setWindowTitle(text);
}

void TranslateGeneral(QWidget* control, int number, const Language& lang) {
    bool found = false;
    const std::string text =
        lang.LookupText("StringGeneral", std::to_string(number), nullptr, 512, &found);
    if (found) SetControlText(control, ToQString(text));
}

} // namespace

void TranslateDialog(QWidget* dialog, std::string_view section, const Language& lang) {
    if (!dialog || !lang.Active()) return;
    bool found = false;
    const std::string caption = lang.LookupText(section, "Caption", nullptr, 512, &found);
    if (found) dialog->setWindowTitle(ToQString(caption));

    // The search is recursive, so controls nested inside group boxes are reached too.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        const QVariant idValue = control->property("ctrlId");
        int number = idValue.isValid() ? idValue.toInt() : 0;
        if (number == 0) {
            // Standard buttons of a button box need no property of their own.
            if (auto* button = qobject_cast<QPushButton*>(control))
                if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
                    number = GeneralNumber(box->standardButton(button));
        }
        if (number <= 0) continue;
        if (number < 10) {
            TranslateGeneral(control, number, lang);
            continue;
        }
        const std::string value =
            lang.LookupText(section, std::to_string(number), nullptr, 512, &found);
        if (!found) continue;
        // A label given \nA\nB is turned down by SetList and gets the whole value as text below.
        if (value.rfind("\\n", 0) == 0 && SetList(control, ListPieces(value))) continue;
        SetControlText(control, ToQString(ReplaceEscapes(value, Escapes::LineBreaks)));
    }
}

} // namespace ravelo
