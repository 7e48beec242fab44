/*
 * Edits a folder of group files through a list of groups and a list of the current group's
 * members. The member list is a working copy of the file named by shownFile_: it is written when
 * another group becomes current, before that group is renamed and on OK, and an empty shownFile_
 * means there is nothing to write. Group items carry their file name as data, so an edited text
 * can be compared with the name on disk. updating_ is set around changes made by code whose
 * signals must not run the handlers.
 */
#include "groups/qt/SetGroupsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "base/AtomicFile.h"
#include "groups/GroupFile.h"
#include "groups/GroupList.h"
#include "groups/qt/GroupUrlDialog.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// The file name with its extension, as last known on disk; during a rename the item's text already
// holds the new name.
constexpr int kFileRole = Qt::UserRole;
constexpr int kDownloadRole = Qt::UserRole + 1;

// Moves a group file without ever replacing another file.
bool MoveWithoutReplacing(const fs::path& from, const fs::path& to) {
    // The kernel checks and renames in one step, so a file that appears at the target at the last
    // moment is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors are taken to mean that the call or its flag is not supported. Others, such
    // as EEXIST for a taken name, are final and must not reach the plain rename below, which can
    // replace its target.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the exclusive rename: look first.
    if (!IsMissingFile(to)) return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type, const char* name) {
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

SetGroupsDialog::SetGroupsDialog(QWidget* parent, const Language& lang, fs::path folder,
                                 const Values& initial)
    : QDialog(parent), lang_(lang), folder_(std::move(folder)), startGroup_(initial.startGroup) {
    setObjectName(QStringLiteral("SetGroupsDialog"));
    setWindowTitle(QStringLiteral("Set Groups"));
    const auto button = [this](const char* text, int id) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setProperty("ctrlId", id);
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [this](const char* text, int id) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setProperty("ctrlId", id);
        return l;
    };
    QLabel* groupsLabel = label("Existing Groups:", kGroupsCtrlId);
    groups_ = new QListWidget(this);
    groups_->setObjectName(QStringLiteral("groups"));
    groupsLabel->setBuddy(groups_);
    QPushButton* groupInsert = button("Insert", kGroupInsertCtrlId);
    QPushButton* groupDelete = button("Delete", kGroupDeleteCtrlId);
    QToolButton* groupUp = Arrow(this, Qt::UpArrow, "groupUp");
    QToolButton* groupDown = Arrow(this, Qt::DownArrow, "groupDown");

    QLabel* membersLabel = label("Group Member:", kMembersCtrlId);
    members_ = new QTreeWidget(this);
    members_->setObjectName(QStringLiteral("members"));
    members_->setRootIsDecorated(false);
    members_->setColumnCount(2);
    members_->setHeaderLabels(
        {ToQString(lang.LoadString(str::NameColumn)), ToQString(lang.LoadString(str::UrlColumn))});
    members_->header()->resizeSection(0, 150);
    membersLabel->setBuddy(members_);
    QPushButton* memberInsert = button("Insert", kMemberInsertCtrlId);
    QPushButton* memberDelete = button("Delete", kMemberDeleteCtrlId);
    QPushButton* memberEdit = button("Edit", kMemberEditCtrlId);
    QToolButton* memberUp = Arrow(this, Qt::UpArrow, "memberUp");
    QToolButton* memberDown = Arrow(this, Qt::DownArrow, "memberDown");

    showMember_ = new QCheckBox(QStringLiteral("Show Member in Group Menu"), this);
    showMember_->setProperty("ctrlId", kShowMemberCtrlId);
    closeAll_ = new QCheckBox(QStringLiteral("Close All Before Open New Group"), this);
    closeAll_->setProperty("ctrlId", kCloseAllCtrlId);
    QLabel* note = label("Note: Checked group item will be set as startup group, checked group "
                         "member will be open when open group",
                         kNoteCtrlId);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* left = new QGridLayout;
    left->addWidget(groupsLabel, 0, 0, 1, 4);
    left->addWidget(groups_, 1, 0, 1, 4);
    left->addWidget(groupInsert, 2, 0);
    left->addWidget(groupDelete, 2, 1);
    left->addWidget(groupUp, 2, 2);
    left->addWidget(groupDown, 2, 3);
    auto* right = new QGridLayout;
    right->addWidget(membersLabel, 0, 0, 1, 5);
    right->addWidget(members_, 1, 0, 1, 5);
    right->addWidget(memberInsert, 2, 0);
    right->addWidget(memberDelete, 2, 1);
    right->addWidget(memberEdit, 2, 2);
    right->addWidget(memberUp, 2, 3);
    right->addWidget(memberDown, 2, 4);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(showMember_);
    layout->addWidget(closeAll_);
    layout->addWidget(note);
    layout->addWidget(buttons);

    connect(groupInsert, &QPushButton::clicked, this, [this] { InsertGroup(); });
    connect(groupDelete, &QPushButton::clicked, this, [this] { DeleteGroup(); });
    connect(groupUp, &QToolButton::clicked, this, [this] { MoveGroup(-1); });
    connect(groupDown, &QToolButton::clicked, this, [this] { MoveGroup(+1); });
    connect(memberInsert, &QPushButton::clicked, this, [this] { InsertMember(); });
    // Deleting a tree item also takes it out of its tree, and with no current row this deletes
    // null, which does nothing. The file changes at the next WriteShownMembers.
    connect(memberDelete, &QPushButton::clicked, this, [this] { delete members_->currentItem(); });
    connect(memberEdit, &QPushButton::clicked, this, [this] { EditMember(); });
    connect(members_, &QTreeWidget::itemDoubleClicked, this, [this] { EditMember(); });
    connect(memberUp, &QToolButton::clicked, this, [this] { MoveMember(-1); });
    connect(memberDown, &QToolButton::clicked, this, [this] { MoveMember(+1); });
    // Sent for a changed text and a changed check mark alike, so the handler has to find out which
    // it was.
    connect(groups_, &QListWidget::itemChanged, this, &SetGroupsDialog::OnGroupChanged);
    connect(groups_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (updating_) return;
        // The order matters: ShowMembersOf clears the list and shownFile_, so the group being left
        // has to be written first.
        WriteShownMembers();
        ShowMembersOf(current);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &SetGroupsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TranslateDialog(this, "DialogGroup", lang);
    // Setting up an item already sends itemChanged, which OnGroupChanged must not take for a
    // rename or a new startup choice.
    updating_ = true;
    // With a start group of "News", the item for "News.cgp" is made checked. An empty start group
    // checks none.
    for (const std::string& file : initial.fileNames)
        MakeGroupItem(file, !startGroup_.empty() && GroupNameOfFile(file) == startGroup_);
    updating_ = false;
    showMember_->setChecked(initial.showMember);
    closeAll_->setChecked(initial.closeAll);
    // Done after updating_ is cleared, so that the signal loads the first group's members. Nothing
    // is written at this point, as shownFile_ is still empty.
    if (groups_->count() > 0) groups_->setCurrentRow(0);
    groups_->setFocus(Qt::OtherFocusReason);
    resize(720, 440);
}

QListWidgetItem* SetGroupsDialog::MakeGroupItem(const std::string& fileName, bool start) {
    auto* item = new QListWidgetItem(ToQString(GroupNameOfFile(fileName)), groups_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setData(kFileRole, QByteArray::fromStdString(fileName));
    item->setCheckState(start ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Compares exact bytes, so names that differ in case count as different. The except item is the
// one being renamed, which already shows the new name and would match itself.
bool SetGroupsDialog::NameTaken(const std::string& name, const QListWidgetItem* except) const {
    for (int i = 0; i < groups_->count(); ++i) {
        const QListWidgetItem* other = groups_->item(i);
        if (other != except && ToBytes(other->text()) == name) return true;
    }
    return false;
}

// Handles a rename and a click on the check box. The rename is settled first, so that the startup
// group is recorded under the name the group ends up with.
void SetGroupsDialog::OnGroupChanged(QListWidgetItem* item) {
    if (updating_ || !item) return;
    // The setText and setCheckState calls below send itemChanged again, and the flag makes those
    // nested calls return at once.
    updating_ = true;
    const std::string oldFile = item->data(kFileRole).toByteArray().toStdString();
    const std::string oldName = GroupNameOfFile(oldFile);
    const std::string name = ToBytes(item->text());
    // For "A.cgp" edited to "B", oldName is "A" and newFile becomes "B.cgp". When just the check
    // mark changed, the names agree and this part is skipped.
    if (name != oldName) {
        // Renaming moves the file; a name that cannot be a file, or is another group's, is
        // refused and the old one comes back.
        const std::string newFile = name + std::string(kGroupExtension);
        bool moved = false;
        if (!IsValidGroupName(name)) {
            MessageBoxText(this, lang_, str::CannotCreateGroup, QMessageBox::Ok,
                           QMessageBox::Warning);
        } else if (!NameTaken(name, item)) {
            // Member edits not yet on disk go into the old file first, so that the move carries
            // them along.
            if (shownFile_ == oldFile) WriteShownMembers();
            // An empty file is created only when the move failed and the old file is gone. A move
            // refused because the target exists ends with the old name.
            moved = MoveWithoutReplacing(folder_ / oldFile, folder_ / newFile) ||
                    (IsMissingFile(folder_ / oldFile) && CreateEmptyGroupFile(folder_ / newFile));
        }
        if (moved) {
            item->setData(kFileRole, QByteArray::fromStdString(newFile));
            // shownFile_ and startGroup_ hold copies of the old name and have to follow, or the
            // next write of the members would still go to the old file.
            if (shownFile_ == oldFile) shownFile_ = newFile;
            if (startGroup_ == oldName) startGroup_ = name;
        } else {
            item->setText(ToQString(oldName));
        }
    }
    // At most one startup group.
    const std::string current = GroupNameOfFile(item->data(kFileRole).toByteArray().toStdString());
    if (item->checkState() == Qt::Checked) {
        startGroup_ = current;
        // Works like radio buttons, except that the checked group can also be unchecked, which
        // leaves no startup group.
        for (int i = 0; i < groups_->count(); ++i)
            if (groups_->item(i) != item) groups_->item(i)->setCheckState(Qt::Unchecked);
    } else if (startGroup_ == current) {
        startGroup_.clear();
    }
    updating_ = false;
}

// Replaces the list without saving it, so the caller writes the old rows first. A null item, as
// when the last group is deleted, leaves the list and shownFile_ empty.
void SetGroupsDialog::ShowMembersOf(QListWidgetItem* item) {
    members_->clear();
    shownFile_.clear();
    if (!item) return;
    shownFile_ = item->data(kFileRole).toByteArray().toStdString();
    for (const PageEntry& entry : ReadGroupEntries(folder_ / shownFile_))
        AddMemberRow(entry);
}

void SetGroupsDialog::AddMemberRow(const PageEntry& entry, int at) {
    // Made without a parent, which would append it at once; the tree becomes its owner when it is
    // added at the wanted place.
    auto* row = new QTreeWidgetItem;
    row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    row->setText(0, ToQString(entry.name));
    row->setText(1, ToQString(entry.url));
    row->setData(0, kDownloadRole, entry.download);
    row->setCheckState(0, entry.state ? Qt::Checked : Qt::Unchecked);
    if (at < 0 || at > members_->topLevelItemCount())
        members_->addTopLevelItem(row);
    else
        members_->insertTopLevelItem(at, row);
    members_->setCurrentItem(row);
}

// The name and URL are read back from the displayed text; the download value has no column and
// comes from the item data.
PageEntry SetGroupsDialog::RowEntry(const QTreeWidgetItem* row) const {
    return PageEntry{ToBytes(row->text(0)), ToBytes(row->text(1)),
                     row->checkState(0) == Qt::Checked, row->data(0, kDownloadRole).toInt()};
}

// Writes the rows, in list order, as the content of the shown file. Member moves, deletions and
// check marks reach the disk only here.
void SetGroupsDialog::WriteShownMembers() {
    if (shownFile_.empty()) return;
    std::vector<PageEntry> rows;
    for (int i = 0; i < members_->topLevelItemCount(); ++i)
        rows.push_back(RowEntry(members_->topLevelItem(i)));
    const fs::path file = folder_ / shownFile_;
    // A listed name whose file is gone is not brought back by looking at it.
    if (rows.empty() && IsMissingFile(file)) return;
    WriteGroupFile(file, rows);
}

// Creates the file under a generated name and then opens that name for editing, so the user's own
// choice arrives as an ordinary rename.
void SetGroupsDialog::InsertGroup() {
    std::vector<std::string> taken;
    for (int i = 0; i < groups_->count(); ++i)
        taken.push_back(ToBytes(groups_->item(i)->text()));
    const std::string name = NewGroupName(taken, lang_.LoadString(str::NewGroup));
    const std::string file = name + std::string(kGroupExtension);
    // A failed create is accepted when the file is there all the same; the group is then listed
    // with the members that file has.
    if (!CreateEmptyGroupFile(folder_ / file) && IsMissingFile(folder_ / file)) {
        MessageBoxText(this, lang_,
                       fs::is_directory(folder_) ? str::CannotCreateGroup : str::GroupPathNotExist,
                       QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    updating_ = true;
    QListWidgetItem* item = MakeGroupItem(file, false);
    updating_ = false;
    // updating_ is off again, so this writes the group being left and shows the new one.
    groups_->setCurrentItem(item);
    groups_->editItem(item);
}

void SetGroupsDialog::DeleteGroup() {
    QListWidgetItem* item = groups_->currentItem();
    if (!item) return;
    if (!AskYesNo(this, lang_, str::ReallyDeleteGroup)) return;
    const std::string file = item->data(kFileRole).toByteArray().toStdString();
    std::error_code ec;
    fs::remove(folder_ / file, ec);
    // Deleting the item sends no itemChanged, so the startup group has to be cleared here.
    if (startGroup_ == GroupNameOfFile(file)) startGroup_.clear();
    // Has to come before the delete: removing the current item changes the selection, and the
    // handler would write the deleted group's rows back to disk.
    if (shownFile_ == file) shownFile_.clear(); // its members go with it
    delete item;
}

void SetGroupsDialog::InsertMember() {
    // With no group shown, a new member would have no file to go to.
    if (shownFile_.empty()) return;
    const auto entry = GroupUrlDialog::Ask(this, lang_, PageEntry{}, 0x70);
    if (!entry || entry->url.empty()) return;
    QTreeWidgetItem* current = members_->currentItem();
    // Goes below the current row: with row 1 current it is inserted at 2. With no current row, -1
    // appends it.
    AddMemberRow(*entry, current ? members_->indexOfTopLevelItem(current) + 1 : -1);
}

void SetGroupsDialog::EditMember() {
    QTreeWidgetItem* row = members_->currentItem();
    if (!row) return;
    const PageEntry entry = RowEntry(row);
    const auto edited = GroupUrlDialog::Ask(this, lang_, entry, 0x70);
    if (!edited) return;
    row->setText(0, ToQString(edited->name));
    row->setText(1, ToQString(edited->url));
    row->setData(0, kDownloadRole, edited->download);
    row->setCheckState(0, edited->state ? Qt::Checked : Qt::Unchecked);
}

void SetGroupsDialog::MoveGroup(int step) {
    QListWidgetItem* item = groups_->currentItem();
    if (!item) return;
    const int from = groups_->row(item);
    const int to = from + step;
    if (to < 0 || to >= groups_->count()) return;
    updating_ = true; // the shown members stay those of this group
    // takeItem detaches the item without deleting it, but makes another group current for a
    // moment. Unguarded, that would write the shown group and load the other one's members.
    groups_->takeItem(from);
    groups_->insertItem(to, item);
    groups_->setCurrentItem(item);
    updating_ = false;
}

// Needs no updating_, as nothing here listens to selection or item changes in the member list. Row
// 2 moved by -1 goes to 1; a move past either end is ignored.
void SetGroupsDialog::MoveMember(int step) {
    QTreeWidgetItem* row = members_->currentItem();
    if (!row) return;
    const int from = members_->indexOfTopLevelItem(row);
    const int to = from + step;
    if (to < 0 || to >= members_->topLevelItemCount()) return;
    members_->takeTopLevelItem(from);
    members_->insertTopLevelItem(to, row);
    members_->setCurrentItem(row);
}

SetGroupsDialog::Values SetGroupsDialog::Result() const {
    Values v;
    // The names come from the texts, which agree with the item data because a refused rename puts
    // the old text back.
    for (int i = 0; i < groups_->count(); ++i)
        v.fileNames.push_back(ToBytes(groups_->item(i)->text()) + std::string(kGroupExtension));
    v.startGroup = startGroup_;
    v.showMember = showMember_->isChecked();
    v.closeAll = closeAll_->isChecked();
    return v;
}

void SetGroupsDialog::accept() {
    // Groups visited earlier were written on leaving, but the one on screen was not. Cancel skips
    // this step, dropping its latest edits without undoing earlier file changes.
    WriteShownMembers();
    QDialog::accept();
}

} // namespace ravelo
