/*
 * Keeps the recording flag and the stopwatch in step with the recorder it owns. A start changes
 * them after the recorder has started, a stop before the recorder is asked to stop. The byte and
 * duration reads use none of that state and work on any finished file.
 */
#include "dictation_controller.h"

#include "media_data_reader.h"

#include "larko_utils/async/detached.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace senvo {

DictationController::DictationController(std::unique_ptr<SenvoAudioRecorder> recorder,
                                         std::shared_ptr<const Clock> clock)
    : recorder_(std::move(recorder))
    , stopwatch_(std::move(clock)) {}

std::unique_ptr<DictationController>
DictationController::create(std::unique_ptr<SenvoAudioRecorder> recorder,
                            std::shared_ptr<const Clock> clock) {
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<DictationController>(
        new DictationController(std::move(recorder), std::move(clock)));
}

QCoro::Task<> DictationController::startRecording(QString path, AudioEncoder encoder,
                                                  std::optional<AudioInputDevice> device) {
    // Awaited first: when the start throws, neither the stopwatch nor the flag has changed.
    co_await recorder_->start(std::move(path), encoder, std::move(device));
    stopwatch_.stop();
    stopwatch_.reset();
    stopwatch_.start();
    isRecording_.add(true);
}

QCoro::Task<std::optional<QString>> DictationController::stopRecording() {
    isRecording_.add(false);
    stopwatch_.stop();
    // A failing stop throws to the awaiter with the flag already false and the time already held.
    co_return co_await recorder_->stop();
}

void DictationController::resetRecorder() {
    // Nobody awaits the reset, so the stopwatch and the flag are cleared without waiting for it to
    // finish.
    larko::runDetached(recorder_->reset(), QStringLiteral("Resetting the audio recorder"));
    stopwatch_.stop();
    stopwatch_.reset();
    isRecording_.add(false);
}

void DictationController::clear() {
    isRecording_.add(false);
    stopwatch_.stop();
    stopwatch_.reset();
}

QCoro::Task<QByteArray> DictationController::getRecordingBytes(QString path) const {
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(("Recording file does not exist at " + path).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            ("Cannot read the recording file " + path + ": " + file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a short read from
    // a whole file.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            ("Cannot read the recording file " + path + ": " + file.errorString()).toStdString());
    co_return bytes;
}

QCoro::Task<std::chrono::microseconds>
DictationController::getRecordingDurationFromBytes(RecordingFileType type, QByteArray bytes) const {
    co_return MediaDataReader::getMediaDurationFromBytes(type, bytes);
}

} // namespace senvo
