// The address bar in the real main window: its typed history in Registry.ini, the Go button and
// its menu, drops, "Clean Typed A&ddress", the "Open File" dialog, and the history across a
// whole run of the program.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RaveloProcesses.h"
#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "platform/RegistryStore.h"
#include "urlbar/TypedUrls.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/SearchBar.h"
#include "urlbar/qt/OpenFileDialog.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::string>;

// This is an upper limit only: a wait returns as soon as its condition holds.
constexpr int kLoadTimeoutMs = 20000;
// The text ends with a line break so that value lines can be put straight behind it.
const std::string kSection =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedUrls]\n";

// Numbers start at 1, as in the stored key: two values a and b give "url1=a", "url2=b", each on
// its own line.
std::string Lines(const Items& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out += "url" + std::to_string(i + 1) + "=" + values[i] + "\n";
    return out;
}

// url1, url2, ... of the file, up to the first missing one, and how many values the key holds.
std::pair<Items, std::size_t> StoredTypedUrls(const fs::path& registryIni) {
    // A store of its own is opened on the file, so the result is what was saved to disk and not
    // what the frame's store holds in memory.
    IniRegistryStore reg(registryIni);
    Items out;
    for (int n = 1;; ++n) {
        auto v = reg.GetString(kTypedUrlsKey, TypedUrlName(n));
        if (!v) break;
        out.push_back(*v);
    }
    // A count larger than the list means that values remain behind a gap, which the list alone
    // would not show.
    return {out, reg.File().GetSection(kTypedUrlsKey).size()};
}

