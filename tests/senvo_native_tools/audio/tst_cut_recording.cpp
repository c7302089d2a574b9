// Recordings whose writer was killed mid-capture: what the repair recovers from the file as the
// encoder left it, cut at several points.
#include "audio_recorder/audio_file_writer.h"
#include "audio_recorder/cut_recording.h"

#include "audio_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The encoder's block: it writes a frame to the file whenever one is full.
constexpr std::int64_t blockFrames = 4096;

// How the snapshot of the file being written is cut before the repair.
enum class Cut {
    none,       // exactly as a kill left it
    midFrame,   // a frame written in part
    headerOnly, // killed before the first frame reached the file
    inHeader,   // the header itself cut
    empty,      // nothing written at all
    finished,   // a clean close, for comparison
};

} // namespace

Q_DECLARE_METATYPE(Cut)

class CutRecordingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void recoversTheWholeFramesWritten_data() {
        QTest::addColumn<std::int64_t>("framesWritten");
        QTest::addColumn<Cut>("cut");
        // Whole frames expected back; -1: the file cannot be read at all.
        QTest::addColumn<std::int64_t>("expectedFrames");

        const std::int64_t ten = 160000; // ten seconds
        const std::int64_t flushed = ten / blockFrames * blockFrames;
        QTest::newRow("killed after 10 s") << ten << Cut::none << flushed;
        QTest::newRow("last frame half written") << ten << Cut::midFrame << flushed - blockFrames;
        QTest::newRow("killed within the first block")
            << std::int64_t(3000) << Cut::none << std::int64_t(0);
        QTest::newRow("header only") << std::int64_t(0) << Cut::headerOnly << std::int64_t(0);
        QTest::newRow("header cut") << ten << Cut::inHeader << std::int64_t(-1);
        QTest::newRow("empty file") << ten << Cut::empty << std::int64_t(-1);
        QTest::newRow("finished normally") << ten << Cut::finished << ten;
    }

    void recoversTheWholeFramesWritten() {
        QFETCH(std::int64_t, framesWritten);
        QFETCH(Cut, cut);
        QFETCH(std::int64_t, expectedFrames);

        const QString recording = dir.filePath(QTest::currentDataTag() + QString(".flac"));
        const QString left = recording + ".left";
        const QString repaired = recording + ".repaired";
        const auto samples = senvo::test::noise(std::size_t(framesWritten));
        {
            senvo::AudioFileWriter writer(recording, senvo::AudioEncoder::flac, 16000, 1);
            for (std::int64_t at = 0; at < framesWritten; at += 1000) // as audio arrives
                writer.write(samples.data() + at, std::min<std::int64_t>(1000, framesWritten - at));
            if (cut == Cut::finished)
                writer.close();
            // What is on disk now is what a kill -9 leaves: the writer never closes.
            QVERIFY(QFile::copy(recording, left));
        }
        QFile file(left);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        if (cut == Cut::midFrame)
            QVERIFY(file.resize(size - 100));
        else if (cut == Cut::inHeader)
            QVERIFY(file.resize(20));
        else if (cut == Cut::empty)
            QVERIFY(file.resize(0));
        file.close();

        if (expectedFrames < 0) {
            QVERIFY_THROWS_EXCEPTION(senvo::UnreadableRecording,
                                     senvo::repairCutRecording(left, repaired));
            QVERIFY(!QFile::exists(repaired));
            return;
        }
        const auto result = senvo::repairCutRecording(left, repaired);
        QCOMPARE(result.frames, expectedFrames);
        if (expectedFrames == 0) {
            QVERIFY(!QFile::exists(repaired));
            return;
        }
        QCOMPARE(result.sampleRate, 16000);
        const auto audio = senvo::test::decodeFile(repaired);
        QCOMPARE(audio.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        // The header states the true length, and the samples are the ones recorded.
        QCOMPARE(std::int64_t(audio.info.frames), expectedFrames);
        QVERIFY(std::equal(audio.samples.begin(), audio.samples.end(), samples.begin()));
        QCOMPARE(std::int64_t(audio.samples.size()), expectedFrames);
    }
};

QTEST_GUILESS_MAIN(CutRecordingTest)
#include "tst_cut_recording.moc"
