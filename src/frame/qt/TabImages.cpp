/*
 * Supplies the tab strip's images and the animation frames, from skin bitmaps where they are
 * usable and from drawn shapes otherwise. FindSkinFile picks the file, LoadStrip checks it and
 * cuts it into 16x16 cells, and LoadSkin or LoadAnimFrames decides whether the number of cells is
 * acceptable. Canvas draws the built-in set that fills the gaps. Fixed images and site icons share
 * one vector, so the fixed ones are replaced in place and site icon indices stay valid across a
 * skin change.
 */
#include "frame/qt/TabImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPolygonF>
#include <QtEndian>
#include <QtMath>
#include <initializer_list>

namespace ravelo {

namespace {

// Stands in for a colour and makes a shape erase what lies under it. Real colours here are 24-bit
// values and so never negative.
constexpr int kClear = -1;
constexpr QRgb kMagenta = 0xFF00FF;
// A strip wider than this is no image strip: it is not read.
constexpr int kMaxStripWidth = TabImages::kSize * 256;

// Shape recipes on one 16x16 image, drawn without antialiasing; the skin generator script
// (tools/make-skin-images.py) draws the same recipes into the default skin's files.
class Canvas {
  public:
    // image_ is declared before p_, so the painter is destroyed first and never outlives the image
    // it draws on.
    Canvas() : image_(TabImages::kSize, TabImages::kSize, QImage::Format_ARGB32_Premultiplied) {
        image_.fill(Qt::transparent);
        p_.begin(&image_);
        p_.setPen(Qt::NoPen);
    }
    QPixmap Done() {
        // The painter has to end before the image is read; nothing can be drawn on this canvas
        // afterwards.
        p_.end();
        return QPixmap::fromImage(image_);
    }
    void Rect(qreal x, qreal y, qreal w, qreal h, int c) {
        Use(c);
        p_.drawRect(QRectF(x, y, w, h));
    }
    void Disc(qreal cx, qreal cy, qreal r, int c) {
        Use(c);
        p_.drawEllipse(QPointF(cx, cy), r, r);
    }
    // Draws a sector of `frac` of the circle, clockwise from the top. Qt counts angles in
    // sixteenths of a degree, counter-clockwise from three o'clock, so 90 * 16 is the top and a
    // negative span runs clockwise: a third gives -1920, or 120 degrees. A full share is drawn as
    // an ellipse, the same shape that Disc uses.
    void Pie(qreal cx, qreal cy, qreal r, qreal frac, int c) {
        Use(c);
        if (frac >= 1.0)
            p_.drawEllipse(QPointF(cx, cy), r, r);
        else
            p_.drawPie(QRectF(cx - r, cy - r, 2 * r, 2 * r), 90 * 16, -qRound(frac * 360 * 16));
    }
    void Polygon(std::initializer_list<QPointF> pts, int c) {
        Use(c);
        p_.drawPolygon(QPolygonF(QList<QPointF>(pts)));
    }
    void Line(qreal x0, qreal y0, qreal x1, qreal y1, qreal width, int c) {
        p_.setCompositionMode(c == kClear ? QPainter::CompositionMode_Clear
                                          : QPainter::CompositionMode_SourceOver);
        p_.setPen(QPen(QColor(QRgb(c)), width, Qt::SolidLine, Qt::RoundCap));
        p_.setBrush(Qt::NoBrush);
        p_.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        // The other shapes rely on having no pen, which would add an outline to them.
        p_.setPen(Qt::NoPen);
    }

