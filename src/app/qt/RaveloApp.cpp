#include "app/qt/RaveloApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/Commands.h"
#include "app/DefaultFiles.h"
#include "app/Lifecycle.h"
#include "app/Startup.h"
#include "app/StringTable.h"
#include "app/qt/EngineSetup.h"
#include "app/qt/MessageBoxText.h"
#include "app/qt/QtText.h"
#include "app/qt/SelectLanguageDialog.h"
#include "app/qt/SingleInstance.h"
#include "base/AtomicFile.h"
#include "session/SessionFiles.h"
#include "favorites/qt/FavoritesMenus.h"
#include "frame/qt/CMainFrame.h"
#include "groups/GroupList.h"
#include "platform/qt/DocumentsFolder.h"
#include "platform/qt/SignalWatcher.h"
#include "urlbar/qt/AddressBar.h"
#include "urlbar/qt/SearchBar.h"
#include "view/DownloadManager.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/ExternalBridge.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// How long a second start waits for the running instance to take its URL.
constexpr int kHandOffTimeoutMs = 30000;

// A command-line argument as the page window opens it: an existing local path becomes a file
// URL, anything else is left to the URL rules.
QString OpenableText(const std::string& arg) {
    const QString text = ToQString(arg);
    const QFileInfo info(text);
    if (!text.isEmpty() && !text.contains(QLatin1String("://")) && info.exists())
        return QUrl::fromLocalFile(info.absoluteFilePath()).toString();
    return text;
}

