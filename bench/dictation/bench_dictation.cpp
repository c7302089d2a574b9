// The client's own share of a dictation's latency, from the stop request to the text in another
// application, and a long run of dictations for failures and memory growth. Every dictation is
// kept in an outbox as in the signed-in client, so its durable write is part of what is measured.
//
// Overhead = (text arrived − stop requested) − the stop delay − the devserver's time for the
// upload. The devserver's time is measured in the same run as curl sending the same file to the
// same endpoint (transfer on loopback, request parsing and transcription: the floor no client
// can go below). What remains is the client: stopping the capture, reading the file, its own
// share of the upload, and the X11 paste up to the text showing in the other application.
#include "dictation_rig.h"

#include "support/curl_upload.h"
#include "support/resident_memory.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/async/detached.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

// Xlib last.
#include "paste_target_process.h"

using namespace senvo;
using senvo::testing::CurlTimes;
using senvo::testing::curlUpload;
using senvo::testing::residentKiB;
using senvo::testing::runTask;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

using Floor = std::function<CurlTimes(const QString& file)>;

// Milliseconds since the stop request, per stage.
struct Stages {
    std::map<DictationRecordingStatus, double> reachedMs;
    double textMs = 0;
    double curlMs = 0;
    double curlConnectedMs = 0;
    double fileKiB = 0;

    double at(DictationRecordingStatus s) const { return reachedMs.at(s); }
    double overheadMs() const {
        return textMs - double(DictationRecordingController::stopDelay.count()) - curlMs;
    }
};

// Records `seconds` from the virtual microphone, then follows one stop until the target
// application shows the new text and the row is stored.
Stages measure(testing::DictationRig& rig, DictationBloc& dictation, int seconds,
               const QString& speech, const Floor& floor) {
    const auto rowsBefore = rig.rows().size();
    // Real speech, so that the file has the size of a real dictation (silence packs to nothing).
    QProcess speaker;
    speaker.start(QStringLiteral("paplay"),
                  {"--device=" + qEnvironmentVariable("SENVO_VMIC_SINK"), speech});
    runTask(dictation.startRecording());
    QTest::qWait(seconds * 1000);

    Stages stages;
    QElapsedTimer clock;
    const auto ms = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    auto statusSubscription = dictation.controller().status.listen([&](DictationRecordingStatus s) {
        if (clock.isValid() && !stages.reachedMs.contains(s))
            stages.reachedMs[s] = ms();
    });
    // Waited for in a plain event loop woken by the events themselves: QTest's waits sleep
    // 10 ms between rounds of events, which would show up as latency.
    QEventLoop loop;
    std::size_t rows = rowsBefore;
    const auto finishedWhenBoth = [&] {
        if (stages.textMs > 0 && rows == rowsBefore + 1)
            loop.quit();
    };
    rig.target().onTextChanged = [&](const QString&) {
        if (stages.textMs == 0)
            stages.textMs = ms();
        finishedWhenBoth();
    };
    auto rowSubscription = rig.storage().database->recordingsDao().streamRecordings().listen(
        [&](const std::vector<Recording>& all) {
            rows = all.size();
            finishedWhenBoth();
        });
    QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
    // The speaker has finished when the stop is requested, as a user has.
    speaker.kill();
    speaker.waitForFinished();
    clock.start();
    larko::runDetached(dictation.stopRecording(true), QStringLiteral("measured stop"));
    if (loop.exec() != 0)
        throw std::runtime_error("the dictation did not arrive");
    rig.target().onTextChanged = nullptr;

    const QString file = runTask(rig.storage().recordingFileStore->getRecordingPath(
        {rig.rows().back().id, RecordingFileType::flac}));
    const CurlTimes curl = floor(file);
    stages.curlMs = curl.totalMs;
    stages.curlConnectedMs = curl.connectedMs;
    stages.fileKiB = double(QFileInfo(file).size()) / 1024.0;
    return stages;
}

