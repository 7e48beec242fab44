#pragma once
// "URL in Group": one page of a group with its name, address, whether it opens with the group
// and its own download control. Translated through [DialogGroupUrl].
#include <QDialog>

#include <optional>

#include "groups/PageEntry.h"
#include "view/qt/DownloadCheckBoxes.h"

class QCheckBox;
class QLineEdit;

namespace ravelo {

class Language;

class GroupUrlDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kNameCtrlId = 1100, kUrlCtrlId = 1101, kOpenCtrlId = 1102,
                         kSpecialCtrlId = 1103, kImagesCtrlId = 1104, kSoundsCtrlId = 1105,
                         kVideosCtrlId = 1106, kActiveXCtrlId = 1107, kJavaCtrlId = 1108,
                         kScriptCtrlId = 1109;

    // presetBits: the six boxes' state while the entry has no bits of its own.
    GroupUrlDialog(QWidget* parent, const Language& lang, const PageEntry& entry, int presetBits);
    // Modal; the edited entry on OK (download -1 unless "Use Special Download Control" is on).
    static std::optional<PageEntry> Ask(QWidget* parent, const Language& lang,
                                        const PageEntry& entry, int presetBits);
    PageEntry Result() const;

  private:
    void UpdateBoxes();
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QCheckBox* open_ = nullptr;
    QCheckBox* special_ = nullptr;
    DownloadCheckBoxes boxes_;
};

} // namespace ravelo
