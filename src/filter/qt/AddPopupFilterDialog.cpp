/*
 * Builds and runs a small modal form that lets the user turn a page's URL into a pop-up pattern.
 * The constructor creates the widgets with their default texts, has them translated and only then
 * fills in the URL. Ask runs the form and turns the outcome into an optional answer; adding the
 * pattern and closing the page are left to the caller.
 */
#include "filter/qt/AddPopupFilterDialog.h"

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

AddPopupFilterDialog::AddPopupFilterDialog(QWidget* parent, const Language& lang,
                                           const std::string& url)
    : QDialog(parent) {
    setObjectName(QStringLiteral("AddPopupFilterDialog"));
    setWindowTitle(ToQString(lang.LoadString(str::ConfirmCaption)));
    auto* label = new QLabel(ToQString(lang.LoadString(str::AddToPopupFilterPrompt)), this);
    label->setProperty("ctrlId", kLabelCtrlId);
    edit_ = new QLineEdit(this);
    label->setBuddy(edit_);
    close_ = new QCheckBox(ToQString(lang.LoadString(str::ClosePageBox)), this);
    close_->setProperty("ctrlId", kCloseCtrlId);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(close_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Needs the finished widgets, since it works on the children of this dialog; the URL is set
    // afterwards.
    TranslateDialog(this, "DialogAddToPopup", lang);
    edit_->setText(ToQString(url));
    edit_->setFocus(Qt::OtherFocusReason);
    close_->setChecked(true);
    setMinimumWidth(420);
}

std::optional<AddPopupFilterDialog::Answer>
AddPopupFilterDialog::Ask(QWidget* parent, const Language& lang, const std::string& url) {
    AddPopupFilterDialog dialog(parent, lang, url);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The text is handed on unchecked and may be empty. It is copied out here because the dialog
    // and its widgets are destroyed on return.
    return Answer{ToBytes(dialog.edit_->text()), dialog.close_->isChecked()};
}

} // namespace ravelo
