#include "startup.h"

#include "app_loader.h"
#include "core/app_core.h"
#include "qml_plugins.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <optional>

int main(int argc, char* argv[]) {
    senvo::prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();

    QQmlApplicationEngine engine;
    auto* window = senvo::loadClientWindow(engine);
    if (!window) {
        larko::logLine(QStringLiteral("The client's window could not be created"));
        return 1;
    }

    // Outlive the running client, whose controllers use them.
    senvo::PlatformNativeTools native;
    const auto windowUtils = senvo::PlatformNativeTools::createDesktopWindowUtils(window);
    std::optional<senvo::RunningClient> client;
    larko::runDetached(
        [](QQuickWindow& w, senvo::AppPlatform platform,
           std::optional<senvo::RunningClient>& running) -> QCoro::Task<> {
            try {
                auto starting = senvo::startClient(w, std::move(platform));
                running = co_await std::move(starting);
            } catch (...) {
                // Without its roots the client cannot show anything useful.
                larko::UncaughtErrors::report(QStringLiteral("start-up"), std::current_exception());
                QCoreApplication::exit(1);
            }
        }(*window, senvo::desktopPlatform(*windowUtils, native), client),
        QStringLiteral("start-up"));

    const int status = app.exec();
    // Views go before the roots they point into.
    engine.clearComponentCache();
    for (auto* root : engine.rootObjects())
        delete root;
    return status;
}
