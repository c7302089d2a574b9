#pragma once

#include "senvo_native_tools/audio_recorder/platform_audio_recorder.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"
#include "support/devserver_fixture.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QObject>

#include <deque>
#include <stdexcept>
#include <variant>
#include <vector>

namespace senvo::testing {

// What the dictation's platform recorders are told to do and what they did; shared by every
// recorder one factory makes (a failed start replaces the recorder).
struct RecorderScript {
    int created = 0;
    std::vector<RecordConfig> starts;
    std::vector<RecordConfig> preWarms;
    std::vector<std::chrono::milliseconds> levelIntervals;
    QList<AudioInputDevice> devices;
    QString nextStartError;                   // the next start fails with this message
    bool stopWithoutPath = false;             // the recorder reports no file on stop
    double recordedSeconds = 1.0;             // the FLAC written at stop
    std::chrono::milliseconds stopLatency{0}; // how long the platform takes to stop
    larko::StreamController<Amplitude> levels;
    // What the capture tells: a test sends `cut` as a microphone that goes away would.
    larko::StreamController<CaptureEvent> captureEvents;
};

// A platform recorder that writes a real FLAC file of the scripted length when stopped.
class ScriptedRecorder final : public PlatformAudioRecorder {
public:
    explicit ScriptedRecorder(RecorderScript& script)
        : script_(script) {
        ++script_.created;
    }

    [[nodiscard]] QCoro::Task<> start(QString path, RecordConfig config) override {
        script_.starts.push_back(config);
        if (!script_.nextStartError.isEmpty())
            throw std::runtime_error(std::exchange(script_.nextStartError, {}).toStdString());
        // The real recorder creates its file when the capture starts.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create " + path.toStdString());
        path_ = path;
        co_return;
    }
    [[nodiscard]] QCoro::Task<std::optional<QString>> stop() override {
        const auto path = std::exchange(path_, std::nullopt);
        if (script_.stopLatency.count() > 0) {
            auto stopping = QCoro::sleepFor(script_.stopLatency);
            co_await std::move(stopping);
        }
        if (!path || script_.stopWithoutPath)
            co_return std::nullopt;
        QFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeFlac(script_.recordedSeconds)) < 0)
            throw std::runtime_error("cannot write " + path->toStdString());
        co_return path;
    }
    [[nodiscard]] QCoro::Task<> preWarm(RecordConfig config) override {
        script_.preWarms.push_back(config);
        co_return;
    }
    [[nodiscard]] QCoro::Task<QList<AudioInputDevice>> listInputDevices() override {
        co_return script_.devices;
    }
    larko::Stream<Amplitude> streamAmplitude(std::chrono::milliseconds interval) override {
        script_.levelIntervals.push_back(interval);
        return script_.levels.stream();
    }
    larko::Stream<CaptureEvent> captureEvents() override { return script_.captureEvents.stream(); }
    [[nodiscard]] QCoro::Task<> dispose() override { co_return; }

private:
    RecorderScript& script_;
    std::optional<QString> path_;
};

// The transcription backend, answering from a queue: a result or a failure message. With
// `hold` set, each request waits for `release()`.
class FakeTranscripts final : public QObject, public TranscriptSource {
    Q_OBJECT

public:
    using Answer = std::variant<MainCreateTranscriptResult, QString>;

    std::deque<Answer> answers;
    std::vector<MainCreateTranscriptBody> requests;
    bool hold = false;
    int waiting = 0;
    int connectionsPrepared = 0;

    void prepareConnection() override { ++connectionsPrepared; }

    [[nodiscard]] QCoro::Task<MainCreateTranscriptResult>
    createTranscript(MainCreateTranscriptBody body) override {
        requests.push_back(body);
        if (hold) {
            ++waiting;
            co_await qCoro(this, &FakeTranscripts::released);
            --waiting;
        }
        if (answers.empty())
            throw std::logic_error("no transcript scripted");
        auto answer = std::move(answers.front());
        answers.pop_front();
        if (auto* failure = std::get_if<QString>(&answer))
            throw std::runtime_error(failure->toStdString());
        co_return std::get<MainCreateTranscriptResult>(answer);
    }

signals:
    void released();
};

} // namespace senvo::testing
