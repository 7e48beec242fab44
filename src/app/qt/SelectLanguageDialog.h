#pragma once
// The select-language dialog: "Default [English]" and every Language/*.ini file with the name
// its [Information] section gives. The caller stores the choice and reloads the language.
#include "app/Language.h"

#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace ravelo {

struct LanguageChoice {
    int useLngFile = 0;  // 0 built-in texts, 1 the file below
    std::string lngFile; // the chosen row's file name ("Default [English]" for the first row)
};

struct LanguageFileEntry {
    std::string fileName; // as the folder lists it
    std::string language; // [Information] Language, at most 255 bytes
};

// At most 254 *.ini files of the folder, in the order the file system lists them.
std::vector<LanguageFileEntry> ListLanguageFiles(const std::filesystem::path& languageFolder);

class SelectLanguageDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kResourceId = 318;

    SelectLanguageDialog(QWidget* parent, const std::filesystem::path& languageFolder,
                         int useLngFile, const std::string& lngFile, const Language& lang);

    // Shows the dialog; nothing when it is cancelled or closed without a selected row.
    static std::optional<LanguageChoice> Run(QWidget* parent,
                                             const std::filesystem::path& languageFolder,
                                             int useLngFile, const std::string& lngFile,
                                             const Language& lang);

    QTreeWidget* List() const { return list_; }
    // The choice for the selected row; nothing without a selection.
    std::optional<LanguageChoice> Choice() const;

  private:
    QTreeWidget* list_ = nullptr;
};

} // namespace ravelo
