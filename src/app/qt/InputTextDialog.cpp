/*
 * Asks for one line of text and returns it as UTF-8 bytes. Ask does the whole round: it builds the
 * dialog on the stack, blocks in exec, and reads the field while the dialog still exists. The
 * constructor creates the widgets, has them translated, and fills in the texts of this use last.
 */
#include "app/qt/InputTextDialog.h"

#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ravelo {

InputTextDialog::InputTextDialog(QWidget* parent, const Language& lang, int promptId,
                                 std::string_view prefill)
    : QDialog(parent) {
    setWindowTitle(ToQString(lang.LoadString(str::AppTitle)));
    prompt_ = new QLabel(this);
    edit_ = new QLineEdit(this);
    // Through the buddy link a mnemonic in the prompt moves the focus to the field, which has no
    // label of its own.
    prompt_->setBuddy(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TranslateDialog(this, "DialogInput", lang);

    // The prompt and the text change with every use, so they are set after the translation.
    prompt_->setText(ToQString(lang.LoadString(promptId)));
    edit_->setText(ToQString(prefill));
    // With the prefill selected, the first typed character replaces it, while an arrow key keeps
    // it for editing.
    edit_->selectAll();
    edit_->setFocus(Qt::OtherFocusReason);
    setMinimumWidth(360);
}

std::string InputTextDialog::Text() const {
    return ToBytes(edit_->text());
}

std::optional<std::string> InputTextDialog::Ask(QWidget* parent, const Language& lang, int promptId,
                                                std::string_view prefill) {
    InputTextDialog dialog(parent, lang, promptId, prefill);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Text();
}

} // namespace ravelo
