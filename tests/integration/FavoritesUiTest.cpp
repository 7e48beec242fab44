// The favorites bars, side bar, "Add To Favorites", "Organize Favorites" and the file menu of a
// favorites menu item in the main window, on a favorites folder of small files, offscreen.
#include "favorites/MenuOrder.h" // before Qt: it names a member "slots"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/qt/QtText.h"
#include "base/IniFile.h"
#include "favorites/qt/AddFavoriteDialog.h"
#include "favorites/qt/FavoritesBar.h"
#include "favorites/qt/FavoritesMenus.h"
#include "favorites/qt/FavoritesSideBar.h"
#include "favorites/qt/OrganizeFavoritesDialog.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/CMainFrameFavoritesUi.h"
#include "frame/qt/CTabBar.h"
#include "groups/GroupFile.h"
#include "platform/RegistryStore.h"
#include "view/qt/BrowserEngine.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Upper bound in milliseconds for one WaitFor call. A wait ends as soon as its condition holds, so
// the large value costs time only when a check is about to fail.
constexpr int kWaitMs = 20000;

// The title is placed unescaped in both the title tag and the body, so it has to be free of HTML
// markup.
QByteArray Page(const char* title) {
    return QByteArray("<!doctype html><html><head><title>") + title + "</title></head><body>" +
           title + "</body></html>";
}

// Runs the event loop between checks, so timers, page loads and window events go on while a test
// waits. Returns false when the time runs out, which is why most callers wrap it in ASSERT_TRUE.
bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, kWaitMs);
}

