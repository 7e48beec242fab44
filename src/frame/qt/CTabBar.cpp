/*
 * Draws and runs a strip of page tabs as one widget, without child widgets for the tabs. Changes
 * to the items or options mark the layout dirty, and it is recomputed either by a posted timer or
 * by the first geometry query or paint that needs it. Mouse, wheel and drop input becomes signals
 * carrying a tab index, and the owner decides what closing, opening or a menu means. The current
 * tab, hover, click-close and drag states are all kept as indices, so inserting, removing and
 * moving tabs must correct them. Accessibility objects expose the same tabs to assistive tools.
 */
#include "frame/qt/CTabBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "frame/TabLayout.h"
#include "frame/qt/TabImages.h"

namespace ravelo {

namespace {

constexpr int kIconArea = 20;  // the click-close area at a tab's left
constexpr int kButtonPadX = 3; // flat buttons: padding 3 x 2
constexpr int kButtonGap = 3;  // between flat buttons
constexpr int kLeftMargin = 2; // styles 0 and 1; with the right margin the 5 of the width
constexpr int kRightMargin = 3;
const QColor kDarkEdge(0x43, 0x3F, 0x3E);

QString FromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Stands for a position in the strip, not for a particular page: after a removal the same object
// describes the tab that moved into its index. It is valid while the bar lives and the index is
// below the tab count.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    AccessibleTab(CTabBar* bar, int index) : bar_(bar), index_(index) {}
    bool isValid() const override { return bar_ && index_ < bar_->Count(); }
    // A tab is not a QObject, so there is none to return; Qt reaches it through the parent
    // interface instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return bar_->TabText(index_);
        if (t == QAccessible::Description) return bar_->TabToolTip(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        QRect r = bar_->TabRect(index_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = bar_->CurrentIndex() == index_;
        // A tab scrolled out of a single row lies outside the bar's rectangle and is reported as
        // invisible.
        s.invisible = !bar_->isVisible() || !bar_->rect().intersects(bar_->TabRect(index_));
        return s;
    }
    // Qt finds the action interface through this cast; without it the press action would not be
    // offered.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Pressing goes through SelectByUser, so the owner receives tabSelected just as it does after
    // a click.
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) bar_->SelectByUser(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    int Index() const { return index_; }

  private:
    QPointer<CTabBar> bar_;
    int index_;
};

class AccessibleTabBar : public QAccessibleWidget {
  public:
    explicit AccessibleTabBar(CTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    // The tab interfaces were registered with Qt's accessibility cache, so they are removed by id
    // and not deleted directly.
    ~AccessibleTabBar() override {
        for (QAccessible::Id id : std::as_const(children_))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return Bar()->Count(); }
    // Tab interfaces are created on first request and kept by index, so asking again returns the
    // same object. A missing key yields id 0, which is not a registered id.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= Bar()->Count()) return nullptr;
        if (QAccessible::Id id = children_.value(index))
            return QAccessible::accessibleInterface(id);
        auto* tab = new AccessibleTab(Bar(), index);
        children_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    // Cached entries can outlast their tabs, so a match whose index is no longer below the count
    // is reported as -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::PageTab) return -1;
        for (auto it = children_.cbegin(); it != children_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < Bar()->Count() ? it.key() : -1;
        return -1;
    }
    // TabAt gives -1 where there is no tab, and child turns that into null.
    QAccessibleInterface* childAt(int x, int y) const override {
        return child(Bar()->TabAt(Bar()->mapFromGlobal(QPoint(x, y))));
    }

  private:
    CTabBar* Bar() const { return static_cast<CTabBar*>(widget()); }
    mutable QHash<int, QAccessible::Id> children_;
};

// Returning null lets Qt go on to other factories for objects that are not this bar.
QAccessibleInterface* TabBarAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(CTabBar::staticMetaObject.className()))
        if (auto* bar = qobject_cast<CTabBar*>(object)) return new AccessibleTabBar(bar);
    return nullptr;
}

} // namespace