// Several minutes of speech to play into the microphone.
QString longSpeech(testing::DictationRig& rig) {
    const QString phrase = rig.makeSpeech(
        QStringLiteral("Der Patient berichtet über seit drei Tagen bestehende Kopfschmerzen ohne "
                       "Fieber. Die Untersuchung ist "
                       "unauffällig, die Pupillen sind isokor, die Lichtreaktion ist prompt."));
    const QString repeated = phrase + QStringLiteral(".long.wav");
    QProcess sox;
    sox.start(QStringLiteral("sox"), {phrase, repeated, "repeat", "20"});
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
        throw std::runtime_error("sox failed");
    return repeated;
}

void latency(testing::DictationRig& rig, int seconds, int runs, const QString& speech) {
    auto dictation = rig.makeDictation();
    std::vector<double> total, fileKiB, capture, reading, upload, curl, paste, overhead;
    using S = DictationRecordingStatus;
    const Floor floor = [&rig](const QString& file) {
        return curlUpload(rig.server().baseUrl(), rig.token(), file);
    };
    for (int run = 0; run < runs; ++run) {
        const Stages s = measure(rig, *dictation, seconds, speech, floor);
        total.push_back(s.textMs);
        fileKiB.push_back(s.fileKiB);
        capture.push_back(s.at(S::loadingData));
        reading.push_back(s.at(S::converting) - s.at(S::loadingData));
        upload.push_back(s.at(S::finished) - s.at(S::converting));
        curl.push_back(s.curlMs);
        paste.push_back(s.textMs - s.at(S::finished));
        overhead.push_back(s.overheadMs());
    }
    std::printf(
        "%2d s dictation, median of %d runs (ms):\n"
        "  stop request to text in the other application  %7.1f  (file %.0f KiB)\n"
        "    stop delay + ending the capture             %7.1f  (stop delay %lld)\n"
        "    reading the file                             %7.1f\n"
        "    upload and answer                            %7.1f  (curl, same file: %.1f)\n"
        "    paste until the text shows                   %7.1f\n"
        "  client overhead (total - stop delay - curl)    %7.1f  (goal <= %d; worst run %.1f)\n",
        seconds, runs, median(total), median(fileKiB), median(capture),
        static_cast<long long>(DictationRecordingController::stopDelay.count()), median(reading),
        median(upload), median(curl), median(paste), median(overhead), seconds <= 5 ? 20 : 30,
        *std::max_element(overhead.begin(), overhead.end()));
    // Where the worst run's time went, stage by stage: one slow run is a lead, not noise.
    const auto worst =
        std::size_t(std::max_element(overhead.begin(), overhead.end()) - overhead.begin());
    std::printf("    worst run (%zu of %d): capture %.1f, reading %.1f, upload %.1f (curl %.1f), "
                "paste %.1f\n",
                worst + 1, runs, capture[worst], reading[worst], upload[worst], curl[worst],
                paste[worst]);
}

// A backend on loopback behind TLS, with a certificate authority made for this run.
struct TlsBackend {
    testing::TestCertificates certificates;
    testing::DevServerFixture server{certificates};
    MemoryKeyValueStore store;
    CredentialsBloc credentials{store};
    QString token;

    TlsBackend() {
        const auto account = server.signUp(QStringLiteral("tls-bench@example.org"));
        token = account.token;
        const auto client = runTask(SenvoBackendBloc::create(credentials, server.baseUrl()));
        runTask(client->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));
    }
    // A client with no connection yet, as after a long pause or a server that closed it.
    std::unique_ptr<SenvoBackendBloc> freshClient() {
        auto client = runTask(SenvoBackendBloc::create(credentials, server.baseUrl()));
        client->api().transport().setCertificateAuthorities(certificates.authority());
        return client;
    }
};

