// The tab strip in a shown window, offscreen: mouse input at window positions, the layout of
// fixed widths and rows, the skin images and what accessibility tools see.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

#include "frame/qt/CTabBar.h"
#include "frame/qt/TabImages.h"

namespace ravelo {
namespace {

// Upper limit for WaitFor, not a fixed delay: a condition that already holds returns at once, so
// raising it slows only failing runs.
constexpr int kWaitMs = 5000;

// Puts the strip at the top of a real 400 by 300 window, new for each test. Most input goes to the
// window and not to the strip, so Qt's own delivery decides which widget gets it.
class TabBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar_ = new CTabBar(window_.get());
        layout->addWidget(bar_);
        // The stretch takes the height the strip doesn't need, so the strip can grow and shrink
        // with its rows; the row test waits for that.
        layout->addStretch(1);
        window_->resize(400, 300);
        window_->show();
        // A fatal failure in SetUp skips the test body, so no test runs with an unexposed window
        // or a null windowHandle().
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // With no margins the strip spans the window. The clamped widths in the AutoTab test are
        // worked out from these 400 pixels.
        ASSERT_EQ(bar_->width(), 400);
    }
    // Appends behind the tabs already there, then lays out, so that TabRect can be read right
    // after the call.
    void AddTabs(std::initializer_list<const char*> texts) {
        for (const char* t : texts)
            bar_->InsertTab(bar_->Count(), QString::fromUtf8(t));
        bar_->LayoutTabs(1);
    }
    // Null until the window has a native handle, which show() in SetUp creates.
    QWindow* Win() const { return window_->windowHandle(); }
    // A point of the strip as a position in the window, where the user's pointer is.
    QPoint At(const QPoint& barPoint) const { return bar_->mapTo(window_.get(), barPoint); }
    QPoint Centre(int tab) const { return At(bar_->TabRect(tab).center()); }
    // 8 pixels from the left edge is inside the tab's image, which the drawing tests find 16
    // pixels wide from offset 3, so in columns 3 to 18. Centre(), by contrast, is meant for clicks
    // on the tab as a whole.
    QPoint IconPoint(int tab) const {
        QRect r = bar_->TabRect(tab);
        return At(QPoint(r.left() + 8, r.center().y()));
    }
    QStringList Texts() const {
        QStringList out;
        for (int i = 0; i < bar_->Count(); ++i)
            out << bar_->TabText(i);
        return out;
    }
    // Waits until the event loop has delivered what the strip posted to itself.
    bool WaitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > kWaitMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // The colour drawn at a point of the strip.
    QColor Drawn(const QPoint& barPoint) const {
        return bar_->grab().toImage().pixelColor(barPoint * bar_->devicePixelRatioF());
    }

    std::unique_ptr<QWidget> window_;
    // Owned by the window as its Qt child, so it must not be deleted here as well.
    CTabBar* bar_ = nullptr;
};

