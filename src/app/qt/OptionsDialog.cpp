/*
 * Lets pages edit a copy of the settings and brings the copy into the live object only on OK;
 * Cancel simply drops it. The list rows, the stack and pages_ are filled in step, so one index
 * means the same page in all three, and both switching and ShowPage depend on that.
 */
#include "app/qt/OptionsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "base/IniFile.h"

namespace ravelo {

void OptionPages::Add(OptionPageEntry entry) {
    // upper_bound finds the place after equal orders: with 10, 20, 20, 30 present, a new 20 goes
    // in at index 3.
    const auto at =
        std::upper_bound(entries_.begin(), entries_.end(), entry.order,
                         [](int order, const OptionPageEntry& e) { return order < e.order; });
    entries_.insert(at, std::move(entry));
}

OptionsDialog::OptionsDialog(Settings& current, IniFile* ini, const Language& lang,
                             const OptionPages& pages, QWidget* parent)
    : QDialog(parent), current_(current), ini_(ini), edited_(current) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(ToQString(lang.LoadString(str::OptionsCaption)));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("OptionPageList"));
    stack_ = new QStackedWidget(this);
    for (const OptionPageEntry& entry : pages.Entries()) {
        // Entries that yield no page are skipped before the list, the stack or pages_ is touched,
        // which keeps their indices equal.
        if (!entry.make) continue;
        // The page receives a reference to edited_, which lives as long as the dialog; the stack
        // is its parent and deletes it.
        OptionsPage* page = entry.make(edited_, stack_);
        if (!page) continue;
        pages_.emplace_back(entry.titleString, page);
        stack_->addWidget(page);
        list_->addItem(ToQString(lang.LoadString(entry.titleString)));
    }
    // As wide as the longest page name, within reason.
    list_->setFixedWidth(
        std::clamp(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 12, 100, 220));
    connect(list_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
    if (!pages_.empty()) list_->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The pointer names QDialog's function, but the call is virtual and reaches the override
    // below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(list_);
    row->addWidget(stack_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    TranslateDialog(this, "DialogOptions", lang);
    // Never larger than the screen it opens on: OK and Cancel must stay reachable.
    if (const QScreen* shown = parent ? parent->screen() : screen()) {
        // Nine tenths of the free area: 1920 x 1080 allows 1728 x 972. Width and height are
        // limited separately.
        const QSize room = shown->availableGeometry().size() * 9 / 10;
        resize(sizeHint().boundedTo(room));
    }
}

OptionsPage* OptionsDialog::Page(int titleString) const {
    for (const auto& [title, page] : pages_)
        if (title == titleString) return page;
    return nullptr;
}

// An unknown title leaves the current page as it is.
void OptionsDialog::ShowPage(int titleString) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].first == titleString) list_->setCurrentRow(static_cast<int>(i));
}

void OptionsDialog::accept() {
    // All pages store before anything is applied, so current_ receives the values of every page
    // together.
    for (const auto& [title, page] : pages_)
        page->Store(edited_);
    if (ini_) {
        ApplyOptionsDialog(current_, edited_, *ini_);
    } else {
        // Nothing is written on this path, so the settings are marked dirty.
        current_ = edited_;
        current_.MarkDirty();
    }
    for (const auto& [title, page] : pages_)
        page->Commit(current_);
    // The engine's script debugger follows Silent whenever a page changed it.
    current_.SyncScriptDebugger();
    // Sent while the dialog is still open, so receivers see the new settings before exec returns.
    emit applied();
    QDialog::accept();
}

} // namespace ravelo
