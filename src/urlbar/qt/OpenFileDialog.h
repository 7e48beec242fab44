#pragma once
// The "Open File" dialog: an address (typed, chosen from the typed history or found with the
// file browser), "Open In New Window" and "Direct Open Local File". Translated through
// [DialogOpenFile].
#include "app/Language.h"

#include <QDialog>
#include <QIcon>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace ravelo {

class OpenFileDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kAddressCtrlId = 1082;
    static constexpr int kOpenInNewCtrlId = 1222;
    static constexpr int kDirectOpenCtrlId = 1223;
    static constexpr int kBrowseCtrlId = 1081;

    struct Choice {
        std::string address; // as typed or chosen, blanks around it removed
        bool openInNew = false;
        bool directOpen = false;
    };

    // history: the typed URLs, newest first; image: shown on each of them (none: no images).
    OpenFileDialog(QWidget* parent, const Language& lang, const std::vector<std::string>& history,
                   const QIcon& image, bool openInNew, bool directOpen);

    // With directOpen the file browser opens as soon as the dialog shows. The choice on OK,
    // nothing on Cancel.
    static std::optional<Choice> Ask(QWidget* parent, const Language& lang,
                                     const std::vector<std::string>& history, const QIcon& image,
                                     bool openInNew, bool directOpen);

    Choice Result() const;
    QComboBox* Address() const { return address_; }
    QCheckBox* OpenInNewBox() const { return openInNew_; }
    QCheckBox* DirectOpenBox() const { return directOpen_; }
    QPushButton* BrowseButton() const { return browse_; }
    // The filter the file browser offers.
    QString BrowseFilter() const { return filter_; }

    // The file browser: the chosen path becomes the address; with "Direct Open Local File"
    // ticked and an address the dialog closes as with OK.
    void Browse();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* label_ = nullptr;
    QComboBox* address_ = nullptr;
    QCheckBox* openInNew_ = nullptr;
    QCheckBox* directOpen_ = nullptr;
    QPushButton* browse_ = nullptr;
    QString filter_;
    QString caption_;
    bool browseAtShow_ = false;
};

} // namespace ravelo
