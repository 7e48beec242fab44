/*
 * Asks the user for an address and two open options in a modal dialog. Ask builds the dialog on
 * the stack, runs it and reads Result before it is destroyed. The constructor lays out the
 * controls, translates them and then empties the address, so the dialog starts blank. When direct
 * open is requested, showEvent queues Browse once. Browse writes the picked path into the address
 * box, which Result later reads, and can close the dialog by itself.
 */
#include "urlbar/qt/OpenFileDialog.h"

#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "urlbar/FileDialogFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ravelo {

OpenFileDialog::OpenFileDialog(QWidget* parent, const Language& lang,
                               const std::vector<std::string>& history, const QIcon& image,
                               bool openInNew, bool directOpen)
    : QDialog(parent), browseAtShow_(directOpen) {
    caption_ = ToQString(lang.LoadString(str::OpenFileCaption));
    setWindowTitle(caption_);
    label_ = new QLabel(ToQString(lang.LoadString(str::OpenFileAddressLabel)), this);
    address_ = new QComboBox(this);
    address_->setEditable(true);
    address_->setInsertPolicy(QComboBox::NoInsert);
    address_->setProperty("ctrlId", kAddressCtrlId);
    address_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    address_->setMinimumContentsLength(40);
    // The first item added to an empty combo box becomes its current one, so the index is reset
    // after the loop. Otherwise the newest history entry would look like the user's choice.
    for (const std::string& url : history)
        address_->addItem(image, ToQString(url));
    address_->setCurrentIndex(-1);
    address_->clearEditText();
    // The completer shares the combo box's model, so it searches the history itself. With
    // MatchContains, typing "news" also finds an entry that has it in the middle.
    auto* completer = new QCompleter(address_->model(), address_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    address_->setCompleter(completer);
    label_->setBuddy(address_);

    openInNew_ = new QCheckBox(ToQString(lang.LoadString(str::OpenInNewWindow)), this);
    openInNew_->setProperty("ctrlId", kOpenInNewCtrlId);
    openInNew_->setChecked(openInNew);
    directOpen_ = new QCheckBox(ToQString(lang.LoadString(str::DirectOpenLocalFile)), this);
    directOpen_->setProperty("ctrlId", kDirectOpenCtrlId);
    directOpen_->setChecked(directOpen);
    browse_ = new QPushButton(ToQString(lang.LoadString(str::BrowseButton)), this);
    browse_->setProperty("ctrlId", kBrowseCtrlId);
    // Enter in the dialog belongs to OK; an auto-default Browse button could take it.
    browse_->setAutoDefault(false);
    filter_ = ToQString(FileDialogFilter(lang.LoadString(str::OpenFileFilter)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* row = new QHBoxLayout;
    row->addWidget(address_, 1);
    row->addWidget(browse_);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(openInNew_);
    boxes->addWidget(directOpen_);
    boxes->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addLayout(row);
    layout->addLayout(boxes);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &OpenFileDialog::Browse);

    TranslateDialog(this, "DialogOpenFile", lang);
    // A translated box text is not an address the user chose.
    address_->clearEditText();
    address_->setFocus(Qt::OtherFocusReason);
}

void OpenFileDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!browseAtShow_) return;
    // Cleared before queuing, because a later show event, such as one after restoring the window,
    // must not open the browser again.
    browseAtShow_ = false;
    // Once the dialog is on screen, so the browser has it as its parent.
    QTimer::singleShot(0, this, &OpenFileDialog::Browse);
}

void OpenFileDialog::Browse() {
    const QString path = QFileDialog::getOpenFileName(this, caption_, QString(), filter_);
    // Cancelling the file browser gives an empty path: the address typed so far stays and the
    // dialog remains open.
    if (path.isEmpty()) return;
    address_->setEditText(path);
    if (directOpen_->isChecked()) accept();
}

OpenFileDialog::Choice OpenFileDialog::Result() const {
    Choice c;
    // The edit text is read, not the current item, so typed and browsed addresses count too. OK on
    // an empty box gives an empty address, which Ask still returns as a choice; nullopt means the
    // dialog was not accepted.
    c.address = ToBytes(address_->currentText().trimmed());
    c.openInNew = openInNew_->isChecked();
    c.directOpen = directOpen_->isChecked();
    return c;
}

std::optional<OpenFileDialog::Choice> OpenFileDialog::Ask(QWidget* parent, const Language& lang,
                                                          const std::vector<std::string>& history,
                                                          const QIcon& image, bool openInNew,
                                                          bool directOpen) {
    OpenFileDialog dialog(parent, lang, history, image, openInNew, directOpen);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

} // namespace ravelo
