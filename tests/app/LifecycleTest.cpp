/*
 * Pins the order of the startup, deferred and exit step tables, and what a run does when a step
 * fails or stops it. The steps are filled with lambdas that append a label to a vector, so the
 * tests see which steps ran and in what order without doing the program's real work. RunExit fills
 * a whole exit table this way, while the startup test fills three steps by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Lifecycle.h"

namespace ravelo {
namespace {

using Names = std::vector<std::string_view>;

// Whole lists are compared, so a step that is added, dropped, renamed or swapped fails here even
// if the others are unchanged.
TEST(LifecycleTest, StepsKeepTheirOrder) {
    EXPECT_EQ(
        StartupSteps().Names(),
        (Names{"ParseCommandLine", "ProgramPaths", "InstanceIdentity", "UserFolderAndEarlyDefaults",
               "EarlyKeysAndLanguage", "SecondInstanceWithFile", "SecondInstancePlain",
               "SocketsAndCom", "ClassServer", "SeedRandomAndSkinPath", "SharedPageObjects",
               "CreateMainWindow", "LoadAfterMainWindow", "ShowMainWindow", "KeepOneBlankPage",
               "FirstPages", "DisplayModes", "FinishStartup"}));
    EXPECT_EQ(
        DeferredSteps().Names(),
        (Names{"DeferredDefaultFiles", "ProxyList", "FilterLists", "TabDropTarget",
               "NamespaceHandler", "TrafficCounters", "StatusTimer", "DeferredKeys",
               "ListMenusAndIconTimer", "MonitorWindow", "MenuBar", "BringForward", "TypedUrls"}));
    EXPECT_EQ(ExitSteps().Names(),
              (Names{"ConfirmExit", "ConfirmEngineDownloads", "ConfirmPagesLoading", "ReleaseIcons",
                     "SaveToolWindows", "StopTimers", "SaveDisplayModes", "SaveWindowState",
                     "HideMainWindow", "ReleaseHotKeyAndTray", "WriteSessionFiles",
                     "RunCloseCleaning", "SaveSettings", "WriteTypedUrls",
                     "UnregisterNamespaceHandler", "CloseTrafficCounters", "DestroyMainWindow"}));
}

// Fills every exit step with a recorder; `results` overrides what named steps return.
std::vector<std::string>
RunExit(const std::vector<std::pair<std::string_view, StepResult>>& results,
        StepTable::Outcome* outcome = nullptr) {
    StepTable table = ExitSteps();
    std::vector<std::string> ran;
    for (std::string_view name : table.Names()) {
        StepResult r = StepResult::Next;
        // A step without an entry keeps Next. There is no break, so if a name is given twice the
        // last entry counts.
        for (const auto& [n, res] : results)
            if (n == name) r = res;
        // The name and result are captured by value because they change each round; ran is shared
        // by reference so that the recorders write to one list.
        table.Fill(name, std::function<StepResult()>([&ran, name, r] {
                       ran.emplace_back(name);
                       return r;
                   }));
    }
    const auto out = table.Run(true);
    if (outcome) *outcome = out;
    return ran;
}

// The expected lists show the group borders. A failed SaveWindowState skips HideMainWindow and
// ReleaseHotKeyAndTray, then the run resumes at WriteSessionFiles, so 15 of the 17 steps run. If
// WriteSessionFiles fails, the next five steps are skipped and DestroyMainWindow still runs. Stop
// ends the whole run, whatever the group.
TEST(LifecycleTest, ExitFailureSkipsTheRestOfItsGroupOnly) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string_view, StepResult>> results;
        std::vector<std::string> ran;
    };
    const std::vector<Case> cases = {
        {"window state fails: session files still written",
         {{"SaveWindowState", StepResult::Fail}},
         {"ConfirmExit", "ConfirmEngineDownloads", "ConfirmPagesLoading", "ReleaseIcons",
          "SaveToolWindows", "StopTimers", "SaveDisplayModes", "SaveWindowState",
          "WriteSessionFiles", "RunCloseCleaning", "SaveSettings", "WriteTypedUrls",
          "UnregisterNamespaceHandler", "CloseTrafficCounters", "DestroyMainWindow"}},
        {"session files fail: the main window still goes",
         {{"WriteSessionFiles", StepResult::Fail}},
         {"ConfirmExit", "ConfirmEngineDownloads", "ConfirmPagesLoading", "ReleaseIcons",
          "SaveToolWindows", "StopTimers", "SaveDisplayModes", "SaveWindowState", "HideMainWindow",
          "ReleaseHotKeyAndTray", "WriteSessionFiles", "DestroyMainWindow"}},
        {"a No to a question ends the exit before anything is saved",
         {{"ConfirmPagesLoading", StepResult::Stop}},
         {"ConfirmExit", "ConfirmEngineDownloads", "ConfirmPagesLoading"}},
    };
    for (const Case& c : cases) {
        StepTable::Outcome out;
        EXPECT_EQ(RunExit(c.results, &out), c.ran) << c.name;
        if (!c.results.empty() && c.results[0].second == StepResult::Stop) {
            EXPECT_EQ(out.result, StepResult::Stop) << c.name;
            EXPECT_EQ(out.stoppedAt, c.results[0].first) << c.name;
        } else {
            // With Run(true) a failed step is listed in failed, but the overall result stays Next.
            EXPECT_EQ(out.result, StepResult::Next) << c.name;
            EXPECT_EQ(out.failed, Names{c.results[0].first}) << c.name;
        }
    }
}

// Fifteen of the eighteen steps have no body and are passed over, so "cmd" is followed directly by
// "frame". The failure then ends the run, and "pages" is not recorded although FirstPages is
// filled.
TEST(LifecycleTest, StartupEndsAtAFailureAndUnfilledStepsDoNothing) {
    StepTable table = StartupSteps();
    std::vector<std::string> ran;
    EXPECT_TRUE(table.Fill("ParseCommandLine", [&] { ran.push_back("cmd"); }));
    EXPECT_TRUE(table.Fill("CreateMainWindow", std::function<StepResult()>([&] {
                               ran.push_back("frame");
                               return StepResult::Fail;
                           })));
    EXPECT_TRUE(table.Fill("FirstPages", [&] { ran.push_back("pages"); }));
    // An unknown name is reported by the return value alone, which is why the valid Fill calls are
    // checked too.
    EXPECT_FALSE(table.Fill("NoSuchStep", [] {}));
    EXPECT_TRUE(table.Filled("FirstPages"));
    EXPECT_FALSE(table.Filled("DisplayModes"));
    const auto out = table.Run(false);
    EXPECT_EQ(ran, (std::vector<std::string>{"cmd", "frame"}));
    EXPECT_EQ(out.result, StepResult::Fail);
    EXPECT_EQ(out.stoppedAt, "CreateMainWindow");
}

} // namespace
} // namespace ravelo
