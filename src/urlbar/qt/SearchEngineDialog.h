#pragma once
// The search-engine editor: the engine list with check boxes, edits for name, URL and icon, and
// the buttons that insert, update, delete and move rows.
#include <QDialog>
#include <optional>
#include <vector>

#include "urlbar/SearchEngines.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace ravelo {

class Language;

class SearchEngineDialog : public QDialog {
    Q_OBJECT
  public:
    SearchEngineDialog(QWidget* parent, const Language& lang, std::vector<SearchEngine> engines);

    // The rows in order with their check boxes as `selected`.
    std::vector<SearchEngine> Rows() const;
    QTreeWidget* List() const { return list_; }

    // Shows the dialog; the edited list on OK.
    static std::optional<std::vector<SearchEngine>> Ask(QWidget* parent, const Language& lang,
                                                        std::vector<SearchEngine> engines);

  private:
    void Fill(std::optional<std::size_t> select);
    void TakeChecks();
    std::optional<std::size_t> Current() const;
    EngineEdit Edits() const;
    void ShowError(EngineEditError error);
    void OnInsert();
    void OnUpdate();
    void OnDelete();
    void OnMove(bool up);
    void OnBrowse();

    const Language& lang_;
    std::vector<SearchEngine> rows_;
    QTreeWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QLineEdit* icon_ = nullptr;
};

} // namespace ravelo
