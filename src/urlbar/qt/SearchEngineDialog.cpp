/*
 * Edits a working copy of the engine list, shown in a tree where row i stands for rows_[i]. The
 * buttons change rows_ and Fill then rebuilds the tree from it. Check marks go the other way: a
 * click changes only the tree, so TakeChecks must copy the marks back before rows_ is changed and
 * shown again. Selecting a row loads its texts into the edits, and typed text reaches rows_ only
 * through Insert or Update. Ask runs the whole dialog and returns the rows on OK, or nothing on
 * Cancel.
 */
#include "urlbar/qt/SearchEngineDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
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
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "urlbar/FileDialogFilter.h"

namespace ravelo {

namespace {

// These numbers index the cells, the column widths and the header labels, so the labels must be
// given in the same order.
enum Column { NameColumn = 0, UrlColumn = 1, IconColumn = 2 };
constexpr int kNameWidth = 120, kIconWidth = 50, kListWidth = 560;

} // namespace

// The engines are taken by value and moved in, so nothing done here reaches the caller's list. The
// language is kept as a reference and must outlive the dialog.
SearchEngineDialog::SearchEngineDialog(QWidget* parent, const Language& lang,
                                       std::vector<SearchEngine> engines)
    : QDialog(parent), lang_(lang), rows_(std::move(engines)) {
    setObjectName(QStringLiteral("SearchEngineDialog"));
    const auto text = [&](int id) { return ToQString(lang.LoadString(id)); };
    setWindowTitle(text(str::SearchEngineColumn));

    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels(
        {text(str::NameColumn), text(str::SearchEngineColumn), text(str::IconColumn)});
    list_->setMinimumWidth(kListWidth);
    // Otherwise the icon column, being last, would stretch over the free space and ignore its
    // width.
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(NameColumn, kNameWidth);
    // 560 - 200 gives 360 for the URL; with 120 for the name and 50 for the icon the columns take
    // 530 of the 560.
    list_->setColumnWidth(UrlColumn, kListWidth - 200);
    list_->setColumnWidth(IconColumn, kIconWidth);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EngineName"));
    url_ = new QLineEdit(this);
    url_->setObjectName(QStringLiteral("EngineUrl"));
    icon_ = new QLineEdit(this);
    icon_->setObjectName(QStringLiteral("EngineIcon"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(icon_, 1);
    iconRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(text(str::NameColumn), name_);
    form->addRow(text(str::UrlColumn), url_);
    form->addRow(text(str::IconColumn), iconRow);

    const auto button = [&](int id, const char* name) {
        auto* b = new QPushButton(text(id), this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one of these row buttons instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* insert = button(str::EngineInsert, "Insert");
    QPushButton* update = button(str::EngineUpdate, "Update");
    QPushButton* remove = button(str::EngineDelete, "Delete");
    QPushButton* clean = button(str::EngineClean, "Clean");
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("Down"));
    down->setArrowType(Qt::DownArrow);
    auto* edits = new QHBoxLayout;
    // The element type is spelled out because the list mixes two button classes, from which no
    // common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{insert, update, remove, clean, up, down})
        edits->addWidget(w);
    edits->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(form);
    layout->addLayout(edits);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(insert, &QPushButton::clicked, this, &SearchEngineDialog::OnInsert);
    connect(update, &QPushButton::clicked, this, &SearchEngineDialog::OnUpdate);
    connect(remove, &QPushButton::clicked, this, &SearchEngineDialog::OnDelete);
    // Empties only the edits; the rows and the selection stay as they are.
    connect(clean, &QPushButton::clicked, this, [this] {
        name_->clear();
        url_->clear();
        icon_->clear();
    });
    connect(up, &QToolButton::clicked, this, [this] { OnMove(true); });
    connect(down, &QToolButton::clicked, this, [this] { OnMove(false); });
    connect(browse, &QToolButton::clicked, this, &SearchEngineDialog::OnBrowse);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // There is no item when no row is current any more; the edits then keep their text.
        if (!item) return;
        name_->setText(item->text(NameColumn));
        url_->setText(item->text(UrlColumn));
        icon_->setText(item->text(IconColumn));
    });

    TranslateDialog(this, "DialogSearch", lang);
    Fill(std::nullopt);
}

// Throws away all items and makes them again from rows_, so marks not yet taken over by TakeChecks
// are lost. An index past the end, or none, asks for no selection.
void SearchEngineDialog::Fill(std::optional<std::size_t> select) {
    list_->clear();
    for (const SearchEngine& e : rows_) {
        // Naming the tree as parent appends the item, which keeps the tree in the order of rows_.
        auto* item = new QTreeWidgetItem(list_);
        item->setText(NameColumn, ToQString(e.name));
        item->setText(UrlColumn, ToQString(e.urlTemplate));
        item->setText(IconColumn, ToQString(e.icon));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(NameColumn, e.selected ? Qt::Checked : Qt::Unchecked);
    }
    // Making the row current also selects it, as Current() requires, and loads its texts into the
    // edits.
    if (select && *select < rows_.size())
        list_->setCurrentItem(list_->topLevelItem(static_cast<int>(*select)));
}

// Matches items to rows by index, so it must run while both still have the same order. Were row 0
// deleted from rows_ first, every later engine would get the mark of the row before it.
void SearchEngineDialog::TakeChecks() {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i)))
            rows_[i].selected = item->checkState(NameColumn) == Qt::Checked ? 1 : 0;
}

