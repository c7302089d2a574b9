/*
 * Starts the client in a real window and measures up to the frame that follows the loader's
 * choice. Main prepares the process, loads the window and launches a detached coroutine, which
 * runs on the event loop and hands the running client back to main's `client`. The exit hook is
 * installed only once a choice exists, so frames drawn while loading do not count.
 */
#include "first_frame.h"

#include "app_loader.h"
#include "core/app_core.h"
#include "qml_plugins.h"
#include "startup.h"

#include "db/credentials_store/secure_store_warm_up.h"

#include "larko_utils/async/detached.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

namespace {

class NoWindowUtils final : public senvo::DesktopWindowUtils {
    void initialize() override {}
    void resize(double, double) override {}
    void setWindowFloating(bool) override {}
    void setBrightness(larko::Brightness) override {}
    void enableWindowDrag() override {}
    void minimize() override {}
    void close() override {}
    void bringToFront() override {}
};

} // namespace

// The client's start-up as main runs it, ending at the first frame that shows the chosen app.
int main(int argc, char* argv[]) {
    senvo::prepareProcess();
    QGuiApplication app(argc, argv);
    // Runs while the views load, so that reading the stored session soon after is quick.
    senvo::SecureStoreWarmUp secureStoreWarmUp;
    QQmlApplicationEngine engine;
    auto* window = senvo::loadClientWindow(engine);
    if (!window)
        return 1;
    NoWindowUtils windowUtils;
    senvo::PlatformNativeTools native;
    std::optional<senvo::RunningClient> client;
    // The references arrive as parameters, not captures: the coroutine's frame keeps its
    // parameters, while captures would die with the temporary lambda.
    larko::runDetached(
        [](QQuickWindow& w, senvo::AppPlatform platform,
           std::optional<senvo::RunningClient>& running) -> QCoro::Task<> {
            auto starting = senvo::startClient(w, std::move(platform));
            running = co_await std::move(starting);
            // The choice may already be made when startClient finishes, so it is checked before
            // waiting for the signal. update() requests a frame, since an idle window might not
            // draw another.
            if (running->loader->choice() != senvo::AppLoader::Choice::Loading) {
                exitOnNextFrame(w);
                w.update();
            }
            QObject::connect(running->loader.get(), &senvo::AppLoader::choiceChanged, &w,
                             [&w] { exitOnNextFrame(w); });
        }(*window, senvo::desktopPlatform(windowUtils, native), client),
        QStringLiteral("start-up"));
    return app.exec();
}