CTabBar::CTabBar(QWidget* parent) : QWidget(parent) {
    // The static initializer installs the factory once, however many bars are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(TabBarAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // This set belongs to the bar and is deleted in the destructor. images_ may later point to a
    // set owned by someone else, which is why the two pointers are separate.
    ownImages_ = new TabImages();
    images_ = ownImages_;
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would arrive only with a button held, and the hover look of
    // style 2 would not follow the pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    QFont f = QApplication::font("QMenu");
    f.setWeight(QFont::Medium);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

CTabBar::~CTabBar() {
    delete ownImages_;
}

// ---- items ----

int CTabBar::InsertTab(int index, const QString& text) {
    // An index out of range goes to the nearest end: with four tabs, -5 becomes 0 and 99 becomes
    // 4.
    index = std::clamp(index, 0, Count());
    items_.insert(index, Item{});
    // The stored indices move so that they keep naming the same tabs. With current_ at 2,
    // inserting at 1 or 2 makes it 3; a current_ of -1 stays as it is.
    if (current_ >= index) ++current_;
    if (hover_ >= index) hover_ = -1;
    if (close_.armed && close_.index >= index) ++close_.index;
    if (drag_.active && drag_.from >= index) ++drag_.from;
    SetTabText(index, text);
    MarkDirty();
    NotifyAccessible(QAccessible::ObjectReorder, -1);
    return index;
}

// Removing the current tab leaves none selected, and it is up to the caller to choose the next one
// with SetCurrentIndex. Later tabs shift down by one, and the stored indices with them.
void CTabBar::RemoveTab(int index) {
    if (index < 0 || index >= Count()) return;
    items_.removeAt(index);
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    hover_ = -1;
    // If the armed tab itself goes, the gesture is dropped, so the coming button release does not
    // act on the tab that took its place.
    if (close_.armed) {
        if (close_.index == index)
            close_ = {};
        else if (close_.index > index)
            --close_.index;
    }
    if (drag_.active) {
        if (drag_.from == index) {
            drag_ = {};
            unsetCursor();
        } else if (drag_.from > index) {
            --drag_.from;
        }
    }
    MarkDirty();
    NotifyAccessible(QAccessible::ObjectReorder, -1);
}

void CTabBar::MoveTab(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    const int currentItem = current_;
    items_.move(from, to);
    // The selection stays with its tab. With current_ at 3, moving tab 1 to 4 closes the gap below
    // it and gives 2; with current_ at 2, moving tab 4 to 1 pushes it up to 3.
    if (currentItem == from)
        current_ = to;
    else if (from < currentItem && currentItem <= to)
        --current_;
    else if (to <= currentItem && currentItem < from)
        ++current_;
    close_ = {};
    hover_ = -1;
    MarkDirty();
    NotifyAccessible(QAccessible::ObjectReorder, -1);
}

// The label is cut to the tab size, but the tooltip is made from the full text. This overwrites a
// tooltip set earlier, so SetTabToolTip has to be called afterwards.
void CTabBar::SetTabText(int index, const QString& text) {
    if (index < 0 || index >= Count()) return;
    const std::string utf8 = text.toStdString();
    Item& it = items_[index];
    it.text = FromUtf8(CutTabText(utf8, tabSize_));
    it.toolTip = FromUtf8(TabToolTipText(utf8));
    // A width of -1 makes the next layout measure the text again.
    it.textWidth = -1;
    MarkDirty();
    NotifyAccessible(QAccessible::NameChanged, index);
}

QString CTabBar::TabText(int index) const {
    return index >= 0 && index < Count() ? items_[index].text : QString();
}

void CTabBar::SetTabToolTip(int index, const QString& text) {
    if (index < 0 || index >= Count()) return;
    items_[index].toolTip = FromUtf8(TabToolTipText(text.toStdString()));
}

QString CTabBar::TabToolTip(int index) const {
    return index >= 0 && index < Count() ? items_[index].toolTip : QString();
}

void CTabBar::SetTabImage(int index, int image) {
    if (index < 0 || index >= Count()) return;
    if (image < -1) image = -1;
    // While the close icon shows, the new image is the one it restores.
    if (close_.armed && close_.index == index) {
        close_.saved = image;
        return;
    }
    Item& it = items_[index];
    if (it.image == image) return;
    // With natural widths, only gaining or losing an icon changes the size of a tab; swapping one
    // icon for another needs just a repaint. Automatic widths do not depend on the icon.
    const bool iconChange = (it.image < 0) != (image < 0);
    it.image = image;
    if (iconChange && !autoTab_)
        MarkDirty();
    else
        update(it.rect);
}

int CTabBar::TabImage(int index) const {
    if (index < 0 || index >= Count()) return -1;
    // While the close icon may be covering it, the tab's real image is the saved one.
    if (close_.armed && close_.index == index) return close_.saved;
    return items_[index].image;
}

// Accepts -1 for no selection and does not emit tabSelected, so the owner can call it without
// hearing back. The paint requested here also performs a pending layout.
void CTabBar::SetCurrentIndex(int index) {
    if (index < -1 || index >= Count() || index == current_) return;
    current_ = index;
    // A single row scrolls to show the selected tab.
    if (!multiLine_) dirty_ = true;
    update();
    NotifyAccessible(QAccessible::Selection, index);
}

// Emits tabSelected even when the tab is already current, so the owner learns about repeated
// clicks.
void CTabBar::SelectByUser(int index) {
    if (index < 0 || index >= Count()) return;
    if (index != current_) SetCurrentIndex(index);
    emit tabSelected(index);
}

int CTabBar::TabAt(const QPoint& pos) const {
    EnsureLayout();
    // Tabs scrolled out of view still have rectangles, so positions outside the bar are ruled out
    // first. Gaps between tabs give -1 as well.
    if (!rect().contains(pos)) return -1;
    for (int i = 0; i < Count(); ++i)
        if (items_[i].rect.contains(pos)) return i;
    return -1;
}

QRect CTabBar::TabRect(int index) const {
    EnsureLayout();
    return index >= 0 && index < Count() ? items_[index].rect : QRect();
}

// ---- options ----

void CTabBar::SetStyle(int style) {
    // An unknown style falls back to 1.
    if (style < 0 || style > 2) style = 1;
    if (style == style_) return;
    style_ = style;
    MarkDirty();
}

// A negative value means the palette's colour; see Colour for how the others are read. Sizes are
// unaffected, so a repaint is enough.
void CTabBar::SetColours(int unselColour, int unselFontColour, int selFontColour, int sepColour) {
    unselColour_ = unselColour;
    unselFontColour_ = unselFontColour;
    selFontColour_ = selFontColour;
    sepColour_ = sepColour;
    update();
}

void CTabBar::SetFacingDown(bool down) {
    if (down == facingDown_) return;
    facingDown_ = down;
    MarkDirty();
}

void CTabBar::SetMultiLine(bool multiLine) {
    if (multiLine == multiLine_) return;
    multiLine_ = multiLine;
    MarkDirty();
}

void CTabBar::SetAutoTab(bool on, int maxTabWidth, int minTabWidth) {
    autoTab_ = on;
    maxTabWidth_ = maxTabWidth;
    minTabWidth_ = minTabWidth;
    MarkDirty();
}

void CTabBar::SetShowDot(bool showDot) {
    showDot_ = showDot;
    update();
}

// Applies to texts set from now on; labels already cut keep their length until SetTabText is
// called again.
void CTabBar::SetTabSize(int tabSize) {
    tabSize_ = tabSize;
}

void CTabBar::SetWheelOnTab(bool on) {
    wheelOnTab_ = on;
}

// 1 closes with the right button, 2 with the left, and any other value turns it off. A gesture in
// progress is ended without closing, since its button may no longer be the right one.
void CTabBar::SetClickClose(int mode) {
    clickClose_ = (mode == 1 || mode == 2) ? mode : 0;
    if (close_.armed) EndClickClose();
}

void CTabBar::SetCloseArmFilter(std::function<bool(int)> allow) {
    closeArmFilter_ = std::move(allow);
}

// The bar does not take ownership, so the given set must outlive its use here. Null switches back
// to the bar's own set.
void CTabBar::SetImages(TabImages* images) {
    images_ = images ? images : ownImages_;
    MarkDirty();
}

int CTabBar::AddSiteIcon(const QIcon& icon) {
    return images_->AddSiteIcon(icon);
}

// ---- layout ----

void CTabBar::MarkDirty() {
    dirty_ = true;
    update();
    // The layout request is posted, so a batch of changes costs one layout.
    if (!layoutPosted_) {
        layoutPosted_ = true;
        // The bar is the timer's context object, so the call is dropped if the bar is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before the height signal, so a change made by a receiver can
            // post a new layout.
            layoutPosted_ = false;
            EnsureLayout();
            NotifyHeight(false);
        });
    }
}

