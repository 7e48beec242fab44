/*
 * Shows four lists of pages behind a tab bar and acts on their rows. Switching tabs refills the
 * single list widget from a session file or from the main frame's current state, and from then on
 * the widget itself holds the data: buttons, double clicks and OK read rows back out of its items.
 * Edits and deletions therefore live in the widget until the next refill, and OK decides by the
 * current tab what is opened or stored. The frame does the actual work on windows, tabs and the
 * closed-page ring.
 */
#include "session/qt/PageManagerDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/CTabBar.h"
#include "frame/qt/TabImages.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace {

// Values a row needs but does not show as text; they travel in column 0 of the item, where AddRow
// puts them and RowOf finds them again.
constexpr int kImageRole = Qt::UserRole;
constexpr int kPageRole = Qt::UserRole + 1;

// Keeps the control number in the "ctrlId" property, which Button() searches. Push buttons in a
// QDialog are auto-default unless told otherwise, so without setAutoDefault(false) Enter could
// trigger whichever of them has the focus.
QPushButton* NumberedButton(const char* text, int ctrlId, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setProperty("ctrlId", ctrlId);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// A page outside 0 to 3 falls back to the first list, so page 5 becomes 0 and the cast to
// ManagerPage in Fill always meets a known list.
PageManagerDialog::PageManagerDialog(CMainFrame& frame, Settings& settings, const Language& lang,
                                     int page, QWidget* parent)
    : QDialog(parent), frame_(frame), settings_(settings), lang_(lang),
      page_(page >= 0 && page <= 3 ? page : 0) {
    setObjectName(QStringLiteral("PageManagerDialog"));
    setWindowTitle(QStringLiteral("Page Manager"));
    setModal(true);

    tabs_ = new QTabBar(this);
    tabs_->setProperty("ctrlId", kTabs);
    tabs_->setObjectName(QStringLiteral("PageManagerTabs"));
    for (int id : {str::LastVisiting, str::LastClosed, str::CurrentVisiting, str::CurrentClosed})
        tabs_->addTab(ToQString(lang.LoadString(id)));

    list_ = new QTreeWidget(this);
    list_->setProperty("ctrlId", kList);
    list_->setObjectName(QStringLiteral("PageManagerList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels(
        {ToQString(lang.LoadString(str::TitleColumn)), ToQString(lang.LoadString(str::UrlColumn))});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setUniformRowHeights(true);
    list_->header()->setSectionsMovable(true);
    // A stretched last section would take its width from the view and override the one set for the
    // URL column below.
    list_->header()->setStretchLastSection(false);
    list_->setIconSize(QSize(TabImages::kSize, TabImages::kSize));
    // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not
    // on the list.
    list_->viewport()->installEventFilter(this);
    resize(640, 420);
    list_->setColumnWidth(0, 200);
    // Gives 410 at this size; the lower bound of 100 matters only if the numbers are changed.
    list_->setColumnWidth(1, std::max(100, 640 - 230));

    auto* buttons = new QVBoxLayout;
    const auto add = [&](const char* text, int id, void (PageManagerDialog::*run)()) {
        QPushButton* b = NumberedButton(text, id, this);
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
    };
    QPushButton* all = NumberedButton("Select &All", kSelectAll, this);
    // The handlers that need an argument are connected through lambdas; the add helper takes only
    // methods without parameters.
    connect(all, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    buttons->addWidget(all);
    QPushButton* none = NumberedButton("Select &None", kSelectNone, this);
    connect(none, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    buttons->addWidget(none);
    add("Open Current", kOpenCurrent, &PageManagerDialog::OpenCurrent);
    add("Open Selected", kOpenSelected, &PageManagerDialog::OpenSelected);
    add("Delete Current", kDeleteCurrent, &PageManagerDialog::DeleteCurrent);
    add("Delete Selected", kDeleteSelected, &PageManagerDialog::DeleteSelected);
    QPushButton* editTitle = NumberedButton("Edit &Title", kEditTitle, this);
    connect(editTitle, &QPushButton::clicked, this, [this] { Edit(false); });
    buttons->addWidget(editTitle);
    QPushButton* editUrl = NumberedButton("Edit &URL", kEditUrl, this);
    connect(editUrl, &QPushButton::clicked, this, [this] { Edit(true); });
    buttons->addWidget(editUrl);
    buttons->addStretch(1);

    offline_ = new QCheckBox(QStringLiteral("&Work Offline"), this);
    offline_->setProperty("ctrlId", kWorkOffline);
    offline_->setChecked(frame_.IsWorkingOffline());
    // The command may leave the mode as it was, so the box is set again from the frame's state.
    // Listening to clicked rather than toggled matters here: clicked is not emitted by setChecked,
    // so the correction does not run the command a second time.
    connect(offline_, &QCheckBox::clicked, this, [this] {
        frame_.Dispatcher().Execute(cmd::WorkOffline);
        offline_->setChecked(frame_.IsWorkingOffline());
    });

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(offline_);
    bottom->addStretch(1);
    bottom->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // Runs once all the controls exist, since the dialog itself is all it gets to work on.
    TranslateDialog(this, "DialogPageManager", lang);
    // The tab is chosen before currentChanged is connected, so the list is not filled here and
    // then again by the Fill at the end, which alone may check the rows.
    tabs_->setCurrentIndex(page_);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        page_ = index;
        Fill(false);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenCurrent(); });
    // Only a dialog that opens on the last session starts with checked rows, so OK reopens that
    // whole session at once. Lists reached by a tab change start unchecked.
    Fill(page_ == static_cast<int>(ManagerPage::LastVisiting));
}

// Finds push buttons only, so the number of the offline check box gives nullptr, as does any
// unknown number.
QPushButton* PageManagerDialog::Button(int ctrlId) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("ctrlId").toInt() == ctrlId) return b;
    return nullptr;
}

