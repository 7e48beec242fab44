/*
 * Builds a modal message box from string-table numbers and blocks until it is answered; AskYesNo
 * reduces the answer to a bool.
 */
#include "app/qt/MessageBoxText.h"

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/QtText.h"

namespace ravelo {

QMessageBox::StandardButton MessageBoxText(QWidget* parent, const Language& language, int id,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon) {
    QMessageBox box(icon, ToQString(language.LoadString(str::AppTitle)),
                    ToQString(language.LoadString(id)), buttons, parent);
    // Only standard buttons are added, so exec returns a StandardButton value as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool AskYesNo(QWidget* parent, const Language& language, int id) {
    // Compared with Yes alone, so a box closed by Escape or by reject() counts as No.
    return MessageBoxText(parent, language, id, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::Question) == QMessageBox::Yes;
}

} // namespace ravelo
