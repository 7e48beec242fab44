#pragma once
// The options dialog: a list of option pages on the left, the chosen page on the right, OK and
// Cancel. Pages join by registration: whoever owns a page adds an OptionPageEntry to the main
// window's OptionPages, and every dialog opened afterwards makes that page.
//
// A page edits the dialog's copy of the settings. On OK every page stores its values in that
// copy, the changed options are written at once (ApplyOptionsDialog), and then every page
// commits what it keeps elsewhere (registry values, its own files).
#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/Settings.h"

class QListWidget;
class QStackedWidget;

namespace ravelo {

class IniFile;
class Language;

class OptionsPage : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    // OK: the page's values into the dialog's copy of the settings.
    virtual void Store(Settings& edited) = 0;
    // After the changed options were written: what the page keeps outside Ravelo.ini.
    virtual void Commit(Settings& current) { (void)current; }
};

struct OptionPageEntry {
    int order = 0;       // lower first in the list
    int titleString = 0; // the page's name in the list (a string-table number)
    // Makes the page for a dialog; edited is the dialog's copy of the settings.
    std::function<OptionsPage*(const Settings& edited, QWidget* parent)> make;
};

class OptionPages {
  public:
    void Add(OptionPageEntry entry);
    // In list order (equal orders keep the order of registration).
    const std::vector<OptionPageEntry>& Entries() const { return entries_; }

  private:
    std::vector<OptionPageEntry> entries_;
};

class OptionsDialog : public QDialog {
    Q_OBJECT
  public:
    // ini: Ravelo.ini, where the changed options are written (none: they are only stored).
    OptionsDialog(Settings& current, IniFile* ini, const Language& lang, const OptionPages& pages,
                  QWidget* parent = nullptr);

    // The page made for the entry with that title, or nullptr.
    OptionsPage* Page(int titleString) const;
    // Shows the page with that title.
    void ShowPage(int titleString);
    const Settings& Edited() const { return edited_; }

    void accept() override;

  signals:
    // OK went through: the options are stored and written.
    void applied();

  private:
    Settings& current_;
    IniFile* ini_;
    Settings edited_;
    QListWidget* list_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::vector<std::pair<int, OptionsPage*>> pages_;
};

} // namespace ravelo
