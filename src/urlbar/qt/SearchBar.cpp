/*
 * Runs keyword searches and in-page find and highlight from one toolbar. Enter, button clicks,
 * menu items and drops lead to Search, FindInPage or HighlightInPage, which read the keyword from
 * the box and store it in the settings' history. The engine list is the shared state: buttons and
 * menu items refer to engines by index, so SetEngines replaces the list and rebuilds the buttons
 * together. Icons missing on disk are requested from the site and filled in later by OnSiteIcon.
 * Engine lists are saved on a worker thread, and loading, saving again and destruction wait for
 * it.
 */
#include "urlbar/qt/SearchBar.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "frame/SiteIcons.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "frame/qt/SiteIconFetcher.h"
#include "frame/qt/TabImages.h"
#include "urlbar/UrlForms.h"
#include "urlbar/qt/AddressBar.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {

namespace {

// The skin's "SearchBar.bmp": search, keyword, highlight and find, in that order.
enum SearchImage { kSearchImage, kKeywordImage, kHighlightImage, kFindImage, kSearchImages };

// Takes one picture out of the skin's strip, using the enum value as its position. The fallback is
// used both when the skin has no such file and when the loaded strip is too short, for example two
// pictures when kHighlightImage (2) is asked for.
QIcon SearchBarImage(const Settings& settings, SearchImage index, const QIcon& fallback) {
    const QString path =
        TabImages::FindSkinFile(ToQString(settings.SkinFolder), ToQString(settings.SkinName),
                                QStringLiteral("SearchBar.bmp"));
    if (path.isEmpty()) return fallback;
    const QVector<QPixmap> strip = TabImages::LoadStrip(path, kSearchImages);
    return strip.size() > index ? QIcon(strip[index]) : fallback;
}

// Name of the dynamic property that ties a button to its engine. Rebuild sets it and RunDropped
// reads it to learn which engine a drop landed on.
constexpr const char* kEngineIndex = "engineIndex";
constexpr int kBoxWidth = 150;

// Colours or uncolours every occurrence of the keyword in the page's text, in a world of its
// own, so it runs while page scripts are off. The same keyword twice uncolours; the result is
// the number of occurrences, negative when colours were removed.
const char* const kHighlightScript = R"JS(
(function (keyword, matchCase, wholeWord) {
  var state = window.__ravHighlight || (window.__ravHighlight = { keyword: null, on: false });
  function unmark() {
    var marks = document.querySelectorAll('span[data-rav-highlight]');
    for (var i = 0; i < marks.length; ++i) {
      var m = marks[i], parent = m.parentNode;
      while (m.firstChild) parent.insertBefore(m.firstChild, m);
      parent.removeChild(m);
      parent.normalize();
    }
    return marks.length;
  }
  if (state.keyword !== keyword) { unmark(); state.keyword = keyword; state.on = false; }
  if (state.on) { state.on = false; return -unmark(); }
  if (!document.body || !keyword) return 0;
  var needle = matchCase ? keyword : keyword.toLowerCase();
  var word = /[\p{L}\p{N}_]/u;
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: function (n) {
      var p = n.parentNode && n.parentNode.nodeName;
      return p === 'SCRIPT' || p === 'STYLE' || p === 'TEXTAREA' || p === 'NOSCRIPT'
          ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    }
  });
  var nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  var count = 0, first = null;
  for (var k = 0; k < nodes.length; ++k) {
    var node = nodes[k];
    var text = node.data, hay = matchCase ? text : text.toLowerCase();
    var hits = [];
    for (var at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + needle.length)) {
      if (wholeWord && ((at > 0 && word.test(text.charAt(at - 1))) ||
                        word.test(text.charAt(at + needle.length)))) continue;
      hits.push(at);
    }
    for (var h = hits.length - 1; h >= 0; --h) {
      var hit = node.splitText(hits[h]);
      hit.splitText(needle.length);
      var span = document.createElement('span');
      span.setAttribute('data-rav-highlight', '');
      span.style.backgroundColor = 'yellow';
      span.style.color = 'red';
      hit.parentNode.replaceChild(span, hit);
      span.appendChild(hit);
      first = span;
      ++count;
    }
  }
  if (first) first.scrollIntoView(true);
  state.on = true;
  return count;
})
)JS";

} // namespace

// ---------------------------------------------------------------------------------------------
// The keyword box

