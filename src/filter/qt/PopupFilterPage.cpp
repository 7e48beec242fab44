/*
 * Shows the pop-up switches, the two pattern lists and the level slider, and carries the edits
 * back in two stages. The constructor fills the widgets from the settings and from copies of the
 * lists, so nothing outside the page changes while the user edits. Store puts the switches and the
 * slider value into the settings it is given. Commit then replaces the shared pop-up lists and
 * requests their saving. PatternListEditor is the reusable part that holds one list as rows of
 * text.
 */
#include "filter/qt/PopupFilterPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "filter/FilterList.h"
#include "urlbar/UrlForms.h"

namespace ravelo {

namespace {

// The ticks stand at 80, 100, 120, 140 and 160. The step applies to keys and page clicks; dragging
// can stop between ticks.
constexpr int kLevelMin = 80, kLevelMax = 160, kLevelStep = 20;

QString Text(const Language& lang, int id) {
    return ToQString(lang.LoadString(id));
}

// Sets the state before the caller connects any signal, so building the page does not trigger
// UpdateEnabled.
QCheckBox* Box(const Language& lang, int textId, int ctrlId, bool on, QWidget* parent) {
    auto* box = new QCheckBox(Text(lang, textId), parent);
    // The number ties the box to its entry in the language section. The CtrlId values count up
    // from 1100, so a new name put in the middle of that enum would shift all later ones.
    box->setProperty("ctrlId", ctrlId);
    box->setChecked(on);
    return box;
}

} // namespace

// ---- list editor ----

PatternListEditor::PatternListEditor(const Language& lang, const QString& name, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    list_ = new QListWidget(this);
    list_->setObjectName(name + QStringLiteral("List"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only from the buttons and the double click.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* insert = new QPushButton(Text(lang, str::ListInsert), this);
    auto* remove = new QPushButton(Text(lang, str::ListDelete), this);
    auto* edit = new QPushButton(Text(lang, str::ListEdit), this);
    insert->setObjectName(name + QStringLiteral("Insert"));
    remove->setObjectName(name + QStringLiteral("Delete"));
    edit->setObjectName(name + QStringLiteral("Edit"));
    // Push buttons inside a dialog are auto-default unless told otherwise, and Enter could then
    // press one of them instead of the dialog's own default button.
    for (QPushButton* b : {insert, remove, edit})
        b->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(insert);
    buttons->addWidget(remove);
    buttons->addWidget(edit);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(list_, 1);
    row->addLayout(buttons);
    connect(insert, &QPushButton::clicked, this, &PatternListEditor::Insert);
    connect(remove, &QPushButton::clicked, this, &PatternListEditor::Delete);
    connect(edit, &QPushButton::clicked, this, &PatternListEditor::Edit);
    // The double click has already selected the row, so Edit finds it through the selection.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Edit(); });
}

// Replaces all rows; clear() deletes the old items, and each new one belongs to the list widget
// through its constructor.
void PatternListEditor::SetItems(const std::vector<std::string>& items) {
    list_->clear();
    for (const std::string& item : items) {
        auto* entry = new QListWidgetItem(ToQString(item), list_);
        // Items of a list widget are not editable by default, and editItem would open no editor
        // without this flag.
        entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    }
}

// Returns the rows from top to bottom as they stand, with duplicates and empty texts included.
std::vector<std::string> PatternListEditor::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < list_->count(); ++i)
        items.push_back(ToBytes(list_->item(i)->text()));
    return items;
}

// Appends at the end, whatever row is selected, and opens the editor on the new row. Leaving the
// editor with Escape keeps the row with its starting text.
void PatternListEditor::Insert() {
    auto* entry = new QListWidgetItem(QStringLiteral("http://www."), list_);
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    list_->setFocus();
    // Making the row current also selects it, so a following Delete or Edit acts on it.
    list_->setCurrentItem(entry);
    list_->scrollToItem(entry);
    list_->editItem(entry);
}

void PatternListEditor::Delete() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = list_->row(selected.front());
    // takeItem removes the row and gives up ownership, so the item has to be deleted here.
    delete list_->takeItem(row);
    if (list_->count() == 0) return;
    // Keeps a row selected so that Delete can be pressed repeatedly. With three rows, deleting row
    // 0 selects the new row 0, while deleting row 2 leaves two rows and selects row 1.
    list_->setCurrentRow(row < list_->count() ? row : list_->count() - 1);
}

void PatternListEditor::Edit() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    list_->setFocus();
    list_->editItem(selected.front());
}

// ---- the page ----