// The tests drive a shown main window with synthetic input and a local HTTP server. A test first
// changes settings_ as it needs, then calls MakeFrame with the text of Registry.ini, acts through
// the helpers and checks the bar, the pages and the saved file. Input goes to the window, not
// straight to a widget, so hit testing and focus take part.
class AddressBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.Start());
        // The title of each page is its name, which lets tests wait for a title to know which page
        // has loaded.
        for (const char* name : {"one", "two", "three"})
            server_.Route(QStringLiteral("/%1.html").arg(name),
                          QByteArray("<!doctype html><title>") + name + "</title><body>" + name);
        // These are starting values; a test may still change them before MakeFrame hands settings_
        // to the frame.
        settings_.ActiveNew = 1;
        settings_.ActiveFileNew = 1;
        settings_.ActiveNewAddress = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.Silent = 1;
        settings_.SkinFolder = RAVELO_SOURCE_DIR "/resources/skin/";
        settings_.SkinName = "default";
        engine_ = std::make_unique<BrowserEngine>(QString());
    }

    // A test may call this more than once but has to reset frame_ first: the old frame's bar was
    // given a plain pointer to the store that is replaced here.
    void MakeFrame(const std::string& registryText = {}) {
        {
            // The inner block closes the stream, so the text is in the file before the store opens
            // it. Truncating removes what an earlier frame of the same test saved.
            std::ofstream out(RegistryIni(), std::ios::binary | std::ios::trunc);
            out << registryText;
        }
        registry_ = std::make_unique<IniRegistryStore>(RegistryIni());
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(900, 700);
        frame_->show();
        // Clicks are sent to the native window, which has to be on screen before they can reach a
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        // The store has to be set before the list can be loaded from it. The frame does not do
        // this by itself here.
        Bar()->SetTypedUrlStore(registry_.get());
        Bar()->LoadTypedUrls();
    }

    void TearDown() override {
        // The frame was built on the engine's profile, so it has to go before the engine does.
        // Events still queued are then handled while the other members exist.
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    fs::path RegistryIni() const { return fs::path(dir_.path().toStdString()) / "Registry.ini"; }
    AddressBar* Bar() const { return frame_->Address(); }
    QString Url(const char* name) const {
        return server_.Url(QStringLiteral("/%1.html").arg(name)).toString();
    }
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kLoadTimeoutMs);
    }
    // Mouse and drag events are sent to the frame's window, so a point inside a widget has to be
    // turned into window coordinates. A negative x, the default, stands for the widget's centre.
    QPoint InWindow(QWidget* w, QPoint at = {-1, -1}) const {
        if (at.x() < 0) at = w->rect().center();
        return w->mapTo(frame_.get(), at);
    }

    // As a user does: click into the box, select what is there and type over it.
    void TypeIntoBar(const QString& text) {
        QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {}, InWindow(Bar()));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus may lie on the combo box or on the line edit inside it; both count as the bar.
        ASSERT_TRUE(focus == Bar() || Bar()->isAncestorOf(focus))
            << focus->metaObject()->className();
        // With the old text selected, the first typed character replaces it. Without this the new
        // text would be added to the address already shown.
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        // The focus widget is asked for again after each step, since a key may have moved the
        // focus.
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    void Enter(const QString& text) {
        TypeIntoBar(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // A drag that reaches the window at the box, and its drop; true when the drop was taken.
    bool DropOnBar(const QMimeData& data, Qt::KeyboardModifiers mods = {}) {
        // Qt chooses the receiving widget while the drag enters and moves, so both events have to
        // come before the drop. The same position and modifiers are used for all three.
        const QPoint at = InWindow(Bar());
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(frame_->windowHandle(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(frame_->windowHandle(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(frame_->windowHandle(), &drop);
        return drop.isAccepted();
    }

    // Runs `inspect` on the first modal window that has the keyboard (any modal one with
    // `anyFocus`), while it is open.
    void WhenModal(std::function<void(QWidget*)> inspect, bool anyFocus = false) {
        // Call this before the action that opens the window: a modal dialog blocks its caller, and
        // only a timer running in the dialog's own event loop can get at it. The frame owns the
        // timer, so one that never fires goes with the frame.
        auto* timer = new QTimer(frame_.get());
        auto pending = std::make_shared<std::function<void(QWidget*)>>(std::move(inspect));
        QObject::connect(timer, &QTimer::timeout, [timer, pending, anyFocus] {
            QWidget* modal = QApplication::activeModalWidget();
            // An open menu is a popup and not a modal widget, so it is looked for second.
            if (!modal) modal = QApplication::activePopupWidget();
            if (!modal || !modal->isVisible()) return;
            QWidget* focus = QApplication::focusWidget();
            // Keys sent by `inspect` go to the focus widget, so a dialog must have the focus
            // first. Popups are let through without that.
            if (!anyFocus && !QApplication::activePopupWidget() &&
                (!focus || focus->window() != modal))
                return;
            // Stopped before the call, because `inspect` may run an event loop or start another
            // wait, and this timer must not fire again in the meantime.
            timer->stop();
            timer->deleteLater();
            (*pending)(modal);
        });
        timer->start(20);
    }

    // Members are destroyed from last to first, so the directory, the settings and the store
    // outlive the frame that uses them.
    QTemporaryDir dir_;
    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<IniRegistryStore> registry_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(AddressBarTest, ATypedUrlInTheListIsNotAddedAgain) {
    // The list as the last run left it: one address without "/", one with it.
    const QString bare = server_.Url(QStringLiteral("/")).toString().chopped(1);
    MakeFrame(kSection + Lines({Url("one").toStdString(), bare.toStdString() + "/"}));
    ASSERT_EQ(Bar()->count(), 2);
    // The variants differ from the stored addresses by an added "/", by upper case and by a
    // missing "/". None of them may count as new.
    const std::vector<QString> again = {Url("one") + "/", Url("one").toUpper(), bare};
    for (const QString& typed : again) {
        SCOPED_TRACE(typed.toStdString());
        Enter(typed);
        // Only the page count is waited for, not a title, because the changed addresses need not
        // lead to an existing page. The later addresses reuse the first page window, so the count
        // stays at 1.
        ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
        EXPECT_EQ(Bar()->count(), 2);
    }
    // A new one goes first, and the store gets the list in that order at the next save.
    Enter(Url("two"));
    ASSERT_TRUE(WaitFor([&] { return frame_->ActivePage()->Title() == "two"; }));
    ASSERT_EQ(Bar()->count(), 3);
    EXPECT_EQ(Bar()->itemText(0), Url("two"));
    // Leaving the box with a listed address in it is no choice from the list.
    QSignalSpy chosen(Bar(), &AddressBar::itemChosen);
    TypeIntoBar(Url("one"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // If the focus had stayed in the box, the missing signal would prove nothing.
    ASSERT_FALSE(Bar()->hasFocus() || Bar()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(chosen.count(), 0);
    ASSERT_TRUE(Bar()->SaveTypedUrls());
    const auto [stored, values] = StoredTypedUrls(RegistryIni());
    // The entries keep their stored spelling; the variants typed above have not replaced it. A
    // count of 3 shows that nothing else is in the key.
    EXPECT_EQ(stored, (Items{Url("two").toStdString(), Url("one").toStdString(),
                             bare.toStdString() + "/"}));
    EXPECT_EQ(values, 3u);
}

TEST_F(AddressBarTest, GoButtonNavigatesWhatTheBoxHolds) {
    MakeFrame();
    QToolButton* go = Bar()->GoButton();
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isVisible());
    EXPECT_EQ(go->toolTip(), "Go");
    EXPECT_FALSE(go->icon().isNull());
    TypeIntoBar(Url("three"));
    // The button's own part, left of its arrow.
    QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {},
                      InWindow(go, QPoint(4, go->height() / 2)));
    // The next wait uses ActivePage() without a check, so a page has to exist first.
    ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return frame_->ActivePage()->Title() == "three"; }));
    // A hit on the server shows that the page was really fetched. More than one request is
    // allowed.
    EXPECT_GE(server_.Hits("/three.html"), 1);
    // Going by the button puts the address into the list just as Return does.
    EXPECT_EQ(Bar()->itemText(0), Url("three"));
}

TEST_F(AddressBarTest, GoButtonShownAndItsMenuAsSet) {
    struct Case {
        int showButton, proxyMenu;
        std::vector<int> menu; // command numbers of the drop-down
    };
    for (const Case& c : {Case{1, 1, {cmd::EnableWebProxy}}, Case{1, 0, {}}, Case{0, 1, {}}}) {
        SCOPED_TRACE(testing::Message() << c.showButton << " " << c.proxyMenu);
        // Both values are set before MakeFrame, so that the new frame is built with them.
        settings_.ShowAddressBarButton = c.showButton;
        settings_.GoProxyMenu = c.proxyMenu;
        MakeFrame();
        QToolButton* go = Bar()->GoButton();
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->isVisible(), c.showButton != 0);
        // A hidden button cannot be clicked. This is the last case, so its frame is left to
        // TearDown.
        if (!c.showButton) continue;
        std::vector<int> shown;
        bool opened = false;
        // Set up before the press, because the open menu may hold the test until it is closed;
        // closing it in here lets the press return.
        WhenModal([&](QWidget* popup) {
            opened = true;
            for (QAction* a : popup->actions())
                shown.push_back(a->property("commandId").toInt());
            if (auto* menu = qobject_cast<QMenu*>(popup)) menu->close();
        });
        // The arrow at the button's right edge.
        QTest::mousePress(frame_->windowHandle(), Qt::LeftButton, {},
                          InWindow(go, QPoint(go->width() - 3, go->height() / 2)));
        if (!c.menu.empty()) {
            ASSERT_TRUE(WaitFor([&] { return opened; }));
            EXPECT_EQ(shown, c.menu);
        } else {
            // With no entries no popup is expected, so the menu is looked at directly and not
            // waited for.
            EXPECT_TRUE(go->menu()->actions().isEmpty());
        }
        QTest::mouseRelease(frame_->windowHandle(), Qt::LeftButton, {},
                            InWindow(go, QPoint(go->width() - 3, go->height() / 2)));
        // The frame takes a timer that never fired with it. Its callback refers to `shown` and
        // `opened`, which end with this pass of the loop.
        frame_.reset();
    }
}

TEST_F(AddressBarTest, DropsOpenAPageOrGoToTheSearchBar) {
    MakeFrame();
    // An engine that is not selected: a search dropped with Ctrl opens no page here.
    SearchBar::Of(*frame_)->SetEngines({{0, "e", "http://127.0.0.1:1/?q=%s", ""}});
    QSignalSpy search(Bar(), &AddressBar::searchTextDropped);
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        Qt::KeyboardModifiers mods;
        QString opens;  // the URL a new page window gets; empty: none
        QString search; // the text for the search bar; empty: none
    };
    const QString one = Url("one"), two = Url("two");
    QTemporaryDir files;
    const QString local = files.filePath("page.html");
    { std::ofstream(local.toStdString()) << "<title>local</title>"; }
    // The scheme is checked before the modifiers, so mailto: with Ctrl gives no search. Other text
    // goes to the search bar with Ctrl or Shift and opens a page without them. Links count only
    // when there is no text, and then only the first one.
    const std::vector<Case> cases = {
        {"javascript: does nothing",
         [](QMimeData& d) { d.setText("javascript:document.title='x'"); },
         {},
         {},
         {}},
        {"in any case, with blanks before it",
         [](QMimeData& d) { d.setText("  JavaScript:void(0)"); },
         {},
         {},
         {}},
        {"vbscript: does nothing", [](QMimeData& d) { d.setText("vbscript:x"); }, {}, {}, {}},
        {"mailto: with Ctrl does nothing either",
         [](QMimeData& d) { d.setText("mailto:a@b.test"); },
         Qt::ControlModifier,
         {},
         {}},
        {"a URL opens a page window", [&](QMimeData& d) { d.setText(one); }, {}, one, {}},
        {"the text wins over the links",
         [&](QMimeData& d) {
             d.setText(two);
             d.setUrls({QUrl(one)});
         },
         {},
         two,
         {}},
        {"a file list gives its first file",
         [&](QMimeData& d) {
             d.setUrls({QUrl::fromLocalFile(local), QUrl(one)});
         },
         {},
         local,
         {}},
        {"Ctrl: for the search bar",
         [](QMimeData& d) { d.setText("some words"); },
         Qt::ControlModifier,
         {},
         "some words"},
        {"Shift: for the search bar",
         [](QMimeData& d) { d.setText("other"); },
         Qt::ShiftModifier,
         {},
         "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window and the pages stay open, so the counts are compared with
        // those before the drop.
        const int pagesBefore = frame_->PageCount();
        const int searchesBefore = static_cast<int>(search.count());
        QMimeData data;
        c.fill(data);
        // This holds for the cases that do nothing too: the drop is taken and then ignored.
        EXPECT_TRUE(DropOnBar(data, c.mods));
        if (!c.opens.isEmpty()) {
            ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == pagesBefore + 1; }));
            // Both sides pass through fromUserInput, so a local path and its file: URL compare as
            // equal.
            EXPECT_EQ(QUrl::fromUserInput(frame_->Pages().back()->View()->CurrentUrl())
                          .toString()
                          .toStdString(),
                      QUrl::fromUserInput(c.opens).toString().toStdString());
        }
        if (!c.search.isEmpty()) {
            ASSERT_EQ(search.count(), searchesBefore + 1);
            EXPECT_EQ(search.back().at(0).toString(), c.search);
            // The signal carries the modifiers along with the text, so the receiver can tell Ctrl
            // from Shift.
            EXPECT_EQ(search.back().at(1).value<Qt::KeyboardModifiers>(), c.mods);
        } else {
            EXPECT_EQ(search.count(), searchesBefore);
        }
        // Nothing else opened (a page window is made at once, hidden until it navigates).
        EXPECT_EQ(static_cast<int>(frame_->findChildren<CChildFrame*>().size()),
                  frame_->PageCount())
            << "no hidden page window either";
        EXPECT_EQ(frame_->PageCount(), pagesBefore + (c.opens.isEmpty() ? 0 : 1));
        // The box itself never takes the dropped text.
        EXPECT_FALSE(Bar()->GetText().contains("script:", Qt::CaseInsensitive));
    }
    // The cases above check only the address of the new page. This waits until the dropped one has
    // been requested from the server.
    ASSERT_TRUE(WaitFor([&] { return server_.Hits("/two.html") >= 1; }));
}