// Button texts as the user reads them. A literal ampersand is stored doubled in a button's text,
// since a single one marks the shortcut letter, so "Q && A" is listed here as "Q & A". The copy is
// needed because replace() changes the string in place.
QStringList Texts(const QList<QToolButton*>& buttons) {
    QStringList out;
    for (const QToolButton* b : buttons)
        out << QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

// First column of the root items in display order. What an opened folder holds is left out, so
// expanding "News" does not change the result.
QStringList TopLevelTexts(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// First root item with exactly this text, or null. The tree owns the item, so look it up again
// after an action that may refill the tree.
QTreeWidgetItem* TopLevel(const QTreeWidget* tree, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
    return nullptr;
}

// A click at a point of a widget, given to its window at that position: where a user's click
// lands (the window gives the focus, and a right click brings the context menu).
void ClickAt(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    // windowHandle() exists only once the window has been created on the platform, so the widget's
    // window must have been shown before.
    QTest::mouseClick(widget->window()->windowHandle(), button, Qt::NoModifier,
                      widget->mapTo(widget->window(), local));
}

// The ASSERT leaves only this helper: on a null item the failure is recorded and nothing is
// clicked, but the calling test goes on.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(item, nullptr);
    // Scrolling has to come first, because visualItemRect() is given in viewport coordinates and
    // depends on the scroll position.
    tree->scrollToItem(item);
    ClickAt(tree->viewport(), tree->visualItemRect(item).center(), button);
}

// Waits until the topmost popup carries this object name, so that another menu still open is not
// mistaken for the expected one. Null when it does not come.
QMenu* WaitForPopup(const char* name) {
    QMenu* found = nullptr;
    WaitFor([&] {
        found = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return found && found->objectName() == QLatin1String(name) && found->isVisible();
    });
    // The name is tested again because after a timeout `found` may hold some other popup, seen in
    // the last round.
    return found && found->objectName() == QLatin1String(name) ? found : nullptr;
}

// Finds an item by its "menuItem" number, which does not depend on the language of the texts. The
// numbers count per menu: 2 is Delete in "FavFileMenu" but the startup folder item in
// "FavUrlMenu". An action without the property reads as 0, so 0 is no usable key.
QAction* ItemOf(QMenu* menu, int key) {
    for (QAction* a : menu->actions())
        if (a->property("menuItem").toInt() == key) return a;
    return nullptr;
}

// Sends the click straight to the menu widget, as actionGeometry() is already in the menu's own
// coordinates. The menu has to be open, or the geometry may not be laid out yet.
void ClickAction(QMenu* menu, QAction* action) {
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

// Gives each test its own temporary folder, test server, settings, registry store and visible main
// window. The favorites folder holds A.url, b.url, News/n.url and Links/l1.url, and the expected
// lists in the tests are built on these names. Tests drive the window by clicks and keys, then
// check the files on disk, the widgets and settings_, which the window changes in place.
class FavoritesUiTest : public ::testing::Test {
  protected:
    // A failed ASSERT in here makes googletest skip the test body, so tests can rely on the window
    // and the favorites parts being there.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        base_ = fs::path(dir_.path().toStdString());
        fav_ = base_ / "Fav";
        ASSERT_TRUE(server_.Start());
        // `p + 1` skips the slash: the page at "/a.html" gets the title "a.html".
        for (const char* p : {"/a.html", "/b.html", "/n.html", "/l.html"})
            server_.Route(QString::fromLatin1(p), Page(p + 1));
        // The colon is there on purpose: it cannot stand in a Windows file name, so the tests can
        // see the offered favorite name become "a_b".
        server_.Route(QStringLiteral("/t.html"), Page("a:b"));
        fs::create_directories(fav_ / "News");
        fs::create_directories(fav_ / "Links");
        Shortcut(fav_ / "A.url", "/a.html");
        Shortcut(fav_ / "b.url", "/b.html");
        Shortcut(fav_ / "News" / "n.url", "/n.html");
        Shortcut(fav_ / "Links" / "l1.url", "/l.html");

        settings_.UseDefaultFavPath = 0;
        settings_.FavPath = fav_.string() + "/";
        settings_.UseDefaultLinkPath = 1;
        settings_.FavInNewWindow = 1;
        settings_.FavShowUrl = 1;
        settings_.ActiveNew = 1;
        settings_.PageMax = 1;
        settings_.Silent = 1;
        settings_.ConfirmCloseAll = 0;
        // The same store is handed to StartFavorites below. The tests write and read folder orders
        // through registry_, so the menus must work on this one too.
        settings_.SetRegistry(&registry_);
        // The engine comes first, because the frame is built on its profile.
        engine_ = std::make_unique<BrowserEngine>(QString());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->StartFavorites(base_.string() + "/", &registry_);
        // Ui() dereferences this pointer without a check of its own.
        ASSERT_NE(frame_->FavoritesParts(), nullptr);
        frame_->resize(1000, 700);
        frame_->show();
        frame_->activateWindow();
        // Without an active window Qt has no focus widget, and the typed keys of the tests would
        // not reach the field they are meant for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
        // Brings menus and bars in line with the files written above before a test looks at them.
        Menus().Rebuild(1);
    }

    // Popups are closed in a loop since a submenu lies on top of its parent menu: closing one may
    // leave the next as the active popup. A failed test can leave several open.
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The frame has to go before the engine, because web pages must not outlive the profile
        // they use.
        frame_.reset();
        engine_.reset();
        // Lets events still in the queue run while settings_, registry_ and server_ exist; they
        // are destroyed after this function.
        QCoreApplication::processEvents();
    }

    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // return. The parent folder must exist, since ofstream does not create folders.
    void Shortcut(const fs::path& file, const char* path) {
        std::ofstream(file) << "[InternetShortcut]\nURL=" << Url(path) << "\n";
    }
    std::string Url(const char* path) const {
        return server_.Url(QString::fromLatin1(path)).toString().toStdString();
    }
    FavoritesUi& Ui() { return *frame_->FavoritesParts(); }
    FavoritesMenus& Menus() { return Ui().Menus(); }
    // Where the keys a user types go.
    QWidget* KeyTarget() {
        // Looked up at each call, so the same expression reaches the main window before a dialog
        // opens and the dialog's field afterwards. The frame stands in when nothing has the focus.
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : frame_.get();
    }
    // Opens the favorites menu from the menu bar, as a click on "F&avorites" does.
    QMenu* OpenFavoritesMenu() {
        QMenu* menu = Menus().FavoritesMenu();
        if (!menu) return nullptr;
        QMenuBar* bar = frame_->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        // The menu is still open on return; the caller closes it, or TearDown does.
        return WaitFor([&] { return menu->isVisible(); }) ? menu : nullptr;
    }
    // The texts of the favorites menu's items from position 4 that name entries of the folder.
    QStringList MenuEntries() {
        // Opens the real menu instead of reading its actions directly, so changes made on opening
        // are seen too. If it does not open, the list stays empty and the caller's comparison
        // fails.
        QStringList out;
        QMenu* menu = OpenFavoritesMenu();
        if (!menu) return out;
        const auto actions = menu->actions();
        for (qsizetype i = 4; i < actions.size(); ++i) {
            // Drops the shortcut marks, so "&News" compares as "News". Texts outside the fixed
            // list are passed over silently: a test that adds another entry has to add its name
            // here.
            const QString text = QString(actions[i]->text()).remove(QLatin1Char('&'));
            if (QStringList{"A", "b", "Z", "News", "Links"}.contains(text)) out << text;
        }
        menu->close();
        return out;
    }
    // Runs `body` on the modal dialog the command opens.
    template <class Dialog> bool RunDialog(int command, const std::function<void(Dialog*)>& body) {
        // The command blocks in the dialog's own event loop, so the work on the dialog is queued
        // first and runs inside that loop. The command must not return before its dialog is
        // closed, because the queued function refers to locals of this call.
        bool seen = false;
        QTimer::singleShot(0, frame_.get(), [&] {
            Dialog* dialog = nullptr;
            WaitFor([&] {
                return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()));
            });
            if (!dialog || !QTest::qWaitForWindowActive(dialog)) return;
            // Set before `body` runs: true means that the dialog came up, not that the checks in
            // it passed. A failed ASSERT inside `body` leaves just `body`.
            seen = true;
            body(dialog);
            // A dialog left open would keep Execute() from returning and hang the test.
            if (dialog->isVisible()) dialog->reject();
        });
        frame_->Dispatcher().Execute(command);
        return seen;
    }

    // Declared first, as the initializer of registry_ reads its path, and destroyed last, so the
    // folder is there as long as the members that use it.
    QTemporaryDir dir_;
    fs::path base_, fav_;
    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    IniRegistryStore registry_{fs::path(dir_.path().toStdString()) / "Registry.ini"};
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FavoritesUiTest, BarsShowTheFolderInListingOrderWithUrlTooltips) {
    FavoritesBar* bar = Ui().FavoritesToolBar();
    FavoritesBar* links = Ui().LinksToolBar();
    // Folders come before files here: "Links" and "News", then "A" and "b", shown without the
    // ".url" ending. A failure stops the test, because the lines below use the buttons by name.
    ASSERT_EQ(Texts(bar->Buttons()), (QStringList{"Links", "News", "A", "b"}));
    EXPECT_EQ(Texts(links->Buttons()), QStringList{"l1"});
    EXPECT_EQ(bar->ButtonFor(fav_ / "b.url")->toolTip().toStdString(), Url("/b.html"));
    EXPECT_EQ(links->ButtonFor(fav_ / "Links" / "l1.url")->toolTip().toStdString(), Url("/l.html"));
    // A subfolder is a drop-down of its own menu.
    QToolButton* news = bar->ButtonFor(fav_ / "News");
    ASSERT_NE(news, nullptr);
    ASSERT_NE(news->menu(), nullptr);
    EXPECT_EQ(news->popupMode(), QToolButton::InstantPopup);

    // The order record puts its entries first; the bars follow the next build.
    const std::vector<OrderItem> order{{"b.url", false}, {"News", true}};
    // The empty string names the favorites folder itself, not a subfolder.
    ASSERT_TRUE(WriteFolderOrder(registry_, "", order));
    settings_.FavShowUrl = 0;
    Menus().Rebuild(1);
    // "b" and "News" come from the record; "Links" and "A" are not in it and follow in their
    // listing order.
    EXPECT_EQ(Texts(bar->Buttons()), (QStringList{"b", "News", "Links", "A"}));
    EXPECT_TRUE(bar->ButtonFor(fav_ / "b.url")->toolTip().isEmpty());

    // A click on a button opens its favorite (a new page window, FavInNewWindow).
    QToolButton* b = bar->ButtonFor(fav_ / "b.url");
    // childAt() gives the visible widget on top at that point, so it equals `b` only when the
    // button has its final place and nothing covers it. An earlier click could land on something
    // else.
    ASSERT_TRUE(WaitFor([&] { // the rebuilt bar is laid out
        return b->isVisible() && frame_->childAt(b->mapTo(frame_.get(), b->rect().center())) == b;
    }));
    ClickAt(b, b->rect().center());
    EXPECT_TRUE(WaitFor([&] { return server_.Hits(QStringLiteral("/b.html")) >= 1; }));
    EXPECT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));

    // The View commands show and hide the bars.
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ViewLinkBar));
    EXPECT_TRUE(links->isHidden());
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ViewLinkBar));
    EXPECT_FALSE(links->isHidden());
}

