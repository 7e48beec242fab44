/*
 * Checks how translated text gets from a language file into menus and dialogs. The menu tests
 * translate a MenuItem tree first and then fill a menu bar from it; its entries follow the actions
 * of an ActionRegistry, which reach their handlers through a CommandDispatcher. The dialog tests
 * find a control by its "ctrlId" property, the number that serves as its key in a section of the
 * language file. Some tests feed Language a short text of their own, while others load the shipped
 * Deutsch.ini and sample a few texts from it.
 */
#include "app/Commands.h"
#include "app/MenuResource.h"
#include "app/Settings.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/OptionsDialog.h"
#include "app/qt/QtText.h"
#include "app/qt/SelectLanguageDialog.h"
#include "app/qt/TranslateDialog.h"
#include "filter/FilterList.h"
#include "filter/qt/AddPopupFilterDialog.h"
#include "filter/qt/PopupConfirmDialog.h"
#include "filter/qt/PopupFilterPage.h"
#include "frame/qt/PasswordDialog.h"
#include "urlbar/qt/OpenFileDialog.h"
#include "urlbar/qt/SearchEngineDialog.h"
#include "view/qt/DownloadPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

TEST(LanguageUiTest, QtTextUtf8WithLatin1Fallback) {
    // The literals are split before the "e" because a hex escape takes in every hex digit that
    // follows: "\x9Fe" would be read as one oversized character.
    EXPECT_EQ(ToQString("Gr\xC3\xB6\xC3\x9F"
                        "e"),
              QString::fromUtf8("Größe"));
    // 0xF6 alone is not UTF-8: read as Latin-1 "ö".
    EXPECT_EQ(ToQString("Gr\xF6\xDF"
                        "e"),
              QString::fromUtf8("Größe"));
    // Writing always gives UTF-8, so a text read through the Latin-1 fallback does not get its old
    // bytes back: F6 comes out as C3 B6.
    EXPECT_EQ(ToBytes(QString::fromUtf8("Größe")), "Gr\xC3\xB6\xC3\x9F"
                                                   "e");
    // Empty input is valid in both encodings and has to stay empty.
    EXPECT_TRUE(ToQString("").isEmpty());
}

// Covers the notation of the command table: commas separate whole shortcuts, and a slash between
// modifiers gives one shortcut for each. The loop at the end compares counts only, so a key name
// that cannot be parsed shows up as a list that is too short, with the command's id in the
// message.
TEST(LanguageUiTest, ParseAccelerator) {
    EXPECT_EQ(ParseAccelerator("Ctrl+W"), QList<QKeySequence>{QKeySequence("Ctrl+W")});
    EXPECT_EQ(ParseAccelerator("F4, Ctrl+W, Ctrl+PgDown"),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F4), QKeySequence("Ctrl+W"),
                                   QKeySequence(Qt::CTRL | Qt::Key_PageDown)}));
    // Both modifiers share the key after the plus sign, so one entry yields Ctrl+U and Alt+U.
    EXPECT_EQ(ParseAccelerator("Ctrl/Alt+U"),
              (QList<QKeySequence>{QKeySequence("Ctrl+U"), QKeySequence("Alt+U")}));
    // The last "+" is the key itself and not a separator. The keypad modifier keeps it apart from
    // the plus key of the main block.
    EXPECT_EQ(ParseAccelerator("Ctrl+Numpad +"),
              QList<QKeySequence>{QKeySequence(
                  QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))});
    // After "Numpad" the slash is a key, unlike the slash in "Ctrl/Alt+U" that separates
    // alternatives.
    EXPECT_EQ(ParseAccelerator("Ctrl+Numpad /"),
              QList<QKeySequence>{QKeySequence(
                  QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Slash))});
    EXPECT_EQ(ParseAccelerator("Ctrl+`"),
              QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)});
    EXPECT_EQ(ParseAccelerator("Shift+Esc"),
              QList<QKeySequence>{QKeySequence(Qt::SHIFT | Qt::Key_Escape)});
    EXPECT_EQ(ParseAccelerator("Alt+Left"), QList<QKeySequence>{QKeySequence("Alt+Left")});
    // No keys means an empty list, not a list holding one empty sequence.
    EXPECT_TRUE(ParseAccelerator("").isEmpty());
    // Every bound key of the table parses.
    for (const CommandInfo& c : AllCommands())
        EXPECT_EQ(static_cast<std::size_t>(ParseAccelerator(c.keys).size()),
                  SplitKeys(c.keys).size())
            << c.id;
}

