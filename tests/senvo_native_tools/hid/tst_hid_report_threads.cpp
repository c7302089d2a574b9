#include "hid/hid_report_threads.h"

#include <QTest>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace senvo;

namespace {

// An interface whose reads block until the test answers them, like a device that is quiet. Its
// state lives as long as the reading thread that uses it.
class GatedInterface {
public:
    HidInterfaceIo io() {
        return {[state = state_](unsigned char* buffer, std::size_t size, int) {
                    return state->read(buffer, size);
                },
                [] { return QStringLiteral("device gone"); },
                [state = state_] {
                    const std::lock_guard lock(state->mutex);
                    state->closed = true;
                }};
    }
    // Ends the read under way (or the next one) with `result`: a report of that size, 0 for
    // none, negative for a failure.
    void answer(int result) {
        const std::lock_guard lock(state_->mutex);
        state_->answers.push_back(result);
        state_->changed.notify_all();
    }
    // How many reads have started.
    int reads() const {
        const std::lock_guard lock(state_->mutex);
        return state_->reads;
    }
    // Whether a read is blocked now.
    bool reading() const {
        const std::lock_guard lock(state_->mutex);
        return state_->reading;
    }
    bool closed() const {
        const std::lock_guard lock(state_->mutex);
        return state_->closed;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<int> answers;
        int reads = 0;
        bool reading = false;
        bool closed = false;

        int read(unsigned char* buffer, std::size_t size) {
            std::unique_lock lock(mutex);
            ++reads;
            reading = true;
            changed.wait(lock, [this] { return !answers.empty(); });
            reading = false;
            const int result = answers.front();
            answers.pop_front();
            for (int i = 0; i < result && std::size_t(i) < size; ++i)
                buffer[i] = static_cast<unsigned char>(i + 1);
            return result;
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

class HidReportThreadsTest : public QObject {
    Q_OBJECT

private slots:
    // Stopping while a read blocks returns at once; the thread ends on its own once the read
    // comes back, closes its interface and delivers nothing more.
    void stopDoesNotWaitForTheRead() {
        GatedInterface device;
        QList<QByteArray> reports;
        bool onUiThread = true;
        auto threads = HidReportThreads::start(
            {device.io()}, this,
            [&](const QByteArray& r) {
                reports << r;
                onUiThread = onUiThread && QThread::currentThread() == thread();
            },
            [](const QString&) { QFAIL("no error expected"); });
        QTRY_COMPARE(device.reads(), 1);
        device.answer(3);
        QTRY_COMPARE(reports, QList<QByteArray>{QByteArray("\x01\x02\x03")});
        QVERIFY(onUiThread);

        QTRY_COMPARE(device.reads(), 2);
        threads->stop(); // the read is still blocked: joining it here would never return
        QVERIFY(device.reading());
        QVERIFY(!device.closed());

        device.answer(2); // a report that arrives after the stop
        QTRY_VERIFY(device.closed());
        QCoreApplication::processEvents();
        QCOMPARE(reports.size(), 1);
    }

    // The first failure ends every interface of the device and is reported once.
    void firstErrorStopsEveryInterface() {
        GatedInterface first, second;
        QStringList errors;
        int reports = 0;
        auto threads = HidReportThreads::start(
            {first.io(), second.io()}, this, [&](const QByteArray&) { ++reports; },
            [&](const QString& e) { errors << e; });
        QTRY_VERIFY(first.reads() == 1 && second.reads() == 1);
        first.answer(-1);
        QTRY_COMPARE(errors, QStringList{"device gone"});
        QVERIFY(threads->stopped());
        QTRY_VERIFY(first.closed());
        second.answer(4);
        QTRY_VERIFY(second.closed());
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
        QCOMPARE(errors.size(), 1);
    }

    // The listener and its receiver are gone (sign-out) while reports are on their way and a read
    // still blocks: nothing reaches them, and the thread touches nothing freed.
    void receiverGoneWhileReportsAreUnderWay() {
        GatedInterface device;
        int reports = 0;
        auto receiver = std::make_unique<QObject>();
        auto threads = HidReportThreads::start(
            {device.io()}, receiver.get(), [&](const QByteArray&) { ++reports; },
            [](const QString&) {});
        QTRY_COMPARE(device.reads(), 1);
        device.answer(5); // posted to the receiver, not yet delivered
        for (int waited = 0; device.reads() < 2 && waited < 5000; ++waited)
            QThread::msleep(1); // without the event loop, which would deliver the report
        QCOMPARE(device.reads(), 2);
        threads->stop();
        threads.reset();
        receiver.reset();
        device.answer(6);
        QTRY_VERIFY(device.closed());
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
    }
};

QTEST_GUILESS_MAIN(HidReportThreadsTest)
#include "tst_hid_report_threads.moc"