  private:
    void Use(int c) {
        p_.setCompositionMode(c == kClear ? QPainter::CompositionMode_Clear
                                          : QPainter::CompositionMode_SourceOver);
        // In Clear mode the brush colour has no effect, but a brush is needed for the shape to be
        // filled. QColor ignores the alpha bits of a QRgb, so plain 0xRRGGBB values come out
        // opaque.
        p_.setBrush(c == kClear ? QColor(Qt::black) : QColor(QRgb(c)));
    }
    QImage image_;
    QPainter p_;
};

// Blends linearly from the head colour at age 0 to the tail colour at age 7; red, for example,
// runs from 30 to 200. Ages outside 0 to 7 would leave that range.
QRgb AnimColour(int age) {
    const double t = age / 7.0;
    const int head[3] = {0x1E, 0x60, 0xC0}, tail[3] = {0xC8, 0xD4, 0xE8};
    int ch[3];
    for (int i = 0; i < 3; ++i)
        ch[i] = qRound(head[i] + (tail[i] - head[i]) * t);
    return qRgb(ch[0], ch[1], ch[2]);
}

// An uncompressed bitmap shorter than its rows: the reader would fill the missing rows with
// black, which is no image of the skin.
bool IsTruncatedBitmap(const QString& path) {
    QFile file(path);
    // A file that cannot be opened counts as truncated, so LoadStrip returns no images for it.
    if (!file.open(QIODevice::ReadOnly)) return true;
    // The 14-byte file header and the 40-byte info header, which hold every field read below.
    const QByteArray head = file.read(54);
    if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') return false; // left to the reader
    if (head.size() < 54) return true;
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(head.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(head.constData() + at); };
    const qint64 offBits = u32(10), infoSize = u32(14);
    // The height is signed: a negative one marks a bitmap stored top row first, hence qAbs below.
    const qint64 width = static_cast<qint32>(u32(18)), height = static_cast<qint32>(u32(22));
    const qint64 bpp = u16(28), compression = u32(30);
    // The row arithmetic holds only for uncompressed pixels (0, or 3 with bit masks). Other
    // bitmaps are left to the reader.
    if (infoSize < 40 || (compression != 0 && compression != 3)) return false;
    // Rows are padded to whole 4-byte units. A strip 176 pixels wide at 24 bits has 528 bytes per
    // row, so 16 rows starting at offset 54 need a file of at least 8502 bytes.
    const qint64 stride = ((qAbs(width) * bpp + 31) / 32) * 4;
    return file.size() < offBits + stride * qAbs(height);
}

QVector<QPixmap> BuiltInSet() {
    QVector<QPixmap> set;
    for (int i = 0; i < TabImages::kFixedCount; ++i)
        set.push_back(TabImages::BuiltInImage(i));
    return set;
}

} // namespace

TabImages::TabImages() : images_(BuiltInSet()) {}

// Later shapes paint over earlier ones, so the order of calls within a case is part of the
// picture. An index without a case gives a fully transparent image, not a null pixmap.
QPixmap TabImages::BuiltInImage(int index) {
    Canvas c;
    switch (index) {
    case Page:
        c.Polygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, 0x808080);
        c.Polygon({{4, 2}, {9.5, 2}, {12, 4.5}, {12, 14}, {4, 14}}, 0xFFFFFF);
        c.Polygon({{9, 1.5}, {9, 5}, {12.5, 5}}, 0xC0C0C0);
        c.Rect(5, 7, 6, 1, 0x7F8FBF);
        c.Rect(5, 9, 6, 1, 0x7F8FBF);
        c.Rect(5, 11, 4, 1, 0x7F8FBF);
        break;
    case Loading1:
    case Loading2:
    case Loading3:
        c.Disc(8, 8, 7, 0xC8C8C8);
        // The index doubles as progress: Loading1 fills a third, Loading2 two thirds and Loading3
        // the whole disc, before the white centre turns it into a ring.
        c.Pie(8, 8, 7, index / 3.0, 0x2A7AE2);
        c.Disc(8, 8, 3, 0xFFFFFF);
        break;
    case Locked:
        c.Disc(8, 6, 4.5, 0x707070);
        // Cuts the hole of the shackle; the body drawn next covers the ring's lower part.
        c.Disc(8, 6, 2.5, kClear);
        c.Rect(3, 7, 10, 8, 0xD9A520);
        c.Rect(3, 7, 10, 1, 0xF0C850);
        c.Disc(8, 10.5, 1.5, 0x503000);
        c.Rect(7, 11, 2, 3, 0x503000);
        break;
    case Unread:
        c.Disc(8, 8, 5, 0x1E78FF);
        c.Disc(6.5, 6.5, 1.5, 0x9CC4FF);
        break;
    case Protected:
        c.Polygon({{8, 1}, {14, 3}, {13, 9}, {8, 15}, {3, 9}, {2, 3}}, 0x1F4FA0);
        c.Polygon({{8, 2.5}, {12.5, 4}, {11.6, 8.6}, {8, 13}, {4.4, 8.6}, {3.5, 4}}, 0x4C86E0);
        c.Rect(7, 3, 2, 9, 0xFFFFFF);
        break;
    case Saved:
        c.Rect(2, 2, 12, 12, 0x28407A);
        c.Polygon({{12, 2}, {14, 2}, {14, 4}}, kClear);
        c.Rect(5, 2, 6, 5, 0xC0C0C0);
        c.Rect(8, 3, 2, 3, 0x28407A);
        c.Rect(4, 9, 8, 5, 0xF4F4F4);
        c.Rect(5, 11, 6, 1, 0xA0A0A0);
        break;
    case Close:
        c.Disc(8, 8, 7, 0xD03030);
        c.Line(5, 5, 11, 11, 2, 0xFFFFFF);
        c.Line(11, 5, 5, 11, 2, 0xFFFFFF);
        break;
    case Read:
        c.Line(3, 8.5, 6.5, 12, 2.5, 0x2E9E3E);
        c.Line(6.5, 12, 13, 4, 2.5, 0x2E9E3E);
        break;
    case Marked:
        c.Rect(3, 1, 1, 14, 0x5A4A3A);
        c.Rect(2, 14, 3, 1, 0x5A4A3A);
        c.Polygon({{4, 2}, {13, 2}, {11, 5}, {13, 8}, {4, 8}}, 0xE02020);
        break;
    default:
        break;
    }
    return c.Done();
}