TEST_F(TabBarTest, ClicksAtTabPositionsSelectThem) {
    AddTabs({"One", "Two", "Three", "Four"});
    bar_->SetCurrentIndex(0);
    // Created after the first SetCurrentIndex, so it records the clicks alone.
    QSignalSpy selected(bar_, &CTabBar::tabSelected);
    // From tab 0 this order makes each click a change of selection, and it ends on tab 0 again,
    // which the check after the empty-area click relies on.
    for (int tab : {2, 1, 3, 0}) {
        QTest::mouseClick(Win(), Qt::LeftButton, {}, Centre(tab));
        EXPECT_EQ(bar_->CurrentIndex(), tab);
        ASSERT_FALSE(selected.isEmpty());
        EXPECT_EQ(selected.takeLast().at(0).toInt(), tab);
    }
    selected.clear();
    // The empty area right of the last tab selects nothing.
    const QRect last = bar_->TabRect(3);
    const QPoint empty(last.right() + 20, last.center().y());
    // Guards the test itself: a point beyond the strip would miss it, and the click would prove
    // nothing.
    ASSERT_LT(empty.x(), bar_->width());
    EXPECT_EQ(bar_->TabAt(empty), -1);
    QTest::mouseClick(Win(), Qt::LeftButton, {}, At(empty));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(bar_->CurrentIndex(), 0);
    // Selecting from the frame does not echo back.
    bar_->SetCurrentIndex(2);
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(TabBarTest, MouseGesturesReachTheirSignals) {
    AddTabs({"One", "Two", "Three"});
    bar_->SetCurrentIndex(0);
    // A record holds the tab index and then an action number: 2 for Ctrl+right click, 1 for the
    // middle button, 0 for a left double click. The spies are never cleared, so the expected sizes
    // below add up over the gestures.
    QSignalSpy action(bar_, &CTabBar::tabActionRequested);
    QSignalSpy menu(bar_, &CTabBar::contextMenuRequested);
    QSignalSpy empty(bar_, &CTabBar::emptyAreaDoubleClicked);
    QSignalSpy wheel(bar_, &CTabBar::wheelStep);

    QTest::mouseClick(Win(), Qt::RightButton, Qt::ControlModifier, Centre(2));
    ASSERT_EQ(action.size(), 1);
    EXPECT_EQ(action.at(0).at(0).toInt(), 2);
    EXPECT_EQ(action.at(0).at(1).toInt(), 2);
    EXPECT_TRUE(menu.isEmpty()) << "Ctrl+right click runs the action, no menu";

    QTest::mouseClick(Win(), Qt::RightButton, {}, Centre(1));
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.at(0).at(0).toInt(), 1);
    // The position is reported in screen coordinates, ready for popping up a menu, so the window
    // point is mapped before comparing.
    EXPECT_EQ(menu.at(0).at(1).toPoint(), Win()->mapToGlobal(Centre(1)));
    EXPECT_EQ(action.size(), 1);

    QTest::mouseClick(Win(), Qt::MiddleButton, {}, Centre(0));
    ASSERT_EQ(action.size(), 2);
    EXPECT_EQ(action.at(1).at(0).toInt(), 0);
    EXPECT_EQ(action.at(1).at(1).toInt(), 1);

    QTest::mouseDClick(Win(), Qt::LeftButton, {}, Centre(1));
    ASSERT_EQ(action.size(), 3);
    EXPECT_EQ(action.at(2).at(0).toInt(), 1);
    EXPECT_EQ(action.at(2).at(1).toInt(), 0);

    const QRect last = bar_->TabRect(2);
    const QPoint blank = At(QPoint(last.right() + 30, last.center().y()));
    QTest::mouseDClick(Win(), Qt::LeftButton, {}, blank);
    QTest::mouseDClick(Win(), Qt::RightButton, {}, blank);
    ASSERT_EQ(empty.size(), 2);
    EXPECT_EQ(empty.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(empty.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(menu.size(), 1) << "no menu on the empty area";

    // Sends the event straight to the strip. Delivery is synchronous, so the spy can be read right
    // after the call; a delta of 120 is one notch.
    auto turn = [&](int delta) {
        const QPoint p = bar_->TabRect(1).center();
        QWheelEvent ev(p, bar_->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar_, &ev);
    };
    turn(-120);
    turn(120);
    turn(60); // half a notch waits for the other half
    EXPECT_EQ(wheel.size(), 2);
    turn(60);
    ASSERT_EQ(wheel.size(), 3);
    // The step has the opposite sign of the delta: -120 gave 1, 120 gave -1, and the two halves,
    // 60 + 60 = 120, gave one more -1.
    EXPECT_EQ(wheel.at(0).at(0).toInt(), 1);
    EXPECT_EQ(wheel.at(1).at(0).toInt(), -1);
    EXPECT_EQ(wheel.at(2).at(0).toInt(), -1);
    bar_->SetWheelOnTab(false);
    // A whole notch, so the unchanged count comes from the switch and not from a remainder still
    // being gathered.
    turn(-120);
    EXPECT_EQ(wheel.size(), 3);
}

TEST_F(TabBarTest, DraggingATabReordersTheStrip) {
    AddTabs({"A", "B", "C", "D", "E"});
    bar_->SetCurrentIndex(2);
    QSignalSpy moved(bar_, &CTabBar::tabMoved);

    // Both points are taken before the press, so a reorder during the drag can't shift the target.
    // The stop halfway gives the strip a move before the pointer arrives; with from equal to onto,
    // all the points are the same.
    auto drag = [&](int from, int onto) {
        const QPoint start = Centre(from), end = Centre(onto);
        QTest::mousePress(Win(), Qt::LeftButton, {}, start);
        QTest::mouseMove(Win(), (start + end) / 2);
        QTest::mouseMove(Win(), end);
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, end);
    };
    drag(2, 0); // the third onto the first: it becomes first
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 2);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 0);
    EXPECT_EQ(Texts(), QStringList({"C", "A", "B", "D", "E"}));
    EXPECT_EQ(bar_->CurrentIndex(), 0) << "the dragged selected tab stays selected";

    drag(0, 2); // the first onto the third: it becomes third
    ASSERT_EQ(moved.size(), 2);
    // The target is the index after the move: C taken out of C A B D E leaves A B D E, and putting
    // it in at 2 gives A B C D E.
    EXPECT_EQ(moved.at(1).at(1).toInt(), 2);
    EXPECT_EQ(Texts(), QStringList({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(bar_->CurrentIndex(), 2);

    drag(4, 4); // released on itself: nothing moves
    EXPECT_EQ(moved.size(), 2);
    EXPECT_EQ(Texts(), QStringList({"A", "B", "C", "D", "E"}));
}

TEST_F(TabBarTest, AutoTabGivesEveryTabTheClampedWidth) {
    struct Case {
        int tabs, style, expected;
    };
    // SetAutoTab takes the maximum before the minimum. Eight tabs share 400 pixels at no more than
    // 50 each and are held at the minimum; two would get about 200 and are held at 100. Four land
    // between the limits at 98, a little under the even share of 400 / 4 = 100.
    const Case cases[] = {{8, 1, 50}, {8, 0, 50}, {4, 1, 98}, {2, 1, 100}};
    for (const Case& c : cases) {
        // One strip serves all the cases, so it is emptied from the front before the style and
        // limits change.
        while (bar_->Count() > 0)
            bar_->RemoveTab(0);
        bar_->SetStyle(c.style);
        bar_->SetAutoTab(true, 100, 50);
        for (int i = 0; i < c.tabs; ++i)
            bar_->InsertTab(i, QStringLiteral("Page %1").arg(i));
        // No LayoutTabs call comes before this, so the widths must be right as soon as the tabs
        // are inserted.
        for (int i = 0; i < c.tabs; ++i)
            EXPECT_EQ(bar_->TabRect(i).width(), c.expected)
                << c.tabs << " tabs, style " << c.style << ", tab " << i;
    }
    // MaxTabWidth below MinTabWidth: the minimum wins.
    bar_->SetAutoTab(true, 30, 70);
    EXPECT_EQ(bar_->TabRect(0).width(), 70);
}

TEST_F(TabBarTest, TabsThatDoNotFitWrapIntoRowsAndTheBandGrows) {
    AddTabs({"One"});
    // Height of a single row, the baseline for both the growth and the later return to one row.
    const int oneRow = bar_->BandHeight();
    EXPECT_EQ(bar_->Rows(), 1);
    QSignalSpy height(bar_, &CTabBar::layoutHeightChanged);
    for (int i = 0; i < 20; ++i)
        bar_->InsertTab(bar_->Count(), QStringLiteral("A page with a longer title %1").arg(i));
    // The signal comes out of the event loop and not out of InsertTab, so reading the spy at once
    // could find it empty.
    ASSERT_TRUE(WaitFor([&] { return !height.isEmpty(); }));
    const int rows = bar_->Rows();
    EXPECT_GT(rows, 1);
    EXPECT_GT(height.last().at(0).toInt(), oneRow);
    EXPECT_EQ(height.last().at(0).toInt(), bar_->BandHeight());
    // BandHeight() is what the strip asks for and height() what the window's layout has given it;
    // the second follows after more events.
    ASSERT_TRUE(WaitFor([&] { return bar_->height() == bar_->BandHeight(); }))
        << "the window gives the strip the height of its rows";
    QRect lastRow;
    for (int i = 0; i < bar_->Count(); ++i) {
        const QRect r = bar_->TabRect(i);
        EXPECT_TRUE(bar_->rect().contains(r)) << "tab " << i << " lies inside the strip";
        // TabAt must undo TabRect: the centre of a tab's rectangle leads back to the same index.
        EXPECT_EQ(bar_->TabAt(r.center()), i);
        // Compares each tab with those before it, so every pair is checked once: 21 tabs make 210
        // pairs.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(r.intersects(bar_->TabRect(j))) << i << " overlaps " << j;
        lastRow = r;
    }
    // The last tab starts below the first one's bottom edge, so rows fill downwards in tab order.
    EXPECT_GT(lastRow.top(), bar_->TabRect(0).bottom());

    // One row: the strip shrinks back, and the selected tab is scrolled into view.
    bar_->SetMultiLine(false);
    bar_->SetCurrentIndex(bar_->Count() - 1);
    ASSERT_TRUE(WaitFor([&] { return bar_->height() == oneRow; }));
    EXPECT_EQ(bar_->Rows(), 1);
    // Read after the wait, because the change to one row and the scrolling move the tabs.
    const QRect shown = bar_->TabRect(bar_->Count() - 1);
    EXPECT_TRUE(bar_->rect().contains(shown));
    QSignalSpy selected(bar_, &CTabBar::tabSelected);
    QTest::mouseClick(Win(), Qt::LeftButton, {}, At(shown.center()));
    // The clicked tab is current already, and the click is still reported.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), bar_->Count() - 1);
}

TEST_F(TabBarTest, ClickCloseArmsOnTheIconAndClosesOnRelease) {
    AddTabs({"One", "Two", "Three"});
    bar_->SetCurrentIndex(0);
    // 2 arms with the left button; 1, set near the end of this test, arms with the right.
    bar_->SetClickClose(2);
    bar_->SetTabImage(1, TabImages::Read);
    QSignalSpy close(bar_, &CTabBar::clickCloseRequested);
    QSignalSpy selected(bar_, &CTabBar::tabSelected);
    const QRect r1 = bar_->TabRect(1);
    // Middle of the drawn image: it starts 3 pixels from the tab's left and is centred in height,
    // and half of its 16 pixels is 8.
    const QPoint icon(r1.left() + 3 + 8, r1.top() + (r1.height() - 16) / 2 + 8);
    // Taken from the built-in close image at its own middle (8, 8), so the check still holds if
    // the image gets another colour. It matches the point above because images are drawn at their
    // own size.
    const QColor red = TabImages::BuiltInImage(TabImages::Close).toImage().pixelColor(8, 8);

    QTest::mousePress(Win(), Qt::LeftButton, {}, IconPoint(1));
    EXPECT_EQ(Drawn(icon), red) << "the close image shows while armed";
    EXPECT_EQ(bar_->TabImage(1), TabImages::Read) << "the page's own image is kept";
    QTest::mouseMove(Win(), Centre(2));
    EXPECT_NE(Drawn(icon), red) << "moving off restores the image";
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, Centre(2));
    EXPECT_TRUE(close.isEmpty()) << "released elsewhere: nothing closes";
    EXPECT_TRUE(selected.isEmpty()) << "arming is not a selection";

    QTest::mouseClick(Win(), Qt::LeftButton, {}, IconPoint(1));
    ASSERT_EQ(close.size(), 1);
    EXPECT_EQ(close.at(0).at(0).toInt(), 1);
    EXPECT_EQ(bar_->TabImage(1), TabImages::Read);

    // The frame refuses a protected inactive tab: the press is an ordinary click then.
    bar_->SetCloseArmFilter([](int index) { return index != 2; });
    QTest::mouseClick(Win(), Qt::LeftButton, {}, IconPoint(2));
    EXPECT_EQ(close.size(), 1);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);

    // With the right button, a press that armed opens no menu.
    bar_->SetClickClose(1);
    QSignalSpy menu(bar_, &CTabBar::contextMenuRequested);
    // The filter lets tab 0 through, so this press arms and the release closes: the count goes
    // from 1 to 2.
    QTest::mouseClick(Win(), Qt::RightButton, {}, IconPoint(0));
    EXPECT_EQ(close.size(), 2);
    EXPECT_TRUE(menu.isEmpty());
}

