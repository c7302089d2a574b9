/*
 * Decodes a FLAC file chunk by chunk and re-encodes the samples through AudioFileWriter, counting
 * frames on the way.
 */
#include "cut_recording.h"

#include "audio_file_writer.h"

#include <QFile>

#include <sndfile.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace senvo {

RepairedRecording repairCutRecording(const QString& source, const QString& target) {
    SF_INFO info{};
#ifdef _WIN32
    SNDFILE* opened =
        sf_wchar_open(reinterpret_cast<const wchar_t*>(source.utf16()), SFM_READ, &info);
#else
    SNDFILE* opened = sf_open(QFile::encodeName(source).constData(), SFM_READ, &info);
#endif
    if (!opened)
        throw UnreadableRecording("Cannot read the cut recording " + source.toStdString() + ": " +
                                  sf_strerror(nullptr));
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(opened, sf_close);
    // libsndfile opens WAV and other formats too, so the type is checked here. At least one
    // channel also keeps the sample buffer from being empty.
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC || info.channels < 1)
        throw UnreadableRecording("The cut recording " + source.toStdString() +
                                  " is not a FLAC file");

    // The decoder stops at the first frame it cannot read whole (the writer's last, cut one):
    // everything before it is the recording.
    constexpr sf_count_t chunkFrames = 4096;
    std::vector<std::int16_t> samples(std::size_t(chunkFrames * info.channels));
    std::unique_ptr<AudioFileWriter> writer;
    RepairedRecording repaired{0, info.samplerate};
    for (;;) {
        // Counts are in frames, not samples: 10000 readable stereo frames arrive as 4096, 4096 and
        // 1808, and the next read returns 0.
        const sf_count_t read = sf_readf_short(file.get(), samples.data(), chunkFrames);
        if (read <= 0)
            break;
        // The writer is made only once samples exist, so a source without a readable frame leaves
        // an existing target untouched.
        if (!writer) {
            QFile::remove(target);
            writer = std::make_unique<AudioFileWriter>(target, AudioEncoder::flac, info.samplerate,
                                                       info.channels);
        }
        writer->write(samples.data(), read);
        repaired.frames += read;
    }
    // Closed explicitly because the writer's destructor drops errors, while `close` throws when
    // the end of the file cannot be written.
    if (writer)
        writer->close();
    return repaired;
}

} // namespace senvo
