/*
 * Drives a DictationController over a fake platform recorder and a hand-moved clock, checking when
 * it publishes the recording state, what its stopwatch measures and which configuration reaches
 * the platform. The controller gets a SenvoAudioRecorder whose factory builds the fakes; these
 * record their calls in a shared log, and a test can make them fail or hold a start or stop half
 * way. Time passes only when a test adds to the clock, so elapsed times are compared exactly.
 */
#include "audio_recorder/dictation_controller.h"

#include "audio_test_support.h"
#include "fake_platform_audio_recorder.h"
#include "fakes/manual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using senvo::test::runTask;

class DictationControllerTest : public QObject {
    Q_OBJECT

    senvo::test::FakeLog log;
    // Not owned: the factory hands the fake itself to the recorder, so this pointer is valid only
    // while that recorder keeps it.
    senvo::test::FakePlatformAudioRecorder* platform = nullptr; // the newest fake
    std::shared_ptr<senvo::ManualClock> clock;
    std::unique_ptr<senvo::DictationController> controller;
    // Values in order of arrival, beginning with the false that the controller delivers on
    // subscribing, before any start.
    QList<bool> published;
    larko::Subscription subscription;

    const senvo::AudioInputDevice headset{"alsa_input.usb-headset", "USB Headset"};

    [[nodiscard]] QCoro::Task<> start() {
        return controller->startRecording("/recordings/a.flac", senvo::AudioEncoder::flac, headset);
    }

private slots:
    // The log is cleared before the controller is created, because creation already builds the
    // first fake. Tests rely on that when they set platform->holdStart or startError before
    // starting.
    void init() {
        log = {};
        clock = std::make_shared<senvo::ManualClock>();
        controller = senvo::DictationController::create(
            std::make_unique<senvo::SenvoAudioRecorder>([this] {
                auto fake = std::make_unique<senvo::test::FakePlatformAudioRecorder>(log);
                platform = fake.get();
                return fake;
            }),
            clock);
        published.clear();
        subscription = controller->isRecording().listen([this](bool value) { published << value; });
    }
    // Cancelling before the controller goes away keeps values sent during its teardown out of
    // published.
    void cleanup() {
        subscription.cancel();
        controller.reset();
    }

    void startAndPreWarmUseTheRecordingConfiguration() {
        runTask(start());
        // Both calls must yield an equal RecordConfig, so that a source warmed up beforehand
        // matches what start asks for.
        runTask(controller->recorder().preWarm(headset));
        senvo::RecordConfig expected;
        expected.encoder = senvo::AudioEncoder::flac;
        expected.sampleRate = 16000;
        expected.numChannels = 1;
        expected.bitRate = 128000;
        expected.device = headset;
        expected.autoGain = expected.echoCancel = expected.noiseSuppress = false;
        QCOMPARE(log.starts.size(), std::size_t(1));
        QVERIFY(log.starts[0] == expected);
        QCOMPARE(log.preWarms.size(), std::size_t(1));
        QVERIFY(log.preWarms[0] == expected);
    }

    void recordingIsPublishedOnlyOnceThePlatformRuns() {
        platform->holdStart = true;
        // The task runs up to the held platform start without being awaited, which lets the checks
        // below see the state in between. The 40 ms spent here must not count: elapsed is 0 once
        // the start completes, then 260 ms after the next step.
        auto starting = start();
        clock->time += 40ms; // the platform takes its time to start
        QCOMPARE(published, QList<bool>{false});
        QVERIFY(!controller->stopwatch().isRunning());

        // Releases the held start; waiting for the task before this signal would never finish.
        emit platform->proceed();
        runTask(std::move(starting));
        QCOMPARE(published, (QList<bool>{false, true}));
        QCOMPARE(controller->stopwatch().elapsed(), 0us);
        clock->time += 260ms;
        QCOMPARE(controller->stopwatch().elapsedMilliseconds(), 260);
    }