// The layout is a cache of the items and options, which is why const queries may refresh it.
void CTabBar::EnsureLayout() const {
    if (dirty_) const_cast<CTabBar*>(this)->DoLayout();
}

// At least 19 pixels: a font height of 12 gives 19, and one of 16 gives 21.
int CTabBar::ItemHeight() const {
    return std::max(19, fontMetrics().height() + 5);
}

// Works in three passes: a width for each tab, rows and scroll offset from those widths, then the
// final rectangles. The dirty flag is cleared first so that a geometry query made on the way does
// not start the layout again.
void CTabBar::DoLayout() {
    dirty_ = false;
    const int n = Count();
    const int h = ItemHeight();
    const int stripWidth = width();
    const bool buttons = style_ == 2;
    const int origin = buttons ? 0 : kLeftMargin;
    const int available = buttons ? stripWidth : stripWidth - kLeftMargin - kRightMargin;
    // This comes to 2 * 3 + 2 = 8 pixels per button, and 11 with the gap to the next one.
    const int buttonExtra = buttons ? 2 * kButtonPadX + 2 : 0; // padding and the button frame
    const int pitchExtra = buttons ? buttonExtra + kButtonGap : 0;

    std::vector<int> pitches(n);
    const int fixed =
        autoTab_ ? FixedTabWidth(stripWidth, n, style_, maxTabWidth_, minTabWidth_) : 0;
    const QFontMetrics fm(font());
    for (int i = 0; i < n; ++i) {
        Item& it = items_[i];
        int content;
        if (autoTab_) {
            content = fixed;
        } else {
            if (it.textWidth < 0) it.textWidth = fm.horizontalAdvance(it.text);
            // A text of 50 pixels gives 22 + 50 + 3 + 4 = 79 with an icon and 63 without. The 22
            // and 6 match the text offsets in PaintContent.
            const long long natural =
                (it.image >= 0 ? 22 : 6) + static_cast<long long>(it.textWidth) + 3 + 4;
            // The upper bound is kept at 24 or more because std::clamp needs it not to lie below
            // the lower one, which a very narrow bar would otherwise cause.
            content = static_cast<int>(
                std::clamp<long long>(natural, 24, std::max(24, available - buttonExtra)));
        }
        pitches[i] = content + pitchExtra;
    }
    const TabRows rows = AssignTabRows(pitches, available, multiLine_);
    rows_ = rows.rows;
    // A single row starts from its previous offset and takes the current tab into account, which
    // is why changing the selection makes the layout dirty.
    scroll_ = multiLine_ ? 0 : ScrollOffset(rows, pitches, available, current_, scroll_);
    const int rowPitch = h + ((buttons && rows_ > 1) ? 3 : 0);
    bandHeight_ = TabBandHeight(h, rows_, style_);
    const int extra = bandHeight_ - rowPitch * rows_;
    // Facing up, the rows sit one pixel above the bottom when there is spare height: with extra at
    // 3, top is 2. Facing down, they start one pixel below the top edge.
    const int top = buttons ? 0 : (facingDown_ ? 1 : std::max(0, extra - 1));
    for (int i = 0; i < n; ++i) {
        const TabPlacement& pl = rows.tabs[i];
        // The gap belongs to the pitch but not to the rectangle, so a click between two buttons
        // hits neither.
        const int w = pitches[i] - (buttons ? kButtonGap : 0);
        items_[i].rect = QRect(origin + pl.x - scroll_, top + pl.row * rowPitch, w, h);
    }
    // The parent layout is told here, but layoutHeightChanged is left to NotifyHeight, which also
    // updates reportedHeight_.
    if (bandHeight_ != reportedHeight_) updateGeometry();
}

