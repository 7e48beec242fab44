/*
 * Shows one page entry in a modal form and builds a new entry from the widgets when it is
 * accepted. Ask creates the dialog, runs it and calls Result; the constructor lays out the
 * widgets, has them translated and only then fills in the entry. The special-control box rules the
 * six download boxes: UpdateBoxes enables them by it, and Result reads them only while it is on.
 */
#include "groups/qt/GroupUrlDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "groups/GroupFile.h"
#include "view/DownloadOptions.h"

namespace ravelo {

GroupUrlDialog::GroupUrlDialog(QWidget* parent, const Language& lang, const PageEntry& entry,
                               int presetBits)
    : QDialog(parent) {
    setObjectName(QStringLiteral("GroupUrlDialog"));
    setWindowTitle(QStringLiteral("URL in Group"));
    const auto box = [this](const char* text, int id) {
        auto* b = new QCheckBox(QString::fromUtf8(text), this);
        b->setProperty("ctrlId", id);
        return b;
    };
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setProperty("ctrlId", kNameCtrlId);
    name_ = new QLineEdit(this);
    nameLabel->setBuddy(name_);
    auto* urlLabel = new QLabel(QStringLiteral("URL:"), this);
    urlLabel->setProperty("ctrlId", kUrlCtrlId);
    url_ = new QLineEdit(this);
    urlLabel->setBuddy(url_);
    open_ = box("Open the url when open group", kOpenCtrlId);
    special_ = box("Use Special Download Control", kSpecialCtrlId);
    // An entry with its own bits shows those; with -1 the boxes start from presetBits, so
    // switching the special control on begins with these marks.
    boxes_ = DownloadCheckBoxes(
        this, {kImagesCtrlId, kSoundsCtrlId, kVideosCtrlId, kActiveXCtrlId, kJavaCtrlId,
               kScriptCtrlId},
        BoxesOf(entry.download != -1 ? entry.download : presetBits));

    auto* form = new QFormLayout;
    form->addRow(nameLabel, name_);
    form->addRow(urlLabel, url_);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 0, 0);
    int i = 0;
    // Three boxes to a row: index 4 goes to row 1, column 1.
    for (QCheckBox* b : boxes_.All())
        grid->addWidget(b, i / 3, i % 3), ++i;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(open_);
    layout->addWidget(special_);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(special_, &QCheckBox::toggled, this, [this] { UpdateBoxes(); });

    TranslateDialog(this, "DialogGroupUrl", lang);
    name_->setText(ToQString(entry.name));
    url_->setText(ToQString(entry.url));
    open_->setChecked(entry.state);
    special_->setChecked(entry.download != -1);
    // setChecked emits toggled only on a change, so an entry with -1 leaves the box off without a
    // signal; this call disables the six boxes in that case.
    UpdateBoxes();
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
    setMinimumWidth(460);
}

// Disabling keeps the marks, so switching the special control off and on again brings back the
// same choice.
void GroupUrlDialog::UpdateBoxes() {
    for (QCheckBox* b : boxes_.All())
        b->setEnabled(special_->isChecked());
}

// Texts are returned as typed, even when empty, so the caller has to check them.
PageEntry GroupUrlDialog::Result() const {
    PageEntry entry;
    entry.name = ToBytes(name_->text());
    entry.url = ToBytes(url_->text());
    entry.state = open_->isChecked();
    if (special_->isChecked()) entry.download = DefaultPropertyOf(boxes_.Checked());
    return entry;
}

std::optional<PageEntry> GroupUrlDialog::Ask(QWidget* parent, const Language& lang,
                                             const PageEntry& entry, int presetBits) {
    GroupUrlDialog dialog(parent, lang, entry, presetBits);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

} // namespace ravelo