TEST_F(TabBarTest, TextsAreCutTooltipsWholeAndDropsFiltered) {
    AddTabs({"One", "Two"});
    bar_->SetTabSize(10);
    QString huge(100 * 1024, u'x');
    huge[5] = u'\n';
    bar_->SetTabText(0, huge);
    // The line break becomes a space and counts as a column: 5 letters, 1 space and 4 letters make
    // the 10 allowed.
    EXPECT_EQ(bar_->TabText(0), QStringLiteral("xxxxx xxxx"));
    // The tooltip has a limit of its own: 1003 characters remain of a text of 102400.
    EXPECT_EQ(bar_->TabToolTip(0).size(), 1003);
    const QString wide = QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD"
                                           "\xE6\x96\x87\xE5\xAD\x97");
    bar_->SetTabText(1, wide);
    // The limit counts columns and not characters: tab 0 kept ten, this text keeps five.
    EXPECT_EQ(bar_->TabText(1), wide.left(5)) << "ten columns hold five wide characters";
    EXPECT_EQ(bar_->TabToolTip(1), wide);
    bar_->grab(); // painting the cut texts

    QSignalSpy dropped(bar_, &CTabBar::textDropped);
    // Sends both events whatever the first one answered and returns whether the drag was accepted.
    // The mime data must outlive both, since the events hold just a pointer to it.
    auto drop = [&](const QString& text, const QPoint& pos) {
        QMimeData mime;
        mime.setText(text);
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar_, &enter);
        QDropEvent dropEv(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar_, &dropEv);
        return enter.isAccepted();
    };
    EXPECT_TRUE(drop("http://example.com/", bar_->TabRect(1).center()));
    EXPECT_FALSE(drop("javascript:alert(1)", bar_->TabRect(1).center()));
    // Leading blanks and capital letters don't hide the scheme from the check.
    EXPECT_FALSE(drop("  MAILTO:someone@example.com", bar_->TabRect(0).center()));
    EXPECT_TRUE(drop("words to look up", QPoint(bar_->width() - 5, bar_->TabRect(0).center().y())));
    // Four drops were sent and the two refused ones left no record, so record 1 belongs to the
    // fourth drop.
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_EQ(dropped.at(0).at(0).toInt(), 1);
    EXPECT_EQ(dropped.at(0).at(1).toString(), "http://example.com/");
    EXPECT_EQ(dropped.at(1).at(0).toInt(), -1) << "dropped on the empty area";
}

