/*
 * Creates the six download check boxes from a set of flags and reads their state back into one;
 * the parent widget owns the boxes, and the struct merely points to them.
 */
#include "view/qt/DownloadCheckBoxes.h"

#include <QCheckBox>

namespace ravelo {

namespace {

// The number is kept as a dynamic property, so code holding just the widget can read it back.
QCheckBox* Box(const char* text, int ctrlId, bool on, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setProperty("ctrlId", ctrlId);
    box->setChecked(on);
    return box;
}

} // namespace

DownloadCheckBoxes::DownloadCheckBoxes(QWidget* parent, const std::array<int, 6>& ctrlIds,
                                       const DownloadBoxes& checked)
    : images(Box("Show Images", ctrlIds[0], checked.images, parent)),
      sounds(Box("Play Sounds", ctrlIds[1], checked.sounds, parent)),
      videos(Box("Play Videos", ctrlIds[2], checked.videos, parent)),
      activeX(Box("Enable ActiveX", ctrlIds[3], checked.activeX, parent)),
      java(Box("Enable Java", ctrlIds[4], checked.java, parent)),
      scripts(Box("Enable Script", ctrlIds[5], checked.scripts, parent)) {}

// Needs boxes made by the other constructor: a default-constructed object holds null pointers.
DownloadBoxes DownloadCheckBoxes::Checked() const {
    DownloadBoxes b;
    b.images = images->isChecked();
    b.sounds = sounds->isChecked();
    b.videos = videos->isChecked();
    b.activeX = activeX->isChecked();
    b.java = java->isChecked();
    b.scripts = scripts->isChecked();
    return b;
}

} // namespace ravelo
