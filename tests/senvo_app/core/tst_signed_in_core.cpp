// The signed-in root as the client builds it, on the real platform: the app-wide root with the
// keyring and the devserver, the signed-in root with its controllers in order, and the default
// hotkey (right Meta, injected with XTest) dictating from the virtual microphone into another
// application. Dropping the root must leave no hotkey behind.
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "qml_plugins.h"
#include "startup.h"

#include "blocs/dictation_bloc.h"
#include "fakes/fake_window_utils.h"
#include "support/devserver_fixture.h"
#include "support/log_lines.h"
#include "support/wait_for.h"

#include "larko_utils/bloc/bloc_definer.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_native_tools/native/platform_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include <QCoro/QCoroQml>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::logCount;
using senvo::testing::runTask;

class SignedInCoreTest : public QObject {
    Q_OBJECT

private slots:
    // The signed-in views get the real controllers as typed objects from the root, and C++
    // finds the same controllers through the view tree.
    void viewsReachTheRealControllersTyped() {
        testing::DevServerFixture server;
        qputenv("SENVO_BACKEND_URL", server.baseUrl().toString().toUtf8());
        PlatformNativeTools native;
        FakeWindowUtils window;
        auto appCore = runTask(buildAppCore(desktopPlatform(window, native)));
        const auto account = server.signUp(QStringLiteral("views@example.org"));
        runTask(appCore->backendBloc->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));
        auto core = runTask(buildAuthenticatedCore(*appCore));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QCoro::Qml::registerTypes();
        QQmlComponent component(&engine,
                                QUrl(QStringLiteral("qrc:/Senvo/App/qml/AuthenticatedApp.qml")));
        std::unique_ptr<QObject> app(component.createWithInitialProperties(
            {{"core", QVariant::fromValue(core.get())},
             {"appCore", QVariant::fromValue(appCore.get())}}));
        QVERIFY2(app, qPrintable(component.errorString()));
        auto* pages = app->findChild<QQuickItem*>(QStringLiteral("signedInPages"));
        QVERIFY(pages);

        QCOMPARE(DictationBloc::of(pages), core->dictationBloc.get());
        QCOMPARE(UserBloc::of(pages), core->userBloc.get());
        QCOMPARE(pages->property("core").value<AuthenticatedCore*>(), core.get());
        QVERIFY(pages->findChild<QQuickItem*>(QStringLiteral("homePage")));
        core->navigationBloc->changePage(NavigationPage::History);
        QCOMPARE(pages->property("page").toInt(), int(NavigationPage::History));
        QVERIFY(pages->findChild<QQuickItem*>(QStringLiteral("historyPage")));
        // The account data arrive through typed properties.
        QTRY_VERIFY(core->userBloc->property("hasUser").toBool());
        QCOMPARE(core->userBloc->property("user").value<UserProfile>().email(),
                 QStringLiteral("views@example.org"));
        QCOMPARE(core->userBloc->property("session").value<SessionInfo>().id(), account.sessionId);
        app.reset();
    }

    void hotkeyDictatesThroughTheSignedInRoot() {
        testing::DevServerFixture server;
        qputenv("SENVO_BACKEND_URL", server.baseUrl().toString().toUtf8());
        PlatformNativeTools native;
        FakeWindowUtils window;
        auto platform = desktopPlatform(window, native);
        auto appCore = runTask(buildAppCore(std::move(platform)));
        const auto account = server.signUp(QStringLiteral("root@example.org"));
        runTask(appCore->backendBloc->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));

        X11TestDisplay injector;
        QVERIFY(injector.get());
        testing::PasteTargetProcess target(injector.get());
        target.start();
        QTRY_VERIFY(target.isFocused());

        auto core = runTask(buildAuthenticatedCore(*appCore));
        QStringList provided;
        for (const auto& definer : core->blocDefiners())
            provided << definer.typeNameText();
        QCOMPARE(provided,
                 (QStringList{"senvo::NavigationBloc", "senvo::DictationBloc", "senvo::HotkeyBloc",
                              "senvo::HidBloc", "senvo::UserBloc", "senvo::RecordingDetailsBloc"}));
        QTRY_VERIFY(testing::logHas(QStringLiteral("Listening for hotkeys: [92]")));

        std::vector<Recording> rows;
        auto rowSubscription = core->storage.database->recordingsDao().streamRecordings().listen(
            [&](const std::vector<Recording>& all) { rows = all; });
        injector.key(XK_Super_R, true);
        QTRY_VERIFY(core->dictationBloc->isRecording());
        QTest::qWait(600);
        injector.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), std::size_t(1), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(target.text(), rows.front().generatedText, 10000);
        QCOMPARE(rows.front().sessionId, core->storage.appSession.id);

        // Signed out: the root goes with its controllers; keys pressed afterwards reach nobody.
        rowSubscription.cancel();
        core.reset();
        const QString keyEvent =
            QStringLiteral("Hotkey event: KeyCodeEvent(keyCode: 92, type: KeyCodeEventType.down)");
        const auto eventsBefore = logCount(keyEvent);
        injector.key(XK_Super_R, true);
        injector.key(XK_Super_R, false);
        QTest::qWait(300);
        QCOMPARE(logCount(keyEvent), eventsBefore);
    }
};

QTEST_MAIN(SignedInCoreTest)
#include "tst_signed_in_core.moc"