TEST_F(TabBarTest, AccessibilityListsTheTabsInOrder) {
    AddTabs({"Alpha", "Beta", "Gamma"});
    bar_->SetCurrentIndex(1);
    // Qt keeps this interface and frees it; the test must not delete it.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(bar_);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::PageTabList);
    // Walks the children afresh on each call, because moving, inserting and removing shift the
    // indexes. It checks role, parent, index and selected state on the way, so each comparison of
    // names covers the whole tree. ASSERT can't be used here, as it returns without a value.
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < strip->childCount(); ++i) {
            QAccessibleInterface* tab = strip->child(i);
            EXPECT_EQ(tab->role(), QAccessible::PageTab);
            EXPECT_EQ(tab->parent(), strip);
            EXPECT_EQ(strip->indexOfChild(tab), i);
            EXPECT_EQ(tab->state().selected, i == bar_->CurrentIndex()) << i;
            out << tab->text(QAccessible::Name);
        }
        return out;
    };
    EXPECT_EQ(names(), QStringList({"Alpha", "Beta", "Gamma"}));
    // Alpha Beta Gamma becomes Gamma Alpha Beta, and Delta goes in at the end. Removing index 1
    // then takes out Alpha.
    bar_->MoveTab(2, 0);
    bar_->InsertTab(3, "Delta");
    EXPECT_EQ(names(), QStringList({"Gamma", "Alpha", "Beta", "Delta"}));
    bar_->RemoveTab(1);
    EXPECT_EQ(names(), QStringList({"Gamma", "Beta", "Delta"}));

    const QRect r = bar_->TabRect(2);
    const QPoint global = bar_->mapToGlobal(r.center());
    // Accessibility tools work in screen coordinates, so both this lookup and the rectangle below
    // are compared in global positions.
    QAccessibleInterface* hit = strip->childAt(global.x(), global.y());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->text(QAccessible::Name), "Delta");
    EXPECT_EQ(hit->rect(), QRect(bar_->mapToGlobal(r.topLeft()), r.size()));

    QSignalSpy selected(bar_, &CTabBar::tabSelected);
    QAccessibleActionInterface* press = hit->actionInterface();
    ASSERT_NE(press, nullptr);
    // Pressing through accessibility counts as user input: it emits tabSelected, which
    // SetCurrentIndex does not.
    press->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    // The interface obtained before the press must report the new state without being looked up
    // again.
    EXPECT_TRUE(hit->state().selected);
}

