#pragma once
// "Add to Popup Filter": the page's URL in a field the user may edit into a pattern, and
// "Close The Page". Caption "Confirm", translated through [DialogAddToPopup].
#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;

namespace ravelo {

class Language;

class AddPopupFilterDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLabelCtrlId = 1001;
    static constexpr int kCloseCtrlId = 1095;

    struct Answer {
        std::string text; // as typed
        bool closePage = true;
    };

    AddPopupFilterDialog(QWidget* parent, const Language& lang, const std::string& url);
    // Modal; nothing on Cancel or Escape.
    static std::optional<Answer> Ask(QWidget* parent, const Language& lang, const std::string& url);

    QLineEdit* UrlEdit() const { return edit_; }
    QCheckBox* CloseBox() const { return close_; }

  private:
    QLineEdit* edit_ = nullptr;
    QCheckBox* close_ = nullptr;
};

} // namespace ravelo
