/*
 * Declares the adapter through which a page's view reaches its main window, so that view code
 * depends on the abstract PageHost and not on the frame classes. Each host is tied to one main
 * window and one child frame for its whole life. The stored URL and the posted-show flag live in
 * the host itself, while the other state is read from or written to the main window and its page
 * records.
 */
#pragma once

#include <QPointer>
#include <string>

#include "view/PageHost.h"

namespace ravelo {

class CChildFrame;
class CMainFrame;

// The main window as one page window's view sees it.
class PageWindowHost final : public PageHost {
  public:
    // Takes ownership of neither argument. The frame may be null or be destroyed later, which the
    // methods that use it directly test for.
    PageWindowHost(CMainFrame& main, CChildFrame* frame) : main_(main), frame_(frame) {}

    void ClosePageWindow() override;
    bool HasPageWindow() const override;
    bool PageWindowVisible() const override;
    bool MainWindowVisible() const override;
    bool Locked() const override;
    bool Protected() const override;
    bool HasCustomTitle() const override;
    void SetPageTitle(const std::string& title, bool captionToo) override;
    // Answered from the host's own copy, so it works even when the frame has no page record.
    std::string StoredUrl() const override { return storedUrl_; }
    void SetStoredUrl(const std::string& url) override { storedUrl_ = url; }
    int OpenModeBits() const override;
    void SetOpenModeBits(int bits) override;
    bool ForegroundMark() const override;
    void SetForegroundMark(bool on) override;
    void ShowFirstTime(bool activate) override;
    void Activate() override;
    int TabNumber() const override;
    void SetTabLabel(const std::string& label) override;
    void SetTabImage(int state) override;
    int TabStyle() const override;
    void RelayoutTabs() override;
    void RefreshAfterFirstShow() override;
    void ActivateTab(int index) override;
    PageView* OpenPageWindow(bool forEngine) override;
    PageView* FindNamedWindow(const std::string& name) override;
    void RecordOpened(PageView* newView) override;
    void ShowAddressUrl(const std::string& url) override;
    bool FocusInBarEdit() const override;
    bool MainWindowIsActive() const override;
    void FocusPage() override;
    void FocusAddressBar() override;
    void SetLastShownProgress(int progress) override;
    void SetStatusText(const std::string& text) override;
    void SetStatusString(int stringId) override;
    std::string AddressText() const override;
    void SetSecureIndicator(bool secure) override;
    void SetLastNavigatedUrl(const std::string& url) override;
    void MarkSessionDirty() override;
    void PostCommand(int command) override;
    void SendCommand(int command) override;
    bool CtrlHeld() const override;
    bool AskSpoofedUrl(const std::string& url) override;
    void ShowMessage(int stringId) override;
    std::string ClipboardText() const override;
    PageView* ActiveView() override;
    void GuardHomePage() override {}
    void ReloadUnshownImages() override {}
    void FilterCompletedPage() override {}

  private:
    // A plain reference with no guard, so the main window must outlive this host.
    CMainFrame& main_;
    // Becomes null by itself when the frame is destroyed, which is why it must be tested anew in
    // each call and not assumed from an earlier one.
    QPointer<CChildFrame> frame_;
    std::string storedUrl_;
    // True once ShowFirstTime has queued the show; it makes a page whose tab is still pending
    // count as visible.
    bool showPosted_ = false;
};

} // namespace ravelo
