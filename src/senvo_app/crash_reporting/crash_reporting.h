#pragma once

namespace senvo {

// Start-up seam: crash reports arrive with the crash reporter. Until then uncaught errors are
// only logged by the default uncaught-error handler.
void startCrashReporting();

} // namespace senvo
