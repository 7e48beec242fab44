#pragma once
// The start option page (CStartProp, dialog 309): the start mode, loading the last closed pages
// into the menu at start, and the cleaning done when the program closes. Translated through
// [DialogStartProp].
#include "app/qt/OptionsDialog.h"

#include <array>

class QCheckBox;
class QRadioButton;

namespace ravelo {

class Language;

class CStartProp : public OptionsPage {
    Q_OBJECT
  public:
    enum CtrlId {
        kStartModeGroup = 1104,
        kBlankPage = 1105, // ... 1111 "None": StartupMode 0 to 6
        kLoadLastClose = 1203,
        kCloseModeGroup = 1312,
        kCleanCookies = 1313, // ... 1319 "Undo Close"
    };

    CStartProp(const Settings& edited, const Language& lang, QWidget* parent = nullptr);
    void Store(Settings& edited) override;

    QRadioButton* ModeButton(int mode) const { return modes_.at(mode); }
    QCheckBox* LoadLastCloseBox() const { return loadLastClose_; }
    QCheckBox* CleanBox(int bit) const { return cleans_.at(bit); }

  private:
    std::array<QRadioButton*, 7> modes_{};
    QCheckBox* loadLastClose_ = nullptr;
    std::array<QCheckBox*, 7> cleans_{};
};

} // namespace ravelo
