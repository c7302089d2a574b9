// The window's own title bar and the signed-in page frames in the client's real window, driven
// with the pointer and the keyboard through the X server (XTest) and read back from it: a drag
// on the header moves the window, its buttons navigate, minimise and close without moving it,
// and the window background follows the settings.
#include "apps/app_look.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "signed_in_client.h"

#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <optional>

// Xlib last: its macros break Qt headers included after it.
#include "x11_pointer.h"
#include "x11_test_display.h"
#include "x11_window_observer.h"

using namespace senvo;
using senvo::testing::runTask;

namespace {

QPalette schemePalette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor("#202020") : QColor("#f0f0f0"));
    palette.setColor(QPalette::WindowText, dark ? QColor("#f0f0f0") : QColor("#202020"));
    return palette;
}

} // namespace

class WindowChromeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::SignedInClient> signedIn;
    QQuickWindow* window = nullptr;
    Window xid = 0;
    X11WindowObserver x11;
    X11TestDisplay input;
    X11Pointer pointer{input};

    AppCore& appCore() { return *signedIn->client().appCore; }
    NavigationBloc& navigation() { return *signedIn->core().navigation(); }
    QQuickItem* shown(const QString& name) { return signedIn->shown(name); }

    void changeSettings(const AppSettingsChanges& changes) { signedIn->changeSettings(changes); }

    void goTo(NavigationPage page) {
        navigation().changePage(page);
        QTRY_VERIFY(shown(page == NavigationPage::Home       ? "homePage"
                          : page == NavigationPage::History  ? "historyPage"
                          : page == NavigationPage::Settings ? "settingsPage"
                          : page == NavigationPage::Account  ? "accountPage"
                                                             : "feedbackPage"));
        layOut();
    }

    void layOut() { signedIn->layOut(); }