TEST_F(AddressBarTest, CleanTypedAddressEmptiesTheListUpToTheFirstGap) {
    MakeFrame(kSection + "url1=http://a.test/\nurl2=http://b.test/\nurl4=http://d.test/\n" +
              "[HKEY_CURRENT_USER\\Other]\nx=1\n");
    // url3 is missing, so loading stops there and url4 is not in the list.
    ASSERT_EQ(Bar()->count(), 2);
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::CleanTypedAddress));
    EXPECT_EQ(Bar()->count(), 0);
    // The file is opened anew and no SaveTypedUrls comes first, so the command itself has to write
    // the change to disk.
    IniRegistryStore reg(RegistryIni());
    EXPECT_FALSE(reg.GetString(kTypedUrlsKey, "url1"));
    EXPECT_FALSE(reg.GetString(kTypedUrlsKey, "url2"));
    // Removal goes by number and stops at the missing url3, which leaves url4. Other keys must
    // stay untouched.
    EXPECT_EQ(reg.GetString(kTypedUrlsKey, "url4"), "http://d.test/");
    EXPECT_EQ(reg.GetString("HKEY_CURRENT_USER\\Other", "x"), "1");
    // A typed address after the cleaning starts a new list.
    Enter(Url("one"));
    ASSERT_EQ(Bar()->count(), 1);
}