// The upload of the gateway it wraps, without opening the connection at the start: what the
// dictation costs when the connection is set up after the key is released.
class ConnectingAfterTheStop final : public TranscriptSource {
public:
    explicit ConnectingAfterTheStop(std::shared_ptr<TranscriptSource> inner)
        : inner_(std::move(inner)) {}
    [[nodiscard]] QCoro::Task<MainCreateTranscriptResult>
    createTranscript(MainCreateTranscriptBody body) override {
        return inner_->createTranscript(std::move(body));
    }
    void prepareConnection() override {}

private:
    std::shared_ptr<TranscriptSource> inner_;
};

// Key-up to text against a TLS backend that has no open connection when the recording starts:
// with the connection set up while the user speaks, and without (after the key-up).
void tlsKeyUpToText(testing::DictationRig& rig, int runs, const QString& speech) {
    TlsBackend tls;
    const Floor floor = [&tls](const QString& file) {
        return curlUpload(tls.server.baseUrl(), tls.token, file, tls.certificates.authority());
    };
    std::vector<double> cold, warm, curl, curlConnected;
    for (int run = 0; run < runs; ++run) {
        for (const bool warming : {false, true}) {
            const auto client = tls.freshClient();
            const auto gateway = std::make_shared<BackendManualGateway>(client->manualGateway());
            auto dictation =
                rig.makeDictation(warming ? std::shared_ptr<TranscriptSource>(gateway)
                                          : std::make_shared<ConnectingAfterTheStop>(gateway));
            const Stages s = measure(rig, *dictation, 5, speech, floor);
            (warming ? warm : cold).push_back(s.textMs);
            curl.push_back(s.curlMs);
            curlConnected.push_back(s.curlConnectedMs);
        }
    }
    std::printf(
        " 5 s dictation over TLS (loopback), no open connection at the start, median of %d (ms):\n"
        "  key-up to text, connection set up after the key-up  %7.1f\n"
        "  key-up to text, connection warmed at record start   %7.1f  (gain %.1f)\n"
        "  curl, same file, new TLS connection                  %7.1f  (until connected %.1f)\n"
        "  warmed - stop delay - curl                           %7.1f\n",
        runs, median(cold), median(warm), median(cold) - median(warm), median(curl),
        median(curlConnected),
        median(warm) - double(DictationRecordingController::stopDelay.count()) - median(curl));
}

void endurance(testing::DictationRig& rig, int count) {
    auto dictation = rig.makeDictation();
    const auto rowsBefore = rig.rows().size();
    long afterFirst = 0;
    for (int i = 0; i < count; ++i) {
        runTask(dictation->startRecording());
        QTest::qWait(300);
        runTask(dictation->stopRecording(true));
        if (!QTest::qWaitFor([&] { return rig.rows().size() == rowsBefore + std::size_t(i) + 1; },
                             10000))
            throw std::runtime_error("dictation " + std::to_string(i + 1) + " was not stored");
        if (i == 0)
            afterFirst = residentKiB();
    }
    const long atEnd = residentKiB();
    std::printf(
        "%d dictations in a row: %zu stored, %d toasts; resident memory after the first %ld KiB, "
        "at the end %ld KiB (%+.1f %%)\n",
        count, rig.rows().size() - rowsBefore, larko::ToastCenter::shared().rowCount(), afterFirst,
        atEnd, 100.0 * double(atEnd - afterFirst) / double(afterFirst));
}

} // namespace

// Arguments: runs of the 5 s and of the 30 s dictation, the length of the endurance run, and
// the runs of each kind of the TLS key-up to text.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const auto argument = [&](int index, int fallback) {
        return argc > index ? std::atoi(argv[index]) : fallback;
    };
    try {
        testing::DictationRig rig;
        // As in the signed-in client: every dictation is kept on disk beside its upload (a
        // fifth argument of 0 leaves the outbox out, to see what it costs).
        if (argument(5, 1) != 0)
            rig.openOutbox();
        const QString speech = longSpeech(rig);
        latency(rig, 5, argument(1, 5), speech);
        latency(rig, 30, argument(2, 2), speech);
        tlsKeyUpToText(rig, argument(4, 5), speech);
        endurance(rig, argument(3, 100));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_dictation: %s\n", e.what());
        return 1;
    }
    return 0;
}
