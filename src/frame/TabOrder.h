#pragma once
// Which tab takes over when the active page window closes.

namespace ravelo {

// `removed`: the closed tab's index; `remaining`: tabs left after it went; `closeSequence`:
// 0 Tail (the last tab), 1 Next (the tab that moved into its place; the last one when the
// closed tab was the last), 2 Previous (the one before it, or the first). Returns -1 when no
// tab remains. Unknown sequences behave as Previous, the default.
int TabToActivateAfterClose(int removed, int remaining, int closeSequence);

} // namespace ravelo
