#pragma once
// The search bar: the keyword box with its history, the Search button, one button per engine
// with an icon, and the highlight and find buttons. It runs searches through the main window's
// page windows and finds or highlights the keyword in the active page.
#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "urlbar/SearchEngines.h"

class QMenu;
class QToolButton;

namespace ravelo {

class CMainFrame;
class Language;
class Settings;
class SiteIconFetcher;

// The keyword box: Enter reports the modifiers held, nothing else decides here.
class SearchBox : public QComboBox {
    Q_OBJECT
  public:
    explicit SearchBox(QWidget* parent = nullptr);

  signals:
    void enterPressed(Qt::KeyboardModifiers modifiers);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class SearchBar : public QToolBar {
    Q_OBJECT
  public:
    SearchBar(CMainFrame& frame, Settings& settings, std::function<const Language&()> language);
    ~SearchBar() override;

    // The search bar of a main window (nullptr when it has none).
    static SearchBar* Of(const CMainFrame& frame);

    // SearchEngine.ini: read now; the editor writes it back in the background.
    void LoadEngines(const std::filesystem::path& file);
    const std::filesystem::path& EngineFile() const { return file_; }
    // A new engine list: the buttons and their images are rebuilt.
    void SetEngines(std::vector<SearchEngine> engines);
    const std::vector<SearchEngine>& Engines() const { return engines_; }
    // Writes the list to the engine file off the UI thread; a write still running finishes
    // first. WaitForSave blocks until the last one is done.
    void SaveEngines();
    void WaitForSave();

    SearchBox* Box() const { return box_; }
    QString Keyword() const;
    void SetKeyword(const QString& keyword);
    // The keyword history as the box lists it (the settings' list), newest first.
    void ShowHistory();
    // Empties the history and the box.
    void CleanHistory();

    // The next run of the search bar's action does this, once.
    void SetPendingAction(SearchAction action) { pending_ = action; }
    // The Search button and Enter in the box (command 61212).
    void RunAction(Qt::KeyboardModifiers modifiers);
    // A single-engine command (30208 + index). keyword: the text to search instead of the box's
    // (copied into the box), as from the Go button's menu.
    void RunEngine(std::size_t index, Qt::KeyboardModifiers modifiers,
                   const std::optional<QString>& keyword = std::nullopt);
    // Every selected engine.
    void SearchSelected();
    // Find and highlight the keyword in the active page.
    void FindInPage(bool backward);
    void HighlightInPage();

    // Engine items (command 30208 + index) appended to menu: check marks for selected engines,
    // separators for "--". fromAddress: the chosen engine searches the address bar's text.
    void AppendEngineItems(QMenu* menu, bool fromAddress);
    // The Tools menu's search-engine sub-menu: its items from the fourth on are rebuilt.
    void RebuildEngineMenu(QMenu* menu);

    // The button of an engine (nullptr when it has none).
    QToolButton* EngineButton(std::size_t index) const;
    QToolButton* SearchButton() const { return searchButton_; }
    QToolButton* HighlightButton() const { return highlightButton_; }
    QToolButton* FindButton() const { return findButton_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Rebuild();
    QIcon EngineIcon(std::size_t index);
    void OnSiteIcon(const QString& root, const QIcon& icon);
    void Search(std::optional<std::size_t> single, Qt::KeyboardModifiers modifiers,
                const std::optional<QString>& keyword);
    // The keyword as searches use it, added to the history; nullopt (after the message) when
    // find or highlight have none.
    std::optional<std::string> KeywordForPage();
    void Remember(const std::string& keyword);
    void ReturnFocusToPage();
    void Status(const QString& text);
    QString Text(int stringId) const;
    QString CommandTip(int id) const;
    void RunDropped(const QString& text, Qt::KeyboardModifiers modifiers, QPoint at);

    CMainFrame& frame_;
    Settings& settings_;
    std::function<const Language&()> language_;
    std::vector<SearchEngine> engines_;
    std::filesystem::path file_;
    SearchBox* box_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QToolButton* highlightButton_ = nullptr;
    QToolButton* findButton_ = nullptr;
    QMenu* searchMenu_ = nullptr;
    std::vector<QAction*> built_; // the rebuilt part of the bar
    QHash<int, QToolButton*> engineButtons_;
    SiteIconFetcher* icons_ = nullptr;
    QHash<QString, QIcon> siteIcons_;
    SearchAction pending_ = SearchAction::None;
    std::future<bool> saving_;
};

// Makes the search bar of the main window and binds its commands, the Tools menu's engine list,
// the Go button's engine menu and the address bar's drops. language gives the window's current
// language each time a text is needed.
SearchBar* InstallSearchBar(CMainFrame& frame, Settings& settings,
                            std::function<const Language&()> language);

} // namespace ravelo