// A window comes forward, restored first when it is minimized.
void BringForward(QWidget* window) {
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

RaveloApp::RaveloApp() {
    signals_ = new SignalWatcher(this);
    connect(signals_, &SignalWatcher::terminateRequested, this, [this] { EndBySignal(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!EndSession()) manager.cancel();
    });
    statusTimer_.setInterval(750);
    connect(&statusTimer_, &QTimer::timeout, this, [this] {
        if (frame_) frame_->OnStatusTick();
    });
}

RaveloApp::~RaveloApp() {
    if (saver_) saver_->Wait();
    delete frame_.data(); // its pages hold the engine's profile: they go first
    engine_.reset();
}

std::optional<int> RaveloApp::Start(const std::vector<std::string>& args) {
    using R = StepResult;
    std::optional<int> endCode; // set by a step that ends the process
    auto end = [&endCode](int code) {
        endCode = code;
        return R::Stop;
    };
    StepTable steps = StartupSteps();

    steps.Fill("ParseCommandLine", [&] {
        commandLine_ = ParseCommandLine(args);
        return commandLine_.embedding || commandLine_.automation ? end(0) : R::Next;
    });
    // The instance belongs to the user folder it runs on, so the paths come first here.
    steps.Fill("ProgramPaths", [&] {
        std::optional<fs::path> userDataDir;
        if (commandLine_.userDataDir) userDataDir = fs::path(*commandLine_.userDataDir);
        paths_ = ResolveProgramPaths(ExecutableFolder(), userDataDir);
    });
    steps.Fill("InstanceIdentity", [&] {
        instance_ =
            std::make_unique<SingleInstance>(SingleInstance::ServerNameFor(paths_.userFolder));
        firstInstance_ = instance_->Listen();
        // Until the main window exists a hand-off waits, and a start-up dialog comes forward.
        instance_->SetWaitingHandler([] { BringForward(QApplication::activeModalWidget()); });
    });
    steps.Fill("UserFolderAndEarlyDefaults", [&] {
        EnsureUserFolder(paths_);
        RemoveStaleTempFiles(paths_.userFolder);
        CopyEarlyDefaultFiles(paths_);
        ini_ = std::make_unique<IniFile>(paths_.iniFile);
        if (const auto health = ini_->Probe();
            health != IniFile::Health::Ok && health != IniFile::Health::Missing)
            ReportSettingsNotKept();
        registry_ = std::make_unique<IniRegistryStore>(paths_.userFolder / "Registry.ini");
        SeedEngineDefaults(*registry_);
        settings_.SetProgramFolder(paths_.programFolder);
        settings_.SetDocumentsFolder(DocumentsFolder());
        settings_.SetRegistry(registry_.get());
        saver_ = std::make_unique<BackgroundSaver>(paths_.iniFile);
    });
    steps.Fill("EarlyKeysAndLanguage", [&] {
        settings_.LoadEarly(*ini_);
        LoadLanguageAtStart();
        return endSession_ ? end(0) : R::Next; // ended while the language was being chosen
    });
    steps.Fill("SecondInstanceWithFile", [&] {
        if (firstInstance_ || !commandLine_.fileArg) return R::Next;
        return end(HandOffAsSecondInstance(*commandLine_.fileArg));
    });
    steps.Fill("SecondInstancePlain", [&] {
        if (firstInstance_ || settings_.ForbidMult != 1) return R::Next;
        // A running instance without a main window yet is no window to bring forward.
        using S = SingleInstance::SendResult;
        const S r = SingleInstance::SendActivate(instance_->ServerName(), kHandOffTimeoutMs);
        return r != S::NoInstance && r != S::NoWindow ? end(0) : R::Next;
    });
    // There is no class server to register on this platform.
    steps.Fill("ClassServer", [&] {
        return commandLine_.regServer || commandLine_.unregServer ? end(0) : R::Next;
    });
    steps.Fill("SeedRandomAndSkinPath",
               [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    steps.Fill("SharedPageObjects", [&] { CreateSharedPageObjects(); });
    // Creating the window loads the bar keys; the keys that need the window follow.
    steps.Fill("CreateMainWindow", [&] {
        CreateMainWindow();
        return frame_ ? R::Next : end(1);
    });
    steps.Fill("LoadAfterMainWindow", [&] {
        settings_.LoadAfterMainWindow(*ini_);
        const MainWindowPlacement placement = settings_.MainPlacement();
        if (placement.applyRect) {
            frame_->move(placement.rect.left, placement.rect.top);
            frame_->resize(placement.rect.width, placement.rect.height);
        }
    });
    steps.Fill("ShowMainWindow", [&] {
        if (settings_.MainPlacement().showMaximized)
            frame_->showMaximized();
        else
            frame_->show();
        ShowSettingsNotice();
    });
    steps.Fill("KeepOneBlankPage", [&] {
        if (!PostsKeepOneBlankPage(settings_.KeepOnePage, settings_.StartupMode)) return;
        QTimer::singleShot(0, this, [this] {
            if (frame_) frame_->Dispatcher().Execute(cmd::BlankPage);
        });
    });
    steps.Fill("FirstPages", [&] { OpenFirstPages(); });
    steps.Fill("DisplayModes", [&] {
        settings_.LoadAfterFirstPages(*ini_);
        if (settings_.AutoHide) EnterAutoHide();
        if (settings_.FullScreen) EnterFullScreen();
    });
    steps.Fill("FinishStartup", [&] {
        frame_->update();
        QTimer::singleShot(0, this, &RaveloApp::DeferredInit);
        // Without this mark the next start cannot tell a crash: say so when it cannot be kept.
        if (!ini_->WriteInt("Settings", "Running", 1)) ReportSettingsNotKept();
        RefreshDefaultBrowserRegistration();
        if (firstInstance_) {
            instance_->SetHandler([this](const std::string& arg) { return OnHandOffUrl(arg); },
                                  [this] { return OnHandOffActivate(); });
        }
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &RaveloApp::OnIdle);
    });

    const StepTable::Outcome outcome = steps.Run(false);
    if (outcome.result == R::Next) return std::nullopt;
    return endCode.value_or(1);
}

void RaveloApp::LoadLanguageAtStart() {
    if (settings_.UseLngFile == 2) {
        // Never chosen: remember that the question was asked, then ask.
        settings_.UseLngFile = 0;
        ini_->WriteInt("Settings", "UseLngFile", 0);
        SelectLanguage(true);
        return;
    }
    language_.LoadLanguage(paths_.languageFolder / settings_.LngFile, settings_.UseLngFile);
}

void RaveloApp::SelectLanguage(bool firstStart) {
    const auto choice =
        SelectLanguageDialog::Run(firstStart ? nullptr : frame_.data(), paths_.languageFolder,
                                  settings_.UseLngFile, settings_.LngFile, language_);
    if (!choice || endSession_) return;
    settings_.UseLngFile = choice->useLngFile;
    settings_.LngFile = choice->lngFile;
    language_.LoadLanguage(paths_.languageFolder / settings_.LngFile, settings_.UseLngFile);
    ini_->BeginBatch();
    ini_->WriteInt("Settings", "UseLngFile", choice->useLngFile);
    ini_->WriteString("Settings", "LngFile", choice->lngFile);
    ini_->Commit();
    if (frame_) frame_->RebuildMenus(language_);
}

int RaveloApp::HandOffAsSecondInstance(const std::string& fileArg) {
    // The running instance has its own current folder: hand over an absolute path.
    std::string arg = fileArg;
    const QFileInfo info(ToQString(fileArg));
    if (!fileArg.empty() && info.exists() && info.isRelative())
        arg = QFile::encodeName(info.absoluteFilePath()).toStdString();
    using R = SingleInstance::SendResult;
    switch (SingleInstance::SendUrl(instance_->ServerName(), arg, kHandOffTimeoutMs)) {
    case R::Delivered:
    case R::Refused:  // a dialog is open there; it came forward and the URL is dropped
    case R::NoWindow: // only an activate is answered so
    case R::NoInstance:
        return 0;
    case R::TooLong:
        std::fprintf(stderr,
                     "ravelo: the argument is %zu bytes long; at most %d bytes can be handed to "
                     "the running Ravelo. It was not handed over.\n",
                     arg.size(), SingleInstance::kMaxArgBytes);
        // Nothing to open there, but the running instance still comes forward.
        SingleInstance::SendActivate(instance_->ServerName(), kHandOffTimeoutMs);
        return 2;
    case R::Failed:
        std::fprintf(stderr, "ravelo: the running Ravelo did not take the argument.\n");
        return 1;
    }
    return 1;
}

void RaveloApp::CreateMainWindow() {
    settings_.LoadMainWindow(*ini_);
    // The engine exists before the main window and outlives it and its pages.
    engine_ = std::make_unique<BrowserEngine>(ToQString((paths_.userFolder / "Engine").string()));
    frame_ = new CMainFrame(settings_, language_, engine_->Profile());
    frame_->SetHomePage(HomePageUrl());
    frame_->SetCloseHandler([this] { return Exit(); });
    frame_->SetSessionFolder(paths_.userFolder);
    if (settings_.MenuLoadLastClose == 1) frame_->LoadClosedPages();
    // Pages saved into a portable user folder are not the program's own.
    frame_->External()->SetExcludedFolders({paths_.userFolder});
    frame_->Dispatcher().On(cmd::SelectLanguage, [this] { SelectLanguage(false); });
    frame_->RebuildMenus(language_);
    frame_->StartFavorites(WithTrailingSlash(paths_.userFolder), registry_.get());
    if (SearchBar* search = SearchBar::Of(*frame_))
        search->LoadEngines(paths_.userFolder / "SearchEngine.ini");
    // The default placement is the whole screen from its top-left corner.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frame_->setGeometry(screen->availableGeometry());
}

QString RaveloApp::HomePageUrl() const {
    if (auto page = registry_->GetString(kEngineMainKey, "Start Page"); page && !page->empty())
        return ToQString(*page);
    const fs::path home = paths_.resourceFolder / "home.html";
    if (fs::exists(home)) return QUrl::fromLocalFile(ToQString(home.string())).toString();
    return QStringLiteral("about:blank");
}

void RaveloApp::OpenFirstPages() {
    FirstPagesInput in;
    in.hasFileArgument = commandLine_.fileArg.has_value();
    in.firstInstance = firstInstance_;
    in.running = settings_.Running;
    in.startupMode = settings_.StartupMode;
    const fs::path lastVisit = paths_.userFolder / "LastVisit.ini";
    in.lastVisitHasUrl0 =
        !IniFile(lastVisit).GetString("LastVisit", "url0", "\x01").starts_with('\x01');

    switch (DecideFirstPages(in)) {
    case FirstPagesAction::OpenFileArgument:
        // A shortcut file that cannot be read opens nothing.
        if (const auto text = ResolveOpenArgument(*commandLine_.fileArg))
            frame_->OpenPage(CMainFrame::CreateOrReuse, CMainFrame::UrlKind, OpenableText(*text),
                             nullptr, false);
        break;
    case FirstPagesAction::CrashRecovery:
        // Offered whatever the start mode says; the dialog lists what the snapshot holds.
        RecoverCrashedSession(paths_.userFolder);
        ShowLastVisitDialog();
        break;
    case FirstPagesAction::BlankPage:
        QTimer::singleShot(0, this, [this] {
            if (frame_) frame_->Dispatcher().Execute(cmd::BlankPage);
        });
        break;
    case FirstPagesAction::HomePage:
        QTimer::singleShot(0, this, [this] {
            if (frame_) frame_->Dispatcher().Execute(cmd::HomePage);
        });
        break;
    case FirstPagesAction::LastVisitDirect: {
        const int saved = settings_.NewSequence;
        settings_.NewSequence = 0; // keep the recorded order
        for (const LastVisitPage& page : ReadLastVisitPages(lastVisit)) {
            CChildFrame* window = frame_->OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                                   ToQString(page.url), nullptr, false);
            if (!window) continue;
            frame_->AddPageTab(window); // placed while NewSequence keeps the recorded order
            if (page.locked) LockPageWindow(window);
        }
        settings_.NewSequence = saved;
        break;
    }
    case FirstPagesAction::LastVisitDialog:
        ShowLastVisitDialog();
        break;
    case FirstPagesAction::StartupFavorites:
        OpenFavoritesFolder(settings_.StartFolder);
        break;
    case FirstPagesAction::StartupGroup:
        OpenGroupFile(settings_.GroupFolder + settings_.StartGroup + ".cgp");
        break;
    case FirstPagesAction::Nothing:
        break;
    }
}

void RaveloApp::DeferredInit() {
    if (!frame_ || exiting_) return;
    StepTable steps = DeferredSteps();
    steps.Fill("DeferredDefaultFiles", [this] {
        CopyDeferredDefaultFiles(paths_);
        downloadManager_ = LoadDownloadManager(IniFile(paths_.userFolder / "DownManager.ini"));
        frame_->SetDownloadManagerFile(&downloadManager_, paths_.userFolder / "DownManager.ini");
    });
    steps.Fill("ProxyList", [this] { LoadProxyList(); });
    steps.Fill("FilterLists", [this] { LoadFilterLists(); });
    steps.Fill("TabDropTarget", [this] { RegisterTabDropTarget(); });
    steps.Fill("NamespaceHandler", [this] {
        if (settings_.UseUrlFilter || settings_.UseDialogFilter) RegisterNamespaceHandler();
    });
    steps.Fill("TrafficCounters", [this] { StartTrafficCounters(); });
    steps.Fill("StatusTimer", [this] { statusTimer_.start(); });
    steps.Fill("DeferredKeys", [this] {
        settings_.LoadDeferred(*ini_);
        frame_->ApplyKeySettings();
        if (!settings_.DefaultDir.empty()) {
            std::error_code ec; // a save folder that does not exist yet leaves the folder as is
            fs::current_path(settings_.AutoSaveFolder, ec);
        }
    });
    steps.Fill("ListMenusAndIconTimer", [this] { BuildListMenus(); });
    steps.Fill("MonitorWindow", [this] {
        if (settings_.ShowMonitor == 1) ShowMonitorWindow();
    });
    steps.Fill("MenuBar", [this] { frame_->UpdateCommandStates(); });
    steps.Fill("BringForward", [this] {
        frame_->raise();
        frame_->activateWindow();
    });
    steps.Fill("TypedUrls", [this] {
        frame_->Address()->SetTypedUrlStore(registry_.get());
        frame_->Address()->LoadTypedUrls();
    });
    steps.Run(false);
    // Whoever started us can wait for this file instead of guessing how long start-up takes.
    if (const char* ready = std::getenv("RAVELO_READY_FILE"); ready && *ready)
        WriteFileAtomically(ready, std::to_string(QCoreApplication::applicationPid()));
}

void RaveloApp::OnIdle() {
    if (!saver_ || exiting_) return;
    if (const int rebuild = saver_->OnIdle(settings_).favoritesRebuild)
        RebuildFavoritesMenus(rebuild);
    if (!saver_->Busy() && !saver_->LastSaveOk()) ReportSettingsNotKept();
}

bool RaveloApp::OnHandOffUrl(const std::string& arg) {
    if (!frame_ || exiting_) return false;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // The URL is dropped; the window and its dialog come forward so the user sees why.
        if (frame_->isMinimized()) frame_->BringToFront();
        BringForward(modal);
        return false;
    }
    if (frame_->isVisible())
        frame_->BringToFront();
    else
        frame_->ShowHide(true);
    // A shortcut file that cannot be read opens nothing; the window has still come forward.
    if (const auto text = ResolveOpenArgument(arg))
        frame_->OpenPage(CMainFrame::CreateOrReuse, CMainFrame::UrlKind, OpenableText(*text),
                         nullptr, true);
    return true;
}