TEST_F(AddressBarTest, ImagesOnlyWithComboShowIcon) {
    for (int show : {1, 0}) {
        SCOPED_TRACE(show);
        settings_.ComboShowIcon = show;
        MakeFrame(kSection + "url1=http://a.test/\nurl2=http://b.test/\n");
        Enter(Url("one"));
        // Two entries come from the file and one was just typed, so images are checked on loaded
        // and on newly added entries.
        ASSERT_EQ(Bar()->count(), 3);
        for (int i = 0; i < Bar()->count(); ++i)
            EXPECT_EQ(Bar()->itemIcon(i).isNull(), show == 0) << i;
        // The edit shows the image in front of the text.
        int editImages = 0;
        for (QAction* a : Bar()->lineEdit()->actions())
            if (!a->icon().isNull()) ++editImages;
        // Exactly one image is expected in the edit with the setting on, and none with it off, so
        // the count equals `show`.
        EXPECT_EQ(editImages, show);
        // The list as the user opens it.
        Bar()->showPopup();
        QAbstractItemView* view = Bar()->view();
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
        // The popup's own model is asked, as that is what the opened list draws from.
        for (int i = 0; i < view->model()->rowCount(); ++i)
            EXPECT_EQ(view->model()->index(i, 0).data(Qt::DecorationRole).isNull(), show == 0);
        Bar()->hidePopup();
        frame_.reset();
    }
}

