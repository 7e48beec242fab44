#pragma once
// The "Popup Filter" option page (CPopupDlg): the pop-up switches, the pop-up filter and exception
// lists with their editors, and the click-window slider. Translated through [DialogPopupFilter].
// SetAdFilterDialog is the options dialog as far as it exists: this page, OK and Cancel.
#include <QDialog>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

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

class CPopupDlg : public QWidget {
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

    CPopupDlg(const Settings& settings, const FilterLists& lists, const Language& lang,
              QWidget* parent = nullptr);

    // OK of the options dialog: the switches into settings (those written at once through
    // writeNow when changed), the lists replaced by the page's items and saved to filterFile.
    void Apply(Settings& settings, FilterLists& lists, const std::filesystem::path& filterFile,
               const std::function<void(const char* key, int value)>& writeNow) const;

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
};

class SetAdFilterDialog : public QDialog {
    Q_OBJECT
  public:
    SetAdFilterDialog(Settings& settings, FilterLists& lists, const Language& lang,
                      std::filesystem::path filterFile,
                      std::function<void(const char* key, int value)> writeNow,
                      QWidget* parent = nullptr);
    CPopupDlg* PopupPage() const { return page_; }

    void accept() override;

  private:
    Settings& settings_;
    FilterLists& lists_;
    std::filesystem::path filterFile_;
    std::function<void(const char*, int)> writeNow_;
    CPopupDlg* page_ = nullptr;
};

} // namespace ravelo