TEST(LanguageUiTest, RegistryActionsRunTheDispatcher) {
    // Declared before the registry that is built on it, so it also outlives the registry.
    CommandDispatcher dispatcher;
    int ran = 0;
    dispatcher.On(cmd::Close, [&] { ++ran; });
    ActionRegistry registry(dispatcher);
    QAction* close = registry.Action(cmd::Close);
    // One command has one action, however often it is asked for, so a state set on it holds
    // wherever that action is used.
    EXPECT_EQ(close, registry.Action(cmd::Close));
    EXPECT_EQ(close->text(), "&Close");
    // Tests for membership and not equality, which leaves the command free to have further keys.
    EXPECT_TRUE(close->shortcuts().contains(QKeySequence("Ctrl+W")));
    close->trigger();
    EXPECT_EQ(ran, 1);
    // Tab-menu variants show the key but do not claim it.
    EXPECT_TRUE(registry.Action(cmd::TabClose)->shortcuts().isEmpty());
}

TEST(LanguageUiTest, BuiltMenusKeepPositionsAndMirrorState) {
    CommandDispatcher dispatcher;
    int undo = 0;
    dispatcher.On(cmd::UndoRecentlyClose, [&] { ++undo; });
    ActionRegistry registry(dispatcher);
    QMenuBar bar;
    Language lang;
    // X2 names the top-level menu at index 2, and 32975 is the number of cmd::UndoRecentlyClose.
    // The doubled backslash puts a backslash and a "t" into the text, which translation turns into
    // the real tab expected in the entry below.
    lang.SetText("[MenuMain]\r\nX2=&Ansicht\r\n32975=&Zuletzt\\tAlt+Z\r\n");
    MenuItem root = MainMenu();
    // The tree has to be translated before the bar is filled, because the menu titles are taken
    // from it.
    TranslateMenu(root, "MenuMain", lang);
    PopulateMenuBar(&bar, root, registry, &lang);
    // The language text names just one of the eight menus; the rest must still be there, since
    // code finds menus by position.
    ASSERT_EQ(bar.actions().size(), 8);
    QMenu* view = bar.actions()[2]->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), "&Ansicht");
    // Looked up by position, which works whatever language the titles are in.
    QMenu* undoMenu = view->actions()[menupos::ViewUndoClose]->menu();
    ASSERT_NE(undoMenu, nullptr);
    ASSERT_EQ(undoMenu->actions().size(), 3);
    QAction* entry = undoMenu->actions()[1];
    EXPECT_EQ(entry->text(), "&Zuletzt\tAlt+Z");
    // The entry carries its command number as a property, so it can be recognised without its
    // translated text.
    EXPECT_EQ(entry->property("commandId").toInt(), cmd::UndoRecentlyClose);
    EXPECT_TRUE(undoMenu->actions()[2]->isSeparator());

    // The state is set on the registry's action and read from the menu entry.
    registry.Action(cmd::UndoRecentlyClose)->setEnabled(false);
    EXPECT_FALSE(entry->isEnabled());
    // Enabled again first, because a disabled QAction ignores trigger() and the counter would stay
    // at 0.
    registry.Action(cmd::UndoRecentlyClose)->setEnabled(true);
    entry->trigger();
    EXPECT_EQ(undo, 1);

    QMenu* tools = bar.actions()[menupos::Tools]->menu();
    ASSERT_NE(tools, nullptr);
    EXPECT_NE(tools->actions()[menupos::ToolsSearchEngines]->menu(), nullptr);

    // Rebuilding replaces the menus.
    PopulateMenuBar(&bar, MainMenu(), registry, nullptr);
    // Adding to the old menus would give 16. The pointers taken from the first build, such as view
    // and entry, must not be used after the rebuild.
    EXPECT_EQ(bar.actions().size(), 8);
    // The second build uses a fresh, untranslated tree and no language, so the English title is
    // back.
    EXPECT_EQ(bar.actions()[2]->menu()->title(), "&View");
}

