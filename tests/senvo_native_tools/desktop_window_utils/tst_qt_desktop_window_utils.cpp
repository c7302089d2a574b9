#include "desktop_window_utils/qt_desktop_window_utils.h"
#include "desktop_window_utils/scale_ratio.h"

#include "larko_utils/log/log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace senvo;

class QtDesktopWindowUtilsTest : public QObject {
    Q_OBJECT

    QtDesktopWindowUtils utils;

    static QStringList logged() { return larko::LogHistory::shared().lines(); }

    void showActive(QWindow& window) {
        window.resize(300, 200);
        window.show();
        window.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &window);
    }

private slots:
    void init() { larko::LogHistory::shared().clear(); }

    void scaleRatioFallbacks_data() {
        QTest::addColumn<double>("windowDpi");
        QTest::addColumn<double>("contextDpi");
        QTest::addColumn<QSize>("size"); // of a 450 x 600 request
        QTest::addColumn<bool>("logsFallback");
        QTest::newRow("96 DPI") << 96.0 << 0.0 << QSize(392, 523) << false;
        QTest::newRow("144 DPI") << 144.0 << 0.0 << QSize(589, 785) << false;
        QTest::newRow("window DPI first") << 120.0 << 96.0 << QSize(490, 654) << false;
        QTest::newRow("context DPI") << 0.0 << 144.0 << QSize(589, 785) << false;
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

    void withoutActiveWindowOnlyLogs_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QStringList>("lines");
        const QString none = QStringLiteral("No active window found.");
        QTest::newRow("initialize")
            << 0 << QStringList{none, "No active window found to initialize."};
        QTest::newRow("resize") << 1 << QStringList{none, "No active window found to resize."};
        QTest::newRow("floating") << 2
                                  << QStringList{"Set Floating: false", none,
                                                 "No active window found to set floating state."};
        QTest::newRow("brightness")
            << 3 << QStringList{none, "No active window found to set brightness."};
        QTest::newRow("drag") << 4 << QStringList{none, "No active window found to drag."};
        QTest::newRow("minimize") << 5 << QStringList{none, "No active window found to minimize."};
        QTest::newRow("close") << 6 << QStringList{none, "No active window found to close."};
    }
    void withoutActiveWindowOnlyLogs() {
        QFETCH(int, operation);
        QFETCH(QStringList, lines);
        // A window of this application that is not active is left alone too.
        QWindow inactive;
        inactive.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inactive));
        QVERIFY(!QGuiApplication::focusWindow());
        const auto flags = inactive.flags();
        const auto size = inactive.size();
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
        }
        QCOMPARE(logged(), lines);
        QCOMPARE(inactive.flags(), flags);
        QCOMPARE(inactive.size(), size);
        QVERIFY(inactive.isVisible());
        QCOMPARE(inactive.windowState(), Qt::WindowNoState);
    }

    void actOnTheActiveWindow() {
        QWindow window;
        showActive(window);

        utils.initialize();
        QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));

        utils.setWindowFloating(true);
        QVERIFY(window.flags().testFlag(Qt::WindowStaysOnTopHint));
        utils.setWindowFloating(false);
        QVERIFY(!window.flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(logged().mid(0, 2), (QStringList{"Set Floating: true", "Set Floating: false"}));

        // The size follows the DPI Qt reports for the screen (96 under Xvfb: 392 x 523).
        const double dpi = window.screen()->logicalDotsPerInchX() * window.devicePixelRatio();
        utils.resize(450, 600);
        const QSize expected(int(std::trunc(450 * dpi / 110) / window.devicePixelRatio()),
                             int(std::trunc(600 * dpi / 110) / window.devicePixelRatio()));
        QTRY_COMPARE(window.size(), expected);

        utils.setBrightness(larko::Brightness::dark);
        QVERIFY(logged().last().endsWith(": dark"));
    }

    void minimizeAndClose() {
        QWindow window;
        showActive(window);
        utils.minimize();
        QCOMPARE(window.windowState(), Qt::WindowMinimized);

        QWindow other;
        showActive(other);
        utils.close();
        QTRY_VERIFY(!other.isVisible());
    }
};

QTEST_MAIN(QtDesktopWindowUtilsTest)
#include "tst_qt_desktop_window_utils.moc"
