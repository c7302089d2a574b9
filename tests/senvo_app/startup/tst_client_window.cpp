// The client's start-up as main runs it, in the client's own window, while another application
// holds the input focus the whole time (the user dictates into it): the window loses its title
// bar, takes the login size, floats when the settings ask for it, and after a single sign-on in
// the browser takes the size of the compact home view. Read as the X server sees the window.
#include "app_loader.h"
#include "core/app_core.h"
#include "core/login_core.h"
#include "login/login_bloc.h"
#include "qml_plugins.h"
#include "startup.h"

#include "support/devserver_fixture.h"
#include "support/sso_browser.h"
#include "support/wait_for.h"
#include "support/window_size.h"

#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <optional>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_window_observer.h"

using namespace senvo;
using senvo::testing::runTask;

class ClientWindowTest : public QObject {
    Q_OBJECT

private slots:
    void signInSizesAndFloatsTheWindowWhileAnotherApplicationHasTheFocus() {
        testing::DevServerFixture server;
        qputenv("SENVO_BACKEND_URL", server.baseUrl().toString().toUtf8());
        testing::SsoBrowser browser;

        QQmlApplicationEngine engine;
        QQuickWindow* window = loadClientWindow(engine);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->devicePixelRatio(), 1.0); // Qt's sizes are the X server's
        const Window xid = window->winId();

        X11WindowObserver x11;
        QVERIFY(x11.get());
        testing::PasteTargetProcess target(x11.get());
        target.start();
        QTRY_VERIFY_WITH_TIMEOUT(target.isFocused(), 10000);
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        QVERIFY(x11.wantsDecorations(xid));
        QCOMPARE(x11.size(xid), QSize(450, 600)); // as the window was created

        PlatformNativeTools native;
        const auto windowUtils = PlatformNativeTools::createDesktopWindowUtils(window);
        std::optional<RunningClient> client;
        // The views go before the roots they point into, and the roots, also those dropped
        // with deleteLater, before the native tools they use.
        const auto teardown = qScopeGuard([&engine, &client] {
            engine.clearComponentCache();
            for (auto* root : engine.rootObjects())
                delete root;
            client.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        client.emplace(runTask(startClient(*window, desktopPlatform(*windowUtils, native))));
        QVERIFY(!x11.wantsDecorations(xid));
        QTRY_COMPARE(client->loader->choice(), AppLoader::Choice::Login);
        QTRY_COMPARE(x11.size(xid), testing::deviceSize(*window, 450, 600));

        // The compact home view and a floating window, chosen while signed out.
        AppSettingsBloc& settings = *client->appCore->appSettingsBloc;
        runTask(settings.updateAppSettingsBuilder([](const AppSettings& s) {
            return s.copyWith({.homePageType = HomePageType::small, .floating = true});
        }));
        QTRY_VERIFY(x11.netWmState(xid).contains("_NET_WM_STATE_ABOVE"));

        runTask(client->loader->loginCore()->loginBloc()->signInWithSSO());
        QTRY_COMPARE_WITH_TIMEOUT(client->loader->choice(), AppLoader::Choice::Authenticated,
                                  20000);
        QTRY_COMPARE(x11.size(xid), testing::deviceSize(*window, 320, 120));

        runTask(settings.updateAppSettingsBuilder(
            [](const AppSettings& s) { return s.copyWith({.floating = false}); }));
        QTRY_VERIFY(!x11.netWmState(xid).contains("_NET_WM_STATE_ABOVE"));

        // The client never took the focus from the other application.
        QCOMPARE(x11.inputFocus(), target.window());
        QVERIFY(!QGuiApplication::focusWindow());
        QVERIFY(!larko::LogHistory::shared().lines().contains("No active window found."));
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    ClientWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_client_window.moc"