SearchBox::SearchBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("SearchBox"));
    // Must come before the uses of lineEdit() below: a combo box that is not editable has none.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumContentsLength(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lineEdit()->installEventFilter(this);
    // Drops belong to the bar, which decides what they mean.
    lineEdit()->setAcceptDrops(false);
    setAcceptDrops(false);
    // Leaving the edit is no choice from the list.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
}

void SearchBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the keypad carries KeypadModifier; masking it out makes both Enter keys report
        // the same modifiers. The event is accepted and kept from QComboBox, so Enter triggers
        // just the signal.
        emit enterPressed(event->modifiers() & ~Qt::KeypadModifier);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// Catches Enter when the key event goes to the inner line edit instead of the combo box. Returning
// true stops it there, so it cannot travel on and be reported a second time by keyPressEvent.
bool SearchBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit enterPressed(key->modifiers() & ~Qt::KeypadModifier);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// The bar

SearchBar::SearchBar(CMainFrame& frame, Settings& settings,
                     std::function<const Language&()> language)
    : QToolBar(QStringLiteral("Search"), &frame), frame_(frame), settings_(settings),
      language_(std::move(language)) {
    // Of looks the bar up by this object name among the window's direct children, so the two
    // strings must stay the same.
    setObjectName(QStringLiteral("SearchBar"));
    setMovable(true);
    setIconSize(QSize(TabImages::kSize, TabImages::kSize));
    setAcceptDrops(true);

    box_ = new SearchBox(this);
    box_->setMinimumWidth(kBoxWidth);
    addWidget(box_);
    connect(box_, &SearchBox::enterPressed, this,
            [this](Qt::KeyboardModifiers modifiers) { RunAction(modifiers); });
    connect(box_, &QComboBox::activated, this, [this](int index) {
        // A keyword chosen from the history is only put into the box.
        const QString text = box_->itemText(index);
        // Setting the text would otherwise send out the box's change signals for what is just a
        // copy from the list.
        const QSignalBlocker block(box_);
        box_->setEditText(text);
    });

    searchButton_ = new QToolButton(this);
    searchButton_->setObjectName(QStringLiteral("SearchButton"));
    searchButton_->setProperty("commandId", cmd::SearchGo);
    searchButton_->setIcon(
        SearchBarImage(settings_, kSearchImage,
                       QIcon::fromTheme(QStringLiteral("edit-find"),
                                        style()->standardIcon(QStyle::SP_FileDialogContentsView))));
    searchButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    searchButton_->setPopupMode(QToolButton::MenuButtonPopup);
    searchMenu_ = new QMenu(searchButton_);
    searchButton_->setMenu(searchMenu_);
    // The menu is filled each time it opens, so its check marks and names follow the current
    // engine list without SetEngines having to touch it.
    connect(searchMenu_, &QMenu::aboutToShow, this, [this] {
        searchMenu_->clear();
        AppendEngineItems(searchMenu_, false);
    });
    connect(searchButton_, &QToolButton::clicked, this,
            [this] { RunAction(QGuiApplication::keyboardModifiers()); });
    addWidget(searchButton_);

    // The fetcher has to exist before Rebuild, which calls EngineIcon and may start a fetch at
    // once. Rebuild also sets the text of the Search button, so that button is made earlier too.
    icons_ = new SiteIconFetcher(this);
    connect(icons_, &SiteIconFetcher::iconReady, this, &SearchBar::OnSiteIcon);
    Rebuild();
}

SearchBar::~SearchBar() {
    // A write still running is allowed to finish, so closing the window does not cut off the
    // engine file.
    WaitForSave();
}

SearchBar* SearchBar::Of(const CMainFrame& frame) {
    return frame.findChild<SearchBar*>(QStringLiteral("SearchBar"), Qt::FindDirectChildrenOnly);
}

QString SearchBar::Text(int stringId) const {
    return ToQString(language_().LoadString(stringId));
}

// Builds a button's tip from the command's menu text. A translation stored in "MenuMain" under the
// decimal command id wins; otherwise the built-in text is used, or an empty tip for an id
// FindCommand does not know. Both texts have the accelerator and the ampersands removed, as these
// mean nothing in a tip.
QString SearchBar::CommandTip(int id) const {
    const CommandInfo* info = FindCommand(id);
    const std::string fallback =
        info ? StripAmpersands(MenuTextWithoutAccel(info->text)) : std::string();
    bool found = false;
    const std::string text =
        language_().LookupText("MenuMain", std::to_string(id), fallback.c_str(), 256, &found);
    return ToQString(found ? StripAmpersands(MenuTextWithoutAccel(text)) : fallback);
}