TEST_F(TabBarTest, TabsDrawTheirImages) {
    AddTabs({"One", "Two"});
    bar_->SetCurrentIndex(0);
    TabImages images;
    bar_->SetImages(&images);
    bar_->SetTabImage(1, TabImages::Marked);
    bar_->LayoutTabs(1);
    const QRect r = bar_->TabRect(1);
    const int iconTop = r.top() + (r.height() - 16) / 2;
    // The flag's cloth, at 3 pixels from the tab's left.
    const QColor flag = TabImages::BuiltInImage(TabImages::Marked).toImage().pixelColor(8, 4);
    EXPECT_EQ(Drawn(QPoint(r.left() + 3 + 8, iconTop + 4)), flag);
    // One solid colour, so scaling from 32 to 16 pixels leaves the same value at the point
    // checked.
    QPixmap site(32, 32);
    site.fill(QColor(0, 200, 0));
    const int index = bar_->AddSiteIcon(QIcon(site));
    // Site icons are numbered after the fixed images, so the first one gets the index kFixedCount.
    EXPECT_EQ(index, TabImages::kFixedCount);
    bar_->SetTabImage(1, index);
    EXPECT_EQ(Drawn(QPoint(r.left() + 3 + 8, iconTop + 8)), QColor(0, 200, 0));
    // -1 stands for no image, so the icon's green must be gone from the spot.
    bar_->SetTabImage(1, -1);
    EXPECT_NE(Drawn(QPoint(r.left() + 3 + 8, iconTop + 8)), QColor(0, 200, 0));
    // The strip outlives this local object, as the fixture destroys the window after the test
    // body, so it must let go of the pointer here.
    bar_->SetImages(nullptr);
}