// Puts the marks on a copy, since the method is const. OK therefore needs no TakeChecks before it.
std::vector<SearchEngine> SearchEngineDialog::Rows() const {
    std::vector<SearchEngine> rows = rows_;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i)))
            rows[i].selected = item->checkState(NameColumn) == Qt::Checked ? 1 : 0;
    return rows;
}

// With no current item the index is -1. An item can stay current after it has been deselected, so
// the selection is tested as well.
std::optional<std::size_t> SearchEngineDialog::Current() const {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || !list_->currentItem()->isSelected()) return std::nullopt;
    return static_cast<std::size_t>(row);
}

EngineEdit SearchEngineDialog::Edits() const {
    return {ToBytes(name_->text()), ToBytes(url_->text()), ToBytes(icon_->text())};
}

// Any other value shows no message.
void SearchEngineDialog::ShowError(EngineEditError error) {
    if (error == EngineEditError::NeedsKeyword)
        MessageBoxText(this, lang_, str::SearchEngineNeedsKeyword);
    else if (error == EngineEditError::NameExists)
        MessageBoxText(this, lang_, str::NameExisted);
}

void SearchEngineDialog::OnInsert() {
    TakeChecks();
    std::size_t at = 0;
    // Works with or without a selected row and reports in `at` where the new row went. On an error
    // the tree and the edits are left alone, so the user can correct the text and try again.
    const EngineEditError error = InsertEngine(rows_, Current(), Edits(), &at);
    if (error != EngineEditError::None) {
        ShowError(error);
        return;
    }
    Fill(at);
    // Must follow Fill, which selects the new row and so loads its texts into the edits. Clearing
    // afterwards leaves them empty for the next engine.
    name_->clear();
    url_->clear();
    icon_->clear();
}

void SearchEngineDialog::OnUpdate() {
    const std::optional<std::size_t> row = Current();
    if (!row) return;
    TakeChecks();
    const EngineEditError error = UpdateEngine(rows_, *row, Edits());
    if (error != EngineEditError::None) {
        ShowError(error);
        return;
    }
    // Selecting the same row again also reloads the edits from what was stored.
    Fill(row);
}

void SearchEngineDialog::OnDelete() {
    const std::optional<std::size_t> row = Current();
    if (!row) return;
    TakeChecks();
    // With three rows, deleting row 2 leaves two and selects min(2, 1) = 1; deleting row 0 selects
    // row 0, the former row 1.
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*row));
    // The row that takes its place.
    Fill(rows_.empty() ? std::nullopt
                       : std::optional<std::size_t>(std::min(*row, rows_.size() - 1)));
}

void SearchEngineDialog::OnMove(bool up) {
    const std::optional<std::size_t> row = Current();
    if (!row) return;
    TakeChecks();
    // The tree is rebuilt only if MoveEngine gives back a row, and the selection follows the
    // engine to it, so repeated clicks keep moving the same one.
    if (const auto moved = MoveEngine(rows_, *row, up)) Fill(moved);
}

void SearchEngineDialog::OnBrowse() {
    const QString filter = ToQString(FileDialogFilter(lang_.LoadString(str::IconFilesFilter)));
    const QString file = QFileDialog::getOpenFileName(this, QString(), icon_->text(), filter);
    // The name is empty when the user cancels, and the old path stays. A chosen path goes only
    // into the edit; Insert or Update carries it into a row.
    if (!file.isEmpty()) icon_->setText(file);
}

std::optional<std::vector<SearchEngine>>
SearchEngineDialog::Ask(QWidget* parent, const Language& lang, std::vector<SearchEngine> engines) {
    // Being local, the dialog is gone when this returns, so the rows are copied out of it first.
    SearchEngineDialog dialog(parent, lang, std::move(engines));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Rows();
}

} // namespace ravelo