TEST_F(FavoritesUiTest, AddToFavoritesWritesTheCleanedNameIntoTheChosenFolder) {
    CChildFrame* page =
        frame_->OpenPage(1, 2, QString::fromStdString(Url("/t.html")), nullptr, true);
    ASSERT_NE(page, nullptr);
    // The dialog takes its name from the page title, which arrives with the loaded page. Without
    // this wait another name might be offered.
    ASSERT_TRUE(WaitFor([&] { return page->Title() == QLatin1String("a:b"); }));
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));

    // Ctrl+D, the name as offered, the folder "News" clicked in the tree, Enter.
    bool seen = false;
    // Written out instead of using RunDialog, because here the shortcut itself is under test. The
    // keyClick below returns only after the dialog has closed, so this has to be queued before it.
    QTimer::singleShot(0, frame_.get(), [&] {
        AddFavoriteDialog* dialog = nullptr;
        WaitFor([&] {
            return (dialog = qobject_cast<AddFavoriteDialog*>(QApplication::activeModalWidget()));
        });
        if (!dialog || !QTest::qWaitForWindowActive(dialog)) return;
        seen = true;
        EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("a_b"));
        FavoritesTree* tree = dialog->Folders();
        ClickItem(tree, tree->FindPath(fav_ / "News"));
        QTest::keyClick(KeyTarget(), Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject();
    });
    QTest::keyClick(KeyTarget(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(fs::exists(fav_ / "News" / "a_b.url"));
    // Reads the file back: the address is stored unchanged, while the name "a:b" was cleaned to
    // "a_b".
    EXPECT_EQ(IniFile(fav_ / "News" / "a_b.url").GetString("InternetShortcut", "URL"),
              Url("/t.html"));
    EXPECT_EQ(settings_.FavoritesMenuDirty, 1);

    // Names that would leave the folder: ".." is refused and the dialog stays; slashes are
    // cleaned into the name.
    settings_.FavoritesMenuDirty = 0;
    const bool second = RunDialog<AddFavoriteDialog>(cmd::AddToFavorites, [&](auto* dialog) {
        ClickAt(dialog->NameEdit(), dialog->NameEdit()->rect().center());
        // Selects the whole text, so that the typed name replaces the offered one instead of being
        // added to it.
        QTest::keyClick(KeyTarget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(KeyTarget(), QStringLiteral(".."));
        QTest::keyClick(KeyTarget(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClick(KeyTarget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(KeyTarget(), QStringLiteral("../../evil"));
        QTest::keyClick(KeyTarget(), Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
    });
    ASSERT_TRUE(second);
    // Each slash becomes an underscore: "../../evil" turns into ".._.._evil", and ".url" is added.
    // No folder was clicked this time, so the file lands in the favorites folder itself.
    EXPECT_TRUE(fs::exists(fav_ / ".._.._evil.url"));
    EXPECT_FALSE(fs::exists(base_ / "evil.url"));
    EXPECT_FALSE(fs::exists(fav_ / "..url"));
    EXPECT_EQ(settings_.FavoritesMenuDirty, 1);
}

TEST_F(FavoritesUiTest, TabMenuFavoriteAddsThePageOfThatTab) {
    server_.Route(QStringLiteral("/other.html"), Page("Other"));
    CChildFrame* first =
        frame_->OpenPage(2, 2, QString::fromStdString(Url("/t.html")), nullptr, true);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitFor([&] { return first->Title() == QLatin1String("a:b"); }));
    CChildFrame* second =
        frame_->OpenPage(2, 2, QString::fromStdString(Url("/other.html")), nullptr, true);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitFor([&] { return second->Title() == QLatin1String("Other"); }));
    // Makes the second page the current one, so that a command working on the current page instead
    // of the clicked tab would be caught.
    ASSERT_TRUE(frame_->SelectTab(frame_->FindTab(second)));

    // Right click on the first tab, "&Send to", "Favorite...", Enter in the dialog.
    CTabBar* strip = frame_->TabStrip();
    ClickAt(strip, strip->TabRect(frame_->FindTab(first)).center(), Qt::RightButton);
    QMenu* tabMenu = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] { return (tabMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QAction* favorite = nullptr;
    QMenu* sendTo = nullptr;
    // Searches one level of submenus for the command number, not for the text, and keeps the
    // submenu as well, since it has to be opened before its item can be triggered.
    for (QAction* a : tabMenu->actions())
        if (QMenu* sub = a->menu())
            for (QAction* b : sub->actions())
                if (b->property("commandId").toInt() == cmd::TabFavorite)
                    favorite = b, sendTo = sub;
    ASSERT_NE(favorite, nullptr);
    bool seen = false;
    QTimer::singleShot(0, frame_.get(), [&] {
        AddFavoriteDialog* dialog = nullptr;
        WaitFor([&] {
            return (dialog = qobject_cast<AddFavoriteDialog*>(QApplication::activeModalWidget()));
        });
        if (!dialog || !QTest::qWaitForWindowActive(dialog)) return;
        seen = true;
        // "Other" would stand here if the current page had been taken.
        EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("a_b"));
        QTest::keyClick(KeyTarget(), Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject();
    });
    // Making the entry active opens its submenu without moving a mouse over it.
    tabMenu->setActiveAction(sendTo->menuAction());
    ASSERT_TRUE(WaitFor([&] { return sendTo->isVisible(); }));
    sendTo->setActiveAction(favorite);
    QTest::keyClick(sendTo, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return seen; }));
    // `seen` is set before Enter is pressed in the dialog, so the file may come a little later.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fav_ / "a_b.url"); }));
    EXPECT_EQ(IniFile(fav_ / "a_b.url").GetString("InternetShortcut", "URL"), Url("/t.html"));
    EXPECT_FALSE(fs::exists(fav_ / "Other.url"));
}

TEST_F(FavoritesUiTest, OrganizeMoveUpWritesTheOrderTheMenuFollows) {
    ASSERT_EQ(MenuEntries(), (QStringList{"Links", "News", "A", "b"}));
    // "b" starts at the fourth place. The first Move Up passes the file "A", the second the folder
    // "News", so a stored order may mix files and folders. The second click works without a new
    // selection, which shows that "b" stays selected after a move.
    const bool seen = RunDialog<OrganizeFavoritesDialog>(cmd::OrganizeFavorites, [&](auto* d) {
        FavoritesTree* tree = d->Tree();
        ASSERT_EQ(TopLevelTexts(tree), (QStringList{"Links", "News", "A", "b"}));
        ClickItem(tree, TopLevel(tree, QStringLiteral("b")));
        ClickAt(d->MoveUpButton(), d->MoveUpButton()->rect().center());
        EXPECT_EQ(TopLevelTexts(tree), (QStringList{"Links", "News", "b", "A"}));
        ClickAt(d->MoveUpButton(), d->MoveUpButton()->rect().center());
        EXPECT_EQ(TopLevelTexts(tree), (QStringList{"Links", "b", "News", "A"}));
        // "A" is last: it cannot go further down.
        ClickItem(tree, TopLevel(tree, QStringLiteral("A")));
        EXPECT_FALSE(d->MoveDownButton()->isEnabled());
        // Escape does not undo the moves: the checks after the dialog find the order stored.
        QTest::keyClick(KeyTarget(), Qt::Key_Escape);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(settings_.FavoritesMenuDirty, 1);
    // True when a record for the top folder exists, which the fixture does not write itself.
    ASSERT_TRUE(ReadFolderOrder(registry_, ""));
    Menus().Rebuild(1);
    EXPECT_EQ(MenuEntries(), (QStringList{"Links", "b", "News", "A"}));
    EXPECT_EQ(Texts(Ui().FavoritesToolBar()->Buttons()), (QStringList{"Links", "b", "News", "A"}));
}

TEST_F(FavoritesUiTest, SideBarRenamesCopiesToTheStartupFolderAndDeletes) {
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ViewFavoritesSideBar));
    FavoritesSideBar* side = Ui().SideBar();
    ASSERT_NE(side, nullptr);
    ASSERT_TRUE(WaitFor([&] { return side->isVisible(); }));
    FavoritesTree* tree = side->Tree();
    ASSERT_EQ(TopLevelTexts(tree), (QStringList{"Links", "News", "A", "b"}));

    // Right click on "A", "Rename", a new name typed into the editor that opens.
    ClickItem(tree, TopLevel(tree, QStringLiteral("A")), Qt::RightButton);
    // A file in the side bar gets "FavUrlMenu", a folder "FavFolderMenu".
    QMenu* fileMenu = WaitForPopup("FavUrlMenu");
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_FALSE(ItemOf(fileMenu, 4)->isEnabled()); // "Add to URL Alias..."
    EXPECT_FALSE(ItemOf(fileMenu, 2)->isEnabled()); // no startup folder yet
    ClickAction(fileMenu, ItemOf(fileMenu, 8));
    // Rename opens a line edit inside the tree; once it has the focus, KeyTarget() sends the keys
    // there.
    ASSERT_TRUE(WaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    QTest::keyClick(KeyTarget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(KeyTarget(), QStringLiteral("Z"));
    QTest::keyClick(KeyTarget(), Qt::Key_Return);
    // Typing "Z" gives "Z.url": the ending is not part of the edited name.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fav_ / "Z.url"); }));
    EXPECT_FALSE(fs::exists(fav_ / "A.url"));
    // Changes made through the side bar leave 2 here, while the add and organize dialogs leave 1.
    EXPECT_EQ(settings_.FavoritesMenuDirty, 2);
    EXPECT_TRUE(TopLevelTexts(tree).contains(QStringLiteral("Z")));

    // A click on a folder opens it and lists what it holds.
    ClickItem(tree, TopLevel(tree, QStringLiteral("News")));
    QTreeWidgetItem* news = TopLevel(tree, QStringLiteral("News"));
    // Waits for both, the open state and the single entry n.url, before child(0) is used.
    ASSERT_TRUE(WaitFor([&] { return news->isExpanded() && news->childCount() == 1; }));
    EXPECT_EQ(news->child(0)->text(0), QStringLiteral("n"));

    // "Set As Startup Folder" on it; the same item then offers to unset it.
    ClickItem(tree, news, Qt::RightButton);
    QMenu* folderMenu = WaitForPopup("FavFolderMenu");
    ASSERT_NE(folderMenu, nullptr);
    ClickAction(folderMenu, ItemOf(folderMenu, 2));
    // The path is stored without a trailing slash, unlike FavPath in the fixture.
    EXPECT_EQ(settings_.StartFolder, (fav_ / "News").string());
    ClickItem(tree, news, Qt::RightButton);
    folderMenu = WaitForPopup("FavFolderMenu");
    ASSERT_NE(folderMenu, nullptr);
    EXPECT_EQ(ItemOf(folderMenu, 2)->text(), QStringLiteral("Unset Startup Folder"));
    // An open popup would take the next click meant for the tree.
    folderMenu->close();

    // "Add To Startup Folder" copies "b" there; "Delete" then removes the original.
    ClickItem(tree, TopLevel(tree, QStringLiteral("b")), Qt::RightButton);
    fileMenu = WaitForPopup("FavUrlMenu");
    ASSERT_NE(fileMenu, nullptr);
    // Enabled now that a startup folder is set; the same item was disabled at the start of this
    // test.
    ASSERT_TRUE(ItemOf(fileMenu, 2)->isEnabled());
    ClickAction(fileMenu, ItemOf(fileMenu, 2));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fav_ / "News" / "b.url"); }));
    // Cleared, so the 2 at the end belongs to the deletion alone.
    settings_.FavoritesMenuDirty = 0;
    ClickItem(tree, TopLevel(tree, QStringLiteral("b")), Qt::RightButton);
    fileMenu = WaitForPopup("FavUrlMenu");
    ASSERT_NE(fileMenu, nullptr);
    ClickAction(fileMenu, ItemOf(fileMenu, 7));
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(fav_ / "b.url"); }));
    // The copy is a file of its own and stays when the original goes.
    EXPECT_TRUE(fs::exists(fav_ / "News" / "b.url"));
    EXPECT_EQ(TopLevel(tree, QStringLiteral("b")), nullptr);
    EXPECT_EQ(settings_.FavoritesMenuDirty, 2);
}

