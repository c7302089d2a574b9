// The audio server dies in the middle of a recording (run through run-with.sh --pulse; the test
// kills that private daemon, so it has an executable of its own).
#include "audio_recorder/qt_audio_recorder.h"
#include "audio_recorder/senvo_audio_recorder.h"

#include "audio_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;
using senvo::test::runTask;

class AudioServerLossTest : public QObject {
    Q_OBJECT

private slots:
    void killedServerEndsTheRecordingWithWhatWasCaptured() {
        QTemporaryDir dir;
        const QString file = dir.filePath("partial.flac");
        senvo::SenvoAudioRecorder recorder(senvo::qtAudioRecorderFactory());
        int readings = 0;
        QString streamError;
        auto subscription =
            recorder.streamAmplitude(75ms).listen([&](const senvo::Amplitude&) { ++readings; },
                                                  [&](std::exception_ptr e) {
                                                      try {
                                                          std::rethrow_exception(e);
                                                      } catch (const std::exception& error) {
                                                          streamError =
                                                              QString::fromUtf8(error.what());
                                                      }
                                                  });

        std::vector<senvo::CaptureEvent> events;
        auto listening = recorder.captureEvents().listen(
            [&events](senvo::CaptureEvent e) { events.push_back(e); });

        // A pre-warmed source on another microphone dies with the server as well.
        runTask(recorder.preWarm(
            senvo::AudioInputDevice{qEnvironmentVariable("SENVO_PIPE_SOURCE"),
                                    qEnvironmentVariable("SENVO_PIPE_DESCRIPTION")}));
        runTask(recorder.start(file, senvo::AudioEncoder::flac, std::nullopt));
        QTRY_VERIFY(readings >= 6);
        const pid_t server = qEnvironmentVariableIntValue("SENVO_PULSE_PID");
        QVERIFY(server > 0);
        QCOMPARE(::kill(server, SIGKILL), 0);

        QTRY_VERIFY_WITH_TIMEOUT(!streamError.isEmpty(), 10000);
        QVERIFY2(streamError.contains(file), qPrintable(streamError));
        QCOMPARE(events, (std::vector{senvo::CaptureEvent::live, senvo::CaptureEvent::cut,
                                      senvo::CaptureEvent::ended}));
        // What was captured goes on as the recording.
        QCOMPARE(runTask(recorder.stop()), std::optional<QString>(file));

        const auto audio = senvo::test::decodeFile(file);
        QCOMPARE(audio.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        QCOMPARE(audio.info.samplerate, 16000);
        QVERIFY2(audio.seconds() >= 0.3, qPrintable(QString::number(audio.seconds())));
        QCOMPARE(qsizetype(audio.samples.size()), qsizetype(audio.info.frames));

        // Without a server the recorder fails cleanly and stays usable for what it can do.
        QCOMPARE(runTask(recorder.stop()), std::nullopt);
        // Qt keeps listing the devices it last saw; opening one fails.
        try {
            runTask(
                recorder.start(dir.filePath("next.flac"), senvo::AudioEncoder::flac, std::nullopt));
            QFAIL("started without an audio server");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith("Cannot open the microphone"),
                     e.what());
        }
        QVERIFY(!QFile::exists(dir.filePath("next.flac")));
        runTask(recorder.reset());
        // The broken source is deleted on the event loop; that must not crash either.
        QTest::qWait(200);
        runTask(recorder.dispose());
    }
};

QTEST_GUILESS_MAIN(AudioServerLossTest)
#include "tst_audio_server_loss.moc"