CPopupDlg::CPopupDlg(const Settings& settings, FilterLists& lists, std::filesystem::path filterFile,
                     const Language& lang, QWidget* parent)
    : OptionsPage(parent), lists_(lists), filterFile_(std::move(filterFile)) {
    setObjectName(QStringLiteral("PopupFilterPage"));
    killPop_ = Box(lang, str::EnableFilterPopupBox, kKillPop, settings.KillPop != 0, this);
    killAuto_ =
        Box(lang, str::EnableFilterAutoPopupBox, kKillAutoWin, settings.KillAutoWin != 0, this);
    killDup_ =
        Box(lang, str::EnableFilterDuplicatePopupBox, kKillDupWin, settings.KillDupWin != 0, this);
    killList_ =
        Box(lang, str::EnableFilterListPopupBox, kKillListWin, settings.KillListWin != 0, this);
    filter_ = new PatternListEditor(lang, QStringLiteral("PopFilter"), this);
    // The editor gets its own copies of the patterns; the shared lists stay as they are until
    // Commit.
    filter_->SetItems(lists.popFilter);
    auto* unLabel = new QLabel(Text(lang, str::UnFilterListPopupLabel), this);
    unLabel->setProperty("ctrlId", kUnFilterLabel);
    exceptions_ = new PatternListEditor(lang, QStringLiteral("PopUnFilter"), this);
    exceptions_->SetItems(lists.popUnFilter);
    notConfirm_ =
        Box(lang, str::NotConfirmPopupBox, kNotConfirm, settings.NotConfirmPopupFilter != 0, this);
    playSound_ =
        Box(lang, str::PlayPopupSoundBox, kPlaySound, settings.PlayPopupFilterSound != 0, this);
    filterRefresh_ =
        Box(lang, str::FilterRefreshBox, kFilterRefresh, settings.FilterRefresh != 0, this);
    notFilterClick_ = Box(lang, str::NotFilterClickDialogBox, kNotFilterClickDialog,
                          settings.NotFilterClickDialog != 0, this);

    auto* levelLabel = new QLabel(Text(lang, str::AutoPopupLevelLabel), this);
    levelLabel->setProperty("ctrlId", kLevelLabel);
    level_ = new QSlider(Qt::Vertical, this);
    level_->setObjectName(QStringLiteral("PopupLevel"));
    // The range must come before the value: a new slider ends at 99 and would cut a value of 120
    // down to that.
    level_->setRange(kLevelMin, kLevelMax);
    level_->setSingleStep(kLevelStep);
    level_->setPageStep(kLevelStep);
    level_->setTickInterval(kLevelStep);
    level_->setTickPosition(QSlider::TicksRight);
    // Strict at the top.
    level_->setInvertedAppearance(true);
    // With the appearance inverted, the minimum of 80 is at the top. Inverting the controls as
    // well makes the Up key lower the value, so the handle still moves upwards.
    level_->setInvertedControls(true);
    // A stored value outside the range is clamped, for example 200 to 160, and Store later writes
    // the clamped number back.
    level_->setValue(settings.PopupBound);
    auto* marks = new QVBoxLayout;
    const std::pair<int, int> names[] = {
        {str::LevelStrict, kStrict}, {str::LevelNormal, kNormal}, {str::LevelLoose, kLoose}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* mark = new QLabel(Text(lang, names[i].first), this);
        mark->setProperty("ctrlId", names[i].second);
        marks->addWidget(mark);
        // Stretch goes between the labels but not after the last, which spreads them over the
        // slider's height: strict at the top, normal in the middle, loose at the bottom.
        if (i < 2) marks->addStretch(1);
    }
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(level_);
    levelRow->addLayout(marks);
    auto* levelColumn = new QVBoxLayout;
    levelColumn->addWidget(levelLabel);
    levelColumn->addLayout(levelRow, 1);

    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(20, 0, 0, 0);
    indented->addWidget(killAuto_);
    indented->addWidget(killDup_);
    indented->addWidget(killList_);
    auto* left = new QVBoxLayout;
    left->addWidget(killPop_);
    left->addLayout(indented);
    left->addWidget(filter_, 1);
    left->addWidget(unLabel);
    left->addWidget(exceptions_, 1);
    left->addWidget(notConfirm_);
    left->addWidget(playSound_);
    left->addWidget(filterRefresh_);
    left->addWidget(notFilterClick_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(levelColumn);

    connect(killPop_, &QCheckBox::toggled, this, &CPopupDlg::UpdateEnabled);
    connect(killList_, &QCheckBox::toggled, this, &CPopupDlg::UpdateEnabled);
    // Runs after all children exist and carry their control numbers.
    TranslateDialog(this, "DialogPopupFilter", lang);
    // The boxes got their states before the signals were connected, so the first enabling has to
    // be done by hand.
    UpdateEnabled();
}

// Greying a box does not clear it. The two editors follow the check mark of killList_ alone, so
// they stay usable when killPop_ is off and killList_ is still ticked.
void CPopupDlg::UpdateEnabled() {
    const bool pop = killPop_->isChecked();
    for (QCheckBox* box : {killAuto_, killDup_, killList_})
        box->setEnabled(pop);
    const bool list = killList_->isChecked();
    filter_->setEnabled(list);
    exceptions_->setEnabled(list);
}

// Disabled boxes are stored too, so switching KillPop off does not lose the choices beneath it.
void CPopupDlg::Store(Settings& settings) {
    settings.KillPop = killPop_->isChecked() ? 1 : 0;
    settings.KillAutoWin = killAuto_->isChecked() ? 1 : 0;
    settings.KillDupWin = killDup_->isChecked() ? 1 : 0;
    settings.KillListWin = killList_->isChecked() ? 1 : 0;
    settings.NotConfirmPopupFilter = notConfirm_->isChecked() ? 1 : 0;
    settings.PlayPopupFilterSound = playSound_->isChecked() ? 1 : 0;
    settings.FilterRefresh = filterRefresh_->isChecked() ? 1 : 0;
    settings.NotFilterClickDialog = notFilterClick_->isChecked() ? 1 : 0;
    settings.PopupBound = level_->value();
}

// Both lists are replaced as a whole, so rows deleted on the page disappear from memory too. The
// content tables need no rebuild, since they are made from the two URL lists only.
void CPopupDlg::Commit(Settings&) {
    // Takes the rows by value and changes its own copy, so the texts shown in the editors stay as
    // typed. The patterns get the same normalisation that FindDuplicateTab applies to a URL.
    const auto normalised = [](std::vector<std::string> items) {
        for (std::string& item : items)
            item = NormalizeForCompare(item);
        return items;
    };
    lists_.popFilter = normalised(filter_->Items());
    lists_.popUnFilter = normalised(exceptions_->Items());
    // Must follow both assignments, because Save writes from a copy of the lists. With an empty
    // path the new lists last only as long as the program runs.
    if (!filterFile_.empty()) lists_.Save(FilterLists::kPopupKind, filterFile_);
}

} // namespace ravelo
