#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "base/IniFile.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "frame/qt/CMainFrame.h"
#include "platform/ProgramPaths.h"
#include "platform/RegistryStore.h"

namespace ravelo {

class SingleInstance;
class SignalWatcher;

// The application object: owns the settings, the language text and the main window, runs
// start-up in its fixed order, the deferred initialisation, the idle-time save and the exit.
class RaveloApp : public QObject {
    Q_OBJECT
  public:
    RaveloApp();
    ~RaveloApp() override;

    // Start-up; returns the process exit code when the process must end now (second instance,
    // "Embedding", "RegServer", failure), nothing when the message loop should run.
    std::optional<int> Start(const std::vector<std::string>& args);

    // The exit sequence; false when a question cancelled it.
    bool Exit();

    // Ends the program the way the end of the desktop session does (no first question).
    void EndSession();

    CMainFrame* MainFrame() const { return frame_; }
    Settings& AppSettings() { return settings_; }
    const ProgramPaths& Paths() const { return paths_; }

  private:
    void LoadLanguageAtStart();
    void SelectLanguage(bool firstStart);
    int HandOffAsSecondInstance(const std::string& fileArg);
    void CreateMainWindow();
    void OpenFirstPages();
    void DeferredInit();
    void OnIdle();
    bool OnHandOffUrl(const std::string& arg);
    void OnHandOffActivate();
    QString HomePageUrl() const;

    // Steps owned by features of their own (see RaveloApp.cpp).
    void CreateSharedPageObjects();
    void ShowLastVisitDialog();
    void OpenFavoritesFolder(const std::string& folder);
    void OpenGroupFile(const std::string& file);
    void LockPageWindow(CChildFrame* window);
    void EnterAutoHide();
    void EnterFullScreen();
    void RefreshDefaultBrowserRegistration();
    void LoadProxyList();
    void LoadFilterLists();
    void RegisterTabDropTarget();
    void RegisterNamespaceHandler();
    void StartTrafficCounters();
    void BuildListMenus();
    void ShowMonitorWindow();
    void RebuildFavoritesMenus(int value);
    void SaveAndDestroyToolWindows();
    void ReleaseHotKeyAndTrayIcon();
    void WriteSessionFiles();
    void RunCloseModeCleaning();
    void WriteTypedUrls();
    void UnregisterNamespaceHandler();
    void CloseTrafficCounters();

    CommandLine commandLine_;
    ProgramPaths paths_;
    std::unique_ptr<IniFile> ini_;
    std::unique_ptr<IniRegistryStore> registry_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BackgroundSaver> saver_;
    std::unique_ptr<SingleInstance> instance_;
    SignalWatcher* signals_ = nullptr;
    QPointer<CMainFrame> frame_;
    QTimer statusTimer_;
    bool firstInstance_ = true;
    bool endSession_ = false;
    bool exiting_ = false;
    bool exited_ = false;
};

// The whole life of the process: start-up, the message loop, and the orderly exit.
int RunRavelo(int argc, char** argv);

} // namespace ravelo
