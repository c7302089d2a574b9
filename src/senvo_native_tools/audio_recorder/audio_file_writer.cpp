#include "audio_file_writer.h"

#include "larko_utils/store/owner_only.h"

#include <QFile>
#include <QThreadPool>

#include <sndfile.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace senvo {

namespace {

int sndfileFormat(AudioEncoder encoder) {
    switch (encoder) {
    case AudioEncoder::flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioEncoder::wav:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }
    throw std::invalid_argument("Unknown audio encoder");
}

// Has the finished file reach the disk without holding up the stop: the upload reads it from the
// page cache meanwhile, and an fsync on the way stalled the stop now and then for up to a second
// while the disk was busy. The pool waits for its tasks when the process ends, so a recording is
// synced before a normal exit too. Failing here changes nothing the client could act on: the
// file is closed and whole in the page cache.
void syncToDiskInBackground(const QString& path) {
    QThreadPool::globalInstance()->start([path] {
#ifdef _WIN32
        const HANDLE file =
            CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            FlushFileBuffers(file);
            CloseHandle(file);
        }
#else
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            ::fdatasync(file);
            ::close(file);
        }
#endif
    });
}

} // namespace

AudioFileWriter::AudioFileWriter(const QString& path, AudioEncoder encoder, int sampleRate,
                                 int numChannels)
    : path_(path)
    , numChannels_(numChannels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = numChannels;
    info.format = sndfileFormat(encoder);
    if (!sf_format_check(&info))
        throw std::runtime_error("Unsupported recording format: " + std::to_string(sampleRate) +
                                 " Hz, " + std::to_string(numChannels) + " channels");
    // libsndfile creates by the umask; a dictation is the user's only. The truncation keeps the
    // owner-only mode of the file created here.
    larko::OwnerOnly::createFile(path);
#ifdef _WIN32
    file_ = sf_wchar_open(reinterpret_cast<const wchar_t*>(path.utf16()), SFM_WRITE, &info);
#else
    file_ = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
#endif
    if (!file_)
        throw std::runtime_error("Cannot write the recording file " + path.toStdString() + ": " +
                                 sf_strerror(nullptr));
    // libsndfile writes nothing of a FLAC file before the first samples; write the header now so
    // that even a capture that breaks off at once leaves a readable file.
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

AudioFileWriter::~AudioFileWriter() {
    if (file_)
        sf_close(file_);
}

void AudioFileWriter::write(const std::int16_t* samples, std::int64_t frames) {
    if (!file_)
        throw std::logic_error("The recording file is already closed");
    const auto written = sf_writef_short(file_, samples, frames);
    framesWritten_ += written;
    if (written != frames)
        throw std::runtime_error("Cannot write to the recording file " + path_.toStdString() +
                                 ": " + sf_strerror(file_));
}

void AudioFileWriter::close() {
    if (!file_)
        return;
    // sf_close reports no write error of the final block; check the error state first.
    const int error = sf_error(file_);
    std::string message = error ? sf_strerror(file_) : "";
    const int closeError = sf_close(file_);
    file_ = nullptr;
    if (!error && closeError)
        message = sf_error_number(closeError);
    if (error || closeError)
        throw std::runtime_error("Cannot finish the recording file " + path_.toStdString() + ": " +
                                 message);
    syncToDiskInBackground(path_);
}

void AudioFileWriter::discard() {
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    QFile::remove(path_);
}

} // namespace senvo
