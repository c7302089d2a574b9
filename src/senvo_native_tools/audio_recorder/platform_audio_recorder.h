#pragma once

#include "audio_input_device.h"
#include "record_config.h"

#include "larko_utils/data_subject/stream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace senvo {

// What a capture tells about itself while it runs.
enum class CaptureEvent {
    // The first samples of a capture reached the recorder: the microphone is live from here on.
    live,
    // A capture that went live broke off (its microphone or the audio server went away) and its
    // file holds what was captured: the next stop returns it. Followed by `ended`.
    cut,
    // A capture that went live has ended: stopped (its file finalised), broken off or disposed.
    ended,
};

// The platform's audio recorder: one input device into one file at a time. Every operation is
// called on the UI thread; failures are exceptions with an English message.
class PlatformAudioRecorder {
public:
    virtual ~PlatformAudioRecorder() = default;

    // Completes once audio is being captured into `path` (created or truncated). Fails when no
    // capture can run: no input device, the chosen one is gone, the file cannot be written, or a
    // capture is already running.
    [[nodiscard]] virtual QCoro::Task<> start(QString path, RecordConfig config) = 0;

    // Ends the capture and finalises the file. Returns its path, or nothing when no capture was
    // running. A capture that broke off after its first samples (reported as `cut`) returns its
    // path too: the file is valid and holds what was captured. Fails when the capture broke off
    // before any sample or its file could not be finalised (the message says where it is).
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> stop() = 0;

    // Prepares the input of `config` so that a later start on it is quick.
    [[nodiscard]] virtual QCoro::Task<> preWarm(RecordConfig config) = 0;

    // The input devices the platform reports now; empty without an audio server or device.
    [[nodiscard]] virtual QCoro::Task<QList<AudioInputDevice>> listInputDevices() = 0;

    // One reading per `interval` while a capture runs and someone listens. A capture that breaks
    // off is also reported on the stream's error channel. The latest interval asked for applies.
    virtual larko::Stream<Amplitude> streamAmplitude(std::chrono::milliseconds interval) = 0;

    // `live` once per capture when its first samples arrive, `cut` when it breaks off after that,
    // then `ended` when it is over; a capture that never delivered a sample reports none.
    virtual larko::Stream<CaptureEvent> captureEvents() = 0;

    // Finalises a running capture and releases the device; the recorder is unusable afterwards.
    [[nodiscard]] virtual QCoro::Task<> dispose() = 0;
};

using PlatformAudioRecorderFactory = std::function<std::unique_ptr<PlatformAudioRecorder>()>;

} // namespace senvo
