#pragma once
// The six download boxes ("Show Images" ... "Enable Script") that the Download page, "Add URL
// Here" and "URL in Group" show, each dialog with its own control numbers so that its language
// section names them. The caller lays them out.
#include <array>

#include "view/DownloadOptions.h"

class QCheckBox;
class QWidget;

namespace ravelo {

struct DownloadCheckBoxes {
    DownloadCheckBoxes() = default;
    // ctrlIds in the boxes' order: images, sounds, videos, ActiveX, Java, scripts.
    DownloadCheckBoxes(QWidget* parent, const std::array<int, 6>& ctrlIds,
                       const DownloadBoxes& checked);
    std::array<QCheckBox*, 6> All() const { return {images, sounds, videos, activeX, java, scripts}; }
    DownloadBoxes Checked() const;

    QCheckBox *images = nullptr, *sounds = nullptr, *videos = nullptr;
    QCheckBox *activeX = nullptr, *java = nullptr, *scripts = nullptr;
};

} // namespace ravelo
