/*
 * Lists pages as rows with check boxes and, on OK, hands the checked ones and a group name to a
 * callback. The rows are the working copy: edits, moves and check marks act on them directly, and
 * they are read back when the user confirms. Each row keeps the bytes of its name and URL as item
 * data beside the text it displays, so the two have to change together. Saving and reading the
 * clock are left to callbacks, and either may be empty.
 */
#include "groups/qt/SelectUrlDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "groups/GroupList.h"
#include "groups/qt/GroupUrlDialog.h"

namespace ravelo {

namespace {
constexpr int kDownloadRole = Qt::UserRole;
constexpr int kUrlRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
} // namespace

// The lang reference is kept and used again for each edit, so the Language must outlive the
// dialog. The rows and group names are copied into the widgets.
SelectUrlDialog::SelectUrlDialog(QWidget* parent, const Language& lang,
                                 const std::vector<PageEntry>& rows,
                                 const std::vector<std::string>& groupNames, SaveFunction save,
                                 TimeFunction now)
    : QDialog(parent), lang_(lang), save_(std::move(save)), now_(std::move(now)) {
    setObjectName(QStringLiteral("SelectUrlDialog"));
    setWindowTitle(QStringLiteral("Select URL"));
    rows_ = new QTreeWidget(this);
    rows_->setRootIsDecorated(false);
    rows_->setColumnCount(2);
    rows_->setHeaderLabels(
        {ToQString(lang.LoadString(str::NameColumn)), ToQString(lang.LoadString(str::UrlColumn))});
    rows_->header()->resizeSection(0, 150);
    rows_->header()->setStretchLastSection(true);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const PageEntry& row : rows)
        MakeRow(row);

    const auto button = [this](const char* text, int id) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setProperty("ctrlId", id);
        // A push button in a dialog is auto-default and would take Enter while it has the focus.
        // With that off, Enter is left to the button box.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* all = button("Select &All", kSelectAllCtrlId);
    QPushButton* none = button("Select &None", kSelectNoneCtrlId);
    QPushButton* edit = button("&Edit", kEditCtrlId);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QStringLiteral("moveUp"));
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("moveDown"));
    auto* nameLabel = new QLabel(QStringLiteral("Group Name:"), this);
    nameLabel->setProperty("ctrlId", kGroupNameCtrlId);
    name_ = new QComboBox(this);
    name_->setEditable(true);
    // Otherwise Enter in the editable field would add the typed text to the list of groups.
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumContentsLength(24);
    nameLabel->setBuddy(name_);
    QPushButton* time = button("Get &Time", kGetTimeCtrlId);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* side = new QVBoxLayout;
    side->addWidget(all);
    side->addWidget(none);
    side->addWidget(edit);
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(rows_, 1);
    top->addLayout(side);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(time);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(nameRow);
    layout->addWidget(buttons);

    connect(all, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(edit, &QPushButton::clicked, this, [this] { EditCurrent(); });
    connect(rows_, &QTreeWidget::itemDoubleClicked, this, [this] { EditCurrent(); });
    connect(up, &QToolButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(down, &QToolButton::clicked, this, [this] { MoveCurrent(+1); });
    connect(time, &QPushButton::clicked, this, [this] { GetTime(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &SelectUrlDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    TranslateDialog(this, "DialogGroupSelect", lang);
    for (const std::string& group : groupNames)
        name_->addItem(ToQString(group));
    // Comes after the names are added, because the first item put into an empty combo box becomes
    // its text and the time stamp has to replace it. With no time function, that first group name
    // stays.
    GetTime();
    if (rows_->topLevelItemCount() > 0) rows_->setCurrentItem(rows_->topLevelItem(0));
    name_->setFocus(Qt::OtherFocusReason);
    name_->lineEdit()->selectAll();
    resize(640, 420);
}

// Giving the tree to the item's constructor appends the row and makes the tree its owner, so the
// returned pointer may be ignored.
QTreeWidgetItem* SelectUrlDialog::MakeRow(const PageEntry& entry) {
    auto* item = new QTreeWidgetItem(rows_);
    // Not editable in place: text typed into a cell would change the display and leave the byte
    // roles behind.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setText(0, ToQString(entry.name));
    item->setText(1, ToQString(entry.url));
    item->setData(0, kNameRole, QByteArray::fromStdString(entry.name));
    item->setData(0, kUrlRole, QByteArray::fromStdString(entry.url));
    item->setData(0, kDownloadRole, entry.download);
    item->setCheckState(0, entry.state ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Goes from top to bottom, so the result has the order the user arranged. Unchecked rows are
// skipped, which is why state is a plain true; with nothing checked the result is empty.
std::vector<PageEntry> SelectUrlDialog::CheckedRows() const {
    std::vector<PageEntry> out;
    for (int i = 0; i < rows_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = rows_->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        out.push_back(PageEntry{item->data(0, kNameRole).toByteArray().toStdString(),
                                item->data(0, kUrlRole).toByteArray().toStdString(), true,
                                item->data(0, kDownloadRole).toInt()});
    }
    return out;
}

void SelectUrlDialog::SetAllChecked(bool on) {
    for (int i = 0; i < rows_->topLevelItemCount(); ++i)
        rows_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void SelectUrlDialog::EditCurrent() {
    QTreeWidgetItem* item = rows_->currentItem();
    if (!item) return;
    const PageEntry entry{item->data(0, kNameRole).toByteArray().toStdString(),
                          item->data(0, kUrlRole).toByteArray().toStdString(),
                          item->checkState(0) == Qt::Checked, item->data(0, kDownloadRole).toInt()};
    const auto edited = GroupUrlDialog::Ask(this, lang_, entry, entry.download);
    if (!edited) return;
    // CheckedRows takes the name and URL from the roles, so a change to the text alone would be
    // shown but not saved.
    item->setText(0, ToQString(edited->name));
    item->setText(1, ToQString(edited->url));
    item->setData(0, kNameRole, QByteArray::fromStdString(edited->name));
    item->setData(0, kUrlRole, QByteArray::fromStdString(edited->url));
    item->setData(0, kDownloadRole, edited->download);
    item->setCheckState(0, edited->state ? Qt::Checked : Qt::Unchecked);
}

void SelectUrlDialog::MoveCurrent(int step) {
    QTreeWidgetItem* item = rows_->currentItem();
    if (!item) return;
    const int from = rows_->indexOfTopLevelItem(item);
    // The target is the final position, also on the way down: with three rows, row 1 moved by +1
    // goes to 2, and since the take leaves two rows, inserting at 2 puts it last.
    const int to = from + step;
    if (to < 0 || to >= rows_->topLevelItemCount()) return;
    // Taking a row detaches it without deleting it, so the same item goes back with its data and
    // check mark.
    rows_->takeTopLevelItem(from);
    rows_->insertTopLevelItem(to, item);
    // Taking the row made another one current; setting it back lets repeated clicks move the same
    // row.
    rows_->setCurrentItem(item);
}

void SelectUrlDialog::GetTime() {
    // Replaces whatever the name field holds, including text the user has typed.
    if (now_) name_->setEditText(ToQString(GroupTimeStampName(now_())));
}

void SelectUrlDialog::accept() {
    // Saving comes before closing, so a refusal leaves the name and rows on screen for another
    // try. Without a save function the dialog just closes.
    if (save_ && !save_(ToBytes(name_->currentText()), CheckedRows())) return;
    QDialog::accept();
}

} // namespace ravelo