TEST_F(AddressBarTest, OpenFileDialogOpensTheAddressAsItStands) {
    // With DirectOpenFile at 0 the dialog itself comes up and not a file browser; with OpenInNew
    // at 0 its box starts unticked.
    settings_.DirectOpenFile = 0;
    settings_.OpenInNew = 0;
    MakeFrame(kSection + Lines({Url("one").toStdString()}));
    // The first case needs an active page to load into. Opened this way, the page adds nothing to
    // the typed list, which still holds one entry at the end.
    CChildFrame* first = frame_->OpenPage(1, 2, Url("one"), nullptr, true);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitFor([&] { return first->Title() == "one"; }));

    struct Case {
        const char* name;
        bool tickNewWindow;
        const char* page;
        bool newWindow;
    };
    for (const Case& c : {Case{"in the active page", false, "two", false},
                          Case{"ticked: in a new page window", true, "three", true}}) {
        SCOPED_TRACE(c.name);
        const int pages = frame_->PageCount();
        const QString address = Url(c.page);
        bool seen = false;
        // This runs while Execute below is waiting for the dialog. A failed ASSERT leaves only the
        // lambda, so `seen` tells the test whether the right dialog appeared.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<OpenFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), "Open File");
            EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Address of URL or File or Folder:");
            EXPECT_EQ(dialog->OpenInNewBox()->text(), "Open In New Window");
            EXPECT_EQ(dialog->DirectOpenBox()->text(), "Direct Open Local File");
            EXPECT_EQ(dialog->BrowseButton()->text(), "B&rowse...");
            EXPECT_TRUE(dialog->BrowseFilter().startsWith("HTML Files (*.htm *.html);;"));
            EXPECT_FALSE(dialog->OpenInNewBox()->isChecked());
            ASSERT_GE(dialog->Address()->count(), 1);
            // The dialog offers the same typed addresses as the bar.
            EXPECT_EQ(dialog->Address()->itemText(0), Url("one"));
            // The address box has the keyboard.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus == dialog->Address() || dialog->Address()->isAncestorOf(focus));
            // Nothing is selected first: the result can equal the address only if the box opens
            // empty or with its text selected.
            QTest::keyClicks(focus, address);
            if (c.tickNewWindow) dialog->OpenInNewBox()->click();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::OpenFile));
        EXPECT_TRUE(seen);
        // Accepting the dialog writes the tick back to settings_, the object the frame was built
        // with.
        EXPECT_EQ(settings_.OpenInNew, c.tickNewWindow ? 1 : 0);
        ASSERT_TRUE(WaitFor([&] { return frame_->PageCount() == pages + (c.newWindow ? 1 : 0); }));
        // A new page window is the last in the list; without one, the address has to load in the
        // page opened at the start.
        CChildFrame* target = c.newWindow ? frame_->Pages().back() : first;
        EXPECT_EQ(target->View()->CurrentUrl(), address);
        ASSERT_TRUE(WaitFor([&] { return target->Title() == c.page; }));
        // Opening a file is no typed address.
        EXPECT_EQ(Bar()->count(), 1);
        // The tick was kept in the settings, while each pass expects the box to start unticked.
        settings_.OpenInNew = 0;
    }
}

