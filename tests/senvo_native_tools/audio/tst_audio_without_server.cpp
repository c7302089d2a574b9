// The real recorder on a machine without an audio server or input device.
#include "audio_recorder/qt_audio_recorder.h"
#include "audio_recorder/senvo_audio_recorder.h"

#include "audio_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using senvo::test::runTask;

class AudioWithoutServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Rebuilt by init for each data row, so a failed start in one row cannot carry state into the
    // next.
    std::unique_ptr<senvo::SenvoAudioRecorder> recorder;

private slots:
    void init() {
        recorder = std::make_unique<senvo::SenvoAudioRecorder>(senvo::qtAudioRecorderFactory());
    }
    void cleanup() { recorder.reset(); }

    void listsNoDevices() { QVERIFY(runTask(recorder->listInputDevices()).isEmpty()); }

    void startFailsClearlyAndLeavesNoFile_data() {
        QTest::addColumn<std::optional<senvo::AudioInputDevice>>("device");
        QTest::addColumn<QString>("message");
        QTest::newRow("default input")
            << std::optional<senvo::AudioInputDevice>()
            << "No microphone is available: the system reports no audio input device";
        // A chosen device is reported with its description in quotes and its id in parentheses, so
        // this row expects "USB Mic" first and usb_mic last.
        QTest::newRow("chosen input")
            << std::optional<senvo::AudioInputDevice>({"usb_mic", "USB Mic"})
            << "The microphone \"USB Mic\" is not available (device usb_mic)";
    }
    void startFailsClearlyAndLeavesNoFile() {
        QFETCH(std::optional<senvo::AudioInputDevice>, device);
        QFETCH(QString, message);
        const QString file = dir.filePath("never.flac");
        try {
            runTask(recorder->start(file, senvo::AudioEncoder::flac, device));
            QFAIL("started without an audio server");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // Both rows share this path because dir lives as long as the test object, so a file left
        // by the first row would also fail the second.
        QVERIFY(!QFile::exists(file));
        // With nothing recording, stop returns no path instead of throwing, while preWarm throws
        // as start does, for a named device and for the default input alike.
        QCOMPARE(runTask(recorder->stop()), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            runTask(recorder->preWarm(senvo::AudioInputDevice{"usb_mic", "USB Mic"})));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(recorder->preWarm(std::nullopt)));
    }
};

// A hand-written main can set PULSE_SERVER before the application object and the recorder exist; a
// client that had already looked up its server would miss a later change.
int main(int argc, char** argv) {
    // No server where the client would look for one, and none started on demand.
    qputenv("PULSE_SERVER",
            QDir::temp().filePath("senvo-no-audio-server/native").toUtf8().prepend("unix:"));
    QCoreApplication app(argc, argv);
    AudioWithoutServerTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_audio_without_server.moc"
