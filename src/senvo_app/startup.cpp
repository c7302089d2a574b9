#include "startup.h"

#include "app_loader.h"
#include "auto_updater/auto_updater.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "core/login_core.h"
#include "crash_reporting/crash_reporting.h"

#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QQuickWindow>

namespace senvo {

QCoro::Task<RunningClient> startClient(QQuickWindow& window, DesktopWindowUtils& windowUtils) {
    windowUtils.initialize();
    co_await initAutoUpdater();

    RunningClient client;
    client.appCore = co_await buildAppCore(AppPlatform{windowUtils});

    startCrashReporting();

    AppCore& core = *client.appCore;
    client.loader = std::make_unique<AppLoader>(
        core.sessionHolder,
        AppLoader::Builders{
            [&core] { return buildLoginCore(core); },
            [&core] { return buildAuthenticatedCore(core); },
        },
        windowUtils);

    // The window's content is the view tree: it appears once both roots are set.
    window.setProperty("appCore", QVariant::fromValue(client.appCore.get()));
    window.setProperty("loader", QVariant::fromValue(client.loader.get()));
    co_return client;
}

} // namespace senvo
