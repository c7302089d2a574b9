#pragma once

// What is played on a PulseAudio sink, heard on its monitor: energy and pitch over time.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace senvo::testing {

// Records the default sink's monitor (s16le, 16 kHz, mono) while it runs, in chunks of 10 ms.
class SinkMonitor {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int chunkMs = 10;
    static constexpr int chunkBytes = sampleRate / 1000 * chunkMs * 2;
    // RMS of a 10 ms chunk: above `audible` is sound; above `loud` the loud part of a tone whose
    // parts differ (a sine of peak 16000 has an RMS of 11300, one of peak 3000 of 2100).
    static constexpr double audible = 500;
    static constexpr double loud = 6000;

    // Starts recording; false when the monitor delivers nothing (a null sink without a
    // low-latency reader answers only after up to 2 s).
    bool start() {
        const QString sink = qEnvironmentVariable("SENVO_TEST_SINK", QStringLiteral("speakers"));
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                      QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                      QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                      QStringLiteral("--latency-msec=10")});
        if (!parec_.waitForStarted())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10'000) {
            parec_.waitForReadyRead(100);
            if (read())
                return true;
        }
        return false;
    }
    ~SinkMonitor() {
        parec_.kill();
        parec_.waitForFinished();
    }

    // Reads what arrived; true when something did.
    bool read() {
        const QByteArray bytes = parec_.readAllStandardOutput();
        pending_ += bytes;
        while (pending_.size() >= chunkBytes) {
            double sum = 0;
            int crossings = 0;
            std::int16_t previous = 0;
            for (int i = 0; i < chunkBytes; i += 2) {
                std::int16_t sample;
                std::memcpy(&sample, pending_.constData() + i, 2);
                sum += double(sample) * sample;
                if (i > 0 && (previous < 0) != (sample < 0))
                    ++crossings;
                previous = sample;
            }
            rms_.append(std::sqrt(sum / (chunkBytes / 2)));
            crossings_.append(crossings);
            pending_.remove(0, chunkBytes);
        }
        return !bytes.isEmpty();
    }
    // Starts counting from here.
    void reset() {
        read();
        rms_.clear();
        crossings_.clear();
    }
    // Runs the event loop for `ms` while recording.
    void listen(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QTest::qWait(20);
            read();
        }
        read();
    }
    // What was heard since the last reset, 10 ms a character: '#' loud, '+' soft, '.' silence.
    QString envelope() const {
        QString e;
        for (double rms : rms_)
            e += rms > loud      ? QLatin1Char('#')
                 : rms > audible ? QLatin1Char('+')
                                 : QLatin1Char('.');
        return e;
    }
    // The runs of sound in milliseconds, gaps under 100 ms (dropouts) bridged.
    QList<int> soundRuns() const {
        QList<int> runs;
        int run = 0, quiet = 0;
        for (double rms : rms_) {
            if (rms > audible) {
                run += chunkMs + (run > 0 ? quiet : 0);
                quiet = 0;
            } else if (run > 0 && (quiet += chunkMs) >= 100) {
                runs << run;
                run = quiet = 0;
            }
        }
        if (run > 0)
            runs << run;
        return runs;
    }
    // The pitch of the sound since the last reset in Hz, from the zero crossings of its audible
    // chunks; 0 without sound.
    double soundFrequency() const {
        int sounding = 0, crossings = 0;
        for (qsizetype i = 0; i < rms_.size(); ++i)
            if (rms_[i] > audible) {
                ++sounding;
                crossings += crossings_[i];
            }
        return sounding ? crossings / 2.0 / (sounding * chunkMs / 1000.0) : 0.0;
    }
    // Milliseconds of sound since the last reset, and of loud sound.
    int soundMs() const { return msAbove(audible); }
    int loudMs() const { return msAbove(loud); }

private:
    int msAbove(double level) const {
        int chunks = 0;
        for (double rms : rms_)
            chunks += rms > level ? 1 : 0;
        return chunks * chunkMs;
    }

    QProcess parec_;
    QByteArray pending_;
    QList<double> rms_;
    QList<int> crossings_;
};

} // namespace senvo::testing
