#include "startup.h"

#include "app_loader.h"
#include "auto_updater/auto_updater.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "core/login_core.h"
#include "crash_reporting/crash_reporting.h"

#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace senvo {

void prepareProcess() {
    QGuiApplication::setOrganizationName(QStringLiteral("Senvo"));
    QGuiApplication::setApplicationName(QStringLiteral("senvo"));
    // The window background may be translucent.
    QQuickWindow::setDefaultAlphaBuffer(true);
}

QQuickWindow* loadClientWindow(QQmlApplicationEngine& engine) {
    // The static QML modules are compiled into the binary under qrc:/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Senvo/App/qml/Main.qml")));
    return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
}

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
