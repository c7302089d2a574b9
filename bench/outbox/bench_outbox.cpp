// The outbox on a bad day and on the key-up path, against the devserver:
//
//   backend back: 1 and 20 dictations wait in the outbox while the backend answers 503; then it
//                 answers again. Measured from that moment to the last row stored, once when
//                 only the back-off notices (beside what the back-off alone still had to wait),
//                 and once when the system reports the network back (the wait ends at once),
//                 beside curl uploading the same files one after another;
//   keep:         the durable write of a finished recording (sync, link, entry written and
//                 synced), beside writing and syncing the same bytes to a new file. It runs on
//                 a pool thread beside the upload, so the key-up path does not wait for it.
//
// Run: build/dev/bench/outbox/bench_outbox [runs]
#include "blocs/outbox_bloc.h"

#include "support/curl_upload.h"
#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include "fakes/memory_key_value_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace senvo;
using senvo::testing::runTask;

namespace {

const QString transcribePath = QStringLiteral("/main/v1/transcribe");

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <typename Done> void spinUntil(const char* what, int timeoutMs, Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            qFatal("timed out waiting for %s", what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

QString writeRecording(const QString& path, double seconds) {
    QFile file(path);
    const QByteArray flac = testing::makeFlac(seconds);
    if (!file.open(QIODevice::WriteOnly) || file.write(flac) != flac.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

struct Rig {
    testing::DevServerFixture server;
    MemoryKeyValueStore credentialStore;
    std::unique_ptr<CredentialsBloc> credentials;
    std::unique_ptr<SenvoBackendBloc> backend;
    QString token;

    Rig() {
        const auto account = server.signUp(QStringLiteral("outbox-bench@example.org"));
        token = account.token;
        credentials = std::make_unique<CredentialsBloc>(credentialStore);
        backend = runTask(SenvoBackendBloc::create(*credentials, server.baseUrl()));
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addDays(1)}));
    }
};

struct Return {
    double backOffLeftMs = 0; // what the back-off still had to wait when the backend came back
    double storedMs = 0;      // backend back → last row stored
};

// `count` dictations of 5 s wait while the backend answers 503 (after the back-off's first
// failures), then it answers again; with `networkSignal` the system reports the network back.
Return backendComesBack(Rig& rig, int count, bool networkSignal, const QString& filesFolder) {
    QTemporaryDir support;
    auto provider = StorageProviderBloc::create(support.path());
    SignedInStorage storage = runTask(prepareSignedInStorage(*provider));
    auto outbox = std::make_shared<Outbox>(support.filePath(QStringLiteral("outbox")));
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count);
    for (int i = 0; i < count; ++i) {
        const RecordingId id = RecordingId::generate();
        const QString path = support.filePath(id.value + QStringLiteral(".flac"));
        QFile::copy(filesFolder + QStringLiteral("/recording.flac"), path);
        outbox->keep(id, path, start.addSecs(i));
    }
    std::size_t stored = 0;
    auto rows = storage.database->recordingsDao().streamRecordings().listen(
        [&stored](const std::vector<Recording>& all) { stored = all.size(); });

    rig.server.clearRequests();
    rig.server.script(testing::Fault{
        .path = transcribePath, .status = 503, .reason = "Unavailable", .times = -1});
    OutboxBloc sender(OutboxBloc::Parts{
        .database = storage.database,
        .appSession = storage.appSession,
        .transcripts = std::make_shared<BackendManualGateway>(rig.backend->manualGateway()),
        .copyText = [](const QString&) {},
    });
    runTask(sender.open(outbox));
    // The first failure and the retry after it: the back-off has grown past its first wait.
    spinUntil("the second failed upload", 30000,
              [&] { return rig.server.requestsTo(transcribePath).size() >= 2; });
    spinUntil("the next try's time", 5000,
              [&] { return sender.pending.value().front().nextTryAt.has_value(); });
    // Half way into the wait, as a backend's return falls anywhere in it.
    const QDateTime nextTry = *sender.pending.value().front().nextTryAt;
    const QDateTime halfWay = QDateTime::currentDateTimeUtc().addMSecs(
        QDateTime::currentDateTimeUtc().msecsTo(nextTry) / 2);
    spinUntil("half the wait", 120000, [&] { return QDateTime::currentDateTimeUtc() >= halfWay; });

    Return measured;
    QElapsedTimer clock;
    rig.server.clearFaults();
    clock.start();
    measured.backOffLeftMs =
        double(QDateTime::currentDateTimeUtc().msecsTo(*sender.pending.value().front().nextTryAt));
    if (networkSignal)
        sender.wake();
    spinUntil("every row stored", 120000, [&] { return stored >= std::size_t(count); });
    measured.storedMs = double(clock.nsecsElapsed()) / 1e6;
    rows.cancel();
    return measured;
}

// Writing and syncing the same bytes to a new file: the floor of keeping a recording.
double writeAndSyncMs(const QByteArray& bytes, const QString& path) {
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        ::fsync(file.handle()) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return double(clock.nsecsElapsed()) / 1e6;
}

void measureKeep(int runs, double seconds) {
    QTemporaryDir folder;
    Outbox outbox(folder.filePath(QStringLiteral("outbox")));
    const QByteArray flac = testing::makeFlac(seconds);
    std::vector<double> keep, floor;
    for (int i = 0; i < runs; ++i) {
        const RecordingId id = RecordingId::generate();
        const QString path = folder.filePath(id.value + QStringLiteral(".flac"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(flac) != flac.size())
            qFatal("cannot write the recording");
        file.close();
        QElapsedTimer clock;
        clock.start();
        outbox.keep(id, path, QDateTime::currentDateTimeUtc());
        keep.push_back(double(clock.nsecsElapsed()) / 1e6);
        floor.push_back(writeAndSyncMs(flac, folder.filePath(QStringLiteral("floor-%1").arg(i))));
    }
    std::printf("keep %4.0f s recording (%6.1f KiB), median of %d: write+sync alone %7.2f ms, "
                "keep %7.2f ms, ratio %.2f\n",
                seconds, flac.size() / 1024.0, runs, median(floor), median(keep),
                median(keep) / std::max(median(floor), 0.001));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    measureKeep(9, 5);
    measureKeep(5, 30);

    Rig rig;
    QTemporaryDir files;
    const QString recording = writeRecording(files.filePath(QStringLiteral("recording.flac")), 5.0);
    for (const int count : {1, 20}) {
        std::vector<double> curl;
        for (int r = 0; r < runs; ++r) {
            double total = 0;
            for (int i = 0; i < count; ++i)
                total += testing::curlUpload(rig.server.baseUrl(), rig.token, recording).totalMs;
            curl.push_back(total);
        }
        for (const bool networkSignal : {false, true}) {
            std::vector<double> left, stored;
            for (int r = 0; r < runs; ++r) {
                const Return measured = backendComesBack(rig, count, networkSignal, files.path());
                left.push_back(measured.backOffLeftMs);
                stored.push_back(measured.storedMs);
            }
            std::printf(
                "backend back, %2d pending, %-16s median of %d: curl %d uploads %7.1f ms; "
                "back-off left %7.1f ms; last row stored %7.1f ms; beyond the wait %7.1f ms\n",
                count, networkSignal ? "network signal," : "back-off only,", runs, count,
                median(curl), networkSignal ? 0.0 : median(left), median(stored),
                median(stored) - (networkSignal ? 0.0 : median(left)));
        }
    }
    return 0;
}