void PageManagerDialog::AddRow(const ManagerRow& row) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, ToQString(row.title));
    item->setText(1, ToQString(row.url));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kImageRole, row.image);
    item->setData(0, kPageRole, row.page);
    const TabImages* images = frame_.TabStrip() ? frame_.TabStrip()->Images() : nullptr;
    // A negative image number means no icon, and the frame may have no tab strip or images; the
    // row is then added without one.
    if (images && row.image >= 0) item->setIcon(0, QIcon(images->Image(row.image)));
}

// Rebuilds the list from its source for page_, so edits, deletions and check marks made before a
// tab change are gone. The two "last" lists are read from their files each time, the two "current"
// ones from the running frame.
void PageManagerDialog::Fill(bool checkAll) {
    // Deletes the items, so no QTreeWidgetItem pointer may be kept across a call of Fill.
    list_->clear();
    std::vector<ManagerRow> rows;
    const std::filesystem::path& folder = frame_.SessionFolder();
    switch (static_cast<ManagerPage>(page_)) {
    case ManagerPage::LastVisiting:
        rows = LastVisitingRows(IniFile(folder / kLastVisitFile));
        break;
    case ManagerPage::LastClosed:
        rows = LastClosedRows(IniFile(folder / kLastCloseFile));
        break;
    case ManagerPage::CurrentVisiting:
        rows = CurrentVisitingRows(frame_.OpenTabs());
        break;
    case ManagerPage::CurrentClosed:
        rows = CurrentClosedRows(frame_.Closed());
        break;
    }
    for (ManagerRow& row : rows) {
        row.checked = checkAll;
        AddRow(row);
    }
}

std::vector<ManagerRow> PageManagerDialog::Rows() const {
    std::vector<ManagerRow> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        rows.push_back(RowOf(list_->topLevelItem(i)));
    return rows;
}

// The reverse of AddRow: a title or URL changed by Edit comes back changed, while image and page
// number come back as they were stored.
ManagerRow PageManagerDialog::RowOf(const QTreeWidgetItem* item) const {
    ManagerRow row;
    row.title = ToBytes(item->text(0));
    row.url = ToBytes(item->text(1));
    row.image = item->data(0, kImageRole).toInt();
    row.page = item->data(0, kPageRole).toUInt();
    row.checked = item->checkState(0) == Qt::Checked;
    return row;
}

