#pragma once
// The one-line input dialog: a prompt from the string table ("Input URL:", "Input Title:"), a
// pre-filled field, OK and Cancel. Translated through [DialogInput].
#include "app/Language.h"

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;

namespace ravelo {

class InputTextDialog : public QDialog {
    Q_OBJECT
  public:
    // `promptId`: the string-table number of the prompt (str::InputUrl, str::InputTitle, ...).
    InputTextDialog(QWidget* parent, const Language& lang, int promptId, std::string_view prefill);

    // Shows the dialog modally: the text on OK (possibly empty), nothing on Cancel or Escape.
    static std::optional<std::string> Ask(QWidget* parent, const Language& lang, int promptId,
                                          std::string_view prefill);

    QLabel* Prompt() const { return prompt_; }
    QLineEdit* Edit() const { return edit_; }
    std::string Text() const;

  private:
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

} // namespace ravelo
