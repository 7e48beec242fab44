/*
 * Gathers what a new favorite needs: name, URL, an optional command and optional download
 * settings. It writes no file itself; the accessors turn the current state of the widgets into
 * values for the caller. The command list is built from the main menu, and each row carries its
 * command id, so the choice does not depend on the displayed text.
 */
#include "favorites/qt/AddUrlHereDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MenuResource.h"
#include "app/qt/QtText.h"
#include "app/qt/TranslateDialog.h"
#include "favorites/FavoriteOpen.h"
#include "favorites/FavoritesEdit.h"
#include "view/DownloadOptions.h"

namespace ravelo {

namespace {

// Returns the widget with its own type, so it can be numbered inside the expression that creates
// it.
template <typename W> W* Numbered(W* widget, int ctrlId) {
    widget->setProperty("ctrlId", ctrlId);
    return widget;
}

// "&Open...\tCtrl+O" -> "Open..."
QString PlainMenuText(const std::string& text) {
    // Without a tab, find gives npos and substr keeps the whole text.
    QString s = ToQString(text.substr(0, text.find('\t')));
    s.remove(QLatin1Char('&'));
    return s;
}

// Every command of the main menu, in menu order.
void AddCommands(QComboBox* box, const MenuItem& item) {
    // Submenus are walked where they occur and add no row of their own. Commands with id 0 are
    // left out because 0 stands for "no command" in this box.
    for (const MenuItem& child : item.items) {
        if (child.kind == MenuItem::Kind::Popup)
            AddCommands(box, child);
        else if (child.kind == MenuItem::Kind::Command && child.id != 0)
            box->addItem(PlainMenuText(child.text), child.id);
    }
}

} // namespace

AddUrlHereDialog::AddUrlHereDialog(const std::string& title, const std::string& url,
                                   const std::string& folder, int downloadBits,
                                   const Language& lang, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Add to Favorite"));
    name_ = new QLineEdit(ToQString(AddFavoriteInitialName(title)), this);
    url_ = new QLineEdit(ToQString(url), this);
    auto* folderText = new QLineEdit(ToQString(folder), this);
    folderText->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(Numbered(new QLabel(QStringLiteral("Name:"), this), 10), name_);
    form->addRow(Numbered(new QLabel(QStringLiteral("URL:"), this), 11), url_);
    form->addRow(Numbered(new QLabel(QStringLiteral("Folder:"), this), 12), folderText);

    auto* commandGroup = Numbered(
        new QGroupBox(QStringLiteral("Active Page and Execute Command Afte Page Complete"), this),
        13);
    command_ = new QComboBox(commandGroup);
    // Has to be the first row: AutoRunCommand treats index 0 as no choice.
    command_->addItem(QString(), 0); // none
    AddCommands(command_, MainMenu());
    (new QVBoxLayout(commandGroup))->addWidget(command_);

    special_ = Numbered(new QCheckBox(QStringLiteral("Use Special Download Control"), this), 14);
    auto* boxes = new QGroupBox(this);
    // Negative download bits are taken as 0 before the boxes are preset.
    boxes_ = DownloadCheckBoxes(boxes, {15, 16, 17, 18, 19, 20},
                                BoxesOf(downloadBits < 0 ? 0 : downloadBits));
    auto* grid = new QGridLayout(boxes);
    // Fills three columns row by row: the box with i = 4 goes to row 1, column 1.
    int i = 0;
    for (QCheckBox* box : boxes_.All())
        grid->addWidget(box, i / 3, i % 3), ++i;
    // Matches the unticked check box above; the connection reports only later changes, so the
    // starting state must be set by hand. The presets stay visible while disabled.
    boxes->setEnabled(false);
    connect(special_, &QCheckBox::toggled, boxes, &QWidget::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(commandGroup);
    layout->addWidget(special_);
    layout->addWidget(boxes);
    layout->addWidget(buttons);
    // Comes after all labels and boxes have been created, since it works on the finished dialog.
    TranslateDialog(this, "DialogAddToFav", lang);
    name_->setFocus();
    name_->selectAll();
}

std::string AddUrlHereDialog::Name() const {
    std::string name = CleanFavoriteName(ToBytes(name_->text()));
    // A QString can hold NUL characters, but a file name passed to the system would end at the
    // first one.
    std::erase(name, '\0');
    return name;
}

std::string AddUrlHereDialog::Url() const {
    return ToBytes(url_->text());
}

std::optional<int> AddUrlHereDialog::Property() const {
    // The six boxes count only while special control is ticked; their presets alone never produce
    // a value.
    if (!special_->isChecked()) return std::nullopt;
    return DefaultPropertyOf(boxes_.Checked());
}

std::optional<int> AddUrlHereDialog::AutoRunCommand() const {
    // With no current row the data is an invalid QVariant, which toInt turns into 0, so that case
    // ends as nullopt too.
    const int id = command_->currentData().toInt();
    if (command_->currentIndex() <= 0 || id == 0) return std::nullopt;
    return id;
}

} // namespace ravelo