void SearchBar::Status(const QString& text) {
    frame_.statusBar()->showMessage(text);
}

// ---------------------------------------------------------------------------------------------
// Engines and buttons

void SearchBar::LoadEngines(const std::filesystem::path& file) {
    // A save in progress may be writing this same file, so it must end before the file is read.
    WaitForSave();
    // SaveEngines writes back to this path.
    file_ = file;
    SetEngines(LoadSearchEngines(file));
}

void SearchBar::SetEngines(std::vector<SearchEngine> engines) {
    engines_ = std::move(engines);
    Rebuild();
}

void SearchBar::SaveEngines() {
    // Without a path from LoadEngines there is nowhere to write, so the list stays in memory.
    if (file_.empty()) return;
    // One write at a time: two workers on the same file could mix their output or finish in the
    // wrong order.
    WaitForSave();
    // The worker owns its copy of the list.
    saving_ = std::async(std::launch::async, [file = file_, engines = engines_] {
        return SaveSearchEngines(file, engines);
    });
}

void SearchBar::WaitForSave() {
    // get() blocks until the worker ends and leaves the future invalid, so a second call returns
    // at once, as does a call before the first save.
    if (saving_.valid()) saving_.get();
}

// Finds an engine's picture in three steps: its icon file, the site icon already received, then a
// built-in page image while a fetch runs. The index must be within engines_, as there is no check
// here.
QIcon SearchBar::EngineIcon(std::size_t index) {
    const SearchEngine& e = engines_[index];
    std::string path = e.icon;
    // A leading dot and slash means relative to the program folder. ".\icons\a.bmp" loses its
    // first two characters and becomes the folder followed by "icons\a.bmp"; nothing is put
    // between them, so the folder has to end in a separator. Backslashes are then turned round for
    // Qt.
    if (path.rfind(".\\", 0) == 0 || path.rfind("./", 0) == 0)
        path = settings_.ProgramFolder() + path.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    const QIcon file(ToQString(path));
    // A QIcon made from a file name is not null even if the file is missing, so a pixmap is
    // requested to see whether it can really be drawn.
    if (!file.isNull() && !file.pixmap(TabImages::kSize).isNull()) return file;
    // No icon file: the site's own icon once it arrives, a plain one until then.
    const std::vector<std::string> urls = EngineUrls(e.urlTemplate, "", "UTF-8");
    const std::string root = urls.empty() ? std::string() : SiteRoot(urls.front()).value_or("");
    if (!root.empty()) {
        const QString key = ToQString(root);
        // Looked up before fetching, so a rebuild of the bar reuses icons that have already
        // arrived. Engines on the same site share one entry, because the key is the site root and
        // not the engine.
        if (const auto it = siteIcons_.constFind(key); it != siteIcons_.constEnd()) return *it;
        icons_->Fetch(root);
    }
    return QIcon(TabImages::BuiltInImage(TabImages::Page));
}

// Stores the icon first, so later rebuilds find it, then updates the buttons now on the bar.
// Several engines can have the same root, so the loop goes on after a match. The root is worked
// out exactly as in EngineIcon; if the two differed, the comparison would fail and the plain image
// would stay.
void SearchBar::OnSiteIcon(const QString& root, const QIcon& icon) {
    siteIcons_.insert(root, icon);
    for (auto it = engineButtons_.constBegin(); it != engineButtons_.constEnd(); ++it) {
        const std::size_t i = static_cast<std::size_t>(it.key());
        if (i >= engines_.size()) continue;
        const std::vector<std::string> urls = EngineUrls(engines_[i].urlTemplate, "", "UTF-8");
        if (!urls.empty() && ToQString(SiteRoot(urls.front()).value_or("")) == root)
            it.value()->setIcon(icon);
    }
}

