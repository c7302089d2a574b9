// Durations of recorded audio in memory, and the encoder that writes the recordings.
#include "audio_recorder/audio_file_writer.h"
#include "audio_recorder/media_data_reader.h"

#include "audio_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;
using senvo::RecordingFileType;

// Makes the two enums usable as QTest data columns. The declarations have to stand outside any
// namespace and before the first addColumn or QFETCH that names the types.
Q_DECLARE_METATYPE(senvo::RecordingFileType)
Q_DECLARE_METATYPE(senvo::AudioEncoder)

class MediaDataReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A file of `frames` frames of noise, written the way the recorder writes, as bytes.
    QByteArray encoded(senvo::AudioEncoder encoder, std::int64_t frames) {
        // Calls share this one path, so a later call replaces the earlier recording; the bytes are
        // returned as a copy that no longer depends on the file.
        const QString path = dir.filePath("encoded");
        senvo::AudioFileWriter writer(path, encoder, 16000, 1);
        const auto samples = senvo::test::noise(std::size_t(frames));
        // The last chunk carries the remainder: one frame gives a single write of min(1000, 1) =
        // 1, 24000 frames give 24 full writes, and zero frames give no write at all, only an
        // opened and closed file.
        for (std::int64_t at = 0; at < frames; at += 1000) // in chunks, as audio arrives
            writer.write(samples.data() + at, std::min<std::int64_t>(1000, frames - at));
        // Closing comes before reading, so that the bytes are those of a finished recording and
        // not of one the writer still holds open.
        writer.close();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void durationFromTheHeader_data() {
        QTest::addColumn<senvo::AudioEncoder>("encoder");
        QTest::addColumn<RecordingFileType>("type");
        QTest::addColumn<qint64>("frames");
        // Expected length at the 16000 Hz that encoded() uses: 24000 / 16000 is 1.5 s, or
        // 1'500'000 microseconds.
        QTest::addColumn<qint64>("micros");
        QTest::newRow("flac") << senvo::AudioEncoder::flac << RecordingFileType::flac
                              << qint64(24000) << qint64(1'500'000);
        // One frame lasts 62.5 microseconds; the expected 62 pins down that the fraction is
        // dropped, not rounded up.
        QTest::newRow("flac, one sample")
            << senvo::AudioEncoder::flac << RecordingFileType::flac << qint64(1) << qint64(62);
        // An empty WAV has a valid length of zero, whereas a FLAC without samples is an error, as
        // a row of unreadableAudioFailsClearly expects.
        QTest::newRow("wav, empty")
            << senvo::AudioEncoder::wav << RecordingFileType::wav << qint64(0) << qint64(0);
        QTest::newRow("wav") << senvo::AudioEncoder::wav << RecordingFileType::wav << qint64(16000)
                             << qint64(1'000'000);
    }
    void durationFromTheHeader() {
        QFETCH(senvo::AudioEncoder, encoder);
        QFETCH(RecordingFileType, type);
        QFETCH(qint64, frames);
        QFETCH(qint64, micros);
        const auto bytes = encoded(encoder, frames);
        // count() compares bare numbers, so this also fixes the unit of the returned duration as
        // microseconds.
        QCOMPARE(senvo::MediaDataReader::getMediaDurationFromBytes(type, bytes).count(), micros);
    }

    void flacFileDecodesToWhatWasWritten() {
        const auto samples = senvo::test::noise(20000);
        const QString path = dir.filePath("roundtrip.flac");
        senvo::AudioFileWriter writer(path, senvo::AudioEncoder::flac, 16000, 1);
        writer.write(samples.data(), std::int64_t(samples.size()));
        writer.close();
        const auto audio = senvo::test::decodeFile(path);
        QCOMPARE(audio.info.samplerate, 16000);
        QCOMPARE(audio.info.channels, 1);
        // FLAC is lossless, so the samples must match exactly, with no tolerance. Rate and
        // channels are compared first, because a mismatch there says more than a failed sample
        // comparison.
        QVERIFY(audio.samples == samples);
    }

    // What the client stores is the length the header states; nothing is decoded for it.
    void flacCutInHalfReportsItsHeadersDuration() {
        const auto bytes = encoded(senvo::AudioEncoder::flac, 32000);
        // 32000 frames at 16000 Hz are 2 s. A length worked out from the bytes that remain would
        // come out shorter.
        QCOMPARE(senvo::MediaDataReader::getMediaDurationFromBytes(RecordingFileType::flac,
                                                                   bytes.left(bytes.size() / 2)),
                 2s);
    }

    void unreadableAudioFailsClearly_data() {
        QTest::addColumn<RecordingFileType>("type");
        QTest::addColumn<QByteArray>("bytes");
        // Holds the start of the message, not the whole of it; the test compares with startsWith.
        QTest::addColumn<QString>("message");
        QTest::newRow("not audio")
            << RecordingFileType::flac << QByteArray("{\"text\": \"hello\"}").repeated(20)
            << "Cannot determine the duration of flac audio: Format not recognised.";
        QTest::newRow("no bytes") << RecordingFileType::wav << QByteArray()
                                  << "Cannot determine the duration of wav audio: no data";
        // The stream marker and first metadata block of a FLAC file take 42 bytes, so 20 bytes end
        // inside that block. The row leaves the reason after the colon open.
        QTest::newRow("header cut off")
            << RecordingFileType::flac << encoded(senvo::AudioEncoder::flac, 100).left(20)
            << "Cannot determine the duration of flac audio: ";
        // A FLAC header states no length until samples were written.
        QTest::newRow("flac without samples")
            << RecordingFileType::flac << encoded(senvo::AudioEncoder::flac, 0)
            << "Cannot determine the duration of flac audio: its header states no length";
        // The bytes are a valid FLAC recording, which shows that the refusal follows from the
        // stated type and not from the content.
        QTest::newRow("aac") << RecordingFileType::aacLc << encoded(senvo::AudioEncoder::flac, 100)
                             << "Cannot determine the duration of aacLc audio: only WAV and FLAC "
                                "recordings are supported";
    }
    void unreadableAudioFailsClearly() {
        QFETCH(RecordingFileType, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            senvo::MediaDataReader::getMediaDurationFromBytes(type, bytes);
            // Reached when nothing was thrown. An exception that is not a std::runtime_error
            // passes the handler below and fails the test as well.
            QFAIL("a duration was reported");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(message), e.what());
        }
    }

    void writerReportsWhatItCannotWrite_data() {
        QTest::addColumn<senvo::AudioEncoder>("encoder");
        QTest::newRow("wav") << senvo::AudioEncoder::wav;
        QTest::newRow("flac, what the client records") << senvo::AudioEncoder::flac;
    }
    void writerReportsWhatItCannotWrite() {
        QFETCH(senvo::AudioEncoder, encoder);
        // The writer narrows the permissions of files that already exist, as
        // writtenFileIsTheOwnersOnly checks. A device node must be spared that, so its permissions
        // are noted here and compared at the end.
        const auto devFullPermissions = QFileInfo("/dev/full").permissions();
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            senvo::AudioFileWriter(dir.filePath("missing/folder/a.flac"), encoder, 16000, 1));
        // A full disk: some step must fail, none may pretend the audio is stored.
        const auto samples = senvo::test::noise(64000);
        // /dev/full can be opened but refuses written data for lack of space. The lambda, called
        // on the spot, joins the three steps into one expression, so an exception from the
        // constructor, write or close satisfies the check, wherever buffering lets the error
        // surface.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, [&] {
            senvo::AudioFileWriter writer("/dev/full", encoder, 16000, 1);
            writer.write(samples.data(), std::int64_t(samples.size()));
            writer.close();
        }());
        QCOMPARE(QFileInfo("/dev/full").permissions(), devFullPermissions);
    }

    // A recording is its owner's alone whatever the umask, also where an older file was loose.
    void writtenFileIsTheOwnersOnly() {
        // With an empty umask the system strips no permission bits, so a narrow mode can come from
        // the writer alone.
        const mode_t saved = ::umask(0);
        // The umask belongs to the whole process, and a failing check returns early; the guard
        // puts it back on that way out too.
        const auto restore = qScopeGuard([saved] { ::umask(saved); });
        const QString fresh = dir.filePath("fresh.flac");
        const QString loose = dir.filePath("loose.flac");
        QFile old(loose);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QVERIFY(QFile::setPermissions(loose, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup | QFile::ReadOther));
        for (const QString& path : {fresh, loose}) {
            senvo::AudioFileWriter writer(path, senvo::AudioEncoder::flac, 16000, 1);
            writer.close();
            // Qt reports the current user's rights in separate User bits next to the Owner bits,
            // so those are masked out. Mode 0600 then leaves exactly the two owner flags, while
            // 0640 would also leave ReadGroup and fail.
            QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);
        }
    }
};

QTEST_GUILESS_MAIN(MediaDataReaderTest)
#include "tst_media_data_reader.moc"
