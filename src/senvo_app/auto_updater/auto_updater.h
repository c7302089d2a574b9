#pragma once

#include <QCoro/QCoroTask>

namespace senvo {

// Update checks against the build's appcast feed. Neither ever fails towards its caller.
// Start-up seam: checks arrive with the update checker.
[[nodiscard]] QCoro::Task<> initAutoUpdater();
[[nodiscard]] QCoro::Task<> checkForUpdatesManually();

} // namespace senvo
