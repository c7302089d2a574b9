// The window operations act on the window they were built with, as the X server sees it, while
// another application or another window of this one holds the input focus; without that window
// they only log.
#include "desktop_window_utils/qt_desktop_window_utils.h"
#include "desktop_window_utils/scale_ratio.h"

#include "larko_utils/log/log.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_window_observer.h"

using namespace senvo;

namespace {

// Maps the operation numbers in the rows of withoutTheirWindowOnlyLog_data to calls, so both lists
// must change together. An unknown number calls nothing, and its row would then fail for want of
// log lines.
void run(DesktopWindowUtils& utils, int operation) {
    switch (operation) {
    case 0:
        utils.initialize();
        break;
    case 1:
        utils.resize(450, 600);
        break;
    case 2:
        utils.setWindowFloating(false);
        break;
    case 3:
        utils.setBrightness(larko::Brightness::dark);
        break;
    case 4:
        utils.enableWindowDrag();
        break;
    case 5:
        utils.minimize();
        break;
    case 6:
        utils.close();
        break;
    case 7:
        utils.bringToFront();
        break;
    }
}

// A logical size as the operations make it on the window's screen, in the X server's pixels.
QSize deviceSize(const QWindow& window, double width, double height) {
    // Multiplying by the pixel ratio turns Qt's logical DPI into the X server's. At 96 DPI, 450 x
    // 600 becomes 392.7 x 523.6 and is cut to 392 x 523; rounding instead would miss the size that
    // the operations produce.
    const double dpi = window.screen()->logicalDotsPerInchX() * window.devicePixelRatio();
    return QSize(int(std::trunc(width * dpi / 110)), int(std::trunc(height * dpi / 110)));
}

// The size is set before showing, so the window appears with it. A false result means the window
// was not exposed in time, and callers must check it before asking the X server about the window.
bool showExposed(QWindow& window, QSize size) {
    window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

// The observer and the helper process last for the whole run, while windows and the utils under
// test are made afresh in each test. Results are read from three sides: Qt's own state, the X
// server through x11, and the process-wide log.
class QtDesktopWindowUtilsTest : public QObject {
    Q_OBJECT

    X11WindowObserver x11;
    // Created in initTestCase, once the display it is given is known to be open, and released in
    // cleanupTestCase while that display still exists.
    std::unique_ptr<testing::PasteTargetProcess> target;

    static QStringList logged() { return larko::LogHistory::shared().lines(); }

private slots:
    void initTestCase() {
        QVERIFY(x11.get());
        target = std::make_unique<testing::PasteTargetProcess>(x11.get());
        target->start();
        // The helper is a separate process and needs time to start and take the focus, hence the
        // longer limit of 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(target->isFocused(), 10000);
    }
    void cleanupTestCase() { target.reset(); }
    // Runs before each data row, so a log line or an iconify request left by one row cannot
    // satisfy the checks of the next.
    void init() {
        larko::LogHistory::shared().clear();
        x11.clearRequests();
    }

    void scaleRatioFallbacks_data() {
        QTest::addColumn<double>("windowDpi");
        QTest::addColumn<double>("contextDpi");
        QTest::addColumn<QSize>("size"); // of a 450 x 600 request
        QTest::addColumn<bool>("logsFallback");
        QTest::newRow("96 DPI") << 96.0 << 0.0 << QSize(392, 523) << false;
        QTest::newRow("144 DPI") << 144.0 << 0.0 << QSize(589, 785) << false;
        // Both sources answer here. 450 * 120 / 110 is 490.9, cut to 490; had the context's 96 DPI
        // won, the width would be 392.
        QTest::newRow("window DPI first") << 120.0 << 96.0 << QSize(490, 654) << false;
        QTest::newRow("context DPI") << 0.0 << 144.0 << QSize(589, 785) << false;
        // A DPI of zero counts as unknown. With both unknown the ratio is 1.2, giving 450 * 1.2 =
        // 540 and 600 * 1.2 = 720, and the fallback is logged.
        QTest::newRow("neither") << 0.0 << 0.0 << QSize(540, 720) << true;
    }
    void scaleRatioFallbacks() {
        QFETCH(double, windowDpi);
        QFETCH(double, contextDpi);
        QFETCH(QSize, size);
        QFETCH(bool, logsFallback);
        QStringList lines;
        const double ratio =
            windowScaleRatio([&] { return windowDpi; }, [&] { return contextDpi; },
                             [&](const std::string& l) { lines << QString::fromStdString(l); });
        QCOMPARE(QSize(scaledLength(450, ratio), scaledLength(600, ratio)), size);
        QCOMPARE(lines, logsFallback ? QStringList{"Failed to get DPI, defaulting to 1.2"}
                                     : QStringList{});
    }

    void actOnTheirWindowWithoutTheFocus_data() {
        QTest::addColumn<bool>("otherApplication");
        QTest::newRow("another application focused") << true;
        QTest::newRow("another window of the client focused") << false;
    }
    void actOnTheirWindowWithoutTheFocus() {
        QFETCH(bool, otherApplication);
        QWindow window;
        QWindow other;
        QVERIFY(showExposed(window, {300, 200}));
        QVERIFY(showExposed(other, {200, 100}));
        if (otherApplication) {
            target->focus();
            // Qt reports no focus window once the focus has left this application, which shows
            // that the switch to the other process has reached Qt.
            QTRY_VERIFY(!QGuiApplication::focusWindow());
        } else {
            other.requestActivate();
            QTRY_COMPARE(QGuiApplication::focusWindow(), &other);
        }
        // Taken after the focus has settled, as the reference for the comparison at the end.
        const Window focus = x11.inputFocus();
        // Both ids are read while the windows exist. After close() the native window is gone, and
        // calling winId() then would create a new one instead of returning the old id.
        const Window xid = window.winId();
        const Window otherXid = other.winId();
        QCOMPARE(window.devicePixelRatio(), 1.0); // Qt's sizes are the X server's
        QtDesktopWindowUtils utils(&window);

        // Confirms the starting state; without it, the missing decorations after initialize()
        // would prove nothing.
        QVERIFY(x11.wantsDecorations(xid));
        utils.initialize();
        // Changes reach the X server and the window manager asynchronously, so the expected change
        // is polled for. The other window is checked after that, when a misdirected request would
        // have had time to show.
        QTRY_VERIFY(!x11.wantsDecorations(xid));
        QVERIFY(x11.wantsDecorations(otherXid));

        utils.setWindowFloating(true);
        QTRY_VERIFY(x11.netWmState(xid).contains("_NET_WM_STATE_ABOVE"));
        QVERIFY(!x11.netWmState(otherXid).contains("_NET_WM_STATE_ABOVE"));
        utils.setWindowFloating(false);
        QTRY_VERIFY(!x11.netWmState(xid).contains("_NET_WM_STATE_ABOVE"));

        // 392 x 523 at the 96 DPI of the test's Xvfb.
        utils.resize(450, 600);
        // The expected size comes from the window's own screen, so the check also holds at another
        // DPI than the one named above.
        QTRY_COMPARE(x11.size(xid), deviceSize(window, 450, 600));
        QCOMPARE(x11.size(otherXid), QSize(200, 100));

        utils.setBrightness(larko::Brightness::dark);
        utils.enableWindowDrag();

        utils.minimize();
        // Looks for the request to iconify, not for its outcome, so it does not depend on how the
        // window manager responds.
        QTRY_VERIFY(x11.iconifyRequested(xid));
        QVERIFY(!x11.iconifyRequested(otherXid));
        QCOMPARE(window.windowState(), Qt::WindowMinimized);

        utils.close();
        // Closing must destroy the native window, not just hide it.
        QTRY_VERIFY(!x11.exists(xid));
        QVERIFY(x11.exists(otherXid));

        // None of it took the focus from where the user left it.
        QCOMPARE(x11.inputFocus(), focus);
        // The operations log this line when they find no window, so its absence shows that each of
        // them reached the one it was built with.
        QVERIFY(!logged().contains("No active window found."));
        QCOMPARE(logged().filter("Set Floating"),
                 (QStringList{"Set Floating: true", "Set Floating: false"}));
        QVERIFY(logged().contains(
            "The window frame brightness is the window manager's on this platform: dark"));
    }

    // Another application has the focus and a window covers the client's: minimised or hidden,
    // the client's window comes back on top with the focus.
    void bringToFrontShowsRaisesAndFocuses_data() {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("minimised") << false;
        QTest::newRow("hidden") << true;
    }
    void bringToFrontShowsRaisesAndFocuses() {
        QFETCH(bool, hidden);
        QWindow window;
        QWindow cover;
        QVERIFY(showExposed(window, {300, 200}));
        QVERIFY(showExposed(cover, {400, 300}));
        const Window xid = window.winId();
        // The cover has to lie on top first, or the later check that the window was raised could
        // pass without any raising.
        QTRY_VERIFY(x11.stackedAbove(cover.winId(), xid));
        QtDesktopWindowUtils utils(&window);
        // The two ways out of sight differ: a hidden window has to be shown again, a minimised one
        // has to lose its minimised state.
        if (hidden) {
            window.hide();
            QTRY_VERIFY(!x11.viewable(xid));
        } else {
            utils.minimize();
            QCOMPARE(window.windowState(), Qt::WindowMinimized);
        }
        target->focus();
        // The focus must have left the window, so that having it at the end is the work of
        // bringToFront().
        QTRY_VERIFY(x11.inputFocus() != xid);

        utils.bringToFront();
        QTRY_VERIFY(x11.viewable(xid));
        QTRY_VERIFY(x11.stackedAbove(xid, cover.winId()));
        // The X server's focus and Qt's view of it are updated separately, so each is waited for.
        QTRY_COMPARE(x11.inputFocus(), xid);
        QTRY_COMPARE(QGuiApplication::focusWindow(), &window);
        QCOMPARE(window.windowState(), Qt::WindowNoState);
        QVERIFY(!logged().contains("No active window found."));
    }

    void withoutTheirWindowOnlyLog_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QStringList>("lines");
        const QString none = QStringLiteral("No active window found.");
        QTest::newRow("initialize")
            << 0 << QStringList{none, "No active window found to initialize."};
        QTest::newRow("resize") << 1 << QStringList{none, "No active window found to resize."};
        // This operation logs the requested value before it looks for a window, so its line comes
        // ahead of the common one. The lists are compared whole, order included.
        QTest::newRow("floating") << 2
                                  << QStringList{"Set Floating: false", none,
                                                 "No active window found to set floating state."};
        QTest::newRow("brightness")
            << 3 << QStringList{none, "No active window found to set brightness."};
        QTest::newRow("drag") << 4 << QStringList{none, "No active window found to drag."};
        QTest::newRow("minimize") << 5 << QStringList{none, "No active window found to minimize."};
        QTest::newRow("close") << 6 << QStringList{none, "No active window found to close."};
        QTest::newRow("bring to front")
            << 7 << QStringList{none, "No active window found to bring to the front."};
    }
    void withoutTheirWindowOnlyLog() {
        QFETCH(int, operation);
        QFETCH(QStringList, lines);
        // A window of this application that is shown and focused is left alone too.
        QWindow bystander;
        QVERIFY(showExposed(bystander, {300, 200}));
        bystander.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &bystander);
        // Floating and frameless are window flags in Qt, so an operation that strayed to the
        // focused window would show up here.
        const auto flags = bystander.flags();

        QWindow neverShown;
        auto deleted = std::make_unique<QWindow>();
        QVERIFY(showExposed(*deleted, {300, 200}));
        QWindow closed;
        QVERIFY(showExposed(closed, {300, 200}));

        // Four ways of having no window: none given, one without a native window yet, one deleted
        // later and one closed later. The utils are built while the last two windows still exist,
        // so the loss has to be noticed at the time of the call.
        QtDesktopWindowUtils withNone(nullptr);
        QtDesktopWindowUtils notCreated(&neverShown);
        QtDesktopWindowUtils afterDelete(deleted.get());
        QtDesktopWindowUtils afterClose(&closed);
        // From here on the pointer given to afterDelete refers to a destroyed object, which its
        // operations must not touch.
        deleted.reset();
        const Window closedXid = closed.winId();
        closed.close();
        QTRY_VERIFY(!x11.exists(closedXid));

        for (auto* utils : {&withNone, &notCreated, &afterDelete, &afterClose}) {
            // Cleared for each instance, so the lines compared belong to a single call.
            larko::LogHistory::shared().clear();
            run(*utils, operation);
            QCOMPARE(logged(), lines);
        }
        // Nothing was brought (back) into existence, and the focused window kept its state.
        QVERIFY(!neverShown.handle());
        QVERIFY(!closed.handle());
        QVERIFY(!closed.isVisible());
        QCOMPARE(bystander.flags(), flags);
        QCOMPARE(bystander.size(), QSize(300, 200));
        QVERIFY(bystander.isVisible());
        QCOMPARE(bystander.windowState(), Qt::WindowNoState);
    }
};

QTEST_MAIN(QtDesktopWindowUtilsTest)
#include "tst_qt_desktop_window_utils.moc"