TEST_F(FavoritesUiTest, SideBarAddsAFavoriteToAGroup) {
    const fs::path groups = base_ / "Groups";
    fs::create_directories(groups);
    // An empty group file is enough to make the group show up in the menu.
    std::ofstream(groups / "Work.cgp") << "";
    settings_.GroupFolder = groups.string() + "/";
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ViewFavoritesSideBar));
    FavoritesSideBar* side = Ui().SideBar();
    ASSERT_NE(side, nullptr);
    ASSERT_TRUE(WaitFor([&] { return side->isVisible(); }));
    FavoritesTree* tree = side->Tree();

    // Right click on "A", "&Add To Group", "01. Work", Enter in "URL in Group".
    ClickItem(tree, TopLevel(tree, QStringLiteral("A")), Qt::RightButton);
    QMenu* fileMenu = WaitForPopup("FavUrlMenu");
    ASSERT_NE(fileMenu, nullptr);
    QAction* add = ItemOf(fileMenu, 1);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    fileMenu->setActiveAction(add);
    QMenu* list = add->menu();
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
    // One item for the one file in the group folder.
    ASSERT_EQ(list->actions().size(), 1);
    bool seen = false;
    // Any modal dialog is accepted, as this test needs nothing from it but Enter.
    QTimer::singleShot(0, frame_.get(), [&] {
        QDialog* dialog = nullptr;
        WaitFor(
            [&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); });
        if (!dialog || !QTest::qWaitForWindowActive(dialog)) return;
        seen = true;
        QTest::keyClick(KeyTarget(), Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject();
    });
    ClickAction(list, list->actions().front());
    ASSERT_TRUE(WaitFor([&] { return seen; }));
    // The group file is read again in each round until it holds an entry, because it is written
    // only after the dialog is confirmed. The last result stays in `entries` for the checks below.
    std::vector<PageEntry> entries;
    ASSERT_TRUE(
        WaitFor([&] { return !(entries = ReadGroupEntries(groups / "Work.cgp")).empty(); }));
    EXPECT_EQ(entries.front().name, "A");
    EXPECT_EQ(entries.front().url, Url("/a.html"));
}