TEST(LanguageUiTest, TranslateDialogByControlNumber) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("Name:", &dialog);
    label->setProperty("ctrlId", 1016);
    auto* list = new QListWidget(&dialog);
    list->setProperty("ctrlId", 1113);
    list->addItems({"a", "b", "c"});
    // Row 1 is selected so that the test can tell a kept selection from one reset to the first
    // row.
    list->setCurrentRow(1);
    auto* combo = new QComboBox(&dialog);
    combo->setProperty("ctrlId", 1114);
    // Two items here against three in the language text: the number of items follows the
    // translation.
    combo->addItems({"x", "y"});
    combo->setCurrentIndex(0);
    auto* multi = new QLabel(&dialog);
    multi->setProperty("ctrlId", 1200);
    // The button box has no ctrlId. Its OK and Cancel texts come from entries 1 and 2 of
    // [StringGeneral], not from the dialog's own section.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    for (QWidget* w :
         {static_cast<QWidget*>(label), static_cast<QWidget*>(list), static_cast<QWidget*>(combo),
          static_cast<QWidget*>(multi), static_cast<QWidget*>(buttons)})
        layout->addWidget(w);

    Language lang;
    // List texts begin with the "\n" mark, so "\nEins\nZwei" stands for two items and not for an
    // empty one followed by two.
    lang.SetText("[DialogTest]\r\nCaption=Titel\r\n1016=Name (neu):\r\n1113=\\nEins\\nZwei\r\n"
                 "1114=\\nErstens\\nZweitens\\nDrittens\r\n1200=Zeile1\\r\\nZeile2\r\n"
                 "[StringGeneral]\r\n1=Gut\r\n2=Lieber nicht\r\n");
    TranslateDialog(&dialog, "DialogTest", lang);
    EXPECT_EQ(dialog.windowTitle(), "Titel");
    EXPECT_EQ(label->text(), "Name (neu):");
    // The three old items are replaced as a whole: a translation that merely overwrote them would
    // leave "c" behind as a third.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Eins");
    EXPECT_EQ(list->item(1)->text(), "Zwei");
    EXPECT_EQ(list->currentRow(), 1);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Both escapes are decoded, so the label gets a carriage return and a line feed.
    EXPECT_EQ(multi->text(), "Zeile1\r\nZeile2");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "Gut");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Lieber nicht");
}