void CTabBar::NotifyHeight(bool force) {
    if (!force && bandHeight_ == reportedHeight_) return;
    reportedHeight_ = bandHeight_;
    emit layoutHeightChanged(bandHeight_);
}

// Lays out immediately instead of waiting for the posted timer. Mode 2 reports the height even if
// it has not changed.
void CTabBar::LayoutTabs(int mode) {
    dirty_ = true;
    EnsureLayout();
    NotifyHeight(mode == 2);
}

int CTabBar::Rows() const {
    EnsureLayout();
    return rows_;
}

int CTabBar::BandHeight() const {
    EnsureLayout();
    return bandHeight_;
}

// The vertical size policy is fixed, so the band height returned here is what a parent layout
// gives the bar.
QSize CTabBar::sizeHint() const {
    EnsureLayout();
    return QSize(200, bandHeight_);
}

QSize CTabBar::minimumSizeHint() const {
    EnsureLayout();
    return QSize(0, bandHeight_);
}

void CTabBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    MarkDirty();
}

void CTabBar::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        // The cached text widths were measured with the old font.
        for (Item& it : items_)
            it.textWidth = -1;
        MarkDirty();
    } else if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
        update();
    }
    QWidget::changeEvent(e);
}

// ---- painting ----

QColor CTabBar::Colour(int stored, const QColor& fallback) const {
    // Red is in the low byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33. A negative value
    // selects the fallback.
    if (stored < 0) return fallback;
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

int CTabBar::ShownImage(int index) const {
    // The close icon is only laid over the tab while the pointer is in its icon area; the item's
    // own image is not replaced.
    if (close_.armed && close_.index == index && close_.showing) return TabImages::Close;
    return items_[index].image;
}

void CTabBar::PaintContent(QPainter& p, int index, const QRect& r, bool selected) {
    const Item& it = items_[index];
    int textLeft = r.left() + 6;
    const QPixmap icon = images_->Image(ShownImage(index));
    if (!icon.isNull()) {
        const int y = r.top() + (r.height() - TabImages::kSize) / 2;
        p.drawPixmap(QRect(r.left() + 3, y, TabImages::kSize, TabImages::kSize), icon);
        // With an icon the text begins 22 pixels from the left edge, otherwise 6.
        textLeft = r.left() + 3 + 19;
    }
    const QRect textRect(QPoint(textLeft, r.top()), QPoint(r.right() - 3, r.bottom()));
    if (textRect.width() <= 0) return;
    const QPalette& pal = palette();
    const QColor colour =
        selected ? Colour(selFontColour_, pal.color(QPalette::Active, QPalette::ButtonText))
                 : Colour(unselFontColour_, pal.color(QPalette::Disabled, QPalette::WindowText));
    p.setPen(colour);
    const QString shown =
        showDot_ ? p.fontMetrics().elidedText(it.text, Qt::ElideRight, textRect.width()) : it.text;
    // The clip is confined to the text, so the borders drawn after it are not cut off.
    p.save();
    p.setClipRect(textRect, Qt::IntersectClip);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    p.restore();
}

void CTabBar::PaintOwnerDrawn(QPainter& p) {
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor unsel = Colour(unselColour_, face);
    const QColor sep = Colour(sepColour_, pal.color(QPalette::Disabled, QPalette::WindowText));
    const QRect all = rect();
    p.fillRect(all, face);
    if (style_ == 1 && Count() > 0) {
        // The 1-pixel line on the page side keeps the button face.
        QRect fill = facingDown_ ? all.adjusted(0, 1, 0, 0) : all.adjusted(0, 0, 0, -1);
        p.fillRect(fill, unsel);
    }
    p.setPen(facingDown_ ? Qt::black : Qt::white);
    if (facingDown_)
        p.drawLine(all.topLeft(), all.topRight());
    else
        p.drawLine(all.bottomLeft(), all.bottomRight());

    // The fill reaches past the laid-out rectangle towards the page or the outer edge, but the
    // content is placed in the original rectangle, so text and icon do not shift with the
    // selection.
    auto drawItem = [&](int i, bool selected) {
        QRect r = items_[i].rect;
        if (!r.intersects(all)) return;
        if (style_ == 0) {
            if (!selected) {
                r.adjust(-1, 0, 0, 0);
                if (facingDown_)
                    r.adjust(0, -2, 0, 0);
                else
                    r.adjust(0, 0, 0, 2);
            }
        } else {
            const int more = selected ? 3 : 2;
            if (facingDown_)
                r.adjust(0, 0, 0, more);
            else
                r.adjust(0, -more, 0, 0);
        }
        p.fillRect(r, selected ? face : unsel);
        PaintContent(p, i, items_[i].rect, selected);
        // The border.
        if (!selected) {
            p.setPen(sep);
            p.drawLine(r.right(), r.top() + 4, r.right(), r.bottom() - 4);
        } else {
            p.setPen(Qt::white);
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(facingDown_ ? kDarkEdge : QColor(Qt::white));
            if (facingDown_)
                p.drawLine(r.bottomLeft(), r.bottomRight());
            else
                p.drawLine(r.topLeft(), r.topRight());
            p.setPen(kDarkEdge);
            p.drawLine(r.topRight(), r.bottomRight());
        }
    };
    // Painted from right to left because in style 0 an unselected tab extends one pixel over its
    // left neighbour; that neighbour comes later and draws its separator on top. The current tab
    // is last, so its edges stay whole.
    for (int i = Count() - 1; i >= 0; --i)
        if (i != current_) drawItem(i, false);
    if (current_ >= 0 && current_ < Count()) drawItem(current_, true);
}

void CTabBar::PaintButtons(QPainter& p) {
    p.fillRect(rect(), palette().color(QPalette::Button));
    for (int i = 0; i < Count(); ++i) {
        const QRect r = items_[i].rect;
        if (!r.intersects(rect())) continue;
        const bool selected = i == current_;
        QStyleOptionToolButton opt;
        opt.initFrom(this);
        opt.rect = r;
        // initFrom describes the whole bar, so its hover and focus flags would show up on every
        // button; hover is set again for the one tab concerned.
        opt.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
        if (selected)
            opt.state |= QStyle::State_Sunken | QStyle::State_On;
        else if (i == hover_)
            opt.state |= QStyle::State_Raised | QStyle::State_MouseOver;
        // Other tabs get no panel and appear flat.
        if (selected || i == hover_)
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
        PaintContent(p, i, r.adjusted(kButtonPadX - 2, 0, -(kButtonPadX - 2), 0), selected);
    }
}

void CTabBar::paintEvent(QPaintEvent*) {
    EnsureLayout();
    QPainter p(this);
    if (style_ == 2)
        PaintButtons(p);
    else
        PaintOwnerDrawn(p);
}

// ---- mouse ----

bool CTabBar::InIconArea(int index, const QPoint& pos) const {
    // For a tab starting at x = 100 the area covers 100 to 119. An index of -1 gives an empty
    // rectangle, so the answer is false.
    const QRect r = TabRect(index);
    return r.contains(pos) && pos.x() < r.left() + kIconArea;
}

// Ends the gesture and puts the saved image back without closing anything; mouseReleaseEvent
// decides about that beforehand.
void CTabBar::EndClickClose() {
    const int index = close_.index;
    const int saved = close_.saved;
    close_ = {};
    if (index >= 0 && index < Count()) {
        items_[index].image = saved;
        update(items_[index].rect);
    }
}

void CTabBar::mousePressEvent(QMouseEvent* e) {
    // A new press starts a new pair of clicks. Qt delivers the second press of a pair as a double
    // click, so the flag survives until mouseDoubleClickEvent.
    ignoreNextDoubleClick_ = false;
    const QPoint pos = e->position().toPoint();
    const int i = TabAt(pos);
    if (e->button() == Qt::MiddleButton) {
        // The second argument tells the kinds of action apart: 0 for a left double click, 1 for a
        // middle click, 2 for a right click with Ctrl.
        if (i >= 0) emit tabActionRequested(i, 1);
        return;
    }
    const Qt::MouseButton closeButton = clickClose_ == 1   ? Qt::RightButton
                                        : clickClose_ == 2 ? Qt::LeftButton
                                                           : Qt::NoButton;
    if (i >= 0 && e->button() == closeButton && !close_.armed && InIconArea(i, pos) &&
        (!closeArmFilter_ || closeArmFilter_(i))) {
        if (i >= Count()) return; // the filter may have changed the strip
        // The image is saved at arming and the close icon shows at once; the tab closes only if
        // the same button is released over the icon area.
        close_ = {i, true, true, items_[i].image, closeButton};
        update(items_[i].rect);
        return;
    }
    if (e->button() == Qt::LeftButton && i >= 0) {
        // The drag is recorded before the selection is announced, because a receiver of
        // tabSelected may insert or remove tabs, and those methods then correct drag_.from.
        drag_ = {true, i, i == current_};
        SelectByUser(i);
    }
}

void CTabBar::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const int over = TabAt(pos);
    // Only style 2 paints a hover look, so the others skip the repaint.
    if (over != hover_ && style_ == 2) {
        hover_ = over;
        update();
    }
    if (close_.armed) {
        // Leaving the icon area hides the close icon and coming back shows it again, so the user
        // can see whether a release would close the tab.
        const bool in = close_.index == over && InIconArea(over, pos);
        if (in != close_.showing) {
            close_.showing = in;
            update(items_[close_.index].rect);
        }
    }
    if (drag_.active) {
        if ((e->buttons() & Qt::LeftButton) && over >= 0 && over != drag_.from)
            setCursor(Qt::DragMoveCursor);
        else
            unsetCursor();
    }
}

