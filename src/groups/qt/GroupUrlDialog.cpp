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
    images_ = box("Show Images", kImagesCtrlId);
    sounds_ = box("Play Sounds", kSoundsCtrlId);
    videos_ = box("Play Videos", kVideosCtrlId);
    activex_ = box("Enable ActiveX", kActiveXCtrlId);
    java_ = box("Enable Java", kJavaCtrlId);
    script_ = box("Enable Script", kScriptCtrlId);

    auto* form = new QFormLayout;
    form->addRow(nameLabel, name_);
    form->addRow(urlLabel, url_);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 0, 0);
    grid->addWidget(images_, 0, 0);
    grid->addWidget(sounds_, 0, 1);
    grid->addWidget(videos_, 0, 2);
    grid->addWidget(activex_, 1, 0);
    grid->addWidget(java_, 1, 1);
    grid->addWidget(script_, 1, 2);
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
    const DownloadBoxes b = BoxesOf(entry.download != -1 ? entry.download : presetBits);
    images_->setChecked(b.images);
    sounds_->setChecked(b.sounds);
    videos_->setChecked(b.videos);
    activex_->setChecked(b.activeX);
    java_->setChecked(b.java);
    script_->setChecked(b.scripts);
    UpdateBoxes();
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
    setMinimumWidth(460);
}

void GroupUrlDialog::UpdateBoxes() {
    for (QCheckBox* b : {images_, sounds_, videos_, activex_, java_, script_})
        b->setEnabled(special_->isChecked());
}

PageEntry GroupUrlDialog::Result() const {
    PageEntry entry;
    entry.name = ToBytes(name_->text());
    entry.url = ToBytes(url_->text());
    entry.state = open_->isChecked();
    if (special_->isChecked()) {
        DownloadBoxes b;
        b.images = images_->isChecked();
        b.sounds = sounds_->isChecked();
        b.videos = videos_->isChecked();
        b.activeX = activex_->isChecked();
        b.java = java_->isChecked();
        b.scripts = script_->isChecked();
        entry.download = DefaultPropertyOf(b);
    }
    return entry;
}

std::optional<PageEntry> GroupUrlDialog::Ask(QWidget* parent, const Language& lang,
                                             const PageEntry& entry, int presetBits) {
    GroupUrlDialog dialog(parent, lang, entry, presetBits);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
}

} // namespace ravelo
