#include "auto_updater.h"

namespace senvo {

QCoro::Task<> initAutoUpdater() { co_return; }
QCoro::Task<> checkForUpdatesManually() { co_return; }

} // namespace senvo
