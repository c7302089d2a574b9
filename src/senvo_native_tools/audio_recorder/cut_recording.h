#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace senvo {

// The file of a cut recording is no FLAC file that can be opened (missing, empty, its header
// cut): there is nothing to recover.
class UnreadableRecording : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the repair of a cut recording found.
struct RepairedRecording {
    // Whole frames decoded (and written to the target); 0 when none was readable.
    std::int64_t frames = 0;
    int sampleRate = 0;
};

// A FLAC recording whose writer was killed mid-capture (a crash, kill -9) holds its header and
// the frames the encoder had flushed, but its header states no length and its last frame may be
// cut in half. This decodes `source` up to its last whole frame and writes those samples to
// `target` as a finished FLAC file with a true length. Without a readable frame nothing is
// written. Throws UnreadableRecording when `source` is not a FLAC file that can be opened, and
// the writer's failure when `target` cannot be written.
RepairedRecording repairCutRecording(const QString& source, const QString& target);

} // namespace senvo
