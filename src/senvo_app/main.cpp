#include "startup.h"

#include "core/app_core.h"
#include "app_loader.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(Larko_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Larko_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Senvo_AppPlugin)

namespace {

// Window operations on the Qt window until the native bridge provides the platform's own.
class QtWindowUtils final : public senvo::DesktopWindowUtils {
public:
    explicit QtWindowUtils(QQuickWindow& window) : window_(window) {}
    void initialize() override { window_.setFlag(Qt::FramelessWindowHint, true); }
    void resize(double width, double height) override {
        window_.resize(static_cast<int>(width), static_cast<int>(height));
    }
    void setWindowFloating(bool on) override {
        larko::logLine(QStringLiteral("Set Floating: ") + (on ? "true" : "false"));
        window_.setFlag(Qt::WindowStaysOnTopHint, on);
    }
    void setBrightness(larko::Brightness) override {}
    void enableWindowDrag() override { window_.startSystemMove(); }
    void minimize() override { window_.showMinimized(); }
    void close() override { window_.close(); }

private:
    QQuickWindow& window_;
};

} // namespace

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

    QtWindowUtils windowUtils(*window);
    std::optional<senvo::RunningClient> client;
    larko::runDetached(
        [](QQuickWindow& w, senvo::DesktopWindowUtils& utils,
           std::optional<senvo::RunningClient>& running) -> QCoro::Task<> {
            try {
                running = co_await senvo::startClient(w, utils);
            } catch (...) {
                // Without its roots the client cannot show anything useful.
                larko::UncaughtErrors::report(QStringLiteral("start-up"), std::current_exception());
                QCoreApplication::exit(1);
            }
        }(*window, windowUtils, client),
        QStringLiteral("start-up"));

    const int status = app.exec();
    // Views go before the roots they point into.
    engine.clearComponentCache();
    for (auto* root : engine.rootObjects())
        delete root;
    return status;
}
