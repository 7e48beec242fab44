#pragma once
// "Select URL": the open pages as checkable rows (name, URL, their download bits as row data),
// which the user picks, edits and orders before they are saved under a group name. Translated
// through [DialogGroupSelect].
#include <QDialog>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "groups/PageEntry.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace ravelo {

class Language;

class SelectUrlDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kSelectAllCtrlId = 1200, kSelectNoneCtrlId = 1201, kEditCtrlId = 1202,
                         kGroupNameCtrlId = 1203, kGetTimeCtrlId = 1204;

    // Takes the name and the checked rows on OK; false keeps the dialog open.
    using SaveFunction =
        std::function<bool(const std::string& name, const std::vector<PageEntry>& rows)>;
    // The local time "Get Time" shows.
    using TimeFunction = std::function<std::tm()>;

    SelectUrlDialog(QWidget* parent, const Language& lang, const std::vector<PageEntry>& rows,
                    const std::vector<std::string>& groupNames, SaveFunction save,
                    TimeFunction now);

    QTreeWidget* Rows() const { return rows_; }
    QComboBox* GroupName() const { return name_; }
    std::vector<PageEntry> CheckedRows() const;
    void accept() override;

  private:
    void SetAllChecked(bool on);
    void EditCurrent();
    void MoveCurrent(int step);
    void GetTime();
    QTreeWidgetItem* MakeRow(const PageEntry& entry);

    const Language& lang_;
    QTreeWidget* rows_ = nullptr;
    QComboBox* name_ = nullptr;
    SaveFunction save_;
    TimeFunction now_;
};

} // namespace ravelo
