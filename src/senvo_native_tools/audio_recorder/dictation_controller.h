#pragma once

#include "senvo_audio_recorder.h"
#include "stopwatch.h"

#include "larko_utils/data_subject/data_subject.h"
#include "senvo_db/src/models/recording_file_type.h"

#include <QByteArray>

#include <chrono>
#include <memory>

namespace senvo {

// The low-level recorder the dictation drives: the capture, whether it runs, and for how long.
// `isRecording` turns true only once the platform capture runs and false before the platform
// stop has finished, so nobody sees a recording that is not there.
class DictationController {
public:
    static std::unique_ptr<DictationController>
    create(std::unique_ptr<SenvoAudioRecorder> recorder,
           std::shared_ptr<const Clock> clock = std::make_shared<SteadyClock>());

    SenvoAudioRecorder& recorder() { return *recorder_; }
    // Measures the running capture; keeps the final time after a stop until clear or the next
    // start.
    const Stopwatch& stopwatch() const { return stopwatch_; }
    const larko::DataSubject<bool>& isRecording() const { return isRecording_; }

    [[nodiscard]] QCoro::Task<> startRecording(QString path, AudioEncoder encoder,
                                               std::optional<AudioInputDevice> device);
    // The recording's file path, or nothing when no file was written.
    [[nodiscard]] QCoro::Task<std::optional<QString>> stopRecording();
    // After a failed start: the next start begins on a fresh platform recorder.
    void resetRecorder();
    void clear();

    [[nodiscard]] QCoro::Task<QByteArray> getRecordingBytes(QString path) const;
    [[nodiscard]] QCoro::Task<std::chrono::microseconds>
    getRecordingDurationFromBytes(RecordingFileType type, QByteArray bytes) const;

private:
    DictationController(std::unique_ptr<SenvoAudioRecorder> recorder,
                        std::shared_ptr<const Clock> clock);

    std::unique_ptr<SenvoAudioRecorder> recorder_;
    Stopwatch stopwatch_;
    larko::DataSubject<bool> isRecording_{false};
};

} // namespace senvo
