#pragma once
// "Add to Favorite": a favorite made in a chosen folder of the favorites menu, with an optional
// command to run once the page has loaded and optional download control of its own.
#include <QDialog>

#include <optional>
#include <string>

#include "view/qt/DownloadCheckBoxes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace ravelo {

class Language;

class AddUrlHereDialog : public QDialog {
    Q_OBJECT
  public:
    // title: the page window's fixed title or title; folder: shown relative to the favorites
    // folder; downloadBits: the view's current bits, preset in the six boxes.
    AddUrlHereDialog(const std::string& title, const std::string& url, const std::string& folder,
                     int downloadBits, const Language& lang, QWidget* parent);

    // The name as a file name ("" when none), the URL, and the values for Property and
    // AutoRunCmd (nullopt: not written).
    std::string Name() const;
    std::string Url() const;
    std::optional<int> Property() const;
    std::optional<int> AutoRunCommand() const;

  private:
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QComboBox* command_ = nullptr;
    QCheckBox* special_ = nullptr;
    DownloadCheckBoxes boxes_;
};

} // namespace ravelo
