// The details page's player against the real sound system: a FLAC tone played into the
// PulseAudio null sink is recorded from the sink's monitor and measured as energy over time.
#include "details/recording_audio_player.h"

#include "support/devserver_fixture.h"
#include "support/sink_monitor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace senvo;

namespace {

// What the monitor still delivers after the player reported the end.
constexpr int afterEnd = 800;

} // namespace

class RecordingPlaybackTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    testing::SinkMonitor monitor;

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    std::unique_ptr<RecordingAudioPlayer> loaded(const QString& path) {
        auto player = std::make_unique<RecordingAudioPlayer>(path);
        QSignalSpy ready(player.get(), &RecordingAudioPlayer::ready);
        if (!ready.wait(10'000))
            return nullptr;
        return player;
    }

private slots:
    void initTestCase() {
        QVERIFY2(monitor.start(), "the sink's monitor delivers nothing");
        // The null sink lowers its latency for the reader within a second or two.
        monitor.listen(2000);
    }

    void timeText_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("progress");
        // -1: not known yet.
        QTest::newRow("nothing known") << qint64(-1) << qint64(-1) << QString() << 0.0;
        QTest::newRow("duration only") << qint64(-1) << qint64(120'000) << "0:02:00" << 0.0;
        QTest::newRow("position only") << qint64(65'400) << qint64(-1) << "0:01:05 / " << 0.0;
        QTest::newRow("both") << qint64(65'999) << qint64(120'000) << "0:01:05 / 0:02:00"
                              << 65'999 / 120'000.0;
        QTest::newRow("at start") << qint64(0) << qint64(120'000) << "0:00:00 / 0:02:00" << 0.0;
        QTest::newRow("at end") << qint64(120'000) << qint64(120'000) << "0:02:00 / 0:02:00" << 0.0;
        QTest::newRow("hours") << qint64(3'723'000) << qint64(36'000'000) << "1:02:03 / 10:00:00"
                               << 3'723'000 / 36'000'000.0;
    }
    void timeText() {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(QString, text);
        QFETCH(double, progress);
        auto known = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        QCOMPARE(RecordingAudioPlayer::timeText(known(position), known(duration)), text);
        QCOMPARE(RecordingAudioPlayer::progress(known(position), known(duration)), progress);
    }

    // A 2 s tone: loaded with its duration, heard for its length, and at its end the player
    // stands at the start with the play button back; it plays again from the start.
    void playsTheWholeRecordingAndCompletes() {
        auto player = loaded(writeFile(QStringLiteral("tone.flac"), testing::makeFlac(2.0)));
        QVERIFY(player);
        QVERIFY(player->hasDuration());
        QVERIFY(std::abs(player->durationOrZero() - 2000) <= 20);
        QCOMPARE(player->timeText(), QStringLiteral("0:00:00 / 0:00:02"));

        monitor.reset();
        monitor.listen(300);
        QCOMPARE(monitor.soundMs(), 0);
        monitor.reset();
        QSignalSpy completed(player.get(), &RecordingAudioPlayer::completed);
        player->play();
        QTRY_VERIFY(player->playing());
        QTRY_VERIFY(player->progress() > 0);
        QVERIFY(completed.wait(5000));
        monitor.listen(afterEnd);
        QVERIFY2(std::abs(monitor.soundMs() - 2000) <= 150, qPrintable(monitor.envelope()));
        QVERIFY(!player->playing());
        QCOMPARE(player->positionOrZero(), 0);
        QCOMPARE(player->progress(), 0.0);

        monitor.reset();
        player->play();
        QVERIFY(completed.wait(5000));
        monitor.listen(afterEnd);
        QVERIFY2(std::abs(monitor.soundMs() - 2000) <= 150, qPrintable(monitor.envelope()));
    }

    // Pause stops the sound and resumes where it stopped; a seek shows the new position;
    // stopping for good (the page is left) ends the sound.
    void pauseSeekAndStop() {
        auto player = loaded(writeFile(QStringLiteral("pause.flac"), testing::makeFlac(2.0)));
        QVERIFY(player);
        auto fresh = loaded(writeFile(QStringLiteral("fresh.flac"), testing::makeFlac(2.0)));
        QVERIFY(fresh);
        QSignalSpy completed(player.get(), &RecordingAudioPlayer::completed);

        monitor.reset();
        player->play();
        QTRY_VERIFY(player->playing());
        monitor.listen(700);
        player->pause();
        QTRY_VERIFY(!player->playing());
        monitor.listen(800);
        player->play();
        QVERIFY(completed.wait(5000));
        monitor.listen(afterEnd);
        QList<int> runs = monitor.soundRuns();
        QVERIFY2(runs.size() == 2, qPrintable(monitor.envelope()));
        QVERIFY2(std::abs(runs[0] + runs[1] - 2000) <= 150, qPrintable(monitor.envelope()));

        fresh->seekToFraction(0.5);
        QCOMPARE(fresh->positionOrZero(), 1000);
        QCOMPARE(fresh->timeText(), QStringLiteral("0:00:01 / 0:00:02"));
        QCOMPARE(fresh->progress(), 0.5);

        monitor.reset();
        player->play();
        QTRY_VERIFY(player->playing());
        monitor.listen(500);
        player->stop();
        QVERIFY(!player->playing());
        monitor.listen(1000);
        runs = monitor.soundRuns();
        QVERIFY2(runs.size() == 1 && runs[0] < 1000, qPrintable(monitor.envelope()));
        QVERIFY2(monitor.envelope().endsWith(QString(50, QLatin1Char('.'))),
                 qPrintable(monitor.envelope()));
    }

    // A seek to the middle of a tone, loud in its first second and soft in its second, plays the
    // soft second only, whenever it is made; the end sets the slider and the button back.
    void seekToTheMiddlePlaysTheSecondHalf_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before the first play") << QStringLiteral("fresh");
        QTest::newRow("while paused") << QStringLiteral("paused");
        QTest::newRow("after the end") << QStringLiteral("ended");
        QTest::newRow("while playing") << QStringLiteral("playing");
    }
    void seekToTheMiddlePlaysTheSecondHalf() {
        QFETCH(QString, when);
        auto player = loaded(writeFile(QStringLiteral("halves-%1.flac").arg(when),
                                       testing::makeFlac({{1.0, 16000}, {1.0, 3000}})));
        QVERIFY(player);
        QSignalSpy completed(player.get(), &RecordingAudioPlayer::completed);
        if (when == QLatin1String("paused") || when == QLatin1String("playing")) {
            player->play();
            QTRY_VERIFY(player->playing());
            monitor.listen(300);
        }
        if (when == QLatin1String("paused")) {
            player->pause();
            QTRY_VERIFY(!player->playing());
            monitor.listen(300);
        }
        if (when == QLatin1String("ended")) {
            player->play();
            QVERIFY(completed.wait(5000));
            monitor.listen(afterEnd);
            completed.clear();
        }

        monitor.reset();
        player->seekToFraction(0.5);
        QCOMPARE(player->progress(), 0.5);
        player->play();
        QVERIFY(completed.wait(5000));
        monitor.listen(afterEnd);
        QVERIFY2(std::abs(monitor.soundMs() - 1000) <= 150, qPrintable(monitor.envelope()));
        QVERIFY2(monitor.loudMs() <= 30, qPrintable(monitor.envelope()));
        QVERIFY(!player->playing());
        QCOMPARE(player->positionOrZero(), 0);
        QCOMPARE(player->progress(), 0.0);
    }

    // A seek lands on the whole millisecond.
    void seekRoundsToWholeMilliseconds() {
        auto player = loaded(writeFile(QStringLiteral("seek.flac"), testing::makeFlac(1.0)));
        QVERIFY(player);
        const qint64 duration = player->durationOrZero();
        player->seekToFraction(0.3337);
        QCOMPARE(player->positionOrZero(), std::llround(0.3337 * double(duration)));
    }

    // Junk and a missing file never make a player ready; nothing crashes.
    void unplayableFilesNeverBecomeReady_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("junk") << QByteArray("this is not audio at all, just text").repeated(200);
        QTest::newRow("missing") << QByteArray();
    }
    void unplayableFilesNeverBecomeReady() {
        QFETCH(QByteArray, bytes);
        const QString path = bytes.isEmpty() ? dir.filePath(QStringLiteral("gone.flac"))
                                             : writeFile(QStringLiteral("junk.flac"), bytes);
        RecordingAudioPlayer player(path);
        QSignalSpy ready(&player, &RecordingAudioPlayer::ready);
        QSignalSpy failed(&player, &RecordingAudioPlayer::failed);
        QVERIFY(failed.wait(10'000));
        QVERIFY(!player.isReady());
        player.play();
        QTest::qWait(200);
        QCOMPARE(ready.count(), 0);
        QVERIFY(!player.playing());
    }
};

QTEST_GUILESS_MAIN(RecordingPlaybackTest)
#include "tst_recording_playback.moc"