    // The platform's error reaches the caller with its text unchanged, and published keeps just
    // its initial false, with no brief true in between.
    void failedStartNeverShowsRecording() {
        platform->startError = "Cannot open the microphone";
        try {
            runTask(start());
            QFAIL("the start did not fail");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("Cannot open the microphone"));
        }
        QCOMPARE(published, QList<bool>{false});
        QVERIFY(!controller->stopwatch().isRunning());
    }

    void stopPublishesFalseBeforeThePlatformStopCompletes() {
        runTask(start());
        clock->time += 300ms;
        platform->holdStop = true;
        auto stopping = controller->stopRecording();
        QCOMPARE(published, (QList<bool>{false, true, false}));
        // If the stopwatch ran until the platform finished, it would read 1300 ms here instead of
        // 300.
        clock->time += 1s; // the stop takes a while; the recording's time is already fixed
        QCOMPARE(controller->stopwatch().elapsed(), 300ms);

        emit platform->proceed();
        QCOMPARE(runTask(std::move(stopping)), std::optional<QString>("/recordings/a.flac"));
        QCOMPARE(controller->stopwatch().elapsed(), 300ms);
        // The measured time outlives the stop and goes back to zero only on clear.
        controller->clear();
        QCOMPARE(controller->stopwatch().elapsed(), 0us);
        QCOMPARE(published.back(), false);
    }

    // The dictation's thresholds compare whole milliseconds, rounded toward zero.
    void elapsedMillisecondsRoundTowardZero_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<qint64>("millis");
        // 149,999 µs / 1000 gives 149, where rounding to nearest would give 150 and cross the
        // threshold too early.
        QTest::newRow("just under the single-key window") << qint64(149'999) << qint64(149);
        QTest::newRow("at the single-key window") << qint64(150'000) << qint64(150);
        QTest::newRow("just under the shortest recording") << qint64(249'999) << qint64(249);
        QTest::newRow("at the shortest recording") << qint64(250'000) << qint64(250);
    }
    void elapsedMillisecondsRoundTowardZero() {
        QFETCH(qint64, micros);
        QFETCH(qint64, millis);
        runTask(start());
        clock->time += std::chrono::microseconds(micros);
        QCOMPARE(controller->stopwatch().elapsedMilliseconds(), millis);
    }

    void nextStartMeasuresFromZero() {
        runTask(start());
        clock->time += 500ms;
        QVERIFY(runTask(controller->stopRecording()).has_value());
        // No clear comes between the two recordings, so the start itself has to drop the earlier
        // 500 ms.
        runTask(start());
        QCOMPARE(controller->stopwatch().elapsed(), 0us);
    }

    void resetRecorderStartsOverOnAFreshPlatformRecorder() {
        runTask(start());
        clock->time += 100ms;
        // Kept only to compare addresses; the reset disposes of this fake, so it must not be used
        // afterwards.
        auto* first = platform;
        controller->resetRecorder();
        QCOMPARE(published.back(), false);
        QCOMPARE(controller->stopwatch().elapsed(), 0us);
        QVERIFY(!controller->stopwatch().isRunning());
        // The state and stopwatch are reset at once, but the replacement fake may appear later, so
        // this check waits for it on the event loop.
        QTRY_COMPARE(log.created, 2);
        QCOMPARE(log.disposed, 1);
        QVERIFY(platform != first);
        runTask(start());
        QCOMPARE(published.back(), true);
    }

    void recordingBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.flac");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("fLaC audio bytes");
        file.close();
        QCOMPARE(runTask(controller->getRecordingBytes(path)), QByteArray("fLaC audio bytes"));

        // The second path is a directory: it exists, yet is not a file and must give the same
        // error.
        for (const QString& missing : {dir.filePath("gone.flac"), dir.path()}) {
            try {
                runTask(controller->getRecordingBytes(missing));
                QFAIL("read a file that does not exist");
            } catch (const std::runtime_error& e) {
                QCOMPARE(QString::fromUtf8(e.what()),
                         "Recording file does not exist at " + missing);
            }
        }
    }
};

QTEST_GUILESS_MAIN(DictationControllerTest)
#include "tst_dictation_controller.moc"
