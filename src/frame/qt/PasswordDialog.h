#pragma once
// "Input Password": a masked field, "Please Enter the Password:" and "Remember the Password",
// pre-filled from what the session remembers. Translated through [DialogPassword]. The typed
// text is handed back once and the field's buffer is wiped after it.
#include "app/Language.h"

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace ravelo {

class PasswordDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLabelCtrlId = 1001;
    static constexpr int kRememberCtrlId = 1003;

    // What OK gives. The password is wiped when the result goes away.
    struct Result {
        std::string password;
        bool remember = false;

        Result() = default;
        Result(std::string pw, bool keep) : password(std::move(pw)), remember(keep) {}
        Result(Result&& other) noexcept;
        Result& operator=(Result&& other) noexcept;
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        ~Result();
    };

    PasswordDialog(QWidget* parent, const Language& lang, std::string_view prefill, bool remember);
    ~PasswordDialog() override;

    // Shows the dialog modally; nothing on Cancel or Escape. An empty password is returned as
    // typed: what it means is the caller's rule.
    static std::optional<Result> Ask(QWidget* parent, const Language& lang,
                                     std::string_view prefill, bool remember);

    QLineEdit* PasswordEdit() const { return edit_; }
    QCheckBox* RememberBox() const { return remember_; }

    // The field's text and the box; the field is emptied and its buffer wiped.
    Result TakeResult();

  private:
    void WipeField();

    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QCheckBox* remember_ = nullptr;
};

} // namespace ravelo