bool RaveloApp::OnHandOffActivate() {
    if (!frame_) return false; // no main window: the second start goes on as a normal one
    if (exiting_) return true;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (frame_->isMinimized()) frame_->BringToFront();
        BringForward(modal);
        return true;
    }
    if (frame_->isVisible())
        frame_->BringToFront();
    else
        frame_->ShowHide(false);
    return true;
}

namespace {

// Ends every modal dialog's loop, so that whoever asked sees the answer "No" and then finds
// the program ending.
void DismissModalDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
    }
}

} // namespace

void RaveloApp::EndBySignal() {
    // Nobody may be there to answer: no question is asked, the exit runs in order.
    endBySignal_ = true;
    endSession_ = true;
    DismissModalDialogs();
    if (!frame_) return;  // still starting: Start sees the flag and ends
    if (exiting_) return; // the running exit sees the flag once its question is gone
    QTimer::singleShot(0, this, [this] {
        if (frame_ && !exited_) frame_->close();
    });
}

bool RaveloApp::EndSession() {
    endSession_ = true;
    if (!frame_) {
        // Still starting (the language question is open): end without a main window.
        DismissModalDialogs();
        return true;
    }
    if (exited_) return true;
    if (exiting_) {
        // "Do you really want to exit?" is open: the session's end answers it.
        if (askingConfirmExit_) DismissModalDialogs();
        return true;
    }
    frame_->close();
    if (!exited_) endSession_ = false; // a later question said No
    return exited_;
}

