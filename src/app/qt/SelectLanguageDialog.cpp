/*
 * Shows the .ini language files of one folder in a modal list and turns the selected row into a
 * language choice. The constructor fills the list from ListLanguageFiles, after a default entry
 * that takes row 0, and Choice later reads the selection back. Run ties both together for callers.
 * Choice recognises the default by its position alone, so sorting the list or inserting a row
 * above it would change what a selection means.
 */
#include "app/qt/SelectLanguageDialog.h"

#include "base/AsciiText.h"

#include "app/StringTable.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace ravelo {

namespace {

constexpr std::size_t kMaxFiles = 254;
constexpr int kListCtrlId = 1258;
constexpr int kFileNameColumnWidth = 110;
constexpr int kLanguageColumnWidth = 100;

// The extension includes its dot and case is ignored, so "German.INI" passes, while a file named
// just ".ini" has an empty extension and is left out.
bool HasIniExtension(const std::filesystem::path& p) {
    return EqualNoCase(p.extension().string(), ".ini");
}

} // namespace

// Throws no filesystem error for a missing or unreadable folder: the result is then empty, or
// holds what was read before the failure. Entries come in directory order, which is unspecified.
std::vector<LanguageFileEntry> ListLanguageFiles(const std::filesystem::path& languageFolder) {
    std::vector<LanguageFileEntry> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(languageFolder, ec), end;
    for (; !ec && it != end && out.size() < kMaxFiles; it.increment(ec)) {
        // Kept apart from ec, so a file whose type cannot be read is skipped without ending the
        // whole scan.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc) || !HasIniExtension(it->path())) continue;
        LanguageFileEntry entry;
        entry.fileName = it->path().filename().string();
        Language file;
        int use = 1;
        // A file that fails to load stays in the list, with an empty language column.
        if (file.LoadLanguage(it->path(), use))
            entry.language = file.LookupText("Information", "Language", nullptr, 256);
        out.push_back(std::move(entry));
    }
    return out;
}

SelectLanguageDialog::SelectLanguageDialog(QWidget* parent,
                                           const std::filesystem::path& languageFolder,
                                           int useLngFile, const std::string& lngFile,
                                           const Language& lang)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Language"));
    list_ = new QTreeWidget(this);
    list_->setProperty("ctrlId", kListCtrlId);
    list_->setColumnCount(2);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({ToQString(lang.LoadString(str::FileNameColumn)),
                            ToQString(lang.LoadString(str::LanguageColumn))});
    // Fixed widths: a stretched last section would widen "Language" to fill the list.
    list_->header()->setStretchLastSection(false);
    list_->header()->resizeSection(0, kFileNameColumnWidth);
    list_->header()->resizeSection(1, kLanguageColumnWidth);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    TranslateDialog(this, "DialogSelectLang", lang);

    auto* first = new QTreeWidgetItem(list_);
    first->setText(0, ToQString(lang.LoadString(str::DefaultEnglish)));
    first->setData(0, Qt::UserRole, QString());
    QTreeWidgetItem* active = first;
    for (const LanguageFileEntry& entry : ListLanguageFiles(languageFolder)) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, ToQString(entry.fileName));
        row->setText(1, ToQString(entry.language));
        row->setData(0, Qt::UserRole, ToQString(entry.fileName));
        // The name must match exactly, including case. If the saved file is no longer listed, the
        // default row stays preselected, and accepting at once yields useLngFile 0.
        if (useLngFile != 0 && entry.fileName == lngFile) active = row;
    }
    list_->setCurrentItem(active);
    active->setSelected(true);
    list_->scrollToItem(active);
}

// For row 0 the result is useLngFile 0 with the displayed default text in lngFile, which is not a
// file name; for row 2 it is 1 with that row's stored file name. Check useLngFile before using
// lngFile as a file.
std::optional<LanguageChoice> SelectLanguageDialog::Choice() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    QTreeWidgetItem* row = selected.front();
    LanguageChoice choice;
    choice.lngFile = ToBytes(row->text(0));
    choice.useLngFile = list_->indexOfTopLevelItem(row) == 0 ? 0 : 1;
    if (choice.useLngFile) choice.lngFile = ToBytes(row->data(0, Qt::UserRole).toString());
    return choice;
}

std::optional<LanguageChoice> SelectLanguageDialog::Run(QWidget* parent,
                                                        const std::filesystem::path& languageFolder,
                                                        int useLngFile, const std::string& lngFile,
                                                        const Language& lang) {
    SelectLanguageDialog dialog(parent, languageFolder, useLngFile, lngFile, lang);
    // Cancelling gives nothing, so the caller can keep its present language.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Choice();
}

} // namespace ravelo
