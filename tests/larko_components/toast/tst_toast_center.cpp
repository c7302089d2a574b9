/*
 * Tests the toast model and the runner without a user interface. ToastBuilder adds toasts to the
 * shared ToastCenter, and the tests read them back through its model roles. Countdowns begin only
 * when startCountdown is called, so the helper showAllOnScreen stands in for the overlay. The
 * runner tests await a small coroutine that succeeds or throws and then look at the toast it left
 * behind. Since the centre is shared, it is emptied before each test.
 */
#include "larko_components/toast/toast_builder.h"
#include "larko_components/toast/toast_runner.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <stdexcept>

using namespace larko;
using namespace std::chrono_literals;

namespace {

struct ShownToast {
    QString title;
    // Kept as a QVariant so that a missing subtitle can be told from an empty one.
    QVariant subtitle;
    ToastType type;
    // Zero means that the toast does not close by itself.
    int autoCloseMs;
};

// Copies one row out of the model. The row must exist, and rows move up when an earlier toast
// closes.
ShownToast toastAt(int row) {
    auto& c = ToastCenter::shared();
    const auto index = c.index(row);
    return {c.data(index, ToastCenter::TitleRole).toString(),
            c.data(index, ToastCenter::SubtitleRole),
            c.data(index, ToastCenter::TypeRole).value<ToastType>(),
            c.data(index, ToastCenter::AutoCloseMsRole).toInt()};
}

// What the overlay does for each toast it puts on screen.
void showAllOnScreen() {
    auto& c = ToastCenter::shared();
    // Countdowns are addressed by toast id, not by row, because rows shift as toasts disappear.
    for (int row = 0; row < c.rowCount(); ++row)
        c.startCountdown(c.data(c.index(row), ToastCenter::IdRole).toInt());
}

// Suspends for 5 ms first, so the result or the exception arrives through the event loop and not
// during the call. The flag is taken by value and so stays valid across the suspension.
[[nodiscard]] QCoro::Task<int> saveLater(bool fail) {
    co_await QCoro::sleepFor(5ms);
    if (fail)
        throw std::runtime_error("preference store is read-only");
    co_return 7;
}

} // namespace

class ToastCenterTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so toasts left by one do not
    // change the counts of the next.
    void init() { ToastCenter::shared().dismissAll(); }

    void autoCloseToastGoesAfterItsTime() {
        ToastBuilder::showAutoCloseToast(QStringLiteral("Kopiert"), std::nullopt,
                                         ToastType::success, 50ms);
        ToastBuilder::showSimpleToast(QStringLiteral("Session abgelaufen"),
                                      QStringLiteral("Bitte neu anmelden"), ToastType::warning);
        QCOMPARE(ToastCenter::shared().count(), 2);
        showAllOnScreen();
        // Read before the event loop runs again, while the 50 ms toast is still in row 0.
        const auto first = toastAt(0);
        QCOMPARE(first.autoCloseMs, 50);
        QVERIFY(first.subtitle.isNull()); // no empty second line
        QTRY_COMPARE(ToastCenter::shared().count(), 1);
        // The timed toast has gone, so the simple one has moved from row 1 to row 0.
        const auto simple = toastAt(0);
        QCOMPARE(simple.title, QStringLiteral("Session abgelaufen"));
        QCOMPARE(simple.autoCloseMs, 0);
        // Waits twice the first toast's time to show that the simple toast has no countdown,
        // although startCountdown was called for it too.
        QTest::qWait(100);
        QCOMPARE(ToastCenter::shared().count(), 1); // stays until dismissed
        ToastCenter::shared().dismiss(ToastCenter::shared()
                                          .data(ToastCenter::shared().index(0), ToastCenter::IdRole)
                                          .toInt());
        QCOMPARE(ToastCenter::shared().count(), 0);
    }

    void eachToastClosesOnItsOwn() {
        ToastBuilder::showAutoCloseToast(QStringLiteral("long"), std::nullopt, ToastType::info,
                                         5000ms);
        ToastBuilder::showAutoCloseToast(QStringLiteral("short"), std::nullopt, ToastType::error,
                                         20ms);
        showAllOnScreen();
        // The toast added last goes first, after 20 ms, while the 5000 ms one stays; a single
        // common timer or a strict queue would fail here.
        QTRY_COMPARE(ToastCenter::shared().count(), 1);
        QCOMPARE(toastAt(0).title, QStringLiteral("long"));
    }

    // A toast raised while no view shows toasts (during start-up, before the overlay exists)
    // keeps its whole time for when it is on screen.
    void timeRunsFromWhenTheToastIsShown() {
        ToastBuilder::showAutoCloseToast(QStringLiteral("Sitzung abgelaufen"), std::nullopt,
                                         ToastType::warning, 100ms);
        // 250 ms is well over the toast's 100 ms, so a countdown started on creation would already
        // have removed it.
        QTest::qWait(250);
        QCOMPARE(ToastCenter::shared().count(), 1);
        showAllOnScreen();
        // The upper limit of one second proves that the countdown does run once the toast is
        // shown.
        QTRY_COMPARE_WITH_TIMEOUT(ToastCenter::shared().count(), 0, 1000);
    }

    void runnerReportsOutcome_data() {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QVariant>("subtitle");
        QTest::addColumn<ToastType>("type");
        QTest::newRow("success") << false << "Einstellungen erfolgreich aktualisiert" << QVariant()
                                 << ToastType::success;
        // The text of the exception becomes the subtitle, while a success has none.
        QTest::newRow("failure") << true << "Fehler beim Aktualisieren der Einstellungen"
                                 << QVariant(QStringLiteral("preference store is read-only"))
                                 << ToastType::error;
    }
    void runnerReportsOutcome() {
        QFETCH(bool, fail);
        QFETCH(QString, title);
        QFETCH(QVariant, subtitle);
        QFETCH(ToastType, type);
        // waitFor runs the event loop until the task ends. The lambda is no coroutine itself; it
        // only passes the flag on to saveLater.
        const auto result = QCoro::waitFor(ToastRunner::runFunctionWithToast<int>(
            [fail]() -> QCoro::Task<int> { return saveLater(fail); }, 1000ms));
        // A failure is turned into an empty optional plus an error toast, so the exception does
        // not reach the caller.
        QCOMPARE(result.has_value(), !fail);
        QCOMPARE(ToastCenter::shared().count(), 1);
        const auto toast = toastAt(0);
        QCOMPARE(toast.title, title);
        QCOMPARE(toast.subtitle, subtitle);
        QCOMPARE(toast.type, type);
        QCOMPARE(toast.autoCloseMs, 1000);
    }

    // Here the operation is handed over as a task that has already been started, not as a function
    // to call. Its value 7 must still come back to the caller.
    void runnerWrapsARunningOperation() {
        const auto result =
            QCoro::waitFor(ToastRunner::runFutureWithToast(saveLater(false), 1000ms));
        QCOMPARE(result, std::optional<int>(7));
        QCOMPARE(toastAt(0).type, ToastType::success);
    }
};

QTEST_GUILESS_MAIN(ToastCenterTest)
#include "tst_toast_center.moc"
