#pragma once

#include "platform_audio_recorder.h"

#include "larko_utils/data_subject/subscription.h"

#include <memory>

namespace senvo {

// The client's recorder: the platform recorder with the dictation's recording configuration
// fixed (16 kHz mono, no gain control, echo cancellation or noise suppression).
class SenvoAudioRecorder {
public:
    // `createPlatform` makes the first platform recorder now and a fresh one on every reset.
    explicit SenvoAudioRecorder(PlatformAudioRecorderFactory createPlatform);

    static RecordConfig recordConfig(AudioEncoder encoder, std::optional<AudioInputDevice> device);

    [[nodiscard]] QCoro::Task<> start(QString path, AudioEncoder encoder,
                                      std::optional<AudioInputDevice> device);
    [[nodiscard]] QCoro::Task<std::optional<QString>> stop();
    // Nothing means the system's default input.
    [[nodiscard]] QCoro::Task<> preWarm(std::optional<AudioInputDevice> device);
    [[nodiscard]] QCoro::Task<QList<AudioInputDevice>> listInputDevices();
    larko::Stream<Amplitude> streamAmplitude(std::chrono::milliseconds interval);
    // The capture events of whichever platform recorder is current (see PlatformAudioRecorder).
    larko::Stream<CaptureEvent> captureEvents() const { return captureEvents_.stream(); }
    [[nodiscard]] QCoro::Task<> dispose();
    // Disposes the platform recorder, then replaces it with a new one.
    [[nodiscard]] QCoro::Task<> reset();

private:
    void followPlatformEvents();

    PlatformAudioRecorderFactory createPlatform_;
    larko::StreamController<CaptureEvent> captureEvents_;
    std::unique_ptr<PlatformAudioRecorder> platform_;
    // Declared last: ends before the platform recorder it listens to.
    larko::Subscription platformEvents_;
};

} // namespace senvo
