#pragma once
// Time as the core sees it. Rules that depend on elapsed time (the pop-up click window, the
// reuse of a fresh blank page, snapshots) take a Clock so tests can move time by hand.
#include <chrono>

namespace ravelo {

class Clock {
  public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point Now() const = 0;
};

// The process's monotonic clock.
class SteadyClock final : public Clock {
  public:
    time_point Now() const override { return std::chrono::steady_clock::now(); }
};

// A clock that moves only when told to (tests).
class ManualClock final : public Clock {
  public:
    time_point Now() const override { return now_; }
    void Advance(std::chrono::steady_clock::duration d) { now_ += d; }

  private:
    time_point now_{};
};

} // namespace ravelo
