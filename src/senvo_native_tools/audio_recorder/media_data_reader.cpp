/*
 * Lets libsndfile open audio held in memory through callbacks over a read position, then computes
 * the duration from the frame count and sample rate it reports. The callbacks share one
 * MemoryFile, passed to each as the user pointer.
 */
#include "media_data_reader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace senvo {

namespace {

// libsndfile's virtual I/O over bytes in memory, read-only.
struct MemoryFile {
    // Only a reference: the byte array must outlive the open sound handle.
    const QByteArray& bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->bytes.size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->bytes.size();
    // A position past the end is accepted; `memoryRead` then finds nothing available and returns
    // 0. Only a negative target is refused, and the position stays as it was.
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // With 100 bytes, position 90 and a request for 32, the read copies 10 and moves to 100.
    const sf_count_t available = std::max<sf_count_t>(0, file->bytes.size() - file->position);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    if (n > 0)
        std::memcpy(out, file->bytes.constData() + file->position, size_t(n));
    file->position += n;
    return n;
}

// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

} // namespace

std::chrono::microseconds MediaDataReader::getMediaDurationFromBytes(RecordingFileType type,
                                                                     const QByteArray& bytes) {
    const std::string kind = name(type).toStdString();
    if (type == RecordingFileType::aacLc)
        throw std::runtime_error("Cannot determine the duration of " + kind +
                                 " audio: only WAV and FLAC recordings are supported");
    if (bytes.isEmpty())
        throw std::runtime_error("Cannot determine the duration of " + kind + " audio: no data");

    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile file{bytes};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound)
        throw std::runtime_error("Cannot determine the duration of " + kind +
                                 " audio: " + sf_strerror(nullptr));
    // `info` is already filled in, so the handle can go before the checks below, and their throw
    // leaves nothing open.
    sf_close(sound);
    // A stream whose header never got its length reports no count, or the largest one.
    if (info.samplerate <= 0 || info.frames < 0 ||
        info.frames == std::numeric_limits<sf_count_t>::max())
        throw std::runtime_error("Cannot determine the duration of " + kind +
                                 " audio: its header states no length");
    // Multiplying first keeps the fraction of a second: 24000 frames at 16000 Hz give 1500000 µs.
    // The rest is truncated.
    return std::chrono::microseconds(info.frames * 1'000'000 / info.samplerate);
}

} // namespace senvo
