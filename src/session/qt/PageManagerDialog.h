#pragma once
// The page manager (dialog 227): four lists, the last session, the last run's closed pages, the
// open windows and the closed-page ring, whose rows are opened, closed, deleted and edited.
// Opened on its first list with every row checked, it is the last-visit dialog of start-up.
// Translated through [DialogPageManager].
#include <QDialog>

#include <vector>

#include "session/PageManagerRows.h"

class QCheckBox;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ravelo {

class CMainFrame;
class Language;
class Settings;

class PageManagerDialog : public QDialog {
    Q_OBJECT
  public:
    enum CtrlId {
        kTabs = 1236,
        kList = 1258,
        kSelectAll = 1196,
        kSelectNone = 1197,
        kOpenCurrent = 1319,
        kOpenSelected = 1317,
        kDeleteCurrent = 1320,
        kDeleteSelected = 1309,
        kEditTitle = 1318,
        kEditUrl = 1315,
        kWorkOffline = 1203,
    };

    // page: 0 to 3, the list shown first.
    PageManagerDialog(CMainFrame& frame, Settings& settings, const Language& lang, int page,
                      QWidget* parent = nullptr);

    QTabBar* Tabs() const { return tabs_; }
    QTreeWidget* List() const { return list_; }
    QPushButton* Button(int ctrlId) const;
    QCheckBox* OfflineBox() const { return offline_; }
    int CurrentPage() const { return page_; }
    // The rows as the list holds them now, check marks included.
    std::vector<ManagerRow> Rows() const;

    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fill(bool checkAll);
    void AddRow(const ManagerRow& row);
    QTreeWidgetItem* CurrentItem() const;
    ManagerRow RowOf(const QTreeWidgetItem* item) const;
    void SetAllChecked(bool on);
    void OpenRow(const ManagerRow& row);
    void OpenChecked();
    void OpenCurrent();
    void OpenSelected();
    void DeleteCurrent();
    void DeleteSelected();
    void CloseRowWindow(const ManagerRow& row);
    void Edit(bool url);

    CMainFrame& frame_;
    Settings& settings_;
    const Language& lang_;
    int page_ = 0;
    QTabBar* tabs_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* offline_ = nullptr;
};

} // namespace ravelo
