#pragma once
// Dialog texts from the language file. Controls carry their number in the dynamic property
// "ctrlId": numbers from 10 on are looked up in the dialog's own section, 1 to 9 in
// [StringGeneral]. Standard buttons of a QDialogButtonBox count as 1 OK, 2 Cancel, 3 Abort,
// 4 Retry, 5 Ignore, 6 Yes, 7 No, 8 Close, 9 Help.
#include "app/Language.h"

#include <string_view>

class QWidget;

namespace ravelo {

// Run before the dialog's own set-up fills its controls.
void TranslateDialog(QWidget* dialog, std::string_view section, const Language& lang);

} // namespace ravelo