void CTabBar::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (close_.armed && e->button() == close_.button) {
        // Index and decision are taken before EndClickClose, which resets close_.
        const int index = close_.index;
        const bool closeIt = close_.showing && TabAt(pos) == index;
        EndClickClose();
        if (closeIt) {
            // Set before the signal, since the receiver may close the tab and another one then
            // slides under the pointer.
            ignoreNextDoubleClick_ = true;
            emit clickCloseRequested(index);
        }
        return;
    }
    if (e->button() == Qt::LeftButton && drag_.active) {
        const int from = drag_.from;
        // The drag is over before the tabs are moved or the owner is told.
        drag_ = {};
        unsetCursor();
        // A negative newIndex means the release does not count as a move.
        const TabDragMove m = DragMoveFor(from, TabAt(pos), Count());
        if (m.newIndex >= 0) {
            // The strip is already reordered when tabMoved goes out, so a receiver only has to
            // bring its own list into the same order.
            MoveTab(from, m.newIndex);
            ignoreNextDoubleClick_ = true;
            emit tabMoved(from, m.newIndex);
        }
        return;
    }
    // A right release that ended a click-close has already returned above, so it does not open the
    // context menu as well.
    if (e->button() == Qt::RightButton) {
        const int i = TabAt(pos);
        if (i < 0) return;
        if (e->modifiers() & Qt::ControlModifier)
            emit tabActionRequested(i, 2);
        else
            emit contextMenuRequested(i, e->globalPosition().toPoint());
    }
}

