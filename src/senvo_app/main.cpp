#include "startup.h"

#include "app_loader.h"
#include "core/app_core.h"
#include "db/credentials_store/secure_store_warm_up.h"
#include "desktop/single_instance.h"
#include "desktop/system_tray.h"
#include "qml_plugins.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <optional>

int main(int argc, char* argv[]) {
    senvo::prepareProcess();
    // A QApplication, not a QGuiApplication: the tray icon and its menu are widgets.
    QApplication app(argc, argv);
    larko::installLogMessageHandler();

    // Before anything else: a second start only hands over to the running client.
    senvo::SingleInstance instance(senvo::SingleInstance::defaultServerName());
    switch (instance.claim()) {
    case senvo::SingleInstance::Claim::handedOver:
        return 0;
    case senvo::SingleInstance::Claim::noAnswer:
        return 1;
    case senvo::SingleInstance::Claim::running:
        break;
    }

    // Runs while the views load, so that reading the stored session soon after is quick.
    senvo::SecureStoreWarmUp secureStoreWarmUp;
    QQmlApplicationEngine engine;
    auto* window = senvo::loadClientWindow(engine);
    if (!window) {
        larko::logLine(QStringLiteral("The client's window could not be created"));
        return 1;
    }

    // Outlive the running client, whose controllers use them.
    senvo::PlatformNativeTools native;
    const auto windowUtils = senvo::PlatformNativeTools::createDesktopWindowUtils(window);
    QObject::connect(&instance, &senvo::SingleInstance::activationRequested, &app,
                     [&windowUtils] { windowUtils->bringToFront(); });
    std::optional<senvo::RunningClient> client;
    // Declared after the client it shows, so it goes first.
    std::unique_ptr<senvo::SystemTray> tray;
    larko::runDetached(
        [](QQuickWindow& w, senvo::AppPlatform platform,
           std::optional<senvo::RunningClient>& running,
           std::unique_ptr<senvo::SystemTray>& trayIcon) -> QCoro::Task<> {
            try {
                senvo::DesktopWindowUtils& operations = platform.window;
                auto starting = senvo::startClient(w, std::move(platform));
                running = co_await std::move(starting);
                if (senvo::SystemTray::supported())
                    trayIcon = std::make_unique<senvo::SystemTray>(*running->loader, operations,
                                                                   running->updaterMenu.get());
                else
                    larko::logLine(QStringLiteral("No tray on this platform"));
            } catch (...) {
                // Without its roots the client cannot show anything useful.
                larko::UncaughtErrors::report(QStringLiteral("start-up"), std::current_exception());
                QCoreApplication::exit(1);
            }
        }(*window, senvo::desktopPlatform(*windowUtils, native), client, tray),
        QStringLiteral("start-up"));

    const int status = app.exec();
    // Views go before the roots they point into.
    engine.clearComponentCache();
    for (auto* root : engine.rootObjects())
        delete root;
    return status;
}
