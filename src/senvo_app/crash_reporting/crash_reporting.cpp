#include "crash_reporting.h"

namespace senvo {

void startCrashReporting() {}

} // namespace senvo
