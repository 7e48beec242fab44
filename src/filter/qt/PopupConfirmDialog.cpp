/*
 * Shows the URL of a pop-up about to be refused and collects the user's decision as a
 * PopupShell::Confirmation. The constructor lays out the field and the two boxes and translates
 * them, Ask runs the dialog modally, and Result reads the widgets afterwards. Nothing is stored
 * here: PopupBlocker::ConfirmPopupBlock acts on the answer.
 */
#include "filter/qt/PopupConfirmDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"

namespace ravelo {

PopupConfirmDialog::PopupConfirmDialog(QWidget* parent, const Language& lang,
                                       const std::string& url)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PopupConfirmDialog"));
    setWindowTitle(ToQString(lang.LoadString(str::PopupConfirmCaption)));
    auto* label = new QLabel(ToQString(lang.LoadString(str::AutoPopupWindowLabel)), this);
    label->setProperty("ctrlId", kLabelCtrlId);
    edit_ = new QLineEdit(this);
    label->setBuddy(edit_);
    add_ = new QCheckBox(ToQString(lang.LoadString(str::AddToFilterListBox)), this);
    add_->setProperty("ctrlId", kAddCtrlId);
    dontShow_ = new QCheckBox(ToQString(lang.LoadString(str::DontShowDialogAgain)), this);
    dontShow_->setProperty("ctrlId", kDontShowCtrlId);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(add_);
    layout->addWidget(dontShow_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TranslateDialog(this, "DialogPopupConfirm", lang);
    // The field has no control number: a language file never puts text into it.
    edit_->setText(ToQString(url));
    // Both boxes start off, so a plain OK blocks this one window without touching the list or the
    // settings.
    add_->setChecked(false);
    dontShow_->setChecked(false);
    setMinimumWidth(420);
}

// The text and both box states are filled in however the dialog was closed, so a caller has to
// test ok before using them.
PopupShell::Confirmation PopupConfirmDialog::Result() const {
    PopupShell::Confirmation answer;
    answer.ok = result() == QDialog::Accepted;
    answer.addToList = add_->isChecked();
    answer.editedText = ToBytes(edit_->text());
    answer.dontShowAgain = dontShow_->isChecked();
    return answer;
}

PopupShell::Confirmation PopupConfirmDialog::Ask(QWidget* parent, const Language& lang,
                                                 const std::string& url) {
    PopupConfirmDialog dialog(parent, lang, url);
    // The return value can be dropped, because Result asks the dialog for the same code through
    // result(). The dialog must still exist then, as the answer is read from its widgets.
    dialog.exec();
    return dialog.Result();
}

} // namespace ravelo
