// The pop-up decision a new window's first navigation asks (list, exceptions, confirmation
// without a question) and the duplicate search, with 500 open tabs.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/view/FakePage.h"
#include "filter/FilterList.h"
#include "filter/PopupBlocker.h"

namespace {

using ravelo::testing::FakeBrowser;

// Answers the blocker without any user interface: questions, sounds and writes do nothing, and the
// tabs are read straight from the browser's windows. It holds the browser by reference, so the
// browser must outlive it.
class BenchShell final : public ravelo::PopupShell {
  public:
    explicit BenchShell(FakeBrowser& b) : b_(b) {}
    bool CtrlHeld() const override { return false; }
    void PlayFilterSound() override {}
    Confirmation AskConfirmation(const std::string&) override { return {}; }
    void WriteNotConfirmPopupFilter(int) override {}
    void AddToCollector(const std::string&, int) override {}
    std::string LoadString(int) const override { return "Auto Popup Filter => "; }
    int TabCount() const override { return static_cast<int>(b_.windows.size()); }
    // Unchecked: i must lie between 0 and TabCount() - 1.
    const ravelo::PageView* TabView(int i) const override {
        return b_.windows[static_cast<std::size_t>(i)]->view.get();
    }
    void ActivateTab(int) override {}

  private:
    FakeBrowser& b_;
};

// Members are initialised in the order declared, and the shell needs the browser while the blocker
// needs all three before it, so this order must stay.
struct World {
    FakeBrowser browser;
    ravelo::FilterLists lists;
    BenchShell shell{browser};
    ravelo::PopupBlocker blocker{lists, browser.settings, shell};
    World() {
        browser.settings.NotConfirmPopupFilter = 1;
        browser.settings.PlayPopupFilterSound = 0;
        for (int i = 0; i < 50; ++i) {
            lists.popFilter.push_back("http://ads" + std::to_string(i) + ".example/*");
            lists.popUnFilter.push_back("*friend" + std::to_string(i) + "*");
        }
        // The number goes into both host and query, so no two tabs share an address.
        for (int i = 0; i < 500; ++i)
            browser.Open().view->SetCurrentUrl("http://site" + std::to_string(i) +
                                               ".example/page/index.html?tab=" + std::to_string(i));
    }
};

void BM_PopupDecision(benchmark::State& state) {
    World w;
    const std::string url = "http://popup.example/offer/landing.html?id=12345";
    for (auto _ : state) {
        // The URL fits none of the 50 filters or 50 exceptions. The && chain stops at the first
        // false, so a URL that was on the filter list would skip the later calls and time less
        // work.
        bool block = !w.blocker.InPopupFilterList(url) && w.blocker.NotInPopupExceptions(url) &&
                     w.blocker.ConfirmPopupBlock(url, true);
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_PopupDecision);

void BM_FindDuplicateTab500(benchmark::State& state) {
    // Built before the timed loop, so opening the 500 tabs is not measured. The address below
    // differs from that of tab 499 in its last digit alone.
    World w;
    // Not open: every one of the 500 tabs is compared.
    const std::string url = "http://site499.example/page/index.html?tab=498";
    for (auto _ : state)
        benchmark::DoNotOptimize(w.blocker.FindDuplicateTab(url, nullptr));
}
BENCHMARK(BM_FindDuplicateTab500);

} // namespace

BENCHMARK_MAIN();
