#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

// Audio the client sent, read by libsndfile from memory.
struct DecodedAudio {
    double seconds = 0;
    int sampleRate = 0;
    int channels = 0;
    QByteArray monoPcm16; // the first channel, 16-bit signed samples
};

class AudioRejected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws AudioRejected when libsndfile does not read the bytes as audio.
DecodedAudio decodeAudio(const QByteArray& bytes);

// Turns audio into text.
class Recogniser {
public:
    virtual ~Recogniser() = default;
    virtual QString model() const = 0;
    virtual QString transcribe(const DecodedAudio& audio) = 0;
};

// Deterministic: the text names the audio's duration, so tests can expect it exactly.
std::unique_ptr<Recogniser> makeDurationRecogniser();
// Offline English recognition with pocketsphinx and Debian's en-us model, for demonstrations.
std::unique_ptr<Recogniser> makePocketsphinxRecogniser();
