#pragma once
// "Set Groups": the group list on the left (checked: the startup group; rename by editing, which
// moves the file), the selected group's members on the right, and the two group options.
// Group files change as the user works (insert, delete, rename, switching to another group
// writes the one left); the list order and the options are the caller's on OK. Translated
// through [DialogGroup].
#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

#include "groups/PageEntry.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

namespace ravelo {

class Language;

class SetGroupsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kGroupsCtrlId = 1300, kGroupInsertCtrlId = 1301, kGroupDeleteCtrlId = 1302,
                         kMembersCtrlId = 1303, kMemberInsertCtrlId = 1304,
                         kMemberDeleteCtrlId = 1305, kMemberEditCtrlId = 1306,
                         kShowMemberCtrlId = 1307, kCloseAllCtrlId = 1308, kNoteCtrlId = 1309;

    struct Values {
        std::vector<std::string> fileNames; // the group list with ".cgp"
        std::string startGroup;             // name without ".cgp", or ""
        bool showMember = true;
        bool closeAll = false;
    };

    SetGroupsDialog(QWidget* parent, const Language& lang, std::filesystem::path folder,
                    const Values& initial);

    // The dialog's values (after OK: the member list of the selected group is written).
    Values Result() const;
    void accept() override;

    QListWidget* Groups() const { return groups_; }
    QTreeWidget* Members() const { return members_; }
    // Buttons by what they do, as a user finds them.
    void InsertGroup();
    void DeleteGroup();

  private:
    QListWidgetItem* MakeGroupItem(const std::string& fileName, bool start);
    void OnGroupChanged(QListWidgetItem* item);
    void ShowMembersOf(QListWidgetItem* item);
    void WriteShownMembers();
    void AddMemberRow(const PageEntry& entry, int at = -1);
    PageEntry RowEntry(const QTreeWidgetItem* row) const;
    void InsertMember();
    void EditMember();
    void MoveGroup(int step);
    void MoveMember(int step);
    bool NameTaken(const std::string& name, const QListWidgetItem* except) const;

    const Language& lang_;
    std::filesystem::path folder_;
    QListWidget* groups_ = nullptr;
    QTreeWidget* members_ = nullptr;
    QCheckBox* showMember_ = nullptr;
    QCheckBox* closeAll_ = nullptr;
    std::string startGroup_;
    std::string shownFile_; // the group whose members the right list shows
    bool updating_ = false;
};

} // namespace ravelo