// ---- skin images ----

class TabImagesTest : public ::testing::Test {
  protected:
    // Builds an empty skin tree with two skins and no image files. Each test writes the strips it
    // needs, and the temporary folder goes away with the fixture.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath("default"));
        ASSERT_TRUE(QDir(dir_.path()).mkpath("Blue"));
    }
    QString Skin() const { return dir_.path(); }
    QString DefaultFile(const char* name) const {
        return dir_.filePath(QString("default/") + name);
    }
    // A strip of `count` images, each a different colour around a magenta corner.
    void WriteStrip(const QString& path, int width, int height) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(QColor(0xFF, 0x00, 0xFF));
        QPainter p(&img);
        for (int x = 0; x + 16 <= width; x += 16)
            p.fillRect(x + 4, 4, 8, 8, QColor(x % 256, 100, 50));
        // The painter must be finished before the image is saved.
        p.end();
        ASSERT_TRUE(img.save(path, "BMP"));
    }
    // An image counts if it is exactly 16 by 16 and at least one pixel isn't fully transparent, so
    // a strip that loads as pure background fails.
    static bool Usable(const QPixmap& pm) {
        if (pm.size() != QSize(16, 16)) return false;
        const QImage img = pm.toImage();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(img.pixel(x, y)) > 0) return true;
        return false; // all transparent is no image
    }
    // Also checks both ends of the index range: -1 and kFixedCount must give a null pixmap. The
    // ASSERT leaves just this helper, and the calling test goes on.
    static void ExpectAllUsable(const TabImages& images) {
        ASSERT_EQ(images.Count(), TabImages::kFixedCount);
        for (int i = 0; i < TabImages::kFixedCount; ++i)
            EXPECT_TRUE(Usable(images.Image(i))) << "image " << i;
        EXPECT_TRUE(images.Image(-1).isNull());
        EXPECT_TRUE(images.Image(TabImages::kFixedCount).isNull());
    }
    // An exact comparison in which one differing pixel gives false; the shipped files get a
    // tolerance in their own test.
    static bool Same(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

    QTemporaryDir dir_;
};

