/*
 * Shows the download options in three groups and saves them along two paths. The constructor fills
 * the controls from the edited settings, the registry and the manager file. Store then copies the
 * check boxes and the download-all mode into the settings it is given, while Commit writes the
 * animation and Flash switches to the registry and the manager choice to its file. Commit reads
 * both places again before it writes, so values that already match are left alone.
 */
#include "view/qt/DownloadPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "base/IniFile.h"
#include "platform/RegistryStore.h"
#include "view/DownloadOptions.h"
#include "view/qt/DownloadCheckBoxes.h"

namespace ravelo {

namespace {

QCheckBox* Box(const char* text, int ctrlId, bool on, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setProperty("ctrlId", ctrlId);
    box->setChecked(on);
    return box;
}

// Hands back the pointer it was given, so a widget can be numbered inside the expression that
// creates it.
template <typename W> W* Numbered(W* widget, int ctrlId) {
    widget->setProperty("ctrlId", ctrlId);
    return widget;
}

} // namespace

CDownProp::CDownProp(const Settings& edited, RegistryStore* registry,
                     std::filesystem::path managerFile, std::function<void()> managerSaved,
                     const Language& lang, QWidget* parent)
    : OptionsPage(parent), registry_(registry), managerFile_(std::move(managerFile)),
      managerSaved_(std::move(managerSaved)) {
    setObjectName(QStringLiteral("DownloadPage"));
    // Unpacks the bits into one state per box; Store packs them again through DefaultPropertyOf.
    const DownloadBoxes b = BoxesOf(edited.DefaultProperty);

    auto* defaults =
        Numbered(new QGroupBox(QStringLiteral("Default Download Control"), this), kDefaultGroup);
    boxes_ = DownloadCheckBoxes(defaults, {kImages, kSounds, kVideos, kActiveX, kJava, kScripts}, b);
    // Without a registry this box is unchecked and the Flash box below is checked. Both are
    // disabled then, and Commit skips them.
    animations_ = Box("Enable Animations (All Windows)", kAnimations,
                      registry_ && AnimationsEnabled(*registry_), defaults);
    flash_ =
        Box("Enable Flash (All Windows)", kFlash, !registry_ || FlashEnabled(*registry_), defaults);
    animations_->setEnabled(registry_ != nullptr);
    flash_->setEnabled(registry_ != nullptr);
    auto* grid = new QGridLayout(defaults);
    int i = 0;
    // Fills two columns row by row: the box with i = 3 lands in row 1, column 1. Six boxes take
    // rows 0 to 2, which is why the two wide boxes below start at row 3.
    for (QCheckBox* box : boxes_.All())
        grid->addWidget(box, i / 2, i % 2), ++i;
    grid->addWidget(animations_, 3, 0, 1, 2);
    grid->addWidget(flash_, 4, 0, 1, 2);

    auto* special =
        Numbered(new QGroupBox(QStringLiteral("Special Download Control"), this), kSpecialGroup);
    downAll_ = new QComboBox(special);
    downAll_->setObjectName(QStringLiteral("DownAllList"));
    downAll_->setProperty("ctrlId", kDownAllList);
    downAll_->addItems({QStringLiteral("None"), QStringLiteral("My Computer Page"),
                        QStringLiteral("My Computer Page and Intranet Page")});
    // A mode outside 0 to 2 shows as "None", and Store then writes 0 in its place.
    downAll_->setCurrentIndex(edited.DownAll >= 0 && edited.DownAll <= 2 ? edited.DownAll : 0);
    auto* specialForm = new QFormLayout(special);
    specialForm->addRow(
        Numbered(new QLabel(QStringLiteral("These Pages Download All:"), special), kDownAllLabel),
        downAll_);

    auto* managers =
        Numbered(new QGroupBox(QStringLiteral("Download Manager"), this), kManagerGroup);
    manager_ = new QComboBox(managers);
    manager_->setObjectName(QStringLiteral("ManagerList"));
    // Manager entries are whole scripts: the list must not widen the dialog past the screen.
    manager_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    manager_->setMinimumContentsLength(30);
    fileTypes_ = new QLineEdit(managers);
    fileTypes_->setObjectName(QStringLiteral("FileTypesEdit"));
    const IniFile ini(managerFile_);
    // "None" takes index 0, so the first entry of the file is item 1. Commit compares and saves by
    // this index, so the order of the items matters and their text does not.
    manager_->addItem(ToQString(lang.LoadString(str::NoneText)));
    for (const std::string& entry : DownloadManagerEntries(ini)) {
        // A script is shown on one line.
        QString text = ToQString(entry).simplified();
        // Only the display is shortened, to 200 characters plus the dots.
        if (text.size() > 200) text = text.left(200) + QStringLiteral("...");
        manager_->addItem(text);
    }
    const int index = DownloadManagerIndex(ini);
    // With three entries the list holds four items, so an index of 4 or more, or a negative one,
    // selects "None".
    manager_->setCurrentIndex(index >= 0 && index < manager_->count() ? index : 0);
    fileTypes_->setText(ToQString(MonitoredFileTypes(ini)));
    auto* managerForm = new QFormLayout(managers);
    managerForm->addRow(
        Numbered(new QLabel(QStringLiteral("Download Manager:"), managers), kManagerLabel),
        manager_);
    managerForm->addRow(
        Numbered(new QLabel(QStringLiteral("File Types:"), managers), kFileTypesLabel), fileTypes_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(defaults);
    layout->addWidget(special);
    layout->addWidget(managers);
    layout->addStretch(1);
    // Comes last, when the controls exist and carry their numbers.
    TranslateDialog(this, "DialogDownProp", lang);
}

// Changes nothing but the settings passed in; the registry and the manager file wait for Commit.
void CDownProp::Store(Settings& edited) {
    // The dialog writes only what differs from the running value.
    edited.DefaultProperty = DefaultPropertyOf(boxes_.Checked());
    edited.DownAll = downAll_->currentIndex();
}

void CDownProp::Commit(Settings&) {
    if (registry_) {
        // Compares with the registry as it is now, not as it was when the page opened.
        if (animations_->isChecked() != AnimationsEnabled(*registry_))
            SetAnimationsEnabled(*registry_, animations_->isChecked());
        if (flash_->isChecked() != FlashEnabled(*registry_))
            SetFlashEnabled(*registry_, flash_->isChecked());
    }
    // With no file there is nowhere to save the choice, and the callback is not run either.
    if (managerFile_.empty()) return;
    IniFile ini(managerFile_);
    const int index = manager_->currentIndex();
    const std::string types = ToBytes(fileTypes_->text());
    // Both values must match the file to skip the save; a change to either one writes the two
    // together.
    if (index == DownloadManagerIndex(ini) && types == MonitoredFileTypes(ini)) return;
    ini.BeginBatch();
    SaveDownloadManagerChoice(ini, index, types);
    ini.Commit();
    // Runs after the commit and only when something was saved.
    if (managerSaved_) managerSaved_();
}

} // namespace ravelo
