#include "startup.h"

#include "app_loader.h"
#include "apps/scene_graph_backend.h"
#include "auto_updater/auto_updater.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "core/login_core.h"
#include "crash_reporting/crash_reporting.h"

#include "larko_components/accessibility/text_field_accessible.h"
#include "senvo_build_config.h"
#include "senvo_native_tools/audio_recorder/qt_audio_recorder.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QCoro/QCoroQml>
#include <QNetworkAccessManager>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace senvo {

void prepareProcess() {
    QGuiApplication::setOrganizationName(QStringLiteral("Senvo"));
    // Also the window class (X11) that the desktop entry's StartupWMClass names; stored
    // settings and files are found by it, so it stays lower case.
    QGuiApplication::setApplicationName(QStringLiteral("senvo"));
    // Qt appends a display name that differs from the title to the window's title.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Senvo"));
    // The window's application id where the display server asks for the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.senvo.Senvo"));
    // Shown by the kit's version text as "<version>+<build>".
    QGuiApplication::setApplicationVersion(QString::fromLatin1(build::version) + QLatin1Char('+') +
                                           QString::fromLatin1(build::buildNumber));
    // Text fields tell assistive technology what they show, never a hidden password.
    larko::installTextFieldAccessibility();
    // The window background may be translucent.
    QQuickWindow::setDefaultAlphaBuffer(true);
}

QQuickWindow* loadClientWindow(QQmlApplicationEngine& engine) {
    chooseSceneGraphBackend();
    // The static QML modules are compiled into the binary under qrc:/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Views await the controllers' operations (QCoro's QML task).
    QCoro::Qml::registerTypes();
    engine.load(QUrl(QStringLiteral("qrc:/Senvo/App/qml/Main.qml")));
    return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
}

RunningClient::RunningClient() = default;
RunningClient::RunningClient(RunningClient&&) noexcept = default;
RunningClient& RunningClient::operator=(RunningClient&&) noexcept = default;
RunningClient::~RunningClient() = default;

AppPlatform desktopPlatform(DesktopWindowUtils& window, PlatformNativeTools& native) {
    return AppPlatform{window, native.tools(), qtAudioRecorderFactory(), native.startAtLogin(),
                       native.soundCues()};
}

QCoro::Task<RunningClient> startClient(QQuickWindow& window, AppPlatform platform) {
    RunningClient client;
    DesktopWindowUtils& windowUtils = platform.window;
    // The window operations act on the client's window whether or not it has the focus: the
    // user may well be in another application already.
    windowUtils.initialize();

    client.network = std::make_unique<QNetworkAccessManager>();
    client.updateChecker = std::make_unique<UpdateChecker>(
        *client.network, std::make_unique<QtRepeatingTimer>(), UpdateChecker::Options::fromBuild());
    // Named, not a temporary inside the co_await: g++ 12 destroys those twice.
    const QString feedUrl = QString::fromUtf8(build::updateFeedUrl);
    co_await initAutoUpdater(*client.updateChecker, feedUrl);
    client.updaterMenu = std::make_unique<AutoUpdaterMenuChannel>(*client.updateChecker);

    // The task is named first: g++ 12 destroys class-type arguments inside a co_await twice.
    auto building = buildAppCore(std::move(platform));
    client.appCore = co_await std::move(building);

    // Needs the log message handler installed before it (main does that first).
    client.crashReporter =
        std::make_unique<CrashReporter>(*client.network, CrashReportingOptions::fromBuild());
    startCrashReporting(*client.crashReporter);

    AppCore& core = *client.appCore;
    // Declared before the root in RunningClient, so it outlives the views that use it.
    core.setUpdates(client.updaterMenu.get());
    client.loader =
        std::make_unique<AppLoader>(core.sessionHolder(),
                                    AppLoader::Builders{
                                        [&core] { return buildLoginCore(*core.backendBloc); },
                                        [&core] { return buildAuthenticatedCore(core); },
                                    },
                                    windowUtils);

    // The window's content is the view tree: it appears once both roots are set.
    window.setProperty("appCore", QVariant::fromValue(client.appCore.get()));
    window.setProperty("loader", QVariant::fromValue(client.loader.get()));
    co_return client;
}

} // namespace senvo