QPixmap TabImages::BuiltInAnimFrame(int frame) {
    Canvas c;
    for (int j = 0; j < kAnimFrames; ++j) {
        // Eight dots stand 45 degrees apart, clockwise from the top; dot 2 lies at (13, 8).
        const qreal a = j * M_PI / 4;
        // How many frames ago dot j was the head. The second modulo keeps it positive: frame 0
        // with dot 1 gives -1, then 7, the palest colour. Frame numbers therefore wrap in both
        // directions.
        const int age = ((frame - j) % kAnimFrames + kAnimFrames) % kAnimFrames;
        c.Disc(8 + 5 * qSin(a), 8 - 5 * qCos(a), 1.6 + (age == 0 ? 0.6 : 0.0),
               static_cast<int>(AnimColour(age) & 0xFFFFFF));
    }
    return c.Done();
}

QString TabImages::FindSkinFile(const QString& skinFolder, const QString& skinName,
                                const QString& fileName) {
    // An empty or rejected skin name still falls through to the default folder; only an empty skin
    // folder ends the search here.
    if (skinFolder.isEmpty()) return {};
    const QDir folder(skinFolder);
    // A skin name is one folder name; anything that would leave the skin folder is ignored.
    if (!skinName.isEmpty() && !skinName.contains(u'/') && !skinName.contains(u'\\') &&
        skinName != QLatin1String("..") && skinName != QLatin1String(".")) {
        const QString path = folder.filePath(skinName + u'/' + fileName);
        if (QFileInfo(path).isFile()) return path;
    }
    const QString fallback = folder.filePath(QStringLiteral("default/") + fileName);
    if (QFileInfo(fallback).isFile()) return fallback;
    return {};
}

QVector<QPixmap> TabImages::LoadStrip(const QString& path, int maxImages) {
    QVector<QPixmap> out;
    if (path.isEmpty() || maxImages <= 0 || IsTruncatedBitmap(path)) return out;
    QImageReader reader(path);
    const QSize declared = reader.size();
    // Rejects a wrong size before any pixels are decoded. Formats that do not announce a size are
    // caught by the same limits after reading.
    if (declared.isValid() && (declared.height() != kSize || declared.width() < kSize ||
                               declared.width() > kMaxStripWidth))
        return out;
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.height() != kSize ||
        image.width() < kSize || image.width() > kMaxStripWidth)
        return out;
    // With alpha not premultiplied, the stored colour bits can be compared directly with magenta.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == kMagenta) line[x] = 0;
    }
    // A partial cell at the right edge is dropped: a width of 40 gives 2 images.
    const int count = qMin(image.width() / kSize, maxImages);
    for (int i = 0; i < count; ++i)
        out.push_back(QPixmap::fromImage(image.copy(i * kSize, 0, kSize, kSize)));
    return out;
}

int TabImages::LoadSkin(const QString& skinFolder, const QString& skinName) {
    const QVector<QPixmap> strip =
        LoadStrip(FindSkinFile(skinFolder, skinName, QStringLiteral("TaskBar.bmp")), kFixedCount);
    // Starting from the built-in set resets the positions the new strip does not cover, so no
    // image of the previous skin remains.
    QVector<QPixmap> fixed = BuiltInSet();
    const int n = static_cast<int>(strip.size());
    // All or nothing apart from the count of 8: strips of 9 or 10 images are not used at all.
    const int taken = (n >= kFixedCount || n == 8) ? n : 0;
    for (int i = 0; i < taken; ++i)
        fixed[i] = strip[i];
    for (int i = 0; i < kFixedCount; ++i)
        images_.replace(i, fixed[i]);
    return taken;
}

QPixmap TabImages::Image(int index) const {
    if (index < 0 || index >= images_.size()) return {};
    return images_[index];
}

int TabImages::AddSiteIcon(const QIcon& icon) {
    // The list holds at most 11 + 4096 = 4107 images. Nothing removes entries, so an index once
    // returned keeps its icon.
    if (icon.isNull() || images_.size() >= kFixedCount + kMaxSiteIcons) return -1;
    QPixmap pm = icon.pixmap(QSize(kSize, kSize));
    if (pm.isNull()) return -1;
    // QIcon may return a pixmap of another size than requested, for instance when it only has a
    // smaller one.
    if (pm.size() != QSize(kSize, kSize))
        pm = pm.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    images_.push_back(pm);
    return static_cast<int>(images_.size()) - 1;
}

QVector<QPixmap> TabImages::LoadAnimFrames(const QString& skinFolder, const QString& skinName) {
    QVector<QPixmap> frames = LoadStrip(
        FindSkinFile(skinFolder, skinName, QStringLiteral("MainAnimIcon.bmp")), kAnimFrames);
    // Only a complete set is used, so skin frames and built-in frames never mix in one animation.
    if (frames.size() == kAnimFrames) return frames;
    frames.clear();
    for (int i = 0; i < kAnimFrames; ++i)
        frames.push_back(BuiltInAnimFrame(i));
    return frames;
}

} // namespace ravelo