bool RaveloApp::Exit() {
    if (exited_) return true;
    if (exiting_ || !frame_) return false;
    exiting_ = true;
    StepTable steps = ExitSteps();
    FillExitSteps(steps);
    const StepTable::Outcome outcome = steps.Run(true);
    if (outcome.result == StepResult::Stop) {
        exiting_ = false;
        return false;
    }
    for (std::string_view failed : outcome.failed)
        if (failed == "SaveWindowState" || failed == "SaveSettings") ReportSettingsNotKept();
    return true;
}

void RaveloApp::FillExitSteps(StepTable& steps) {
    using R = StepResult;
    // 1-3. The questions. A signal asks none; the session's end skips the first and answers it
    // when it is already open.
    steps.Fill("ConfirmExit", [this] {
        if (settings_.ConfirmExit != 1 || endSession_) return R::Next;
        askingConfirmExit_ = true;
        const bool yes = AskYesNo(frame_, language_, str::ReallyExit);
        askingConfirmExit_ = false;
        return yes || endSession_ ? R::Next : R::Stop;
    });
    // Engine download dialogs do not exist here: downloads are the program's own windows, so
    // the second question has nothing to ask about.
    steps.Fill("ConfirmPagesLoading", [this] {
        if (endBySignal_ || settings_.ConfirmExitDowning != 1 || !frame_->AnyPageLoading())
            return R::Next;
        const bool yes = AskYesNo(frame_, language_, str::ReallyExitDownloading);
        return yes || endBySignal_ ? R::Next : R::Stop;
    });

    // 4-5. Tool windows, timers, window state, Running = 0 and the bars.
    steps.Fill("SaveToolWindows", [this] { SaveAndDestroyToolWindows(); });
    steps.Fill("StopTimers", [this] { statusTimer_.stop(); });
    steps.Fill("SaveWindowState", [this] {
        ExitWindowState state;
        state.mainMaximized = frame_->IsMaximizedNow();
        state.mainMinimized = frame_->IsMinimizedNow();
        // The frame's corner and the client size: what the start-up placement applies again.
        const QPoint corner = frame_->frameGeometry().topLeft();
        const QSize size = frame_->geometry().size();
        state.mainRect = {corner.x(), corner.y(), size.width(), size.height()};
        // No auto-hide or full-screen mode and no tab-bar band can be switched in this window
        // yet: their stored values stay as they are.
        state.enableProxy = settings_.EnableProxy;
        state.mainVisible = frame_->isVisible();
        state.statusBarVisible = frame_->StatusBarVisible();
        return settings_.SaveAtExit(*ini_, state) ? R::Next : R::Fail;
    });
    steps.Fill("HideMainWindow", [this] { frame_->hide(); });
    steps.Fill("ReleaseHotKeyAndTray", [this] { ReleaseHotKeyAndTrayIcon(); });

    // 6-9. Session files, cleaning, the saved set (a background save still running finishes
    // first), what goes back to the engine.
    steps.Fill("WriteSessionFiles", [this] { WriteSessionFiles(); });
    steps.Fill("RunCloseCleaning", [this] { RunCloseModeCleaning(); });
    steps.Fill("SaveSettings", [this] {
        settings_.UpdateEnableFilterAtExit();
        return saver_->SaveNow(settings_) ? R::Next : R::Fail;
    });
    steps.Fill("WriteTypedUrls", [this] { WriteTypedUrls(); });
    steps.Fill("UnregisterNamespaceHandler", [this] { UnregisterNamespaceHandler(); });
    steps.Fill("CloseTrafficCounters", [this] { CloseTrafficCounters(); });

    // 10. The window closes once this returns; the loop ends after it.
    steps.Fill("DestroyMainWindow", [this] {
        exited_ = true;
        emit exited();
    });
}

