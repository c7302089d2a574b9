// The tray icon as a person uses it: the real client signed in against the devserver, a real
// XEmbed tray host (trayer) on the test's X server, clicks and menu choices made with XTest
// pointer events, and dictations by the global hotkey with speech played into the virtual
// microphone.
#include "app_loader.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "desktop/system_tray.h"
#include "dictation_rig.h"
#include "signed_in_client.h"
#include "startup.h"

#include "support/devserver_fixture.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"
#include "senvo_server/src/auth/senvo_auth_client.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_test_display.h"
#include "x11_window_observer.h"

using namespace senvo;
using senvo::testing::runTask;

class SystemTrayTest : public QObject {
    Q_OBJECT

    QTemporaryDir speechDir;
    QString speech;
    X11WindowObserver x11;
    X11TestDisplay input;
    std::unique_ptr<testing::PasteTargetProcess> target;
    std::unique_ptr<testing::SignedInClient> client;
    std::unique_ptr<SystemTray> tray;
    QProcess trayHost;
    // Every tooltip the docked icon showed, in order.
    QStringList toolTips;

    AuthenticatedCore& core() { return client->core(); }
    DictationBloc& dictation() { return *core().dictationBloc; }

    // The icon's own window, which the tray host embeds; null while no host has docked it.
    static QWidget* dockedIcon() {
        for (auto* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->isVisible())
                return widget;
        return nullptr;
    }

    bool embeddedInHost(QWidget* icon) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x11.get(), icon->winId(), &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        return parent != 0 && parent != root;
    }

    static void settle() { QTest::qWait(80); }

    void clickAt(QPoint at, bool right) {
        input.movePointer(at.x(), at.y());
        settle();
        input.button(right ? 3 : 1, true);
        settle();
        input.button(right ? 3 : 1, false);
        settle();
    }

    QPoint iconCentre() {
        QWidget* icon = dockedIcon();
        return x11.position(icon->winId()) + QPoint(icon->width() / 2, icon->height() / 2);
    }

    // The icon's disc as the screen shows it, beside the wave drawn over its middle.
    QColor iconDiscColour() {
        QWidget* icon = dockedIcon();
        const QPoint at =
            x11.position(icon->winId()) + QPoint(icon->width() / 4, icon->height() / 4);
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }
    static bool reddish(const QColor& c) { return c.red() > 180 && c.blue() < 100; }
    static bool bluish(const QColor& c) { return c.blue() > 180 && c.red() < 120; }

    QAction* entry(const char* name) {
        return tray->menu().findChild<QAction*>(QLatin1String(name));
    }

    // Right-clicks the icon and waits for its menu. Under heavy load Qt's docked icon now and
    // then drops the menu it opened on the press; a person clicks again, and so does this.
    bool openMenu() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            clickAt(iconCentre(), true);
            if (QTest::qWaitFor([this] { return tray->menu().isVisible(); }, 3000))
                return true;
        }
        return false;
    }

    // Right-clicks the icon, waits for the menu and clicks the entry, as a person would.
    void choose(const char* name) {
        QAction* action = entry(name);
        QVERIFY(action);
        QVERIFY(action->isVisible());
        QVERIFY(openMenu());
        const QRect geometry = tray->menu().actionGeometry(action);
        QVERIFY(!geometry.isEmpty());
        clickAt(x11.position(tray->menu().winId()) + geometry.center(), false);
        QTRY_VERIFY(!tray->menu().isVisible());
    }

    bool windowViewable() {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x11.get(), client->window().winId(), &attributes) &&
               attributes.map_state == IsViewable;
    }