void CTabBar::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second click of a pair that closed or moved a tab would land on another tab.
    if (ignoreNextDoubleClick_) {
        ignoreNextDoubleClick_ = false;
        return;
    }
    const int i = TabAt(e->position().toPoint());
    if (e->button() == Qt::MiddleButton) {
        // A quick second middle click is one more press, on the tab now under the cursor.
        if (i >= 0) emit tabActionRequested(i, 1);
        return;
    }
    if (i >= 0) {
        if (e->button() == Qt::LeftButton) emit tabActionRequested(i, 0);
        return;
    }
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
        emit emptyAreaDoubleClicked(e->button());
}

void CTabBar::leaveEvent(QEvent* e) {
    if (hover_ >= 0) {
        hover_ = -1;
        update();
    }
    QWidget::leaveEvent(e);
}

// Small deltas from fine-grained wheels are added up until they make a full notch of 120. Three
// events of 50 give one step of -1 with 30 left over, while a single -240 gives two steps of +1.
void CTabBar::wheelEvent(QWheelEvent* e) {
    if (!wheelOnTab_) {
        // An ignored event passes on to the parent widget.
        e->ignore();
        return;
    }
    wheelAccum_ += e->angleDelta().y();
    while (wheelAccum_ >= 120 || wheelAccum_ <= -120) {
        const int step = wheelAccum_ < 0 ? 1 : -1; // toward the user: the next tab
        wheelAccum_ += step * 120;
        emit wheelStep(step);
    }
    e->accept();
}

