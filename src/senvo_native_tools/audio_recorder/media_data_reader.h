#pragma once

#include "senvo_db/src/models/recording_file_type.h"

#include <QByteArray>

#include <chrono>

namespace senvo {

// The playback duration of recorded audio held in memory.
class MediaDataReader {
public:
    // WAV and FLAC are read by libsndfile from the bytes; the duration is the one their header
    // states (a FLAC cut short still reports its full length) and nothing is decoded. The client
    // records FLAC only, so AAC is refused with a clear message rather than guessed. Fails for
    // bytes that are not audio of a readable kind or whose header states no length.
    static std::chrono::microseconds getMediaDurationFromBytes(RecordingFileType type,
                                                               const QByteArray& bytes);
};

} // namespace senvo
