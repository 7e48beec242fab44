#pragma once

namespace ravelo {

// What must happen before the QApplication exists: shared GL contexts for the engine and the
// registration of the program's own URL schemes.
void PrepareEngineBeforeApplication();

} // namespace ravelo
