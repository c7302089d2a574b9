#pragma once

// A 440 Hz tone played into the virtual microphone (the sink named by SENVO_VMIC_SINK) for as
// long as the feed lives, so captured samples are never silent.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace senvo::testing {

class ToneFeed {
public:
    // `volume` scales the full-scale sine; `seconds` bounds the tone should the feed be leaked.
    explicit ToneFeed(int seconds = 3600, double volume = 1.0) {
        synth_.setStandardOutputProcess(&player_);
        synth_.start(QStringLiteral("sox"),
                     {"-n", "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed", "-",
                      "synth", QString::number(seconds), "sine", "440", "vol",
                      QString::number(volume)});
        // Half a second of buffer at the server: on a loaded machine the player is not run
        // every 20 ms, and the sink then played silence into the microphone in between (seen as
        // 5 ms without tone in a recording). The tone is endless, so the delay costs nothing.
        player_.start(QStringLiteral("pacat"),
                      {"--raw", "--rate=16000", "--channels=1", "--format=s16le",
                       "--latency-msec=500", "-d", qEnvironmentVariable("SENVO_VMIC_SINK")});
    }
    ~ToneFeed() {
        synth_.kill();
        player_.kill();
        synth_.waitForFinished();
        player_.waitForFinished();
    }

private:
    QProcess synth_, player_;
};

} // namespace senvo::testing
