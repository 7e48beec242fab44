#pragma once
// The groups in the main window: the "&Groups" menu with its member sub-menus and the
// "&Add To Group" pop-ups, opening groups and members, adding pages, saving the open windows as
// a group, the "Set Groups" dialog and the toolbar's "Group" button.
#include <QObject>
#include <QPointer>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QMenu;
#include <QToolButton>

namespace ravelo {

class CMainFrame;
class CChildFrame;

class GroupsShell : public QObject {
    Q_OBJECT
  public:
    explicit GroupsShell(CMainFrame& frame);

    // Binds the group commands and puts the "Group" button on the navigation bar.
    void Register();
    // Reads the group list again and refills the Groups menu and its "&Add To Group" pop-up.
    void RebuildMenu();
    // Whether the menu was built once (a rebuilt menu bar is refilled only then).
    bool Built() const { return built_; }
    // Fills an "Add to Group" pop-up whose entries add `page` (the tab menu's window).
    void FillAddToGroupMenu(QMenu* menu, CChildFrame* page);

    // Opens every checked entry of a group file, each in a new page window.
    void OpenGroupFile(const std::filesystem::path& file);
    void OpenGroup(int index);
    void OpenMember(int member);
    // The "URL in Group" dialog for a page, then the entry is added to group `index`.
    void AddPageToGroup(int index, CChildFrame* page);
    void SaveWindowsAsGroup();
    void SetGroups();
    void ShowButtonMenu();

    const std::vector<std::string>& List() const { return list_; }
    QToolButton* Button() const { return button_; }
    // The local time the save dialog's "Get Time" uses (tests set their own).
    void SetClock(std::function<std::tm()> now) { now_ = std::move(now); }

  private:
    QMenu* GroupsMenu() const;
    std::filesystem::path Folder() const;
    bool FolderExists(bool report) const;
    void FillAddToGroupItems(QMenu* menu, const std::function<void(int)>& run);

    struct Member {
        std::string url;
        int download = -1;
    };
    CMainFrame& frame_;
    std::vector<std::string> list_;
    std::vector<Member> members_;
    QPointer<QToolButton> button_;
    std::function<std::tm()> now_;
    bool built_ = false;
};

} // namespace ravelo
