#pragma once
// The tab strip: one tab per listed page window, in the order the frame gives, drawn in the
// three styles, in one or several rows. It keeps only what it draws (texts, tooltips, images,
// the selected index) and reports the user's gestures as signals; the frame decides.
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QMimeData;

namespace ravelo {

class TabImages;

class CTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit CTabBar(QWidget* parent = nullptr);
    ~CTabBar() override;

    // ---- items (indices out of range are ignored) ----
    // Inserts at `index` (clamped to 0..Count()) with image -1; returns the index used. The
    // selected tab stays the same item.
    int InsertTab(int index, const QString& text);
    // Removing the selected tab leaves no tab selected until SetCurrentIndex.
    void RemoveTab(int index);
    // Moves the item at `from` so that it ends at `to`; the selection follows its item.
    void MoveTab(int from, int to);
    // The tab shows the text cut to TabSize characters (a wide character counts two); the
    // tooltip gets the whole text.
    void SetTabText(int index, const QString& text);
    QString TabText(int index) const;
    void SetTabToolTip(int index, const QString& text);
    QString TabToolTip(int index) const;
    // -1 no image, 0..10 the fixed images, 11 and above site icons.
    void SetTabImage(int index, int image);
    int TabImage(int index) const;
    // Selects without emitting tabSelected; -1 selects nothing.
    void SetCurrentIndex(int index);
    int CurrentIndex() const { return current_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // The tab under a point of the widget, -1 on the empty area.
    int TabAt(const QPoint& pos) const;
    // A tab's rectangle in widget coordinates (empty for an index out of range).
    QRect TabRect(int index) const;

    // ---- options (each applies at once) ----
    void SetStyle(int style); // 0 Normal Tab, 1 Flat Tab, 2 Flat Button; others act as 1
    int Style() const { return style_; }
    // Stored colour values 0x00BBGGRR; a negative value is the system colour.
    void SetColours(int unselColour, int unselFontColour, int selFontColour, int sepColour);
    void SetFacingDown(bool down); // the strip lies below the pages, the tabs face down
    void SetMultiLine(bool multiLine);
    void SetAutoTab(bool on, int maxTabWidth, int minTabWidth);
    void SetShowDot(bool showDot);
    void SetTabSize(int tabSize); // characters kept in a tab's text (default 20)
    void SetWheelOnTab(bool on);
    void SetClickClose(int mode); // 0 off, 1 right button, 2 left button
    // Asked before the close icon arms on tab `index`; false refuses (a protected inactive page).
    void SetCloseArmFilter(std::function<bool(int)> allow);
    // Images to draw from (not owned; null returns to the strip's own built-in set).
    void SetImages(TabImages* images);
    TabImages* Images() const { return images_; }
    // Adds a site icon to the images in use; returns its index, -1 when it cannot be used.
    int AddSiteIcon(const QIcon& icon);

    // ---- layout ----
    // Lays the tabs out now. 0 and 1 do the whole layout (widths and rows); 2 also reports the
    // height even when it did not change.
    void LayoutTabs(int mode = 1);
    int Rows() const;
    int BandHeight() const; // the height the strip needs for its rows
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Selects as a user's selection: emits tabSelected (accessibility's press action uses it).
    void SelectByUser(int index);

  signals:
    void tabSelected(int index);
    void tabMoved(int from, int to);
    void tabActionRequested(int index, int which); // 0 left double, 1 middle, 2 Ctrl+right
    void emptyAreaDoubleClicked(Qt::MouseButton button);
    void contextMenuRequested(int index, const QPoint& globalPos);
    void clickCloseRequested(int index);
    void wheelStep(int step); // +1 next (wheel toward the user), -1 previous
    void textDropped(int index, const QString& text);
    void layoutHeightChanged(int height);

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    struct Item {
        QString text, toolTip;
        int image = -1;
        int textWidth = -1; // cached advance of text, -1 when unknown
        QRect rect;
    };
    struct DragState {
        bool active = false;
        int from = -1;
        bool wasSelected = false;
    };
    struct CloseState {
        int index = -1;
        bool armed = false;
        bool showing = false;
        int saved = -1;
        Qt::MouseButton button = Qt::NoButton;
    };

    void MarkDirty();
    void EnsureLayout() const;
    void DoLayout();
    void NotifyHeight(bool force);
    bool InIconArea(int index, const QPoint& pos) const;
    int ItemHeight() const;
    int ShownImage(int index) const;
    void PaintOwnerDrawn(QPainter& p);
    void PaintButtons(QPainter& p);
    void PaintContent(QPainter& p, int index, const QRect& r, bool selected);
    QColor Colour(int stored, const QColor& fallback) const;
    QString DroppedText(const QMimeData* mime) const;
    void NotifyAccessible(int event, int child);
    void EndClickClose();

    QVector<Item> items_;
    int current_ = -1;
    int hover_ = -1;
    int style_ = 1;
    int unselColour_ = -1, unselFontColour_ = -1, selFontColour_ = -1, sepColour_ = -1;
    bool facingDown_ = false, multiLine_ = true, autoTab_ = false, showDot_ = true;
    int maxTabWidth_ = 100, minTabWidth_ = 50, tabSize_ = 20;
    bool wheelOnTab_ = true;
    int clickClose_ = 0;
    std::function<bool(int)> closeArmFilter_;
    TabImages* images_ = nullptr;
    TabImages* ownImages_ = nullptr;
    DragState drag_;
    CloseState close_;
    bool ignoreNextDoubleClick_ = false;
    int wheelAccum_ = 0;
    // Layout results
    bool dirty_ = true;
    bool layoutPosted_ = false;
    int rows_ = 1;
    int bandHeight_ = 0;
    int reportedHeight_ = -1;
    int scroll_ = 0;
};

} // namespace ravelo
