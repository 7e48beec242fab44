#pragma once
// The "Download" option page (CDownProp): the default download bits, the engine-wide animation
// and Flash switches, the download-all mode and the download manager. Translated through
// [DialogDownProp].
#include <filesystem>
#include <functional>

#include "app/qt/OptionsDialog.h"
#include "view/qt/DownloadCheckBoxes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace ravelo {

class Language;
class RegistryStore;

class CDownProp : public OptionsPage {
    Q_OBJECT
  public:
    // Control numbers of the language section.
    enum CtrlId {
        kDefaultGroup = 1200,
        kImages,
        kSounds,
        kVideos,
        kActiveX,
        kJava,
        kScripts,
        kAnimations,
        kFlash,
        kSpecialGroup,
        kDownAllLabel,
        kManagerGroup,
        kManagerLabel,
        kFileTypesLabel,
        kDownAllList,
    };

    // registry: the engine's switches (none: their boxes are disabled). managerFile:
    // DownManager.ini; managerSaved runs after it was written.
    CDownProp(const Settings& edited, RegistryStore* registry, std::filesystem::path managerFile,
              std::function<void()> managerSaved, const Language& lang, QWidget* parent = nullptr);

    void Store(Settings& edited) override;
    void Commit(Settings& current) override;

    QCheckBox* ImagesBox() const { return boxes_.images; }
    QCheckBox* ScriptsBox() const { return boxes_.scripts; }
    QCheckBox* AnimationsBox() const { return animations_; }
    QCheckBox* FlashBox() const { return flash_; }
    QComboBox* DownAllList() const { return downAll_; }
    QComboBox* ManagerList() const { return manager_; }
    QLineEdit* FileTypesEdit() const { return fileTypes_; }

  private:
    RegistryStore* registry_;
    std::filesystem::path managerFile_;
    std::function<void()> managerSaved_;
    DownloadCheckBoxes boxes_;
    QCheckBox *animations_, *flash_;
    QComboBox* downAll_ = nullptr;
    QComboBox* manager_ = nullptr;
    QLineEdit* fileTypes_ = nullptr;
};

} // namespace ravelo
