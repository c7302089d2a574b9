/*
 * Starts coroutines that nobody awaits and checks that their exceptions reach the installed
 * uncaught-error handler, together with the origin given at launch. init() installs a handler that
 * writes "origin: message" into reports, and cleanup() removes it because it is process-wide and
 * refers to the test object.
 */
#include "larko_utils/async/detached.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

[[nodiscard]] QCoro::Task<int> failLater() {
    co_await QCoro::sleepFor(10ms);
    throw std::runtime_error("upload failed");
}

[[nodiscard]] QCoro::Task<> failAtOnce() {
    throw std::runtime_error("failed before suspending");
    // Not reached, but it makes the function a coroutine; without it the exception would leave the
    // call itself instead of being kept in the task.
    co_return;
}

// The coroutine keeps only a reference, so the caller's flag must live until the timer has fired.
[[nodiscard]] QCoro::Task<> succeedLater(bool& done) {
    co_await QCoro::sleepFor(5ms);
    done = true;
}

} // namespace

class DetachedTest : public QObject {
    Q_OBJECT

    QStringList reports;

private slots:
    void init() {
        reports.clear();
        larko::UncaughtErrors::setHandler([this](const QString& origin, std::exception_ptr e) {
            reports << origin + ": " + larko::UncaughtErrors::describe(e);
        });
    }
    void cleanup() { larko::UncaughtErrors::setHandler({}); }

    void failureAfterSuspensionIsReported() {
        larko::runDetached(failLater(), QStringLiteral("conversion"));
        // The task is still suspended in its 10 ms sleep, which needs the event loop to end.
        QVERIFY(reports.isEmpty());
        QTRY_COMPARE(reports, QStringList{"conversion: upload failed"});
    }

    void failureBeforeSuspensionIsReported() {
        larko::runDetached(failAtOnce(), QStringLiteral("start"));
        QTRY_COMPARE(reports, QStringList{"start: failed before suspending"});
    }

    void successReportsNothingAndRuns() {
        bool done = false;
        larko::runDetached(succeedLater(done), QStringLiteral("ok"));
        QTRY_VERIFY(done);
        QVERIFY(reports.isEmpty());
    }

    void throwingHandlerDoesNotEscape() {
        larko::UncaughtErrors::setHandler(
            [](const QString&, std::exception_ptr) { throw std::runtime_error("handler broke"); });
        // Passes if report() returns normally: an exception escaping it would fail the test.
        larko::UncaughtErrors::report(QStringLiteral("x"),
                                      std::make_exception_ptr(std::runtime_error("y")));
    }
};

QTEST_GUILESS_MAIN(DetachedTest)
#include "tst_detached.moc"
