#pragma once

#include "audio_recorder/platform_audio_recorder.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <stdexcept>
#include <vector>

namespace senvo::test {

// What the fakes made by one factory were asked to do.
struct FakeLog {
    std::vector<RecordConfig> starts;
    std::vector<RecordConfig> preWarms;
    int created = 0;
    int disposed = 0;
};

// A scripted platform recorder. With holdStart / holdStop the operation waits for `proceed()`,
// so a test can look at what callers published in between.
class FakePlatformAudioRecorder : public QObject, public PlatformAudioRecorder {
    Q_OBJECT

public:
    explicit FakePlatformAudioRecorder(FakeLog& log)
        : log_(log) {
        ++log_.created;
    }

    bool holdStart = false;
    bool holdStop = false;
    QString startError;
    std::optional<QString> stopResult = QStringLiteral("/recordings/a.flac");

    [[nodiscard]] QCoro::Task<> start(QString, RecordConfig config) override {
        log_.starts.push_back(config);
        if (holdStart)
            co_await qCoro(this, &FakePlatformAudioRecorder::proceed);
        if (!startError.isEmpty())
            throw std::runtime_error(startError.toStdString());
    }
    [[nodiscard]] QCoro::Task<std::optional<QString>> stop() override {
        if (holdStop)
            co_await qCoro(this, &FakePlatformAudioRecorder::proceed);
        co_return stopResult;
    }
    [[nodiscard]] QCoro::Task<> preWarm(RecordConfig config) override {
        log_.preWarms.push_back(config);
        co_return;
    }
    [[nodiscard]] QCoro::Task<QList<AudioInputDevice>> listInputDevices() override { co_return {}; }
    larko::Stream<Amplitude> streamAmplitude(std::chrono::milliseconds) override {
        return levels_.stream();
    }
    // No audio is captured here, so no capture goes live.
    larko::Stream<CaptureEvent> captureEvents() override { return captureEvents_.stream(); }
    [[nodiscard]] QCoro::Task<> dispose() override {
        ++log_.disposed;
        co_return;
    }

signals:
    void proceed();

private:
    FakeLog& log_;
    larko::StreamController<Amplitude> levels_;
    larko::StreamController<CaptureEvent> captureEvents_;
};

} // namespace senvo::test
