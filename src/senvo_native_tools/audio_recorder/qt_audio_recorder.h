#pragma once

#include "audio_file_writer.h"
#include "level_meter.h"
#include "platform_audio_recorder.h"

#include <QAudio>
#include <QAudioDevice>
#include <QByteArray>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

namespace senvo {

// The platform recorder on QtMultimedia: QMediaDevices lists the inputs (PulseAudio on Linux,
// WASAPI on Windows), a QAudioSource in pull mode captures 16-bit PCM in the configured rate and
// channels, and AudioFileWriter encodes it while it arrives. Qt's source applies no gain
// control, echo cancellation or noise suppression of its own, and its stream asks the audio
// server for none either; the volume is pinned to 1.0 so the samples reach the file untouched.
//
// After a clean stop the source is corked and kept, as after preWarm, so the next start on the
// same device only uncorks it. A capture whose microphone leaves the system's list of inputs
// ends there with what it captured, also where the audio server would move its stream to
// another input: the user speaks into the microphone they chose, not into whichever one is left.
class QtAudioRecorder final : public QObject, public PlatformAudioRecorder {
    Q_OBJECT

public:
    QtAudioRecorder();
    ~QtAudioRecorder() override;

    [[nodiscard]] QCoro::Task<> start(QString path, RecordConfig config) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> stop() override;
    [[nodiscard]] QCoro::Task<> preWarm(RecordConfig config) override;
    [[nodiscard]] QCoro::Task<QList<AudioInputDevice>> listInputDevices() override;
    larko::Stream<Amplitude> streamAmplitude(std::chrono::milliseconds interval) override;
    larko::Stream<CaptureEvent> captureEvents() override { return captureEvents_.stream(); }
    [[nodiscard]] QCoro::Task<> dispose() override;

private:
    // A started Qt source and the device it reads from. Qt deletes `io` itself when the audio
    // server goes away, hence the QPointer.
    struct Input {
        std::unique_ptr<QAudioSource> source;
        QPointer<QIODevice> io;
        QByteArray deviceId;
    };

    static QAudioDevice resolveDevice(const std::optional<AudioInputDevice>& device);
    static QAudioFormat captureFormat(const RecordConfig& config);
    Input openInput(const QAudioDevice& device, const QAudioFormat& format);
    std::optional<Input> takeWarmInput(const QAudioDevice& device, const QAudioFormat& format);
    void keepWarm(Input input);
    void detach(const Input& input); // from this recorder's handlers
    // Stops the source and deletes it once control is back in the event loop.
    void release(Input& input);
    // The same without this recorder: for a source that was never connected to it.
    static void stopAndDelete(Input& input);

    void readAvailable();
    void onCaptureStateChanged(QAudio::State state);
    void failCapture(const QString& reason);
    // Ends the capture when its microphone is no longer listed.
    void checkCaptureDevice();
    void finishCapture();
    void updateLevelTimer();
    // Reports the end of a capture that went live.
    void reportEnded();
    void ensureUsable() const;
    // Ends everything; `report` tells listeners of a live capture that it ended.
    void releaseAll(bool report);
    void releaseBroken();

    std::optional<Input> capture_;
    std::unique_ptr<AudioFileWriter> writer_;
    QByteArray pendingBytes_;
    std::optional<QString> failure_;
    // The file of a capture that broke off after its first samples: what the next stop returns.
    std::optional<QString> cutPath_;
    std::optional<Input> broken_; // the source of a capture that broke off

    std::optional<Input> warm_;
    QAudioFormat warmFormat_;
    QAudioFormat captureFormat_;

    QMediaDevices devices_;
    // Looks for the capture's microphone while it runs: Qt 6.4 does not always tell.
    QTimer deviceCheck_;
    LevelMeter meter_;
    QTimer levelTimer_;
    larko::StreamController<Amplitude> levels_;
    larko::StreamController<CaptureEvent> captureEvents_;
    bool live_ = false; // the running capture has delivered samples
    bool disposed_ = false;
};

// Creates a QtAudioRecorder each time: what the client hands to SenvoAudioRecorder.
PlatformAudioRecorderFactory qtAudioRecorderFactory();

} // namespace senvo
