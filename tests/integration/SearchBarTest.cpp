// The search bar in the real main window: searches with the selected engines, engine buttons
// with Ctrl and Shift, the address bar's engine shortcut and single words, the keyword history,
// highlight and find in a real page, drops, the Tools and Go menus and the engine editor.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "app/Commands.h"
#include "app/Language.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "base/IniFile.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/TabImages.h"
#include "urlbar/SearchEngines.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/SearchBar.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr int kTimeoutMs = 20000;

class SearchBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.Start());
        for (const char* path : {"/a", "/b", "/c"})
            server_.Route(QString::fromLatin1(path),
                          QByteArray("<!doctype html><title>") + path + "</title>" + path);
        server_.Route("/page.html", "<!doctype html><title>page</title><body><p>A kitten, "
                                    "another Kitten and kittens.</p><script>x = 1;</script>");
        settings_.ActiveNew = 1;
        settings_.ActiveFileNew = 1;
        settings_.ActiveNewAddress = 1;
        settings_.ConfirmCloseAll = 0;
        settings_.Silent = 1;
        settings_.GoProxyMenu = 0;
        engine_ = std::make_unique<BrowserEngine>(QString());
    }

    void TearDown() override {
        frame_.reset();
        engine_.reset();
        QCoreApplication::processEvents();
    }

    std::string At(const char* path) const {
        return server_.Url(QString::fromLatin1(path)).toString().toStdString();
    }
    fs::path EngineFile() const { return fs::path(dir_.path().toStdString()) / "SearchEngine.ini"; }

    // Engines a (selected, "%s"), b (selected, "%u", with an icon), a separator (selected: never
    // searched), c (not selected, with an icon).
    void MakeFrame(std::vector<SearchEngine> engines = {}) {
        if (engines.empty()) {
            const std::string icon = IconFile();
            engines = {{1, "a", At("/a") + "?q=%s", ""},
                       {1, "b", At("/b") + "?q=%u&again=%u", icon},
                       {1, "--", At("/a") + "?sep=%s", ""},
                       {0, "c", "  " + At("/c") + "?q=%s  ", icon}};
        }
        ASSERT_TRUE(SaveSearchEngines(EngineFile(), engines));
        frame_ = std::make_unique<CMainFrame>(settings_, language_, engine_->Profile());
        frame_->resize(1000, 700);
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        ASSERT_NE(Bar(), nullptr);
        Bar()->LoadEngines(EngineFile());
        // The bar lays out its new buttons on its next pass.
        ASSERT_TRUE(WaitFor([&] {
            QToolButton* last = Bar()->FindButton();
            return last && last->isVisible();
        }));
    }

    std::string IconFile() const {
        const fs::path file = fs::path(dir_.path().toStdString()) / "engine.png";
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        image.save(QString::fromStdString(file.string()));
        return file.string();
    }

    SearchBar* Bar() const { return SearchBar::Of(*frame_); }
    QPoint InWindow(QWidget* w) const { return w->mapTo(frame_.get(), w->rect().center()); }
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kTimeoutMs);
    }

    void Click(QWidget* w, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, mods, InWindow(w));
    }
    // As a user does: click into a box, select what it holds, type over it, press Enter.
    void TypeInto(QWidget* box, const QString& text, Qt::KeyboardModifiers enterMods = {}) {
        Click(box);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(focus == box || box->isAncestorOf(focus)) << focus->metaObject()->className();
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, enterMods);
    }

    // The URLs of the page windows once `count` of them have loaded their page.
    Strings LoadedUrls(int count) {
        EXPECT_TRUE(WaitFor([&] { return frame_->PageCount() == count; })) << frame_->PageCount();
        Strings urls;
        for (CChildFrame* page : frame_->Pages()) {
            // The fixture pages' titles are their paths.
            EXPECT_TRUE(WaitFor([&] { return page->Title().startsWith('/'); }));
            urls.push_back(page->View()->Core().currentUrl());
        }
        return urls;
    }

    bool Drop(QWidget* on, const QString& text, Qt::KeyboardModifiers mods = {}) {
        QMimeData data;
        data.setText(text);
        const QPoint at = InWindow(on);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(frame_->windowHandle(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(frame_->windowHandle(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(frame_->windowHandle(), &drop);
        return drop.isAccepted();
    }

    QString Status() const { return frame_->statusBar()->currentMessage(); }

    QTemporaryDir dir_;
    test::TestHttpServer server_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BrowserEngine> engine_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(SearchBarTest, SelectedEnginesOpenOneWindowEachWithTheirUrls) {
    MakeFrame();
    TypeInto(Bar()->Box(), QStringLiteral("  a b  "));
    const Strings urls = LoadedUrls(2);
    EXPECT_EQ(urls, (Strings{At("/a") + "?q=a%20b", At("/b") + "?q=a%20b&again=a%20b"}));
    EXPECT_EQ(server_.Hits("/a"), 1); // the separator's template never ran
    EXPECT_EQ(server_.Hits("/b"), 1);
    EXPECT_EQ(server_.Hits("/c"), 0);
    // The keyword is trimmed and heads the history and the box's list.
    EXPECT_EQ(settings_.SearchKeywords, Strings{"a b"});
    EXPECT_EQ(Bar()->Box()->itemText(0), "a b");
}

TEST_F(SearchBarTest, EngineButtonsSearchAloneOrChangeTheSelection) {
    MakeFrame();
    QToolButton* b = Bar()->EngineButton(1);
    QToolButton* c = Bar()->EngineButton(3);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Bar()->EngineButton(0), nullptr); // no icon, no button
    EXPECT_EQ(c->toolTip(), "c");
    EXPECT_FALSE(c->icon().isNull());
    Bar()->SetKeyword(QStringLiteral("k1"));

    // Ctrl: c joins the selection; Shift: b becomes the only one. Neither searches (the windows
    // would be made at once).
    Click(c, Qt::ControlModifier);
    EXPECT_EQ(frame_->PageCount(), 0);
    EXPECT_EQ(Bar()->Engines()[3].selected, 1);
    Click(b, Qt::ShiftModifier);
    EXPECT_EQ(frame_->PageCount(), 0);
    std::vector<int> selected;
    for (const SearchEngine& e : Bar()->Engines())
        selected.push_back(e.selected);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_TRUE(Bar()->Box()->hasFocus() ||
                Bar()->Box()->isAncestorOf(QApplication::focusWidget()));

    // A plain click searches with that engine alone; the Search button with the selection.
    Click(c);
    EXPECT_EQ(LoadedUrls(1), Strings{At("/c") + "?q=k1"});
    Click(Bar()->SearchButton());
    EXPECT_EQ(LoadedUrls(2).back(), At("/b") + "?q=k1&again=k1");
}

TEST_F(SearchBarTest, AddressBarSearchesWithTheNamedOrTheSelectedEngines) {
    MakeFrame({{0, "a", At("/a") + "?q=%s", ""}, {1, "b", At("/b") + "?q=%u", ""}});
    // "name keyword": that engine, in the page the address bar navigates.
    TypeInto(frame_->Address(), QStringLiteral("a cats and dogs"));
    EXPECT_EQ(LoadedUrls(1), Strings{At("/a") + "?q=cats%20and%20dogs"});
    // One word: the search bar searches it with the selected engine in a new window.
    TypeInto(frame_->Address(), QStringLiteral("kittens"));
    const Strings urls = LoadedUrls(2);
    EXPECT_EQ(urls.back(), At("/b") + "?q=kittens");
    EXPECT_EQ(Bar()->Keyword(), "kittens");
    // An engine's name alone is a word like any other.
    TypeInto(frame_->Address(), QStringLiteral("a"));
    EXPECT_EQ(LoadedUrls(3).back(), At("/b") + "?q=a");
}

TEST_F(SearchBarTest, HistoryKeepsTwentyKeysNewestFirst) {
    MakeFrame();
    QToolButton* c = Bar()->EngineButton(3);
    ASSERT_NE(c, nullptr);
    // Ctrl on a button only toggles the selection, but the keyword is remembered first.
    for (int i = 0; i < 25; ++i) {
        Bar()->SetKeyword(QStringLiteral("key %1").arg(i));
        Click(c, Qt::ControlModifier);
    }
    EXPECT_EQ(frame_->PageCount(), 0);
    ASSERT_EQ(Bar()->Box()->count(), 20);
    EXPECT_EQ(Bar()->Box()->itemText(0), "key 24");
    EXPECT_EQ(Bar()->Box()->itemText(19), "key 5");
    // The same keyword again stays where it is; with "Not Save Keyword" nothing is added.
    Bar()->SetKeyword(QStringLiteral("key 10"));
    Click(c, Qt::ControlModifier);
    frame_->Dispatcher().Execute(cmd::NotSaveKeyword);
    EXPECT_EQ(settings_.NotSaveKeyword, 1);
    Bar()->SetKeyword(QStringLiteral("unsaved"));
    Click(c, Qt::ControlModifier);
    EXPECT_EQ(Bar()->Box()->itemText(0), "key 24");

    // Written as key0..key19 after the section is cleared.
    const fs::path ini = fs::path(dir_.path().toStdString()) / "Ravelo.ini";
    {
        std::ofstream out(ini);
        out << "[SearchKey]\nkey0=old\nkey25=stale\n";
    }
    settings_.LoadDeferred(IniFile(ini)); // marks the keywords as read from this file
    settings_.SearchKeywords.clear();
    for (int i = 0; i < Bar()->Box()->count(); ++i)
        settings_.SearchKeywords.push_back(Bar()->Box()->itemText(i).toStdString());
    for (int i = 0; i < 5; ++i) // more than the box lists
        settings_.SearchKeywords.push_back("extra" + std::to_string(i));
    IniFile file(ini);
    ASSERT_TRUE(settings_.SaveSettings(file));
    const auto keys = IniFile(ini).GetSection("SearchKey");
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys.front().first, "key0");
    EXPECT_EQ(keys.front().second, "key 24");
    EXPECT_EQ(keys.back().first, "key19");
    EXPECT_EQ(keys.back().second, "key 5");

    frame_->Dispatcher().Execute(cmd::CleanTypedSearch);
    EXPECT_EQ(Bar()->Box()->count(), 0);
    EXPECT_TRUE(settings_.SearchKeywords.empty());
}

// The skin's "SearchBar.bmp" gives the Search, highlight and find buttons and the history their
// images, in that order after the keyword image.
TEST_F(SearchBarTest, ButtonsAndHistoryShowTheSkinImages) {
    settings_.SetProgramFolder(RAVELO_BINARY_DIR);
    settings_.ComboShowIcon = 1;
    settings_.SearchKeywords = {"kitten"};
    MakeFrame();
    Bar()->ShowHistory();
    const QString file = TabImages::FindSkinFile(QString::fromStdString(settings_.SkinFolder),
                                                 QString::fromStdString(settings_.SkinName),
                                                 QStringLiteral("SearchBar.bmp"));
    ASSERT_FALSE(file.isEmpty()) << settings_.SkinFolder;
    const QVector<QPixmap> strip = TabImages::LoadStrip(file, 4);
    ASSERT_EQ(strip.size(), 4);
    const auto shows = [](const QIcon& icon, const QPixmap& image) {
        return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) ==
               image.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(
        shows(Bar()->findChild<QToolButton*>(QStringLiteral("SearchButton"))->icon(), strip[0]));
    ASSERT_EQ(Bar()->Box()->count(), 1);
    EXPECT_TRUE(shows(Bar()->Box()->itemIcon(0), strip[1]));
    EXPECT_TRUE(shows(Bar()->HighlightButton()->icon(), strip[2]));
    EXPECT_TRUE(shows(Bar()->FindButton()->icon(), strip[3]));
    EXPECT_FALSE(shows(Bar()->HighlightButton()->icon(), strip[3]));
}

TEST_F(SearchBarTest, HighlightAndFindInTheLoadedPage) {
    MakeFrame();
    CChildFrame* page =
        frame_->OpenPage(1, 2, QString::fromStdString(At("/page.html")), nullptr, true);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return page->Title() == "page"; }));
    // Scripts of the page off: ours still run.
    page->View()->Page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings_.SearchMatchCase = 0;
    Bar()->SetKeyword(QStringLiteral("kitten"));
    Click(Bar()->HighlightButton());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Highlight Keyword Count: 3"; }))
        << Status().toStdString();
    Click(Bar()->HighlightButton());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Highlight Keyword Count: -3"; }))
        << Status().toStdString();
    frame_->Dispatcher().Execute(cmd::MatchCase);
    frame_->Dispatcher().Execute(cmd::MatchWholeWord);
    Click(Bar()->HighlightButton());
    ASSERT_TRUE(WaitFor([&] { return Status() == "Highlight Keyword Count: 1"; }))
        << Status().toStdString();

    // Ctrl with Enter in the box finds.
    frame_->Dispatcher().Execute(cmd::MatchWholeWord);
    TypeInto(Bar()->Box(), QStringLiteral("Kitten"), Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return Status() == "Find Keyword Current/Total: 1/1"; }))
        << Status().toStdString();
    EXPECT_EQ(frame_->PageCount(), 1); // no search ran
}