private slots:
    void initTestCase() {
        QVERIFY(x11.get());
        QVERIFY(input.get());
        signedIn = std::make_unique<testing::SignedInClient>();
        signedIn->start();
        window = &signedIn->window();
        QCOMPARE(window->devicePixelRatio(), 1.0); // Qt's sizes are the X server's
        xid = window->winId();
        QTRY_VERIFY(shown("homePage"));
        QTRY_VERIFY(shown("desktopHeader"));
    }

    void cleanupTestCase() { signedIn.reset(); }

    void init() {
        pointer.park();
        x11.clearRequests();
    }

    // Pressing the header where no control is and moving the pointer takes the window along;
    // the first stretch only tells a drag from a click.
    void dragOnTheHeadersEmptyMiddleMovesTheWindow() {
        goTo(NavigationPage::Home);
        QQuickItem* trailing = shown("headerTrailing");
        QVERIFY(trailing);
        const QPoint before = x11.position(xid);
        const QPoint start = pointer.onScreen(trailing, {4, trailing->height() / 2});
        QVERIFY(!shown("feedbackButton")
                     ->contains(shown("feedbackButton")
                                    ->mapFromScene(
                                        trailing->mapToScene(QPointF(4, trailing->height() / 2)))));

        pointer.moveTo(start);
        pointer.settle();
        pointer.press();
        pointer.settle();
        pointer.moveTo({start.x() + 20, start.y()}); // past the drag distance: the move starts
        pointer.settle();
        pointer.moveTo({start.x() + 60, start.y() + 30});
        pointer.settle();
        pointer.moveTo({start.x() + 100, start.y() + 70});
        pointer.settle();
        pointer.release();
        pointer.settle();
        QTRY_COMPARE(x11.position(xid), before + QPoint(80, 70));

        // After the release the pointer moves alone.
        pointer.moveTo({start.x() + 150, start.y() + 150});
        pointer.settle();
        QCOMPARE(x11.position(xid), before + QPoint(80, 70));
        QCOMPARE(navigation().page(), NavigationPage::Home);
    }

    // A press on a button that moves a little is a click on it, not a drag of the window; the
    // feedback button opens the feedback page and, on it, goes back to where the user was.
    void feedbackButtonOpensAndLeavesTheFeedbackPage_data() {
        QTest::addColumn<NavigationPage>("from");
        QTest::newRow("from home") << NavigationPage::Home;
        QTest::newRow("from history") << NavigationPage::History;
    }
    void feedbackButtonOpensAndLeavesTheFeedbackPage() {
        QFETCH(NavigationPage, from);
        goTo(from);
        const QPoint before = x11.position(xid);
        QQuickItem* feedback = shown("feedbackButton");
        QVERIFY(feedback);
        const QPoint start = pointer.onScreen(feedback, {6, 16});
        pointer.moveTo(start);
        pointer.settle();
        pointer.press();
        pointer.settle();
        pointer.moveTo({start.x() + 20, start.y() + 4});
        pointer.settle();
        pointer.release();
        QTRY_COMPARE(navigation().page(), NavigationPage::Feedback);
        QCOMPARE(x11.position(xid), before);

        QTRY_VERIFY(shown("feedbackPage"));
        layOut();
        pointer.click(pointer.onScreen(shown("feedbackButton"), {16, 16}));
        QTRY_COMPARE(navigation().page(), from);
        QCOMPARE(x11.position(xid), before);
    }

    void accountButtonOpensAndLeavesTheAccountPage() {
        goTo(NavigationPage::History);
        QQuickItem* account = shown("accountButton");
        QVERIFY(account);
        // The user's name from the backend, not the stand-in.
        QTRY_VERIFY(shown("accountName")->property("text").toString() != QStringLiteral("???"));
        QVERIFY(!shown("accountName")->property("text").toString().isEmpty());
        pointer.click(pointer.onScreen(account, {account->width() / 2, 16}));
        QTRY_COMPARE(navigation().page(), NavigationPage::Account);
        QTRY_VERIFY(shown("accountPage"));
        layOut();
        pointer.click(pointer.onScreen(shown("accountButton"), {10, 16}));
        QTRY_COMPARE(navigation().page(), NavigationPage::History);
    }

    // The settings button and the logo, reached with Tab and pressed with Space or Enter.
    void headerButtonsWorkFromTheKeyboard() {
        goTo(NavigationPage::Home);
        window->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
        QQuickItem* settingsButton = shown("settingsButton");
        QVERIFY(settingsButton);
        // Screen readers get the tooltip's text as the name of a button.
        for (const auto& [name, text] :
             {std::pair{"settingsButton", "Einstellungen"}, std::pair{"minimizeButton", "Minimize"},
              std::pair{"closeButton", "Close"}, std::pair{"feedbackButton", "Feedback"},
              std::pair{"accountButton", "Account"}, std::pair{"logoButton", "Zur Startseite"}}) {
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(shown(QLatin1String(name)));
            QVERIFY2(accessible, name);
            QCOMPARE(accessible->role(), QAccessible::Button);
            QCOMPARE(accessible->text(QAccessible::Name), QLatin1String(text));
        }
        for (int i = 0; i < 10 && !settingsButton->hasActiveFocus(); ++i) {
            input.tap(XK_Tab);
            pointer.settle();
        }
        QVERIFY(settingsButton->hasActiveFocus());
        input.tap(XK_space);
        QTRY_COMPARE(navigation().page(), NavigationPage::Settings);

        QTRY_VERIFY(shown("settingsPage"));
        QQuickItem* logo = shown("logoButton");
        // Past the settings page's tiles, round to the logo.
        for (int i = 0; i < 40 && !logo->hasActiveFocus(); ++i) {
            input.tap(XK_Tab);
            pointer.settle();
        }
        QVERIFY(logo->hasActiveFocus());
        input.tap(XK_Return);
        QTRY_COMPARE(navigation().page(), NavigationPage::Home);
    }

    // The signed-in logo leads home and says so; a header without a logo action shows no
    // tooltip on its logo and a click on it does nothing.
    void logoWithoutActionHasNoTooltipAndIgnoresClicks() {
        goTo(NavigationPage::Settings);
        QQuickItem* logo = shown("logoButton");
        QVERIFY(logo);
        pointer.moveTo(pointer.onScreen(logo, {10, 16}));
        auto* logoTooltip = logo->findChild<QObject*>("headerTooltip");
        QVERIFY(logoTooltip);
        QTRY_VERIFY(logoTooltip->property("visible").toBool());
        QCOMPARE(logoTooltip->property("text").toString(), QStringLiteral("Zur Startseite"));
        pointer.park();

        QQmlComponent component(&signedIn->engine());
        component.setData("import QtQuick\nimport Senvo.App\n"
                          "DesktopHeader { objectName: \"bareHeader\"; width: 450; y: 300 }",
                          QUrl(QStringLiteral("qrc:/tst_window_chrome/BareHeader.qml")));
        std::unique_ptr<QObject> bare(component.createWithInitialProperties(
            {{"windowActions", QVariant::fromValue(appCore().windowActions())}}));
        QVERIFY2(bare, qPrintable(component.errorString()));
        auto* bareHeader = qobject_cast<QQuickItem*>(bare.get());
        bareHeader->setParentItem(window->contentItem());
        bareHeader->setZ(100);
        QQuickItem* bareLogo =
            testing::shownItems(bareHeader, QStringLiteral("logoButton")).value(0);
        QVERIFY(bareLogo);
        QVERIFY(!bareLogo->property("activeFocusOnTab").toBool());
        const QPoint onLogo = pointer.onScreen(bareLogo, {10, 16});
        pointer.moveTo(onLogo);
        QTest::qWait(600); // well past the tooltip delay
        auto* tooltip = bareLogo->findChild<QObject*>("headerTooltip");
        QVERIFY(tooltip);
        QVERIFY(!tooltip->property("visible").toBool());
        QCOMPARE(tooltip->property("text").toString(), QString());
        const QPoint before = x11.position(xid);
        pointer.click(onLogo);
        QCOMPARE(navigation().page(), NavigationPage::Settings);
        QCOMPARE(x11.position(xid), before);
    }

    // The background as the X server shows it: opaque black or white where the settings turn
    // translucency off, and opaque, with one log line, where the desktop has no compositor.
    void windowBackgroundFollowsTheSettings() {
        goTo(NavigationPage::Home);
        const QPoint spot(10, 300); // the empty body of the home page
        const auto pixel = [&] { return window->grabWindow().pixelColor(spot); };

        changeSettings({.themeMode = AppThemeMode::system, .translucent = false});
        QGuiApplication::setPalette(schemePalette(true));
        QTRY_COMPARE(pixel(), QColor(Qt::black));
        QGuiApplication::setPalette(schemePalette(false));
        QTRY_COMPARE(pixel(), QColor(Qt::white));
        changeSettings({.themeMode = AppThemeMode::dark});
        QTRY_COMPARE(pixel(), QColor(Qt::black));

        // No compositing manager on this X server: asking for translucency keeps it opaque.
        const QString fallback = QStringLiteral(
            "No compositing window manager is running, so the window background is opaque "
            "instead of translucent.");
        changeSettings({.translucent = true});
        changeSettings({.translucent = false});
        changeSettings({.translucent = true});
        QVERIFY(!appCore().look->translucent());
        QCOMPARE(pixel(), QColor(Qt::black));
        QCOMPARE(larko::LogHistory::shared().lines().count(fallback), 1);
    }

    // Pictures of the signed-in header in both themes, for a person to judge.
    void screenshotsOfTheHeader() {
        QDir().mkpath(QStringLiteral(SENVO_ARTIFACTS_DIR));
        goTo(NavigationPage::Settings);
        for (const auto& [mode, name] :
             {std::pair{AppThemeMode::light, "light"}, std::pair{AppThemeMode::dark, "dark"}}) {
            signedIn->setTheme(mode);
            QTest::qWait(200);
            const QImage image = window->grabWindow();
            // The buttons' grey follows the theme: light on the white band, dark on the dark one.
            QQuickItem* minimize = shown("minimizeButton");
            const QColor button = image.pixelColor(minimize->mapToScene(QPointF(3, 16)).toPoint());
            if (mode == AppThemeMode::dark)
                QVERIFY2(button.lightness() > 40 && button.lightness() < 90,
                         qPrintable(button.name()));
            else
                QVERIFY2(button.lightness() > 200 && button.lightness() < 250,
                         qPrintable(button.name()));
            QVERIFY(image.save(
                QStringLiteral(SENVO_ARTIFACTS_DIR "/header-%1.png").arg(QLatin1String(name))));
        }
    }

    // Last: the window goes.
    void minimiseAndCloseActOnTheWindow() {
        goTo(NavigationPage::Home);
        const QPoint before = x11.position(xid);
        pointer.click(pointer.onScreen(shown("minimizeButton"), {16, 16}));
        QTRY_VERIFY(x11.iconifyRequested(xid));
        QCOMPARE(x11.position(xid), before);
        // Without a window manager nothing iconifies it, so the close button is still there.
        pointer.click(pointer.onScreen(shown("closeButton"), {16, 16}));
        QTRY_VERIFY(!x11.exists(xid));
        QVERIFY(!larko::LogHistory::shared().lines().contains("No active window found."));
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    WindowChromeTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_chrome.moc"
