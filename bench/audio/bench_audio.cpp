// Side by side in one run:
//  - start latency, from the start call to the first captured sample written: a bare QAudioSource
//    start on the same device (the floor), the recorder cold, the recorder's first start after a
//    pre-warm (what the client does at sign-in and on every settings change), and its later
//    starts on the source kept warm after each stop. Each on the virtual microphone chosen by id
//    (/chosen) and with no device chosen, the system's default input (/default);
//  - FLAC encoding of the recorder's encoder path beside the flac command-line encoder on the
//    same PCM (wall time; the command line includes its process start), with the FLAC/WAV size
//    ratio as a counter.
// The start benchmarks need the virtual microphone (run-with.sh --pulse); without it they skip.
#include "audio_recorder/audio_file_writer.h"
#include "audio_recorder/qt_audio_recorder.h"
#include "support/tone_feed.h"

#include <benchmark/benchmark.h>

#include <QAudioSource>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <vector>

using namespace std::chrono_literals;

namespace {

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

std::optional<senvo::AudioInputDevice> virtualMicrophone() {
    const auto id = qEnvironmentVariable("SENVO_VMIC_SOURCE");
    if (id.isEmpty())
        return std::nullopt;
    return senvo::AudioInputDevice{id, qEnvironmentVariable("SENVO_VMIC_DESCRIPTION")};
}

// Runs the event loop until `done` holds or 5 s have passed; returns whether it held.
template <typename Predicate> bool spinUntil(Predicate done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

template <typename T> T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The benchmark's argument: 0 records the virtual microphone by id, 1 the system's default
// input (the same microphone: pulse.sh makes it the default).
std::optional<senvo::AudioInputDevice> deviceOf(const benchmark::State& state,
                                                const senvo::AudioInputDevice& microphone) {
    if (state.range(0) == 1)
        return std::nullopt;
    return microphone;
}

// Time from the start call until a reading shows non-silent audio in the file.
double recorderStartSeconds(senvo::QtAudioRecorder& recorder,
                            const std::optional<senvo::AudioInputDevice>& device) {
    bool heard = false;
    auto subscription = recorder.streamAmplitude(1ms).listen(
        [&](const senvo::Amplitude& a) { heard = heard || a.current > -100; });
    senvo::RecordConfig config;
    config.device = device;
    QElapsedTimer timer;
    timer.start();
    await(recorder.start(workDir().filePath("latency.flac"), config));
    const bool ok = spinUntil([&] { return heard; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    subscription.cancel();
    await(recorder.stop());
    return ok ? seconds : -1;
}

QAudioDevice qtDevice(const senvo::AudioInputDevice& device) {
    for (const auto& d : QMediaDevices::audioInputs())
        if (QString::fromUtf8(d.id()) == device.id)
            return d;
    return {};
}

void BM_StartLatency_BareQAudioSource(benchmark::State& state) {
    const auto device = virtualMicrophone();
    if (!device)
        return state.SkipWithError("no virtual microphone (run through run-with.sh --pulse)");
    senvo::testing::ToneFeed tone;
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const auto qt =
        deviceOf(state, *device) ? qtDevice(*device) : QMediaDevices::defaultAudioInput();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QAudioSource source(qt, format);
        QIODevice* io = source.start();
        bool heard = false;
        const bool ok = spinUntil([&] {
            const auto bytes = io->readAll();
            for (qsizetype i = 0; i + 1 < bytes.size() && !heard; i += 2)
                heard = bytes[i] != 0 || bytes[i + 1] != 0;
            return heard;
        });
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        source.stop();
        if (!ok)
            return state.SkipWithError("no audio arrived");
    }
}

void BM_StartLatency_RecorderCold(benchmark::State& state) {
    const auto device = virtualMicrophone();
    if (!device)
        return state.SkipWithError("no virtual microphone (run through run-with.sh --pulse)");
    senvo::testing::ToneFeed tone;
    for (auto _ : state) {
        senvo::QtAudioRecorder recorder;
        const double seconds = recorderStartSeconds(recorder, deviceOf(state, *device));
        if (seconds < 0)
            return state.SkipWithError("no audio arrived");
        state.SetIterationTime(seconds);
    }
}

// A new recorder each time, pre-warmed (not timed) before its first start.
void BM_StartLatency_RecorderFirstStartAfterPreWarm(benchmark::State& state) {
    const auto device = virtualMicrophone();
    if (!device)
        return state.SkipWithError("no virtual microphone (run through run-with.sh --pulse)");
    senvo::testing::ToneFeed tone;
    senvo::RecordConfig config;
    config.device = deviceOf(state, *device);
    for (auto _ : state) {
        senvo::QtAudioRecorder recorder;
        await(recorder.preWarm(config)); // manual time: only the start is counted
        // The client warms at sign-in and on settings changes, well before a dictation starts:
        // give the server the moment it takes to set the corked stream up.
        spinUntil([waited = QElapsedTimer()]() mutable {
            if (!waited.isValid())
                waited.start();
            return waited.elapsed() >= 300;
        });
        const double seconds = recorderStartSeconds(recorder, config.device);
        if (seconds < 0)
            return state.SkipWithError("no audio arrived");
        state.SetIterationTime(seconds);
    }
}

void BM_StartLatency_RecorderPreWarmed(benchmark::State& state) {
    const auto device = virtualMicrophone();
    if (!device)
        return state.SkipWithError("no virtual microphone (run through run-with.sh --pulse)");
    senvo::testing::ToneFeed tone;
    senvo::QtAudioRecorder recorder;
    senvo::RecordConfig config;
    config.device = deviceOf(state, *device);
    await(recorder.preWarm(config));
    for (auto _ : state) {
        const double seconds = recorderStartSeconds(recorder, config.device); // stop keeps it warm
        if (seconds < 0)
            return state.SkipWithError("no audio arrived");
        state.SetIterationTime(seconds);
    }
}

// One minute of dictation-like audio: a spoken phrase repeated, or a synthetic voice-band signal
// where espeak-ng is missing.
const std::vector<std::int16_t>& dictationPcm() {
    static const std::vector<std::int16_t> pcm = [] {
        std::vector<std::int16_t> phrase;
        const QString raw = workDir().filePath("phrase.raw");
        if (QProcess::execute(
                "sh", {"-c", QString("espeak-ng --stdout 'Patient reports a mild cough since "
                                     "Monday, no fever.' | sox -t wav - -t raw -r 16000 -c 1 "
                                     "-b 16 -e signed %1")
                                 .arg(raw)}) == 0) {
            QFile file(raw);
            file.open(QIODevice::ReadOnly);
            const auto bytes = file.readAll();
            phrase.resize(std::size_t(bytes.size()) / 2);
            std::memcpy(phrase.data(), bytes.constData(), phrase.size() * 2);
        }
        if (phrase.empty())
            for (int i = 0; i < 16000; ++i)
                phrase.push_back(std::int16_t(8000 * std::sin(i * 0.07) * std::sin(i * 0.0011)));
        std::vector<std::int16_t> minute;
        while (minute.size() < 60 * 16000)
            minute.insert(minute.end(), phrase.begin(), phrase.end());
        minute.resize(60 * 16000);
        return minute;
    }();
    return pcm;
}

void BM_FlacEncode_RecorderPath(benchmark::State& state) {
    const auto& pcm = dictationPcm();
    const QString path = workDir().filePath("encoded.flac");
    for (auto _ : state) {
        senvo::AudioFileWriter writer(path, senvo::AudioEncoder::flac, 16000, 1);
        for (std::size_t at = 0; at < pcm.size(); at += 1600) // 100 ms reads, as captured
            writer.write(pcm.data() + at,
                         std::int64_t(std::min<std::size_t>(1600, pcm.size() - at)));
        writer.close();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * pcm.size() * 2));
    state.counters["flac_to_wav"] = double(QFileInfo(path).size()) / double(44 + pcm.size() * 2);
}

void BM_FlacEncode_FlacCommandLine(benchmark::State& state) {
    const auto& pcm = dictationPcm();
    const QString raw = workDir().filePath("minute.raw");
    const QString out = workDir().filePath("cli.flac");
    QFile file(raw);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size() * 2));
    file.close();
    for (auto _ : state) {
        if (QProcess::execute("flac", {"--silent", "-f", "--force-raw-format", "--endian=little",
                                       "--sign=signed", "--channels=1", "--bps=16",
                                       "--sample-rate=16000", "-o", out, raw}) != 0)
            return state.SkipWithError("flac command failed");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * pcm.size() * 2));
    state.counters["flac_to_wav"] = double(QFileInfo(out).size()) / double(44 + pcm.size() * 2);
}

} // namespace

// Arguments: 0 the microphone chosen by id, 1 no device chosen (the default input).
#define START_LATENCY(name)                                                                        \
    BENCHMARK(name)                                                                                \
        ->ArgName("default")                                                                       \
        ->Arg(0)                                                                                   \
        ->Arg(1)                                                                                   \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(20)                                                                           \
        ->Repetitions(3)                                                                           \
        ->ReportAggregatesOnly(true)
START_LATENCY(BM_StartLatency_BareQAudioSource);
START_LATENCY(BM_StartLatency_RecorderCold);
START_LATENCY(BM_StartLatency_RecorderFirstStartAfterPreWarm);
START_LATENCY(BM_StartLatency_RecorderPreWarmed);
BENCHMARK(BM_FlacEncode_RecorderPath)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlacEncode_FlacCommandLine)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