TEST_F(FavoritesUiTest, SideBarDropOntoAFolderMovesTheFile) {
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::ViewFavoritesSideBar));
    FavoritesSideBar* side = Ui().SideBar();
    ASSERT_NE(side, nullptr);
    ASSERT_TRUE(WaitFor([&] { return side->isVisible(); }));
    FavoritesTree* tree = side->Tree();
    QTreeWidgetItem* news = TopLevel(tree, QStringLiteral("News"));
    ASSERT_NE(news, nullptr);
    // What a drag of "b" carries, released over "News" where the viewport draws it.
    const auto drop = [&](const fs::path& entry, QTreeWidgetItem* onto) {
        QMimeData data;
        data.setData(QStringLiteral("application/x-ravelo-favorite-path"),
                     QByteArray::fromStdString(entry.string()));
        const QPoint at = tree->visualItemRect(onto).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        QDropEvent release(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &release);
    };
    drop(fav_ / "b.url", news);
    // The file has to appear in "News" and vanish from the top folder: a move, not a copy.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fav_ / "News" / "b.url"); }));
    EXPECT_FALSE(fs::exists(fav_ / "b.url"));
    EXPECT_EQ(settings_.FavoritesMenuDirty, 2);
    EXPECT_EQ(TopLevelTexts(tree), (QStringList{"Links", "News", "A"}));

    // A path from outside the favorites folder is never moved in.
    const fs::path stranger = base_ / "stranger.url";
    std::ofstream(stranger) << "[InternetShortcut]\nURL=http://x/\n";
    settings_.FavoritesMenuDirty = 0;
    // "News" is looked up again, since the first drop may have refilled the tree.
    drop(stranger, TopLevel(tree, QStringLiteral("News")));
    EXPECT_TRUE(fs::exists(stranger));
    EXPECT_FALSE(fs::exists(fav_ / "News" / "stranger.url"));
    EXPECT_EQ(settings_.FavoritesMenuDirty, 0);
}