public slots:
    void recordToolTip() {
        if (QWidget* icon = dockedIcon()) {
            const QString tip = icon->toolTip();
            if (toolTips.isEmpty() || toolTips.last() != tip)
                toolTips << tip;
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(x11.get());
        QVERIFY(input.get());
        speech = testing::writeSpeech(
            speechDir.path(), QStringLiteral("Der Befund ist unauffällig, bitte Kontrolle"));
        target = std::make_unique<testing::PasteTargetProcess>(input.get());
        target->start();
        QTRY_VERIFY_WITH_TIMEOUT(target->isFocused(), 10000);

        client = std::make_unique<testing::SignedInClient>();
        try {
            client->start({.inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                               qEnvironmentVariable("SENVO_VMIC_SOURCE")}});
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QTRY_VERIFY_WITH_TIMEOUT(dictation().selectedInputDevice().has_value(), 10000);
        RunningClient& running = client->client();
        QVERIFY(SystemTray::supported());
        tray = std::make_unique<SystemTray>(*running.loader, running.appCore->platform.window,
                                            running.updaterMenu.get());
    }

    void cleanupTestCase() {
        tray.reset();
        client.reset();
        trayHost.kill();
        trayHost.waitForFinished();
    }

    // Without a tray host there is no icon window and nothing else changes.
    void withoutTrayHostNoIconIsDocked() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QTest::qWait(300);
        QVERIFY(!dockedIcon());
        QCOMPARE(tray->state(), TrayState::idle);
        QCOMPARE(tray->icon().toolTip(), QStringLiteral("Senvo – bereit zum Diktieren"));
    }

    // A tray host started after the client docks the icon: its window is embedded in the host.
    void iconDocksWhenTrayHostStarts() {
        trayHost.start(QStringLiteral("trayer"),
                       {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
                        "160", "--height", "32", "--SetDockType", "false"});
        QVERIFY(trayHost.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dockedIcon(), 10000);
        QWidget* icon = dockedIcon();
        QTRY_VERIFY(embeddedInHost(icon));
        QTRY_VERIFY(!tray->icon().geometry().isEmpty());
        QCOMPARE(icon->toolTip(), QStringLiteral("Senvo – bereit zum Diktieren"));
        // The icon sits in the host at the bottom right of the screen.
        const QPoint at = x11.position(icon->winId());
        QVERIFY2(at.y() > 700 && at.x() > 1000,
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    }

    // A hotkey dictation shows recording, converting and ready again; a failed one the error.
    void toolTipFollowsHotkeyDictation() {
        QVERIFY(dockedIcon());
        toolTips.clear();
        recordToolTip();
        // After the tray's own connection: the tray has updated when this runs.
        connect(&dictation(), &DictationBloc::statusChanged, this, &SystemTrayTest::recordToolTip);

        const int before = core().recordingsModel()->rowCount();
        input.key(XK_Super_R, true);
        QTRY_VERIFY(dictation().isRecording());
        QCOMPARE(tray->state(), TrayState::recording);
        QTRY_VERIFY2(reddish(iconDiscColour()), qPrintable(iconDiscColour().name()));
        testing::playIntoVirtualMicrophone(speech);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(core().recordingsModel()->rowCount(), before + 1, 15000);
        QTRY_COMPARE(tray->state(), TrayState::idle);
        QTRY_VERIFY2(bluish(iconDiscColour()), qPrintable(iconDiscColour().name()));
        const QStringList expected{QStringLiteral("Senvo – bereit zum Diktieren"),
                                   QStringLiteral("Senvo – Aufnahme läuft..."),
                                   QStringLiteral("Senvo – Konvertieren..."),
                                   QStringLiteral("Senvo – bereit zum Diktieren")};
        // Between reading the file and sending it the status passes "initial" within one turn
        // of the event loop; what shows is ready, recording, converting, ready.
        const QString trace = toolTips.join(QStringLiteral(" | "));
        QVERIFY2(toolTips.size() >= 4, qPrintable(trace));
        QVERIFY2(toolTips.mid(0, 3) == expected.mid(0, 3), qPrintable(trace));
        QVERIFY2(toolTips.last() == expected.last(), qPrintable(trace));
        QVERIFY2(!trace.contains(QStringLiteral("Fehler")), qPrintable(trace));

        client->server().script({.path = QStringLiteral("/main/v1/transcribe"),
                                 .status = 503,
                                 .reason = "Service Unavailable"});
        input.key(XK_Super_R, true);
        QTRY_VERIFY(dictation().isRecording());
        QTest::qWait(700);
        input.key(XK_Super_R, false);
        QTRY_COMPARE_WITH_TIMEOUT(dictation().status(), DictationRecordingStatus::error, 10000);
        QCOMPARE(tray->state(), TrayState::error);
        // The failed dictation waits in the outbox: the tooltip counts it, and once the outbox
        // has sent it by itself, says so instead.
        QTRY_COMPARE(dockedIcon()->toolTip(), QStringLiteral("Senvo – Fehler bei der Aufnahme\n"
                                                             "1 Diktat wartet auf Übertragung"));
        client->server().clearFaults();
        const QRegularExpression delivered(
            QStringLiteral("^Senvo – [^\n]+\nDiktat von \\d\\d:\\d\\d übertragen$"));
        QTRY_VERIFY2_WITH_TIMEOUT(delivered.match(dockedIcon()->toolTip()).hasMatch(),
                                  qPrintable(dockedIcon()->toolTip()), 20000);
        disconnect(&dictation(), &DictationBloc::statusChanged, this,
                   &SystemTrayTest::recordToolTip);
    }

    // "Diktat starten" and "Diktat beenden" are the record button's action.
    void menuStartsAndStopsADictation() {
        QCOMPARE(entry("trayDictation")->text(), QStringLiteral("Diktat starten"));
        const int before = core().recordingsModel()->rowCount();
        choose("trayDictation");
        QTRY_VERIFY(dictation().isRecording());
        QCOMPARE(dockedIcon()->toolTip(), QStringLiteral("Senvo – Aufnahme läuft..."));
        QCOMPARE(entry("trayDictation")->text(), QStringLiteral("Diktat beenden"));
        testing::playIntoVirtualMicrophone(speech);

        // A picture of the open menu over the tray, for a person to look at.
        QVERIFY(openMenu());
        QTest::qWait(200);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QVERIFY(QDir().mkpath(QStringLiteral(SENVO_ARTIFACTS_DIR)));
        const QRect area = QRect(x11.position(tray->menu().winId()), tray->menu().size())
                               .united(QRect(iconCentre() - QPoint(80, 16), QSize(160, 32)))
                               .adjusted(-16, -16, 16, 16)
                               .intersected(screen.rect());
        QVERIFY(screen.copy(area).save(QStringLiteral(SENVO_ARTIFACTS_DIR "/tray-menu.png")));
        input.tap(XK_Escape);
        QTRY_VERIFY(!tray->menu().isVisible());

        choose("trayDictation");
        QTRY_VERIFY(!dictation().isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(core().recordingsModel()->rowCount(), before + 1, 15000);
        QTRY_COMPARE(tray->state(), TrayState::idle);
        QCOMPARE(entry("trayDictation")->text(), QStringLiteral("Diktat starten"));
    }

    // "Fenster anzeigen" and a click on the icon bring back a hidden window.
    void menuAndClickShowTheWindow() {
        client->window().hide();
        QTRY_VERIFY(!windowViewable());
        choose("trayShowWindow");
        QTRY_VERIFY(windowViewable());

        client->window().hide();
        QTRY_VERIFY(!windowViewable());
        clickAt(iconCentre(), false);
        QTRY_VERIFY(windowViewable());
    }

    // "Nach Updates suchen" answers like the settings tile, in the window it brings back.
    void menuChecksForUpdates() {
        client->window().hide();
        QTRY_VERIFY(!windowViewable());
        choose("trayCheckForUpdates");
        QTRY_VERIFY(windowViewable());
        QTRY_VERIFY(
            testing::toastTitles().contains(QStringLiteral("Suche nach Updates fehlgeschlagen")));
    }

    // Signed out there is nothing to dictate: the entry goes, the rest stays.
    void signedOutMenuHasNoDictation() {
        runTask(client->client().appCore->backendBloc->authClient().signOut());
        QTRY_COMPARE(tray->state(), TrayState::signedOut);
        QCOMPARE(dockedIcon()->toolTip(), QStringLiteral("Senvo – nicht angemeldet"));
        QVERIFY(!entry("trayDictation")->isVisible());
        QVERIFY(entry("trayShowWindow")->isVisible());
        client->window().hide();
        QTRY_VERIFY(!windowViewable());
        choose("trayShowWindow");
        QTRY_VERIFY(windowViewable());
    }

    // With the icon docked, the header's close button still ends the client.
    void closeButtonStillEndsTheClient() {
        // The update check's toast would lie over the header.
        larko::ToastCenter::shared().dismissAll();
        QVERIFY(dockedIcon());
        QQuickItem* close = client->shown(QStringLiteral("closeButton"));
        QVERIFY(close);
        client->layOut();
        const QPoint at = x11.position(client->window().winId()) +
                          close->mapToScene({close->width() / 2, close->height() / 2}).toPoint();
        QTimer::singleShot(0, this, [&] { clickAt(at, false); });
        QTimer::singleShot(20000, this, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!client->window().isVisible());
    }

    // "Beenden" ends the client's event loop, as main runs it, with status 0.
    void quitEndsTheClient() {
        // Qt takes the icon out of the tray when the event loop ends, as it did for the close
        // button; this run of the loop starts with it docked again.
        tray->icon().hide();
        tray->icon().show();
        QTRY_VERIFY(dockedIcon() && embeddedInHost(dockedIcon()));
        QTRY_VERIFY(iconCentre().y() > 700);
        bool chosen = false;
        QTimer::singleShot(0, this, [&] {
            choose("trayQuit");
            chosen = true;
        });
        QTimer::singleShot(20000, this, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(chosen);
    }
};

// As main starts the client: a QApplication, which the tray icon needs.
int main(int argc, char** argv) {
    prepareProcess();
    QApplication app(argc, argv);
    larko::installLogMessageHandler();
    SystemTrayTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_system_tray.moc"
