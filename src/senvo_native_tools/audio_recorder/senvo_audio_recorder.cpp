/*
 * Passes recording calls on to a replaceable platform recorder, adding the fixed capture settings
 * to start and preWarm. Capture events go through a controller owned here, so listeners stay
 * subscribed when reset swaps the recorder.
 */
#include "senvo_audio_recorder.h"

namespace senvo {

// The factory is called through the member because the parameter has already been moved from; this
// relies on createPlatform_ being declared before platform_.
SenvoAudioRecorder::SenvoAudioRecorder(PlatformAudioRecorderFactory createPlatform)
    : createPlatform_(std::move(createPlatform))
    , platform_(createPlatform_()) {
    followPlatformEvents();
}

void SenvoAudioRecorder::followPlatformEvents() {
    platformEvents_ =
        platform_->captureEvents().listen([this](CaptureEvent e) { captureEvents_.add(e); });
}

RecordConfig SenvoAudioRecorder::recordConfig(AudioEncoder encoder,
                                              std::optional<AudioInputDevice> device) {
    RecordConfig config;
    config.encoder = encoder;
    config.sampleRate = 16000;
    config.numChannels = 1;
    config.bitRate = 128000;
    config.device = std::move(device);
    config.autoGain = false;
    config.echoCancel = false;
    config.noiseSuppress = false;
    return config;
}

QCoro::Task<> SenvoAudioRecorder::start(QString path, AudioEncoder encoder,
                                        std::optional<AudioInputDevice> device) {
    co_await platform_->start(std::move(path), recordConfig(encoder, std::move(device)));
}

QCoro::Task<std::optional<QString>> SenvoAudioRecorder::stop() {
    co_return co_await platform_->stop();
}

QCoro::Task<> SenvoAudioRecorder::preWarm(std::optional<AudioInputDevice> device) {
    // The caller names no encoder here, so FLAC is passed even if the following start asks for
    // WAV.
    co_await platform_->preWarm(recordConfig(AudioEncoder::flac, std::move(device)));
}

QCoro::Task<QList<AudioInputDevice>> SenvoAudioRecorder::listInputDevices() {
    co_return co_await platform_->listInputDevices();
}

larko::Stream<Amplitude> SenvoAudioRecorder::streamAmplitude(std::chrono::milliseconds interval) {
    return platform_->streamAmplitude(interval);
}

QCoro::Task<> SenvoAudioRecorder::dispose() {
    co_await platform_->dispose();
}

QCoro::Task<> SenvoAudioRecorder::reset() {
    co_await platform_->dispose();
    // Unsubscribes before the next assignment destroys the old recorder. If dispose throws,
    // neither step runs and the old recorder stays in place, still subscribed.
    platformEvents_ = {};
    platform_ = createPlatform_();
    followPlatformEvents();
}

} // namespace senvo