TEST_F(SearchBarTest, DropsOnTheBarAndFromTheAddressBar) {
    MakeFrame();
    // No key: the engine button under the drop searches alone.
    ASSERT_TRUE(Drop(Bar()->EngineButton(3), QStringLiteral("dropped")));
    EXPECT_EQ(LoadedUrls(1), Strings{At("/c") + "?q=dropped"});
    // Shift: the text only becomes the keyword.
    ASSERT_TRUE(Drop(Bar()->Box(), QStringLiteral("only text"), Qt::ShiftModifier));
    EXPECT_EQ(Bar()->Keyword(), "only text");
    EXPECT_EQ(frame_->PageCount(), 1);
    // Ctrl on the address bar: the selected engines search it.
    ASSERT_TRUE(Drop(frame_->Address(), QStringLiteral("from address"), Qt::ControlModifier));
    const Strings urls = LoadedUrls(3);
    const std::set<std::string> got(urls.begin() + 1, urls.end());
    EXPECT_EQ(got, (std::set<std::string>{At("/a") + "?q=from%20address",
                                          At("/b") + "?q=from%20address&again=from%20address"}));
}

TEST_F(SearchBarTest, MenusListTheEnginesAndGoSearchesTheAddress) {
    MakeFrame();
    settings_.MenuSize = 50;
    QMenu* tools = frame_->menuBar()->actions().at(menupos::Tools)->menu();
    ASSERT_NE(tools, nullptr);
    QMenu* engines = tools->actions().at(menupos::ToolsSearchEngines)->menu();
    ASSERT_NE(engines, nullptr);
    for (int round = 0; round < 2; ++round) { // rebuilt, never appended twice
        emit engines->aboutToShow();
        const QList<QAction*> items = engines->actions();
        ASSERT_EQ(items.size(), 3 + 4);
        EXPECT_EQ(items[0]->property("commandId").toInt(), cmd::SetSearchEngine);
        EXPECT_EQ(items[3]->text(), "a");
        EXPECT_TRUE(items[3]->isChecked());
        EXPECT_EQ(items[4]->property("commandId").toInt(), cmd::SearchEngineFirst + 1);
        EXPECT_TRUE(items[5]->isSeparator());
        EXPECT_EQ(items[6]->text(), "c");
        EXPECT_FALSE(items[6]->isChecked());
    }

    // The Go button's menu: the chosen engine searches what the address bar holds.
    frame_->Address()->ShowUrl(QStringLiteral("typed words"));
    QMenu* go = frame_->Address()->GoButton()->menu();
    ASSERT_NE(go, nullptr);
    go->popup(frame_->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return go->isVisible(); }));
    const QList<QAction*> items = go->actions();
    ASSERT_EQ(items.size(), 4);
    QTest::mouseClick(go, Qt::LeftButton, {}, go->actionGeometry(items[3]).center());
    EXPECT_EQ(LoadedUrls(1), Strings{At("/c") + "?q=typed%20words"});
    EXPECT_EQ(Bar()->Keyword(), "typed words");
}

