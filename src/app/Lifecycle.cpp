/*
 * Holds the fixed step tables for start-up, deferred work and exit, and the code that fills and
 * runs them. A table begins as names and group numbers without work; Fill in the header wraps a
 * callable and passes it to Set, which looks the step up by name. Run then calls the filled steps
 * in table order and lets each result decide whether to go on, skip or end.
 */
#include "app/Lifecycle.h"

namespace ravelo {

std::vector<std::string_view> StepTable::Names() const {
    std::vector<std::string_view> names;
    names.reserve(steps_.size());
    for (const Step& s : steps_)
        names.push_back(s.name);
    return names;
}

// The first step with this name takes the work, and filling it again replaces the earlier
// callable. An unknown name changes nothing.
bool StepTable::Set(std::string_view name, std::function<StepResult()> run) {
    for (Step& s : steps_) {
        if (s.name != name) continue;
        s.run = std::move(run);
        return true;
    }
    return false;
}

bool StepTable::Filled(std::string_view name) const {
    for (const Step& s : steps_)
        if (s.name == name) return static_cast<bool>(s.run);
    return false;
}

StepTable::Outcome StepTable::Run(bool failureSkipsGroup) const {
    Outcome out;
    bool skipping = false;
    int skippedGroup = 0;
    for (const Step& s : steps_) {
        // Only neighbouring steps are skipped. If StopTimers fails at exit, the rest of group 1 is
        // passed over and WriteSessionFiles in group 2 runs next.
        if (skipping && s.group == skippedGroup) continue;
        skipping = false;
        if (!s.run) continue;
        const StepResult r = s.run();
        if (r == StepResult::Next) continue;
        if (r == StepResult::Stop) {
            out.result = StepResult::Stop;
            out.stoppedAt = s.name;
            return out;
        }
        out.failed.push_back(s.name);
        if (!failureSkipsGroup) {
            out.result = StepResult::Fail;
            out.stoppedAt = s.name;
            return out;
        }
        skipping = true;
        skippedGroup = s.group;
    }
    // The result is still Next here even when steps failed and groups were skipped, so a caller
    // has to look at `failed` as well.
    return out;
}

StepTable StartupSteps() {
    // No step names a group, so all are in group 0: run with failureSkipsGroup, one failure would
    // skip everything after it.
    return StepTable({
        {"ParseCommandLine"},
        {"ProgramPaths"}, // the instance is named after the user folder
        {"InstanceIdentity"},
        {"UserFolderAndEarlyDefaults"},
        {"EarlyKeysAndLanguage"},
        {"SecondInstanceWithFile"},
        {"SecondInstancePlain"},
        {"SocketsAndCom"},
        {"ClassServer"},
        {"SeedRandomAndSkinPath"},
        {"SharedPageObjects"},
        {"CreateMainWindow"},
        {"LoadAfterMainWindow"},
        {"ShowMainWindow"},
        {"KeepOneBlankPage"},
        {"FirstPages"},
        {"DisplayModes"},
        {"FinishStartup"},
    });
}

StepTable DeferredSteps() {
    return StepTable({
        {"DeferredDefaultFiles"},
        {"ProxyList"},
        {"FilterLists"},
        {"TabDropTarget"},
        {"NamespaceHandler"},
        {"TrafficCounters"},
        {"StatusTimer"},
        {"DeferredKeys"},
        {"ListMenusAndIconTimer"},
        {"MonitorWindow"},
        {"MenuBar"},
        {"BringForward"},
        {"TypedUrls"}, // the address bar's list, once the window is set up
    });
}

StepTable ExitSteps() {
    // Stop from a group 0 question returns before anything is saved or destroyed.
    return StepTable({
        {"ConfirmExit", 0},
        {"ConfirmEngineDownloads", 0},
        {"ConfirmPagesLoading", 0},
        {"ReleaseIcons", 1},
        {"SaveToolWindows", 1},
        {"StopTimers", 1},
        {"SaveDisplayModes", 1},
        {"SaveWindowState", 1},
        {"HideMainWindow", 1},
        {"ReleaseHotKeyAndTray", 1},
        {"WriteSessionFiles", 2},
        {"RunCloseCleaning", 2},
        {"SaveSettings", 2},
        {"WriteTypedUrls", 2},
        {"UnregisterNamespaceHandler", 2},
        {"CloseTrafficCounters", 2},
        {"DestroyMainWindow", 3},
    });
}

} // namespace ravelo
