/*
 * Helpers for the audio tests: decodeFile() turns a recording back into 16-bit samples, and
 * noise() makes repeatable samples that a test can play and then search for in that recording.
 */
#pragma once

#include "../../support/wait_for.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace senvo::test {

// A sound file as libsndfile reads it back.
struct DecodedAudio {
    SF_INFO info{};
    std::vector<std::int16_t> samples;

    // A frame holds one sample per channel, so the length does not depend on the channel count.
    double seconds() const { return info.samplerate ? double(info.frames) / info.samplerate : 0; }
};

inline DecodedAudio decodeFile(const QString& path) {
    DecodedAudio audio;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &audio.info);
    if (!file)
        throw std::runtime_error("libsndfile cannot read " + path.toStdString() + ": " +
                                 sf_strerror(nullptr));
    audio.samples.resize(std::size_t(audio.info.frames * audio.info.channels));
    const auto read = sf_readf_short(file, audio.samples.data(), audio.info.frames);
    // Cuts the buffer to the frames really decoded; otherwise a short file would end in zeros that
    // look like recorded silence.
    audio.samples.resize(std::size_t(read * audio.info.channels));
    sf_close(file);
    return audio;
}

using senvo::testing::runTask;

// Deterministic, loud, never-silent 16-bit noise.
inline std::vector<std::int16_t> noise(std::size_t count, std::uint32_t seed = 12345) {
    std::vector<std::int16_t> samples(count);
    for (auto& s : samples) {
        seed = seed * 1664525u + 1013904223u;
        // Maps the upper 16 bits from 0..65535 to -32768..32767.
        s = static_cast<std::int16_t>(int(seed >> 16) - 32768);
        if (s == 0)
            s = 1;
    }
    return samples;
}

} // namespace senvo::test
