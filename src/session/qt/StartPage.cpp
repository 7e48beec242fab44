/*
 * Builds the start page of the options dialog and carries its values to and from a Settings
 * object. The constructor reads the settings into the controls and keeps no reference to them;
 * Store writes the controls back into whatever object it is given. Array positions tie everything
 * together: the same index picks a control, its control number and its option value or member.
 */
#include "session/qt/StartPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/qt/TranslateDialog.h"

namespace ravelo {

namespace {

// The Close Mode boxes in the order of their control numbers, with the option each one edits.
struct CleanBoxDef {
    const char* text;
    // A pointer to member lets one loop read and write seven different options.
    int Settings::*option;
};
// The order must match the control numbers counted up from kCleanCookies: index 6, "Undo Close",
// gets 1313 + 6 = 1319.
const std::array<CleanBoxDef, 7> kCleanBoxes = {{
    {"Cookies", &Settings::CloseCleanCookies},
    {"History", &Settings::CloseCleanHistory},
    {"Cache", &Settings::CloseCleanCache},
    {"Saved Form Data", &Settings::CloseCleanFormData},
    {"Typed Address", &Settings::CloseCleanTypedAddress},
    {"Typed Search Keyword", &Settings::CloseCleanTypedSearch},
    {"Undo Close", &Settings::CloseCleanUndoClose},
}};

} // namespace

CStartProp::CStartProp(const Settings& edited, const Language& lang, QWidget* parent)
    : OptionsPage(parent) {
    setObjectName(QStringLiteral("StartPage"));
    auto* startGroup = new QGroupBox(QStringLiteral("Start Mode"), this);
    startGroup->setProperty("ctrlId", kStartModeGroup);
    auto* group = new QButtonGroup(this);
    auto* modes = new QVBoxLayout(startGroup);
    // The position of a name is the StartupMode value it stands for, so reordering them would
    // change the meaning of stored settings.
    const char* names[] = {
        "Blank Page",        "Home Page",     "Last Visited", "Last Visited (Direct)",
        "Startup Favorites", "Startup Group", "None"};
    for (int i = 0; i < 7; ++i) {
        modes_[i] = new QRadioButton(QString::fromLatin1(names[i]), startGroup);
        modes_[i]->setProperty("ctrlId", kBlankPage + i);
        group->addButton(modes_[i], i);
        modes->addWidget(modes_[i]);
    }
    // A value outside 0 to 6 leaves all buttons unchecked, and Store then keeps that value until
    // the user picks a mode.
    if (edited.StartupMode >= 0 && edited.StartupMode < 7)
        modes_[edited.StartupMode]->setChecked(true);

    loadLastClose_ = new QCheckBox(
        QStringLiteral("Save last closed page and auto load to menu when start"), this);
    loadLastClose_->setProperty("ctrlId", kLoadLastClose);
    loadLastClose_->setChecked(edited.MenuLoadLastClose != 0);

    auto* closeGroup = new QGroupBox(QStringLiteral("Close Mode"), this);
    closeGroup->setProperty("ctrlId", kCloseModeGroup);
    auto* grid = new QGridLayout(closeGroup);
    for (int i = 0; i < 7; ++i) {
        cleans_[i] = new QCheckBox(QString::fromLatin1(kCleanBoxes[i].text), closeGroup);
        cleans_[i]->setProperty("ctrlId", kCleanCookies + i);
        cleans_[i]->setChecked(edited.*kCleanBoxes[i].option != 0);
        // Two boxes to a line: index 5 goes to row 2, column 1, and index 6 stands alone in row 3.
        grid->addWidget(cleans_[i], i / 2, i % 2);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(startGroup);
    layout->addWidget(loadLastClose_);
    layout->addWidget(closeGroup);
    layout->addStretch(1);
    TranslateDialog(this, "DialogStartProp", lang);
}

// Check boxes are stored as 0 or 1, so another nonzero value that was read as checked comes back
// as 1.
void CStartProp::Store(Settings& edited) {
    for (int i = 0; i < 7; ++i)
        if (modes_[i]->isChecked()) edited.StartupMode = i;
    edited.MenuLoadLastClose = loadLastClose_->isChecked() ? 1 : 0;
    for (int i = 0; i < 7; ++i)
        edited.*kCleanBoxes[i].option = cleans_[i]->isChecked() ? 1 : 0;
}

} // namespace ravelo