TEST_F(AddressBarTest, OpenFileDialogCancelAndDirectBrowse) {
    // Both start at 1 and both boxes are unticked later, so a Cancel that saved them would show as
    // 0.
    settings_.OpenInNew = 1;
    settings_.DirectOpenFile = 1;
    MakeFrame();
    // The file browser comes at once; cancelling it leaves the dialog, whose Cancel keeps the
    // settings as they were.
    bool browsed = false;
    WhenModal(
        [&](QWidget* modal) {
            auto* browser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(browser, nullptr) << modal->metaObject()->className();
            browsed = true;
            EXPECT_TRUE(browser->nameFilters().contains("All Files (*.*)"));
            // The browser's parent is the dialog expected to remain. The guarded pointer turns
            // null if that dialog is destroyed before the second step runs.
            QPointer<QWidget> parent = browser->parentWidget();
            // The browser is closed before the next wait starts, so that the wait finds the dialog
            // behind it and not the browser again.
            browser->reject();
            WhenModal(
                [parent](QWidget* dialog) {
                    EXPECT_EQ(dialog, parent.data());
                    if (auto* d = qobject_cast<OpenFileDialog*>(dialog)) {
                        // The boxes are changed just before the dialog is rejected, so there is
                        // something that Cancel has to throw away.
                        d->DirectOpenBox()->setChecked(false);
                        d->OpenInNewBox()->setChecked(false);
                        d->reject();
                    }
                },
                true);
        },
        true);
    ASSERT_TRUE(frame_->Dispatcher().Execute(cmd::OpenFile));
    EXPECT_TRUE(browsed);
    EXPECT_EQ(settings_.OpenInNew, 1);
    EXPECT_EQ(settings_.DirectOpenFile, 1);
    EXPECT_EQ(frame_->PageCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// The whole program: the history is read after start-up and written back at the end.

TEST(AddressBarProcessTest, TypedHistorySurvivesARunWithoutGaps) {
    Items thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.push_back("http://site" + std::to_string(i) + ".test/");
    struct Case {
        const char* name;
        std::string registry;
        int cleanAtClose;
        Items stored;
    };
    // In the gap case the empty url2 is dropped but does not end the reading, so c.test is kept
    // and moves up to number 2. The missing url4 ends it, and e.test is lost. Of the 30 values the
    // first 24 stay, in file order.
    const std::vector<Case> cases = {
        {"gap-free list",
         kSection + Lines({"http://a.test/", "http://b.test/"}),
         0,
         {"http://a.test/", "http://b.test/"}},
        {"a gap: what follows it goes",
         kSection + "url1=http://a.test/\nurl2=\nurl3=http://c.test/\nurl5=http://e.test/\n",
         0,
         {"http://a.test/", "http://c.test/"}},
        {"30 values keep 24", kSection + Lines(thirty), 0,
         Items(thirty.begin(), thirty.begin() + 24)},
        {"cleaned at close", kSection + Lines({"http://a.test/"}), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a user folder of its own, so no run sees the settings or the history of
        // another.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const fs::path user = fs::path(dir.path().toStdString()) / "User";
        fs::create_directories(user);
        {
            // The block closes both files before the program starts, so it finds them complete.
            std::ofstream ini(user / "Ravelo.ini", std::ios::binary);
            ini << "[Settings]\nUseLngFile=0\nStartupMode=6\nRunning=0\n[CloseMode]\n"
                << "CloseCleanTypedAddress=" << c.cleanAtClose << "\n";
            std::ofstream reg(user / "Registry.ini", std::ios::binary);
            reg << c.registry;
        }
        test::RaveloProcesses runs(user, dir.path().toStdString());
        QProcess* p = runs.Launch({});
        // The history is read only after start-up, so ending the program before it is ready could
        // leave the file as it was written here.
        ASSERT_TRUE(runs.WaitReady(p));
        // Saving happens as the program ends, so the file is looked at only after this has
        // succeeded.
        ASSERT_TRUE(test::RaveloProcesses::Terminate(p));
        const auto [stored, values] = StoredTypedUrls(user / "Registry.ini");
        EXPECT_EQ(stored, c.stored);
        // The list stops at the first missing number. The count also catches an old value left
        // further on, such as url5 or url25.
        EXPECT_EQ(values, c.stored.size()) << "no value past the last number";
    }
}

} // namespace
} // namespace ravelo
