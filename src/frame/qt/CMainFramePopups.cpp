// The main window's pop-up blocking: the filter lists, the blocker every view asks and the
// windows it needs (the confirmation, the sound, the tabs), the filter commands, the "Add to
// Popup Filter" dialog and the option page.
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWebEnginePage>

#include "app/Commands.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/qt/MenuBuilder.h"
#include "app/qt/QtText.h"
#include "base/IniFile.h"
#include "filter/FilterList.h"
#include "filter/PopupBlocker.h"
#include "filter/qt/AddPopupFilterDialog.h"
#include "filter/qt/PopupConfirmDialog.h"
#include "filter/qt/PopupFilterPage.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "view/PageView.h"
#include "view/qt/CRaveloView.h"
#include "view/qt/QtEnginePage.h"

namespace ravelo {

// What the blocker asks of the main window.
class MainPopupShell final : public PopupShell {
  public:
    explicit MainPopupShell(CMainFrame& main) : main_(main) {}

    bool CtrlHeld() const override {
        return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    }
    void PlayFilterSound() override { main_.PlayPopupSound(); }
    Confirmation AskConfirmation(const std::string& url) override {
        return PopupConfirmDialog::Ask(&main_, *main_.language_, url);
    }
    void WriteNotConfirmPopupFilter(int value) override {
        main_.WriteSettingNow("NotConfirmPopupFilter", value);
    }
    // The collector window does not exist yet: nothing keeps the text.
    void AddToCollector(const std::string&, int) override {}
    std::string LoadString(int id) const override { return main_.language_->LoadString(id); }
    int TabCount() const override { return main_.pages_.Count(); }
    const PageView* TabView(int index) const override {
        const CChildFrame* frame = main_.FrameOf(main_.pages_.At(index));
        return frame && !frame->IsClosed() ? &frame->View()->Core() : nullptr;
    }
    void ActivateTab(int index) override { main_.SelectTab(index); }

  private:
    CMainFrame& main_;
};

void CMainFrame::CreatePopupBlocker() {
    filterLists_ = std::make_unique<FilterLists>();
    popupShell_ = std::make_unique<MainPopupShell>(*this);
    popups_ = std::make_unique<PopupBlocker>(*filterLists_, settings_, *popupShell_);
    viewEnvironment_.popups = popups_.get();
}

void CMainFrame::LoadFilterLists(const std::filesystem::path& filterFile, IniFile* ini) {
    filterFile_ = filterFile;
    settingsFile_ = ini;
    filterLists_->Load(IniFile(filterFile));
}

int CMainFrame::BlockedPopupCount() const {
    return popups_->BlockedCount();
}

CChildFrame* CMainFrame::ShowExistingWindow(const std::string& url) {
    const int index = popups_->ShowExistingWindow(url);
    return index >= 0 ? FrameOf(pages_.At(index)) : nullptr;
}

void CMainFrame::WriteSettingNow(const char* key, int value) {
    if (settingsFile_) settingsFile_->WriteInt("Settings", key, value);
}

void CMainFrame::PlayPopupSound() {
    const QString path =
        ToQString(settings_.ProgramFolder()) + QStringLiteral("Resource/PopFilter.wav");
    if (!QFileInfo::exists(path)) return;
    if (!popupSound_) {
        popupSound_ = new QSoundEffect(this);
        popupSound_->setSource(QUrl::fromLocalFile(path));
    }
    // Returns at once; a sound still playing starts again.
    popupSound_->play();
}

void CMainFrame::RegisterPopupCommands() {
    dispatcher_.On(cmd::EnableFilterPopup, [this] {
        settings_.KillPop = settings_.KillPop ? 0 : 1;
        settings_.MarkDirty();
        UpdateCommandStates();
    });
    dispatcher_.On(cmd::EnableFilterButton, [this] {
        const bool interceptor = PopupBlocker::ToggleAllFilters(settings_);
        UpdateCommandStates();
        emit filterSwitchesChanged(interceptor);
    });
    dispatcher_.On(cmd::AddToPopupFilter, [this] { AddToPopupFilter(ActivePage()); });
    dispatcher_.On(cmd::TabPopupFilter,
                   [this] { AddToPopupFilter(FrameOf(pages_.At(contextTab_))); });
    dispatcher_.On(cmd::SetAdFilter, [this] { ShowOptionsDialog(str::PopupFilterPage); });
    optionPages_.Add({20, str::PopupFilterPage, [this](const Settings& edited, QWidget* parent) {
                          return new CPopupDlg(edited, *filterLists_, filterFile_, *language_,
                                               parent);
                      }});
}

void CMainFrame::AddFilterButton() {
    if (QAction* action = actions_->Action(cmd::EnableFilterButton)) {
        action->setCheckable(true);
        navigationBar_->addAction(action);
    }
    UpdatePopupCommandStates();
}

void CMainFrame::UpdatePopupCommandStates() {
    const auto check = [this](int id, bool on) {
        if (QAction* action = actions_->Action(id)) {
            action->setCheckable(true);
            action->setChecked(on);
        }
    };
    check(cmd::EnableFilterPopup, settings_.KillPop != 0);
    check(cmd::EnableFilterButton, settings_.FilterSwitchBits() != 0);
}

void CMainFrame::AddToPopupFilter(CChildFrame* target) {
    QPointer<CChildFrame> frame = target;
    if (!frame || frame->IsClosed()) return;
    const PageView& view = frame->View()->Core();
    std::string url = frame->View()->Core().Page().LocationUrl();
    if (url.empty()) url = view.currentUrl();
    if (url.empty() || url == "about:blank") return;
    const auto answer = AddPopupFilterDialog::Ask(this, *language_, url);
    if (!answer) return;
    if (filterLists_->AddPopupPattern(answer->text)) settings_.MarkDirty();
    if (answer->closePage && frame) ClosePage(frame);
}

} // namespace ravelo

namespace ravelo {

namespace {
// How long a window made for the engine may wait for its first navigation.
constexpr int kFirstNavigationWaitMs = 3000;
constexpr int kQuestionRetryMs = 250;
} // namespace

void CMainFrame::WatchEngineWindow(CChildFrame* made) {
    // This engine asks nothing for a window that only ever holds its empty first document
    // (window.open() without a URL, or with a script URL). Its first navigation is then judged
    // on what it shows ("about:blank") once it has loaded, or after a while, so a refused window
    // goes and an admitted one gets its tab instead of waiting hidden.
    QPointer<CChildFrame> frame = made;
    const auto judge = [frame](const auto& self) -> void {
        if (!frame || frame->IsClosed()) return;
        PageView& core = frame->View()->Core();
        if (!core.firstShowPending() || core.closing() || core.blockedAsPopup()) return;
        // A question open now may be about this very window's first navigation: later.
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(kQuestionRetryMs, frame, [self] { self(self); });
            return;
        }
        NavigationRequest request;
        request.url = EventUrl(frame->View()->Page()->url());
        if (request.url.empty()) request.url = "about:blank";
        core.OnBeforeNavigate(request);
    };
    connect(made->View()->Page(), &QWebEnginePage::loadFinished, made, [judge] { judge(judge); });
    QTimer::singleShot(kFirstNavigationWaitMs, made, [judge] { judge(judge); });
}

} // namespace ravelo
