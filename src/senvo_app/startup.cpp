#include "startup.h"

#include "app_loader.h"
#include "auto_updater/auto_updater.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "core/login_core.h"
#include "crash_reporting/crash_reporting.h"

#include "senvo_build_config.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QNetworkAccessManager>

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

RunningClient::RunningClient() = default;
RunningClient::RunningClient(RunningClient&&) noexcept = default;
RunningClient& RunningClient::operator=(RunningClient&&) noexcept = default;
RunningClient::~RunningClient() = default;

QCoro::Task<RunningClient> startClient(QQuickWindow& window, DesktopWindowUtils& windowUtils) {
    RunningClient client;
    windowUtils.initialize();

    client.network = std::make_unique<QNetworkAccessManager>();
    client.updateChecker = std::make_unique<UpdateChecker>(
        *client.network, std::make_unique<QtRepeatingTimer>(), UpdateChecker::Options::fromBuild());
    co_await initAutoUpdater(*client.updateChecker, QString::fromUtf8(build::updateFeedUrl));
    client.updaterMenu = std::make_unique<AutoUpdaterMenuChannel>(*client.updateChecker);

    client.appCore = co_await buildAppCore(AppPlatform{windowUtils});

    // Needs the log message handler installed before it (main does that first).
    client.crashReporter = std::make_unique<CrashReporter>(*client.network, CrashReportingOptions::fromBuild());
    startCrashReporting(*client.crashReporter);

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
