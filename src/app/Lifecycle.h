#pragma once
// Start-up, the deferred initialisation and the exit as tables of named steps in their fixed
// order. Features fill in the steps they own; a step nobody filled does nothing, so the order
// holds before every feature exists. The application runs the tables.
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ravelo {

enum class StepResult {
    Next, // go on with the next step
    Stop, // end the sequence here (start-up: the process ends; exit: a question said No)
    Fail, // this step failed: exit skips the rest of its group; start-up ends
};

class StepTable {
  public:
    struct Step {
        std::string_view name;
        int group = 0; // exit: steps of one failure group
        std::function<StepResult()> run;
    };

    explicit StepTable(std::vector<Step> steps) : steps_(std::move(steps)) {}

    // The steps' names in order.
    std::vector<std::string_view> Names() const;
    // Gives the named step its work: a callable returning StepResult, or returning nothing for
    // work that cannot fail. False when there is no such step.
    template <class F> bool Fill(std::string_view name, F run) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            return Set(name, [run = std::move(run)]() mutable {
                run();
                return StepResult::Next;
            });
        } else {
            return Set(name, std::function<StepResult()>(std::move(run)));
        }
    }
    bool Filled(std::string_view name) const;

    struct Outcome {
        StepResult result = StepResult::Next; // Next: every step ran (or was skipped by a failure)
        std::string_view stoppedAt;           // the step that stopped the sequence
        std::vector<std::string_view> failed; // steps that failed
    };
    // Runs every step in order. With `failureSkipsGroup` a failing step skips the rest of its
    // group and the sequence goes on with the next group (the exit); without it a failure ends
    // the sequence (start-up).
    Outcome Run(bool failureSkipsGroup) const;

  private:
    bool Set(std::string_view name, std::function<StepResult()> run);
    std::vector<Step> steps_;
};

// The start-up steps, up to the message loop.
StepTable StartupSteps();
// The deferred initialisation, run from the message loop once start-up has returned.
StepTable DeferredSteps();
// The exit: the questions (group 0), then saving state and the bars (group 1), then the
// session files, cleaning and the settings (group 2), then the destruction of the main window
// (group 3), which runs in every case once the questions are answered.
StepTable ExitSteps();

} // namespace ravelo