// Goes by the selection and not by the focus item. Single selection mode means there is at most
// one entry; with none the callers do nothing.
QTreeWidgetItem* PageManagerDialog::CurrentItem() const {
    const auto selected = list_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void PageManagerDialog::SetAllChecked(bool on) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        list_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Opens the row in a new window: create it, give it a tab, navigate, then lock it if the row asks
// for that. When no window can be made the row is skipped.
void PageManagerDialog::OpenRow(const ManagerRow& row) {
    CChildFrame* window =
        frame_.OpenPage(CMainFrame::CreateOnly, CMainFrame::HomeKind, {}, nullptr, false);
    if (!window) return;
    // The tab goes where NewSequence says now, not when the page first navigates.
    frame_.AddPageTab(window);
    window->View()->Navigate(ToQString(row.url));
    if (OpensLocked(row)) frame_.LockPage(window);
}

void PageManagerDialog::OpenChecked() {
    const int saved = settings_.NewSequence;
    settings_.NewSequence = 0; // new tabs at the end, in the order of the rows
    // Rows() returns copies, so the loop does not depend on the list widget while pages are being
    // opened.
    for (const ManagerRow& row : Rows())
        if (row.checked) OpenRow(row);
    // The user's own setting comes back after the last row; it is changed only for the length of
    // this loop.
    settings_.NewSequence = saved;
}

void PageManagerDialog::OpenCurrent() {
    const QTreeWidgetItem* item = CurrentItem();
    if (!item) return;
    const ManagerRow row = RowOf(item);
    // These rows stand for windows that are already open, so the tab is brought forward instead of
    // loading the page twice. If the window has closed meanwhile, nothing happens.
    if (page_ == static_cast<int>(ManagerPage::CurrentVisiting)) {
        if (CChildFrame* window = frame_.PageWindow(row.page))
            frame_.SelectTab(frame_.FindTab(window));
        return;
    }
    OpenRow(row);
}

void PageManagerDialog::OpenSelected() {
    if (page_ == static_cast<int>(ManagerPage::CurrentVisiting)) return;
    OpenChecked();
    // Closes through reject because accept would open the checked rows a second time. It also
    // means that changes to the closed-page list are not written to the ring on this path.
    reject();
}

// Leaves the window alone when it no longer exists, is locked or is already closing. Callers must
// read the row before they delete its item.
void PageManagerDialog::CloseRowWindow(const ManagerRow& row) {
    CChildFrame* window = frame_.PageWindow(row.page);
    if (!window || frame_.IsLocked(window) || window->View()->Core().closing()) return;
    frame_.ClosePage(window);
}

void PageManagerDialog::DeleteCurrent() {
    QTreeWidgetItem* item = CurrentItem();
    if (!item) return;
    if (page_ == static_cast<int>(ManagerPage::CurrentVisiting)) CloseRowWindow(RowOf(item));
    const int index = list_->indexOfTopLevelItem(item);
    delete item;
    const int count = list_->topLevelItemCount();
    if (count > 0) {
        // The row that moved up into the gap is selected, or the new last one: deleting index 4 of
        // 5 rows leaves 4, and min(4, 3) selects index 3. Pressing the button repeatedly thus
        // works down the list.
        QTreeWidgetItem* next = list_->topLevelItem(std::min(index, count - 1));
        next->setSelected(true);
        list_->setCurrentItem(next);
        list_->scrollToItem(next);
    }
    list_->setFocus();
}

void PageManagerDialog::DeleteSelected() {
    if (list_->topLevelItemCount() == 0) return;
    const bool windows = page_ == static_cast<int>(ManagerPage::CurrentVisiting);
    // Runs from the end so that deleting an item does not shift the rows still to be visited.
    for (int i = list_->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        if (windows) CloseRowWindow(RowOf(item));
        delete item;
    }
}

// Changes the cell only; when the prompt returns no text the cell stays as it was. A changed URL
// is what OpenRow navigates to, and changed rows reach the ring when OK is pressed on that tab.
void PageManagerDialog::Edit(bool url) {
    QTreeWidgetItem* item = CurrentItem();
    if (!item) return;
    const int column = url ? 1 : 0;
    const auto text = InputTextDialog::Ask(this, lang_, url ? str::InputUrl : str::InputTitle,
                                           ToBytes(item->text(column)));
    if (text) item->setText(column, ToQString(*text));
}

bool PageManagerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex at = list_->indexAt(mouse->position().toPoint());
            if (QTreeWidgetItem* item = list_->itemFromIndex(at)) {
                // Edit works on the selected row, so the row under the mouse is selected first.
                list_->setCurrentItem(item);
                item->setSelected(true);
            }
            // Asks the header for the column because the user can drag the sections: the URL
            // column keeps logical index 1 wherever it is shown. A click below the last row edits
            // the title of the selected row, if there is one.
            Edit(at.isValid() && list_->header()->logicalIndexAt(mouse->position().toPoint()) == 1);
            // The view must not see this event, or its own double-click signal could go on to
            // OpenCurrent.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PageManagerDialog::accept() {
    const auto page = static_cast<ManagerPage>(page_);
    // The open windows need no reopening; for that list OK saves the session instead.
    if (page != ManagerPage::CurrentVisiting) OpenChecked();
    if (page == ManagerPage::CurrentVisiting) frame_.SaveSession(true);
    if (page == ManagerPage::CurrentClosed) {
        ClosedPages& ring = frame_.ClosedRing();
        // Hands over all remaining rows, checked or not, so deletions and edits take effect here.
        // The menu is rebuilt afterwards because it has to show the new ring.
        ReplaceRing(ring, Rows());
        frame_.RebuildUndoCloseMenu();
    }
    QDialog::accept();
}

} // namespace ravelo
