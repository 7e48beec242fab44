#pragma once
// The master toggle of the four filter switches: off remembers which were on, on restores them.

namespace ravelo {

struct FilterSwitches {
    bool killPop = false;         // bit 1
    bool useUrlFilter = false;    // bit 2
    bool useDialogFilter = false; // bit 4
    bool useFlyingFilter = false; // bit 8
    int enableFilter = 15;        // the bits the toggle turns back on

    bool AnyOn() const { return killPop || useUrlFilter || useDialogFilter || useFlyingFilter; }
    // Whether the request interceptor is needed.
    bool NeedsInterceptor() const { return useUrlFilter || useDialogFilter; }
    bool operator==(const FilterSwitches&) const = default;
};

// With any switch on: enableFilter becomes exactly the bits of those that are on, and all four
// go off. With all off: each switch whose bit is set in enableFilter goes on.
inline FilterSwitches ToggleAllFilters(FilterSwitches s) {
    if (s.AnyOn()) {
        s.enableFilter = (s.killPop ? 1 : 0) | (s.useUrlFilter ? 2 : 0) |
                         (s.useDialogFilter ? 4 : 0) | (s.useFlyingFilter ? 8 : 0);
        s.killPop = s.useUrlFilter = s.useDialogFilter = s.useFlyingFilter = false;
    } else {
        s.killPop = (s.enableFilter & 1) != 0;
        s.useUrlFilter = (s.enableFilter & 2) != 0;
        s.useDialogFilter = (s.enableFilter & 4) != 0;
        s.useFlyingFilter = (s.enableFilter & 8) != 0;
    }
    return s;
}

} // namespace ravelo