// ---- drops ----

QString CTabBar::DroppedText(const QMimeData* mime) const {
    if (!mime) return {};
    QString text;
    // Addresses take precedence over plain text, and only the first one counts. An empty result
    // means the drop is refused, which the three drag handlers rely on.
    if (mime->hasUrls() && !mime->urls().isEmpty())
        text = mime->urls().first().toString();
    else if (mime->hasText())
        text = mime->text();
    text = text.trimmed();
    if (text.isEmpty() || IsRefusedDropText(text.toStdString())) return {};
    return text;
}

void CTabBar::dragEnterEvent(QDragEnterEvent* e) {
    if (DroppedText(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    if (e->proposedAction() == Qt::CopyAction || e->proposedAction() == Qt::LinkAction) {
        e->acceptProposedAction();
    } else if (e->possibleActions() & (Qt::CopyAction | Qt::LinkAction)) {
        // When the source proposes something else, such as a move, but also allows copy or link,
        // one of those is used instead, copy first.
        e->setDropAction(e->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CTabBar::dragMoveEvent(QDragMoveEvent* e) {
    if (DroppedText(e->mimeData()).isEmpty()) e->ignore();
}

void CTabBar::dropEvent(QDropEvent* e) {
    const QString text = DroppedText(e->mimeData());
    if (text.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // A drop on the empty part of the strip is reported with index -1.
    emit textDropped(TabAt(e->position().toPoint()), text);
}

// ---- tooltips and accessibility ----

bool CTabBar::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = TabAt(help->pos());
        if (i >= 0 && !items_[i].toolTip.isEmpty()) {
            // Escaped: a page title is never read as markup.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<qt>") + items_[i].toolTip.toHtmlEscaped() +
                                   QStringLiteral("</qt>"),
                               this, items_[i].rect);
        } else {
            QToolTip::hideText();
            // With no text to show, the event is ignored but still counts as handled, so QWidget
            // does not process it again.
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

void CTabBar::NotifyAccessible(int event, int child) {
    // Nothing is built while no accessibility client is active. A negative child addresses the bar
    // itself rather than one of its tabs.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent ev(this, static_cast<QAccessible::Event>(event));
    if (child >= 0) ev.setChild(child);
    QAccessible::updateAccessibility(&ev);
}

} // namespace ravelo