TEST_F(TabImagesTest, BrokenOrMissingStripsGiveTheBuiltInImages) {
    // The broken variants are cut from a real strip, so they start with valid bytes and fail at
    // different depths of the loader.
    QFile shipped(QStringLiteral(RAVELO_SOURCE_DIR "/resources/skin/default/TaskBar.bmp"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray full = shipped.readAll();
    ASSERT_GT(full.size(), 1000);
    struct Case {
        const char* what;
        QByteArray bytes; // empty: no file
    };
    // Dropping 10 bytes damages just the end of the pixel data, which catches a loader that
    // accepts a partly read image.
    const Case cases[] = {
        {"missing", {}},
        {"header only", full.left(40)},
        {"truncated pixels", full.left(full.size() / 2)},
        {"last row cut short", full.left(full.size() - 10)},
        {"not an image", QByteArray("BM this is no bitmap at all")},
        {"one byte", QByteArray("B")},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote; when there is no file, the call does nothing.
        QFile::remove(DefaultFile("TaskBar.bmp"));
        if (!c.bytes.isEmpty()) {
            // Lives in this block so that it is closed, and its bytes written out, before LoadSkin
            // opens the file.
            QFile f(DefaultFile("TaskBar.bmp"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        TabImages images;
        const int taken = images.LoadSkin(Skin(), "Blue");
        // LoadSkin returns how many images came from the skin, so 0 means that the whole set is
        // built in.
        EXPECT_EQ(taken, 0) << c.what;
        ExpectAllUsable(images);
        for (int i = 0; i < TabImages::kFixedCount; ++i)
            EXPECT_TRUE(Same(images.Image(i), TabImages::BuiltInImage(i))) << c.what << ", " << i;
    }
}

TEST_F(TabImagesTest, StripSizesDecideWhatTheSkinGives) {
    struct Case {
        const char* what;
        int width, height, taken;
    };
    // The count is the width divided by 16, rounded down: 224 gives 14 and is cut to 11, 135 gives
    // 8. Eleven or more and exactly eight are accepted; nine or five reject the whole strip, and
    // so does a height other than 16.
    const Case cases[] = {
        {"eleven", 176, 16, 11},
        {"more than eleven: the first eleven", 16 * 14, 16, 11},
        {"exactly eight: 8 to 10 built in", 128, 16, 8},
        {"eight and a part: whole images only", 128 + 7, 16, 8},
        {"nine: all built in", 144, 16, 0},
        {"five: all built in", 80, 16, 0},
        {"wrong height", 176, 20, 0},
        {"narrower than one image", 10, 16, 0},
    };
    for (const Case& c : cases) {
        WriteStrip(DefaultFile("TaskBar.bmp"), c.width, c.height);
        TabImages images;
        EXPECT_EQ(images.LoadSkin(Skin(), "Blue"), c.taken) << c.what;
        ExpectAllUsable(images);
        for (int i = 0; i < TabImages::kFixedCount; ++i) {
            // Images below the count come from the strip and the others are built in: with 8
            // taken, 0 to 7 must differ from the built-in ones and 8 to 10 must equal them.
            const bool fromSkin = i < c.taken;
            EXPECT_EQ(Same(images.Image(i), TabImages::BuiltInImage(i)), !fromSkin)
                << c.what << ", image " << i;
        }
        if (c.taken > 0) {
            const QImage first = images.Image(0).toImage();
            EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0) << "magenta is transparent";
            // Point (8, 8) lies in the square, which covers 4 to 11, and the first cell has x = 0,
            // hence red 0.
            EXPECT_EQ(first.pixelColor(8, 8), QColor(0, 100, 50));
        }
    }
    // The named skin's own strip comes first; a name that leaves the folder is not followed.
    WriteStrip(dir_.filePath("Blue/TaskBar.bmp"), 128, 16);
    // The two strips differ in length so that the count tells which file was read: 8 for Blue, 11
    // for default.
    WriteStrip(DefaultFile("TaskBar.bmp"), 176, 16);
    EXPECT_EQ(TabImages().LoadSkin(Skin(), "Blue"), 8);
    EXPECT_EQ(TabImages().LoadSkin(Skin(), "Missing"), 11);
    // This path leads out of the skin folder and back into the real Blue folder, so following it
    // would give 8. Getting 11 shows that the default strip was used.
    EXPECT_EQ(TabImages().LoadSkin(Skin(), "../" + QFileInfo(Skin()).fileName() + "/Blue"), 11);
}

TEST_F(TabImagesTest, ShippedFilesMatchTheBuiltInImages) {
    const QString skins = QStringLiteral(RAVELO_SOURCE_DIR "/resources/skin");
    TabImages images;
    ASSERT_EQ(images.LoadSkin(skins, "default"), TabImages::kFixedCount);
    // Drawn by the generator from the same recipes: nearly every pixel agrees.
    for (int i = 0; i < TabImages::kFixedCount; ++i) {
        const QImage a = images.Image(i).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b =
            TabImages::BuiltInImage(i).toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts differing pixels out of 256 and allows 24, a little over 9 percent.
        int differ = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
        EXPECT_LE(differ, 24) << "image " << i;
    }
    const QVector<QPixmap> frames = TabImages::LoadAnimFrames(skins, "default");
    ASSERT_EQ(frames.size(), TabImages::kAnimFrames);
    for (int i = 0; i < TabImages::kAnimFrames; ++i) {
        EXPECT_TRUE(Usable(frames[i])) << "frame " << i;
        // The modulo compares the last frame with the first as well, so the animation has no
        // standstill where it starts over.
        EXPECT_FALSE(Same(frames[i], frames[(i + 1) % TabImages::kAnimFrames])) << "frame " << i;
        EXPECT_FALSE(Same(frames[i], TabImages::BuiltInAnimFrame(i)) &&
                     Same(frames[i], TabImages::BuiltInAnimFrame(i + 1)));
    }
}

TEST_F(TabImagesTest, AnimationFallsBackToBuiltInFrames) {
    struct Case {
        const char* what;
        int width; // 0: no file
    };
    const Case cases[] = {{"missing", 0}, {"too few frames", 80}, {"eight", 128}};
    for (const Case& c : cases) {
        QFile::remove(DefaultFile("MainAnimIcon.bmp"));
        if (c.width > 0) WriteStrip(DefaultFile("MainAnimIcon.bmp"), c.width, 16);
        const QVector<QPixmap> frames = TabImages::LoadAnimFrames(Skin(), "Blue");
        ASSERT_EQ(frames.size(), TabImages::kAnimFrames) << c.what;
        for (int i = 0; i < TabImages::kAnimFrames; ++i) {
            EXPECT_TRUE(Usable(frames[i])) << c.what << i;
            // 80 pixels make 5 frames, too few, so the built-in set is used as it is when the file
            // is missing. 128 make 8, and then each frame must differ from its built-in
            // counterpart, so the two sources are never mixed.
            EXPECT_EQ(Same(frames[i], TabImages::BuiltInAnimFrame(i)), c.width < 128)
                << c.what << i;
        }
    }
}

TEST_F(TabImagesTest, SiteIconsFollowTheFixedImages) {
    TabImages images;
    QPixmap big(48, 48);
    big.fill(Qt::blue);
    EXPECT_EQ(images.AddSiteIcon(QIcon(big)), 11);
    // Adding the same icon again takes a new slot; equal icons aren't merged.
    EXPECT_EQ(images.AddSiteIcon(QIcon(big)), 12);
    EXPECT_EQ(images.Image(11).size(), QSize(16, 16));
    // An empty icon is refused and uses up no index, which the final count of 11 + 2 = 13
    // confirms.
    EXPECT_EQ(images.AddSiteIcon(QIcon()), -1);
    // Loading a skin later keeps the site icons where they are.
    images.LoadSkin(Skin(), "Blue");
    EXPECT_EQ(images.Count(), 13);
}

} // namespace
} // namespace ravelo
