/*
 * Shows a modal password prompt and hands back the typed text with the state of the remember box.
 * Ask builds the dialog, runs it and calls TakeResult only after OK; on any other ending the
 * destructor clears the field. The text passes from the field through a QString and a UTF-8 byte
 * array into a Result. Order matters throughout: the field has to let go of its buffer before the
 * buffer can be overwritten.
 */
#include "frame/qt/PasswordDialog.h"

#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "frame/PagePassword.h"

#include <sodium.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ravelo {

namespace {

// Zeroes the characters of `text` when this QString is the only owner of its buffer (writing
// through a shared one would only detach a copy).
void WipeQString(QString& text) {
    if (text.isEmpty()) return;
    // A shared buffer is left as it is and only this reference is dropped. The size counts QChars
    // of two bytes, so 8 characters clear 16 bytes.
    if (text.isDetached())
        sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeBytes(QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (bytes.isDetached()) sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

PasswordDialog::Result::Result(Result&& other) noexcept
    : password(std::move(other.password)), remember(other.remember) {
    // A short string keeps its characters inside the object, so moving from it can leave them
    // behind in the source.
    WipeSecret(other.password);
}

PasswordDialog::Result& PasswordDialog::Result::operator=(Result&& other) noexcept {
    // Without this test a self-assignment would wipe the password before moving it.
    if (this != &other) {
        // The old password goes first, while its buffer still belongs to this object.
        WipeSecret(password);
        password = std::move(other.password);
        remember = other.remember;
        WipeSecret(other.password);
    }
    return *this;
}

PasswordDialog::Result::~Result() {
    WipeSecret(password);
}

PasswordDialog::PasswordDialog(QWidget* parent, const Language& lang, std::string_view prefill,
                               bool remember)
    : QDialog(parent) {
    setWindowTitle(ToQString(lang.LoadString(str::InputPasswordCaption)));
    label_ = new QLabel(ToQString(lang.LoadString(str::EnterPassword)), this);
    // The number has to be set before TranslateDialog runs at the end of the construction.
    label_->setProperty("ctrlId", kLabelCtrlId);
    edit_ = new QLineEdit(this);
    edit_->setEchoMode(QLineEdit::Password);
    label_->setBuddy(edit_);
    remember_ = new QCheckBox(ToQString(lang.LoadString(str::RememberPassword)), this);
    remember_->setProperty("ctrlId", kRememberCtrlId);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(edit_);
    layout->addWidget(remember_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TranslateDialog(this, "DialogPassword", lang);

    // The field has no control number, so a language file can never put text into it.
    QString initial = ToQString(prefill);
    edit_->setText(initial);
    initial = QString();
    // With the prefill selected, the first key typed replaces it.
    edit_->selectAll();
    edit_->setFocus(Qt::OtherFocusReason);
    remember_->setChecked(remember);
    setMinimumWidth(300);
}

PasswordDialog::~PasswordDialog() {
    WipeField();
}

// Works once per typed text: a second call finds the field empty and returns an empty password.
PasswordDialog::Result PasswordDialog::TakeResult() {
    QString text = edit_->text();
    QByteArray utf8 = text.toUtf8();
    Result result(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                  remember_->isChecked());
    WipeBytes(utf8);
    // With the field emptied this copy is the last owner of the field's buffer.
    edit_->clear();
    WipeQString(text);
    return result;
}

// After TakeResult this finds an empty field and does nothing. It can still use the field from the
// destructor, because Qt deletes child widgets later, in the base class destructor.
void PasswordDialog::WipeField() {
    if (!edit_ || edit_->text().isEmpty()) return;
    QString text = edit_->text();
    edit_->clear();
    WipeQString(text);
}

std::optional<PasswordDialog::Result> PasswordDialog::Ask(QWidget* parent, const Language& lang,
                                                          std::string_view prefill, bool remember) {
    PasswordDialog dialog(parent, lang, prefill, remember);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.TakeResult();
}

} // namespace ravelo