// A folder for one test's language files, removed with everything in it when the object goes out
// of scope. The random suffix keeps test processes that run at the same time out of each other's
// files.
class LanguageFolder {
  public:
    LanguageFolder() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("ravelo_langui_" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~LanguageFolder() {
        // With an error_code, remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Binary mode keeps "\r\n" exactly as given, and the file is closed when the call returns.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

TEST(LanguageUiTest, SelectLanguageDialogListsFilesAndSelectsTheActiveOne) {
    LanguageFolder folder;
    folder.Write("Deutsch.ini", "[Information]\r\nLanguage=Deutsch\r\n");
    // The upper-case extension must be accepted, while the text file and the folder named
    // "dir.ini" must not. Together with the default row that makes three rows.
    folder.Write("Other.INI", "[Information]\r\nLanguage=Andere\r\n");
    folder.Write("notes.txt", "[Information]\r\nLanguage=No\r\n");
    fs::create_directories(folder.Path() / "dir.ini");

    Language builtin;
    SelectLanguageDialog dialog(nullptr, folder.Path(), 1, "Deutsch.ini", builtin);
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Default [English]");
    EXPECT_EQ(list->headerItem()->text(0), "File Name");
    EXPECT_EQ(list->header()->sectionSize(0), 110);
    // Collected in a set because a directory is not read in any guaranteed order; this is also why
    // the row of Deutsch.ini is searched for further down.
    std::set<QString> names;
    for (int i = 1; i < 3; ++i)
        names.insert(list->topLevelItem(i)->text(0));
    EXPECT_EQ(names, (std::set<QString>{"Deutsch.ini", "Other.INI"}));

    // Nothing has been clicked yet, so this reads the row the dialog selected by itself from the
    // two settings it was given.
    auto choice = dialog.Choice();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->useLngFile, 1);
    EXPECT_EQ(choice->lngFile, "Deutsch.ini");
    for (int i = 1; i < 3; ++i)
        if (list->topLevelItem(i)->text(0) == "Deutsch.ini") {
            EXPECT_EQ(list->topLevelItem(i)->text(1), "Deutsch");
        }

    // Without a selected row there is no choice at all, which callers can tell from choosing the
    // default row: that one gives useLngFile 0.
    list->clearSelection();
    EXPECT_FALSE(dialog.Choice().has_value());
    list->topLevelItem(0)->setSelected(true);
    choice = dialog.Choice();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->useLngFile, 0);

    // With translation off the first row is selected.
    SelectLanguageDialog off(nullptr, folder.Path(), 0, "Deutsch.ini", builtin);
    ASSERT_TRUE(off.Choice().has_value());
    EXPECT_EQ(off.Choice()->useLngFile, 0);
}

TEST(LanguageUiTest, SelectLanguageDialogListsAtMost254Files) {
    LanguageFolder folder;
    // Six files more than the limit, so the list has to be cut.
    for (int i = 0; i < 260; ++i)
        folder.Write("L" + std::to_string(i) + ".ini", "[Information]\r\nLanguage=L\r\n");
    EXPECT_EQ(ListLanguageFiles(folder.Path()).size(), 254u);
    Language builtin;
    SelectLanguageDialog dialog(nullptr, folder.Path(), 0, "", builtin);
    // 254 files plus the default row.
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 255);
    EXPECT_EQ(dialog.List()->header()->sectionSize(1), 100);
}

TEST(LanguageUiTest, SelectLanguageDialogColumnsKeepTheirWidthsOnScreen) {
    // On screen the list is wider than its two columns; neither takes up the rest.
    LanguageFolder folder;
    folder.Write("Deutsch.ini", "[Information]\r\nLanguage=Deutsch\r\n");
    Language builtin;
    SelectLanguageDialog dialog(nullptr, folder.Path(), 0, "", builtin);
    QHeaderView* header = dialog.List()->header();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The first pass checks the widths as the dialog opens, the second after it has become 300
    // pixels wider.
    for (int grow : {0, 300}) {
        SCOPED_TRACE(grow);
        // Worked out before the resize; afterwards the viewport may already have its new width,
        // and the wait would aim 300 pixels too far.
        const int target = header->viewport()->width() + grow;
        dialog.resize(dialog.width() + grow, dialog.height());
        // The header lays out its sections as its viewport takes the new width.
        ASSERT_TRUE(QTest::qWaitFor([&] { return header->viewport()->width() >= target; }));
        // Makes sure there is spare room: with no more than 210 pixels, a column that stretches
        // could go unnoticed.
        ASSERT_GT(header->viewport()->width(), 110 + 100);
        EXPECT_EQ(header->sectionSize(0), 110);
        EXPECT_EQ(header->sectionSize(1), 100);
    }
}

TEST(LanguageUiTest, ShippedGermanFileTranslatesTheMenuBar) {
    Language lang;
    int use = 1;
    // Read from the source tree, so RAVELO_SOURCE_DIR has to be defined by the build as a string.
    ASSERT_TRUE(
        lang.LoadLanguage(fs::path(RAVELO_SOURCE_DIR) / "resources/Language/Deutsch.ini", use));
    CommandDispatcher dispatcher;
    ActionRegistry registry(dispatcher);
    QMenuBar bar;
    MenuItem root = MainMenu();
    TranslateMenu(root, "MenuMain", lang);
    PopulateMenuBar(&bar, root, registry, &lang);
    EXPECT_EQ(bar.actions()[0]->menu()->title(), "&Datei");
    EXPECT_EQ(bar.actions()[2]->menu()->title(), "&Ansicht");
}

