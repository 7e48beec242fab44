#pragma once
// The "Popup Filter" option page (CPopupDlg): the pop-up switches, the pop-up filter and exception
// lists with their editors, and the click-window slider. Translated through [DialogPopupFilter].
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "app/qt/OptionsDialog.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;

namespace ravelo {

class FilterLists;
class Language;
class Settings;

// One list with Insert, Delete and Edit beside it.
class PatternListEditor : public QWidget {
    Q_OBJECT
  public:
    PatternListEditor(const Language& lang, const QString& name, QWidget* parent);
    QListWidget* List() const { return list_; }
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;

    void Insert();
    void Delete();
    void Edit();

  private:
    QListWidget* list_ = nullptr;
};

class CPopupDlg : public OptionsPage {
    Q_OBJECT
  public:
    // Control numbers of the language section.
    enum CtrlId {
        kKillPop = 1100,
        kKillAutoWin,
        kKillDupWin,
        kKillListWin,
        kUnFilterLabel,
        kNotConfirm,
        kPlaySound,
        kLevelLabel,
        kStrict,
        kNormal,
        kLoose,
        kFilterRefresh,
        kNotFilterClickDialog,
    };

    // lists: shown now, replaced by the page's items on OK and saved to filterFile (none: kept
    // in memory only).
    CPopupDlg(const Settings& edited, FilterLists& lists, std::filesystem::path filterFile,
              const Language& lang, QWidget* parent = nullptr);

    // OK: the switches into the dialog's copy of the settings.
    void Store(Settings& edited) override;
    // After the options were written: the lists.
    void Commit(Settings& current) override;

    QCheckBox* KillPopBox() const { return killPop_; }
    QCheckBox* KillListBox() const { return killList_; }
    PatternListEditor* FilterEditor() const { return filter_; }
    PatternListEditor* ExceptionEditor() const { return exceptions_; }
    QSlider* LevelSlider() const { return level_; }

  private:
    void UpdateEnabled();

    QCheckBox* killPop_ = nullptr;
    QCheckBox* killAuto_ = nullptr;
    QCheckBox* killDup_ = nullptr;
    QCheckBox* killList_ = nullptr;
    QCheckBox* notConfirm_ = nullptr;
    QCheckBox* playSound_ = nullptr;
    QCheckBox* filterRefresh_ = nullptr;
    QCheckBox* notFilterClick_ = nullptr;
    QSlider* level_ = nullptr;
    PatternListEditor* filter_ = nullptr;
    PatternListEditor* exceptions_ = nullptr;
    FilterLists& lists_;
    std::filesystem::path filterFile_;
};

} // namespace ravelo
