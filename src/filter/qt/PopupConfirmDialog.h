#pragma once
// "Confirm Filter Auto Popup Ad Window": the URL of a window about to be refused, in a field the
// user may edit into a pattern, with "Add to Filter List" and "Don't show the dialog again".
// Translated through [DialogPopupConfirm].
#include <QDialog>

#include <string>

#include "filter/PopupBlocker.h"

class QCheckBox;
class QLineEdit;

namespace ravelo {

class Language;

class PopupConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLabelCtrlId = 1001;
    static constexpr int kAddCtrlId = 1093;
    static constexpr int kDontShowCtrlId = 1094;

    PopupConfirmDialog(QWidget* parent, const Language& lang, const std::string& url);

    // Modal; Cancel and Escape answer ok = false.
    static PopupShell::Confirmation Ask(QWidget* parent, const Language& lang,
                                        const std::string& url);

    QLineEdit* UrlEdit() const { return edit_; }
    QCheckBox* AddBox() const { return add_; }
    QCheckBox* DontShowBox() const { return dontShow_; }
    PopupShell::Confirmation Result() const;

  private:
    QLineEdit* edit_ = nullptr;
    QCheckBox* add_ = nullptr;
    QCheckBox* dontShow_ = nullptr;
};

} // namespace ravelo
