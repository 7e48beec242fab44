#pragma once
// The tab strip's 16x16 images: the fixed state images 0 to 10 from the skin's "TaskBar.bmp"
// or the built-in ones, then site icons from 11 on; and the main window's 8-frame animation
// from "MainAnimIcon.bmp". A skin file that is missing or unusable never stops the strip.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVector>

namespace ravelo {

class TabImages {
  public:
    static constexpr int kSize = 16;
    static constexpr int kFixedCount = 11; // 0 page ... 10 marked
    static constexpr int kAnimFrames = 8;
    static constexpr int kMaxSiteIcons = 4096;
    enum Fixed {
        Page = 0,
        Loading1 = 1,
        Loading2 = 2,
        Loading3 = 3,
        Locked = 4,
        Unread = 5,
        Protected = 6,
        Saved = 7,
        Close = 8,
        Read = 9,
        Marked = 10,
    };

    TabImages(); // the built-in fixed images, no site icons

    // Replaces the fixed images by the skin's "TaskBar.bmp" (<skinFolder>/<skinName>/, else
    // <skinFolder>/default/): a strip of 11 or more gives its first 11; exactly 8 gives 0 to 7
    // with the built-in 8 to 10; any other count (a missing or broken file) gives the built-in
    // 11. Site icons are kept. Returns how many images came from the file.
    int LoadSkin(const QString& skinFolder, const QString& skinName);

    int Count() const { return static_cast<int>(images_.size()); }
    // The image at `index`; a null pixmap for -1 and for indices out of range.
    QPixmap Image(int index) const;
    // Appends a site icon at 16x16; returns its index (11 or above), -1 for a null icon or when
    // the list is full.
    int AddSiteIcon(const QIcon& icon);

    static QPixmap BuiltInImage(int index);     // 0 .. 10
    static QPixmap BuiltInAnimFrame(int frame); // 0 .. 7

    // The 8 frames of "MainAnimIcon.bmp", looked up like "TaskBar.bmp"; the built-in frames when
    // the file has fewer than 8.
    static QVector<QPixmap> LoadAnimFrames(const QString& skinFolder, const QString& skinName);

    // The file in <skinFolder>/<skinName>/, else in <skinFolder>/default/; empty when in neither.
    static QString FindSkinFile(const QString& skinFolder, const QString& skinName,
                                const QString& fileName);
    // The whole 16x16 images of a strip, magenta made transparent, at most `maxImages`; none when
    // the file cannot be read or is not 16 pixels high.
    static QVector<QPixmap> LoadStrip(const QString& path, int maxImages);

  private:
    QVector<QPixmap> images_;
};

} // namespace ravelo