void SearchBar::Rebuild() {
    // The box and the Search button stay; everything after them is laid out again (deleting
    // a widget's action deletes the widget).
    for (QAction* a : built_) {
        removeAction(a);
        delete a;
    }
    // The buttons these containers point to were deleted with their actions, so no old pointer may
    // remain. The highlight and find pointers are replaced further down.
    built_.clear();
    engineButtons_.clear();
    const bool buttons = settings_.ShowSearchBarButton != 0;
    searchButton_->setText(CommandTip(cmd::SearchGo));
    searchButton_->setToolTip(CommandTip(cmd::SearchGo));

    // These are positions in engines_, not a running count of buttons. If engines 0 and 2 are
    // returned, the buttons carry the indexes 0 and 2.
    const std::vector<std::size_t> withIcon = EnginesWithIcon(engines_);
    if (!withIcon.empty()) built_.push_back(addSeparator());
    for (std::size_t i : withIcon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("EngineButton%1").arg(i));
        button->setProperty(kEngineIndex, static_cast<int>(i));
        // The command id is the first engine id plus the list position: with a base of 30208,
        // engine 2 gets 30210. Menu items use the same sum in AppendEngineItems.
        button->setProperty("commandId", cmd::SearchEngineFirst + static_cast<int>(i));
        button->setToolTip(ToQString(engines_[i].name));
        button->setAccessibleName(ToQString(engines_[i].name));
        button->setIcon(EngineIcon(i));
        button->setAutoRaise(true);
        // The index is captured by value and stays right because SetEngines rebuilds the buttons
        // whenever it replaces the list.
        connect(button, &QToolButton::clicked, this,
                [this, i] { RunEngine(i, QGuiApplication::keyboardModifiers()); });
        built_.push_back(addWidget(button));
        engineButtons_.insert(static_cast<int>(i), button);
    }
    built_.push_back(addSeparator());

    highlightButton_ = new QToolButton(this);
    highlightButton_->setObjectName(QStringLiteral("HighlightButton"));
    highlightButton_->setProperty("commandId", cmd::HighlightKeyword);
    highlightButton_->setIcon(SearchBarImage(settings_, kHighlightImage,
                                             style()->standardIcon(QStyle::SP_DialogApplyButton)));
    highlightButton_->setToolTip(CommandTip(cmd::HighlightKeyword));
    highlightButton_->setAccessibleName(highlightButton_->toolTip());
    // The button pointer changes with every rebuild, so the connection is made again here and goes
    // away with the old button.
    connect(highlightButton_, &QToolButton::clicked, this, [this] { HighlightInPage(); });
    built_.push_back(addWidget(highlightButton_));

    findButton_ = new QToolButton(this);
    findButton_->setObjectName(QStringLiteral("FindButton"));
    findButton_->setProperty("commandId", cmd::FindKeywordInPage);
    findButton_->setIcon(
        SearchBarImage(settings_, kFindImage, style()->standardIcon(QStyle::SP_ArrowDown)));
    findButton_->setToolTip(CommandTip(cmd::FindKeywordInPage));
    findButton_->setAccessibleName(findButton_->toolTip());
    connect(findButton_, &QToolButton::clicked, this, [this] {
        FindInPage((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
    });
    built_.push_back(addWidget(findButton_));

    // A widget in a toolbar is shown or hidden through its action; hiding the widget directly
    // would not hold against the toolbar's layout. The separators are actions in the same list, so
    // they disappear along with the buttons.
    for (QAction* a : built_)
        a->setVisible(buttons);
}

QToolButton* SearchBar::EngineButton(std::size_t index) const {
    // Looked up by list position, so an engine without a button gives nullptr.
    return engineButtons_.value(static_cast<int>(index), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Keywords

QString SearchBar::Keyword() const {
    return box_->currentText();
}

void SearchBar::SetKeyword(const QString& keyword) {
    const QSignalBlocker block(box_);
    // Deselects the history entry first. This also empties the edit text, so the keyword is set
    // afterwards.
    box_->setCurrentIndex(-1);
    box_->setEditText(keyword);
}

// Refills the list from the settings without disturbing what the user has typed. clear() and the
// first added item both change the edit text, so it is saved beforehand and put back at the end,
// with signals blocked throughout.
void SearchBar::ShowHistory() {
    const QString shown = box_->currentText();
    const QSignalBlocker block(box_);
    box_->clear();
    const QIcon image = settings_.ComboShowIcon
                            ? SearchBarImage(settings_, kKeywordImage,
                                             QIcon(TabImages::BuiltInImage(TabImages::Page)))
                            : QIcon();
    for (const std::string& k : settings_.SearchKeywords)
        box_->addItem(image, ToQString(k));
    box_->setCurrentIndex(-1);
    box_->setEditText(shown);
}

void SearchBar::CleanHistory() {
    settings_.SearchKeywords.clear();
    // The keyword list is changed directly in the settings, so they have to be told that it needs
    // saving.
    settings_.MarkDirty();
    const QSignalBlocker block(box_);
    box_->clear();
    box_->setEditText({});
}

void SearchBar::Remember(const std::string& keyword) {
    // When AddKeyword returns false, the settings are not marked as changed and the box is not
    // refilled.
    if (!AddKeyword(settings_.SearchKeywords, keyword, settings_.NotSaveKeyword != 0)) return;
    settings_.MarkDirty();
    ShowHistory();
}

// ---------------------------------------------------------------------------------------------
// Searching

void SearchBar::RunAction(Qt::KeyboardModifiers modifiers) {
    const SearchAction action = ChooseSearchAction(pending_, (modifiers & Qt::ControlModifier) != 0,
                                                   (modifiers & Qt::ShiftModifier) != 0);
    // Reset before the action runs, so a pending action applies to one run even if that run ends
    // early, for instance for lack of a keyword.
    pending_ = SearchAction::None;
    switch (action) {
    case SearchAction::Highlight:
        HighlightInPage();
        break;
    case SearchAction::Find:
        FindInPage(false);
        break;
    // With neither highlight nor find chosen, the selected engines are searched. The modifiers
    // have had their say in the choice above and are not passed on.
    case SearchAction::Search:
    case SearchAction::None:
        Search(std::nullopt, {}, std::nullopt);
        break;
    }
}

void SearchBar::RunEngine(std::size_t index, Qt::KeyboardModifiers modifiers,
                          const std::optional<QString>& keyword) {
    Search(index, modifiers, keyword);
}

void SearchBar::SearchSelected() {
    Search(std::nullopt, {}, std::nullopt);
}

// The common path for one engine (single has its index) and for the selected engines (single is
// empty). The order is: check the list, put a given keyword into the box, remember it, handle a
// click that just changes the selection, then open the result pages.
void SearchBar::Search(std::optional<std::size_t> single, Qt::KeyboardModifiers modifiers,
                       const std::optional<QString>& keyword) {
    if (engines_.empty()) {
        MessageBoxText(&frame_, language_(), str::NoSearchEngine);
        return;
    }
    // A stale index is ignored without a message: with three engines, 3 or more does nothing.
    if (single && *single >= engines_.size()) return;
    if (keyword) SetKeyword(*keyword);
    const std::string text = TrimKeyword(ToBytes(Keyword()));
    // Done before the kind of click is known, so a modified click that merely changes the
    // selection also leaves its keyword in the history.
    Remember(text);
    if (single) {
        // Ctrl and Shift can turn a click on an engine into a change of selection. Those cases
        // return with the focus in the box, ready for typing, and open no page.
        switch (ChooseEngineClick((modifiers & Qt::ControlModifier) != 0,
                                  (modifiers & Qt::ShiftModifier) != 0)) {
        case EngineClick::ToggleSelection:
            ToggleSelected(engines_, *single);
            box_->setFocus();
            return;
        case EngineClick::SelectOnly:
            SelectOnly(engines_, *single);
            box_->setFocus();
            return;
        case EngineClick::Search:
            break;
        }
    }
    // Read before pages open, because opening one can move the focus. If the user was working
    // elsewhere, the focus is left alone. The ancestor test covers the line edit inside the box.
    const bool boxHadFocus = box_->hasFocus() || box_->isAncestorOf(QApplication::focusWidget());
    // One new page per address. ActiveNewAddress is passed along with each, as the setting for
    // opened pages.
    for (const std::string& url : SearchUrls(engines_, single, text, SystemCodePage()))
        frame_.OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind, ToQString(url), nullptr,
                        settings_.ActiveNewAddress != 0);
    if (boxHadFocus) ReturnFocusToPage();
}

void SearchBar::ReturnFocusToPage() {
    // The active view is asked for now, after any page was opened. It can be absent or have no web
    // view, in which case the focus stays where it is.
    if (CRaveloView* view = frame_.ActiveView(); view && view->WebView())
        view->WebView()->setFocus();
}

// Unlike Search, find and highlight cannot work with an empty keyword, so the user is told and the
// caller stops on nullopt. A usable keyword is trimmed and remembered before it is returned.
std::optional<std::string> SearchBar::KeywordForPage() {
    const std::string text = TrimKeyword(ToBytes(Keyword()));
    if (text.empty()) {
        MessageBoxText(&frame_, language_(), str::InputKeywordFirst);
        return std::nullopt;
    }
    Remember(text);
    return text;
}

void SearchBar::FindInPage(bool backward) {
    CRaveloView* view = frame_.ActiveView();
    // Tested before the keyword is asked for, so without a page there is neither a message nor a
    // new history entry.
    if (!view || !view->Page()) return;
    const std::optional<std::string> keyword = KeywordForPage();
    if (!keyword) return;
    QWebEnginePage::FindFlags flags;
    if (settings_.SearchMatchCase) flags |= QWebEnginePage::FindCaseSensitively;
    if (backward) flags |= QWebEnginePage::FindBackward;
    const QString label = Text(str::FindKeywordCurrentTotal);
    // The result arrives later, when the bar may already be gone. The guarded pointer then reads
    // as null and the callback stops. The label is loaded beforehand and copied, so the callback
    // does not need the language.
    QPointer<SearchBar> self(this);
    view->Page()->findText(
        ToQString(*keyword), flags, [self, label](const QWebEngineFindTextResult& result) {
            if (!self) return;
            // Shows the current match and the total after the label, such as 3/12.
            self->Status(
                label +
                QStringLiteral("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
        });
}

void SearchBar::HighlightInPage() {
    CRaveloView* view = frame_.ActiveView();
    if (!view || !view->Page()) return;
    const std::optional<std::string> keyword = KeywordForPage();
    if (!keyword) return;
    // The keyword goes in as JSON text: nothing in it can end the string.
    const QByteArray args =
        QJsonDocument(QJsonArray{ToQString(*keyword), settings_.SearchMatchCase != 0,
                                 settings_.SearchMatchWhole != 0})
            .toJson(QJsonDocument::Compact);
    // The script text is a bare function expression; apply spreads the JSON array over its three
    // parameters. For "cat" with case off and whole words on, the call ends in .apply(null,
    // ["cat",false,true]).
    const QString script = QString::fromUtf8(kHighlightScript) + QStringLiteral(".apply(null, ") +
                           QString::fromUtf8(args) + QStringLiteral(")");
    const QString label = Text(str::HighlightKeywordCount);
    QPointer<SearchBar> self(this);
    const bool boxHadFocus = box_->hasFocus() || box_->isAncestorOf(QApplication::focusWidget());
    // The script keeps its last keyword and on/off state in the window object of this world, so
    // repeated calls must use the same world for the toggle to work.
    view->Page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld, [self, label](const QVariant& result) {
            if (!self) return;
            const int n = result.toInt();
            // Five newly coloured matches show as 5; running the same keyword again removes them
            // and shows -5.
            self->Status(label + (n < 0 ? QStringLiteral("-%1").arg(-n) : QString::number(n)));
        });
    // On a blank page there is nothing to read or scroll, so the focus stays in the box.
    if (boxHadFocus && view->Core().currentUrl() != "about:blank") ReturnFocusToPage();
}

// ---------------------------------------------------------------------------------------------
// Menus

void SearchBar::AppendEngineItems(QMenu* menu, bool fromAddress) {
    if (!menu) return;
    // Separators take up an index too, which keeps ids equal to list positions: for an engine, a
    // separator and an engine, the items get offsets 0 and 2. Entries from kMaxSearchEngines on
    // are left out.
    for (std::size_t i = 0; i < engines_.size() && i < kMaxSearchEngines; ++i) {
        const SearchEngine& e = engines_[i];
        if (e.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(ToQString(MenuName(e.name, settings_.MenuSize)));
        const int id = cmd::SearchEngineFirst + static_cast<int>(i);
        item->setProperty("commandId", id);
        item->setCheckable(true);
        item->setChecked(e.selected != 0);
        connect(item, &QAction::triggered, this, [this, i, fromAddress] {
            // Read when the item is chosen, so Ctrl or Shift held at that moment works as on the
            // engine's button.
            const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
            // The address bar's text replaces the keyword in the box. Without an address bar an
            // empty text is passed, which still counts as a given keyword and empties the box. The
            // other branch passes none and leaves the box as it is.
            if (fromAddress)
                RunEngine(i, mods, frame_.Address() ? frame_.Address()->GetText() : QString());
            else
                RunEngine(i, mods);
        });
    }
}

void SearchBar::RebuildEngineMenu(QMenu* menu) {
    if (!menu) return;
    // This is a copy of the action list, so removing items from the menu does not shift the
    // positions the loop is using.
    const QList<QAction*> items = menu->actions();
    for (qsizetype k = 3; k < items.size(); ++k) {
        menu->removeAction(items[k]);
        // Actions owned by the menu would pile up if they were merely removed. An action with
        // another parent may be in use elsewhere, so it is taken out of the menu but not deleted.
        if (items[k]->parent() == menu) delete items[k];
    }
    AppendEngineItems(menu, false);
}

// ---------------------------------------------------------------------------------------------
// Drops

namespace {

// A drag must offer copy or link and carry some text; one that offers just a move is refused.
bool AcceptableDrop(QDropEvent* event) {
    return (event->possibleActions() & (Qt::CopyAction | Qt::LinkAction)) &&
           !AddressBar::DroppedText(event->mimeData()).isEmpty();
}

// Names the action explicitly, with copy preferred. Leaving a proposed move in place could make
// the source delete what was dragged.
void AcceptOffered(QDropEvent* event) {
    event->setDropAction((event->possibleActions() & Qt::CopyAction) ? Qt::CopyAction
                                                                     : Qt::LinkAction);
    event->accept();
}

} // namespace

void SearchBar::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptableDrop(event))
        AcceptOffered(event);
    else
        event->ignore();
}

// Move events are answered separately from the enter event, so the same test is repeated here to
// keep the cursor and the drop result in agreement.
void SearchBar::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptableDrop(event))
        AcceptOffered(event);
    else
        event->ignore();
}

