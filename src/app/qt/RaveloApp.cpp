#include "app/qt/RaveloApp.h"

namespace ravelo {

int RunRavelo(int, char**) { return 0; }

} // namespace ravelo