// What the control numbered ctrlId shows (0: the window's title; a list: its items joined by "|").
QString ShownText(QWidget* window, int ctrlId) {
    // Has to be handled before the search: a widget without the property also reads as 0 and would
    // match.
    if (ctrlId == 0) return window->windowTitle();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->property("ctrlId").toInt() != ctrlId) continue;
        // Covers push buttons, check boxes and radio buttons alike, as they share this base class.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
        if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            return items.join('|');
        }
    }
    // The number in this text makes a failed comparison name the control that was not found. A
    // control of a kind not handled above ends here too.
    return QStringLiteral("<no control %1>").arg(ctrlId);
}

TEST(LanguageUiTest, ShippedGermanFileTranslatesTheDialogs) {
    Language lang;
    int use = 1;
    ASSERT_TRUE(
        lang.LoadLanguage(fs::path(RAVELO_SOURCE_DIR) / "resources/Language/Deutsch.ini", use));
    // Gives the download page a path for its list file inside an empty folder of the test's own.
    LanguageFolder folder;
    Settings settings;
    FilterLists lists;
    const OptionPages noPages;
    using Make = std::function<std::unique_ptr<QWidget>()>;
    // The factories hold references to the locals above, so these have to outlive the windows.
    // Several rows share one factory, and each call builds a new window.
    const Make downloadPage = [&] {
        return std::make_unique<CDownProp>(settings, nullptr, folder.Path() / "DownManager.ini",
                                           nullptr, lang);
    };
    const Make popupPage = [&] { return std::make_unique<CPopupDlg>(settings, lists, "", lang); };
    // The section is used just to label a failure, because each dialog picks its own.
    // TranslateDialog is not called here, so the constructors must have applied the language by
    // the time they return. Number 0 stands for the window title.
    const struct {
        const char* section;
        Make make;
        int ctrlId;
        const char* german;
    } cases[] = {
        {"DialogDownProp", downloadPage, CDownProp::kDefaultGroup, "Standard-Download-Steuerung"},
        {"DialogDownProp", downloadPage, CDownProp::kFlash, "Flash zulassen (alle Fenster)"},
        {"DialogDownProp", downloadPage, CDownProp::kDownAllList,
         "Keine|Seiten vom Arbeitsplatz|Seiten vom Arbeitsplatz und aus dem Intranet"},
        {"DialogPopupFilter", popupPage, CPopupDlg::kKillListWin,
         "Werbe-Popups der Filterliste filtern (mit * möglich)"},
        {"DialogPopupFilter", popupPage, CPopupDlg::kLoose, "Locker"},
        {"DialogAddToPopup",
         [&] { return std::make_unique<AddPopupFilterDialog>(nullptr, lang, "http://a.test/"); },
         AddPopupFilterDialog::kCloseCtrlId, "Seite schließen"},
        {"DialogPopupConfirm",
         [&] { return std::make_unique<PopupConfirmDialog>(nullptr, lang, "http://a.test/"); },
         PopupConfirmDialog::kDontShowCtrlId, "Diesen Dialog nicht mehr anzeigen"},
        {"DialogPassword",
         [&] { return std::make_unique<PasswordDialog>(nullptr, lang, "", true); },
         PasswordDialog::kRememberCtrlId, "Kennwort merken"},
        {"DialogOpenFile",
         [&] {
             return std::make_unique<OpenFileDialog>(nullptr, lang, std::vector<std::string>{},
                                                     QIcon(), false, false);
         },
         OpenFileDialog::kBrowseCtrlId, "&Durchsuchen..."},
        {"DialogOptions",
         [&] { return std::make_unique<OptionsDialog>(settings, nullptr, lang, noPages); }, 0,
         "Optionen"},
        {"DialogSearch",
         [&] {
             return std::make_unique<SearchEngineDialog>(nullptr, lang,
                                                         std::vector<SearchEngine>{});
         },
         0, "Suchmaschinen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << " " << c.ctrlId);
        // The window is destroyed at the end of each pass, before the settings and the language it
        // was built with.
        const std::unique_ptr<QWidget> window = c.make();
        EXPECT_EQ(ShownText(window.get(), c.ctrlId), QString::fromUtf8(c.german));
    }
}

} // namespace
} // namespace ravelo