TEST_F(SearchBarTest, EditorChangesTheListTheBarAndTheFile) {
    MakeFrame({{1, "a", At("/a") + "?q=%s", ""}});
    auto* timer = new QTimer(frame_.get());
    bool edited = false;
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() != "SearchEngineDialog") return;
        timer->stop();
        auto* name = modal->findChild<QLineEdit*>("EngineName");
        auto* url = modal->findChild<QLineEdit*>("EngineUrl");
        auto* icon = modal->findChild<QLineEdit*>("EngineIcon");
        name->setText(QStringLiteral(" new "));
        url->setText(QString::fromStdString(At("/b") + "?q=%u"));
        icon->setText(QString::fromStdString(IconFile()));
        modal->findChild<QPushButton*>("Insert")->click();
        auto* list = modal->findChild<QTreeWidget*>();
        EXPECT_EQ(list->topLevelItemCount(), 2);
        // Moved up and ticked, then confirmed.
        modal->findChild<QToolButton*>("Up")->click();
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        edited = true;
    });
    timer->start(20);
    frame_->Dispatcher().Execute(cmd::SetSearchEngine);
    ASSERT_TRUE(edited);
    ASSERT_EQ(Bar()->Engines().size(), 2u);
    EXPECT_EQ(Bar()->Engines()[0].name, "new");
    EXPECT_NE(Bar()->EngineButton(0), nullptr);
    Bar()->WaitForSave();
    const auto stored = LoadSearchEngines(EngineFile());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "new");
    EXPECT_EQ(stored[0].selected, 1);
    EXPECT_EQ(stored[1].selected, 0);
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    TypeInto(Bar()->Box(), QStringLiteral("x"));
    EXPECT_EQ(LoadedUrls(1), Strings{At("/b") + "?q=x"});
}

} // namespace
} // namespace ravelo