void RaveloApp::ReportSettingsNotKept() {
    if (settingsProblemReported_) return;
    settingsProblemReported_ = true;
    const std::string where = paths_.iniFile.string();
    std::fprintf(stderr,
                 "ravelo: cannot keep the settings in %s; changes made in this run are lost.\n",
                 where.c_str());
    ShowSettingsNotice();
}

void RaveloApp::ShowSettingsNotice() {
    // Shown once the window exists; a report made before it waits for it.
    if (!settingsProblemReported_ || settingsNoticeShown_ || !frame_ || exiting_) return;
    settingsNoticeShown_ = true;
    QString text = ToQString(language_.LoadString(str::SettingsNotKept));
    text.replace(QLatin1String("%s"), ToQString(paths_.iniFile.string()));
    if (frame_->StatusBarVisible()) {
        frame_->statusBar()->showMessage(text);
        return;
    }
    // The status bar is hidden by the user's choice: a box that does not block start-up.
    auto* box =
        new QMessageBox(QMessageBox::Warning, ToQString(language_.LoadString(str::AppTitle)), text,
                        QMessageBox::Ok, frame_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// Steps that belong to features of their own. Each keeps its place in the start-up or exit order
// and does nothing until its feature exists.
void RaveloApp::CreateSharedPageObjects() {} // page script's external object, page drop target
// The page manager on its first page, every row checked; nothing to offer opens nothing.
void RaveloApp::ShowLastVisitDialog() {
    if (frame_ && !ReadSessionRows(IniFile(paths_.userFolder / kLastVisitFile)).empty())
        frame_->ShowPageManager(0);
}
// The startup group; a name that is no group file's opens nothing.
void RaveloApp::OpenGroupFile(const std::string& file) {
    if (frame_ && IsValidGroupName(settings_.StartGroup)) frame_->OpenGroupFile(file);
}
void RaveloApp::LockPageWindow(CChildFrame* window) {
    if (frame_) frame_->LockPage(window);
}
void RaveloApp::EnterAutoHide() {}                         // auto-hide display mode
void RaveloApp::EnterFullScreen() {}                       // full-screen display mode
void RaveloApp::RefreshDefaultBrowserRegistration() {}
void RaveloApp::LoadProxyList() {}             // Proxy.ini
void RaveloApp::LoadFilterLists() {
    // Filter.ini and the content-filter tables; options the pop-up blocker writes at once go to
    // Ravelo.ini.
    frame_->LoadFilterLists(paths_.userFolder / "Filter.ini", ini_.get());
}
void RaveloApp::RegisterTabDropTarget() {}     // drops on the tab strip
// The request interceptor for http and https.
void RaveloApp::RegisterNamespaceHandler() {
    if (frame_) frame_->SetContentInterceptor(true);
}
void RaveloApp::StartTrafficCounters() {}      // status bar traffic figures
// Proxy, group and search-engine menus; the keyword box lists the history, its newest first.
void RaveloApp::BuildListMenus() {
    frame_->RebuildGroupsMenu();
    if (SearchBar* search = SearchBar::Of(*frame_)) {
        search->ShowHistory();
        if (!settings_.SearchKeywords.empty())
            search->SetKeyword(ToQString(settings_.SearchKeywords.front()));
    }
}
void RaveloApp::ShowMonitorWindow() {}         // the monitor window
void RaveloApp::SaveAndDestroyToolWindows() {} // collector, link list and monitor windows
void RaveloApp::ReleaseHotKeyAndTrayIcon() {}  // the global hot key and the tray icon
// The session first, then the closed pages (written whatever MenuLoadLastClose says).
void RaveloApp::WriteSessionFiles() {
    frame_->SaveSession(false);
    frame_->SaveClosedPages();
}
void RaveloApp::UnregisterNamespaceHandler() {
    if (frame_) frame_->SetContentInterceptor(false);
}
void RaveloApp::CloseTrafficCounters() {}

// The cleaning chosen in [CloseMode]; the other traces are not cleaned yet.
void RaveloApp::RunCloseModeCleaning() {
    if (settings_.CloseCleanTypedAddress) frame_->Address()->CleanTypedUrls();
    if (settings_.CloseCleanTypedSearch)
        if (SearchBar* search = SearchBar::Of(*frame_)) search->CleanHistory();
    if (settings_.CloseCleanUndoClose) frame_->CleanClosedPages();
}

// The address bar's list back to the store; nothing when it was never read from there.
void RaveloApp::WriteTypedUrls() {
    frame_->Address()->SaveTypedUrls();
}

int RunRavelo(int argc, char** argv) {
    // Decided before the application object exists, so that none of these needs a display.
    static char programName[] = "ravelo";
    char* const program = argc > 0 && argv[0] ? argv[0] : programName;
    const std::vector<std::string> raw(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
    const CommandLine early = ParseCommandLine(raw);
    if (early.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (early.version) {
        std::printf("ravelo %.*s\n", static_cast<int>(ProgramVersion().size()),
                    ProgramVersion().data());
        return 0;
    }
    if (early.userDataDirMissing) {
        std::fputs("ravelo: --user-data-dir needs a folder: --user-data-dir DIR "
                   "(see ravelo --help)\n",
                   stderr);
        return 2;
    }
    if (early.embedding || early.automation) return 0;

    // The toolkit takes the argument after one of its value options blindly, even another option;
    // such an option without a value is left out of what it reads.
    std::vector<bool> dropped(raw.size(), false);
    for (std::size_t i : ToolkitOptionsWithoutValue(raw))
        dropped[i] = true;
    std::vector<char*> kept{program};
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!dropped[i]) kept.push_back(argv[i + 1]);
    int keptCount = static_cast<int>(kept.size());
    kept.push_back(nullptr);

    PrepareEngineBeforeApplication();
    QApplication app(keptCount, kept.data());
    app.setQuitOnLastWindowClosed(false);
    std::vector<std::string> args;
    const QStringList list = QCoreApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i)
        args.push_back(QFile::encodeName(list[i]).toStdString());
    RaveloApp ravelo;
    QObject::connect(&ravelo, &RaveloApp::exited, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (const auto code = ravelo.Start(args)) return *code;
    return app.exec();
}

// The startup folder's favorites, a few at a time (start mode 4).
void RaveloApp::OpenFavoritesFolder(const std::string& folder) {
    if (frame_ && frame_->Favorites() && !folder.empty())
        frame_->Favorites()->OpenFolderBatch(folder);
}

// The favorites menus, bars and (kind 1) side bar again, after changes settled.
void RaveloApp::RebuildFavoritesMenus(int kind) {
    if (frame_ && frame_->Favorites()) frame_->Favorites()->Rebuild(kind);
}

} // namespace ravelo
