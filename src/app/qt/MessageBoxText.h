#pragma once
#include <QMessageBox>

namespace ravelo {

class Language;

// A message box showing string `id` through the language layer, titled with the application
// title. Returns the button pressed.
QMessageBox::StandardButton MessageBoxText(QWidget* parent, const Language& language, int id,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::Icon icon = QMessageBox::Information);

// Yes/No question with the question icon; true for Yes.
bool AskYesNo(QWidget* parent, const Language& language, int id);

} // namespace ravelo
