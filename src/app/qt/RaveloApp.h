#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "view/PageView.h"

#include "app/CommandLine.h"
#include "base/IniFile.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "frame/qt/CMainFrame.h"
#include "platform/ProgramPaths.h"
#include "platform/RegistryStore.h"

namespace ravelo {

class BrowserEngine;
class SingleInstance;
class StepTable;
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

    // The desktop session ends: the exit runs without its first question (an open one is
    // answered); the others may still ask. False when a question cancelled the exit.
    bool EndSession();
    // SIGTERM, SIGINT, SIGHUP: the exit runs in order and asks nothing.
    void EndBySignal();

    CMainFrame* MainFrame() const { return frame_; }

  signals:
    // The exit has run: the message loop may end (the main window closes as this returns).
    void exited();

  public:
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
    bool OnHandOffActivate(); // false when there is no main window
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

    void FillExitSteps(StepTable& steps);
    // Says once per run, on standard error and in the status bar, that settings are not kept.
    void ReportSettingsNotKept();
    void ShowSettingsNotice();

    CommandLine commandLine_;
    ProgramPaths paths_;
    std::unique_ptr<IniFile> ini_;
    std::unique_ptr<IniRegistryStore> registry_;
    Settings settings_;
    Language language_;
    std::unique_ptr<BackgroundSaver> saver_;
    std::unique_ptr<SingleInstance> instance_;
    SignalWatcher* signals_ = nullptr;
    std::unique_ptr<BrowserEngine> engine_;
    QPointer<CMainFrame> frame_;
    DownloadManager downloadManager_;
    QTimer statusTimer_;
    bool firstInstance_ = true;
    bool endSession_ = false;
    bool endBySignal_ = false;
    bool askingConfirmExit_ = false;
    bool settingsProblemReported_ = false;
    bool settingsNoticeShown_ = false;
    bool exiting_ = false;
    bool exited_ = false;
};

// The whole life of the process: start-up, the message loop, and the orderly exit.
int RunRavelo(int argc, char** argv);

} // namespace ravelo
