#pragma once

#include "record_config.h"

#include <QString>

#include <cstdint>

struct sf_private_tag;

namespace senvo {

// Encodes 16-bit PCM into a FLAC (or WAV) file as it arrives, through libsndfile. Nothing is kept
// in memory beyond the encoder's block; `close` writes the final length into the header.
class AudioFileWriter {
public:
    // Creates or truncates `path`, owner-only. Throws when it cannot be written.
    AudioFileWriter(const QString& path, AudioEncoder encoder, int sampleRate, int numChannels);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // `frames` frames of interleaved samples. Throws when the file does not take them all
    // (a full disk), so nothing is lost unnoticed.
    void write(const std::int16_t* samples, std::int64_t frames);

    // Finalises the file and has it synced to the disk in the background. Throws when the last
    // block or the header cannot be written. Closing twice does nothing.
    void close();

    // Closes and deletes the file: for a capture that never started.
    void discard();

    const QString& path() const { return path_; }
    std::int64_t framesWritten() const { return framesWritten_; }

private:
    QString path_;
    int numChannels_;
    sf_private_tag* file_ = nullptr;
    std::int64_t framesWritten_ = 0;
};

} // namespace senvo