TEST_F(FavoritesUiTest, RightClickOnAFavoritesMenuItemDeletesItsFile) {
    QMenu* menu = OpenFavoritesMenu();
    ASSERT_NE(menu, nullptr);
    QAction* item = nullptr;
    // Compares without the shortcut marks, and the whole text, so that another item containing a
    // "b" does not match.
    for (QAction* a : menu->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == QLatin1String("b")) item = a;
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(menu, Qt::RightButton, Qt::NoModifier, menu->actionGeometry(item).center());
    QMenu* fileMenu = WaitForPopup("FavFileMenu");
    ASSERT_NE(fileMenu, nullptr);
    ClickAction(fileMenu, ItemOf(fileMenu, 2)); // Delete
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(fav_ / "b.url"); }));
    EXPECT_EQ(server_.Hits(QStringLiteral("/b.html")), 0) << "the right click opened nothing";
    // `item` is only compared as a pointer here; the action may have been deleted with its file,
    // so it must not be dereferenced.
    EXPECT_FALSE(menu->actions().contains(item));
    // The bar drops its button too, without the test calling Rebuild.
    EXPECT_EQ(Ui().FavoritesToolBar()->ButtonFor(fav_ / "b.url"), nullptr);
    EXPECT_EQ(settings_.FavoritesMenuDirty, 1);
}

} // namespace
} // namespace ravelo