void SearchBar::dropEvent(QDropEvent* event) {
    if (!AcceptableDrop(event)) {
        event->ignore();
        return;
    }
    // Counts as a link when the source proposes one, or when copying is not on offer and link is
    // what remains.
    const bool link =
        event->proposedAction() == Qt::LinkAction || !(event->possibleActions() & Qt::CopyAction);
    AcceptOffered(event);
    QString text = AddressBar::DroppedText(event->mimeData());
    // A dragged link carries its title after its address ("text/x-moz-url", UTF-16): the link
    // effect puts the title in the box.
    const QString mozUrl = QStringLiteral("text/x-moz-url");
    if (link && event->mimeData()->hasFormat(mozUrl)) {
        const QByteArray raw = event->mimeData()->data(mozUrl);
        const QString both =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        const qsizetype line = both.indexOf(QLatin1Char('\n'));
        // The title is what follows the first line break. Without a break, or with a blank title,
        // the dropped text found above is kept.
        const QString title = line >= 0 ? both.mid(line + 1).trimmed() : QString();
        if (!title.isEmpty()) text = title;
    }
    RunDropped(text, event->modifiers(), event->position().toPoint());
}

// Puts the text in the box first, because the actions below read the keyword from there. It then
// finds what lies under the drop point and lets that and the modifiers choose the action.
void SearchBar::RunDropped(const QString& text, Qt::KeyboardModifiers modifiers, QPoint at) {
    SetKeyword(text);
    SearchBarSpot spot = SearchBarSpot::Other;
    std::optional<std::size_t> engine;
    // childAt returns the innermost widget, which may sit inside a button, so the parents are
    // climbed until a known button or the bar itself is reached. A drop on empty space gives no
    // child and leaves the spot as Other.
    for (QWidget* w = childAt(at); w && w != this; w = w->parentWidget()) {
        if (w == highlightButton_) spot = SearchBarSpot::Highlight;
        if (w == findButton_) spot = SearchBarSpot::Find;
        if (const QVariant v = w->property(kEngineIndex); v.isValid()) {
            spot = SearchBarSpot::Engine;
            engine = static_cast<std::size_t>(v.toInt());
        }
        if (spot != SearchBarSpot::Other) break;
    }
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    switch (ChooseDropAction(ctrl, shift, spot)) {
    case SearchAction::Highlight:
        HighlightInPage();
        break;
    case SearchAction::Find:
        FindInPage(false);
        break;
    case SearchAction::Search:
        // No modifiers are passed, since RunEngine would take Ctrl or Shift as a change of
        // selection and not search. A drop away from the engine buttons searches the selected
        // engines.
        if (engine)
            RunEngine(*engine, {});
        else
            SearchSelected();
        break;
    case SearchAction::None:
        break;
    }
}

} // namespace ravelo
