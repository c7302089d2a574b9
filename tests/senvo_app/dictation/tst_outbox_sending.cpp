// The outbox's sending against the devserver: the real upload gateway, database and outbox
// folder; the back-off shortened so that a test waits seconds, not minutes.
#include "blocs/outbox_bloc.h"

#include "fakes/memory_key_value_store.h"
#include "support/devserver_fixture.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_native_tools/audio_recorder/audio_file_writer.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::Fault;
using senvo::testing::runTask;
using State = PendingDictation::State;

namespace {

const QString transcribePath = QStringLiteral("/main/v1/transcribe");

QDateTime minutesAgo(int minutes) {
    // Whole seconds: the history keeps no more.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - minutes * 60,
                                         Qt::UTC);
}

} // namespace

class OutboxSendingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::DevServerFixture> server;
    MemoryKeyValueStore credentialStore;
    std::unique_ptr<CredentialsBloc> credentials;
    std::unique_ptr<SenvoBackendBloc> backend;
    std::unique_ptr<QTemporaryDir> support;
    std::unique_ptr<StorageProviderBloc> provider;
    SignedInStorage storage;
    std::shared_ptr<Outbox> outbox;
    std::unique_ptr<OutboxBloc> sender;
    std::vector<Recording> rows;
    larko::Subscription rowSubscription;
    QStringList copied;

    QString outboxFolder() const { return support->filePath(QStringLiteral("outbox/account")); }

    // A dictation of `seconds` kept in the outbox as the key-up leaves it.
    RecordingId keep(double seconds, const QDateTime& recordedAt) {
        const RecordingId id = RecordingId::generate();
        const QString path = support->filePath(id.value + QStringLiteral(".flac"));
        QFile file(path);
        const QByteArray flac = testing::makeFlac(seconds);
        if (!file.open(QIODevice::WriteOnly) || file.write(flac) != flac.size())
            qFatal("cannot write the recording");
        file.close();
        outbox->keep(id, path, recordedAt);
        return id;
    }

    void startSender(std::chrono::milliseconds firstRetryDelay = 300ms) {
        sender = std::make_unique<OutboxBloc>(OutboxBloc::Parts{
            .database = storage.database,
            .appSession = storage.appSession,
            .transcripts = std::make_shared<BackendManualGateway>(backend->manualGateway()),
            .copyText = [this](const QString& text) { copied << text; },
            .firstRetryDelay = firstRetryDelay,
            .longestRetryDelay = 1200ms,
        });
        runTask(sender->open(std::make_shared<Outbox>(outboxFolder())));
    }

    int uploads() { return int(server->requestsTo(transcribePath).size()); }
    State stateOf(const RecordingId& id) const {
        for (const PendingDictation& p : sender->pending.value())
            if (p.id == id)
                return p.state;
        qFatal("not pending");
    }

private slots:
    void initTestCase() {
        server = std::make_unique<testing::DevServerFixture>();
        const auto account = server->signUp(QStringLiteral("outbox@example.org"));
        credentials = std::make_unique<CredentialsBloc>(credentialStore);
        backend = runTask(SenvoBackendBloc::create(*credentials, server->baseUrl()));
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addDays(1)}));
    }
    void init() {
        server->clearFaults();
        server->clearRequests();
        support = std::make_unique<QTemporaryDir>();
        provider = StorageProviderBloc::create(support->path());
        storage = runTask(prepareSignedInStorage(*provider));
        outbox = std::make_shared<Outbox>(outboxFolder());
        rows.clear();
        copied.clear();
        rowSubscription = storage.database->recordingsDao().streamRecordings().listen(
            [this](const std::vector<Recording>& all) { rows = all; });
        larko::ToastCenter::shared().dismissAll();
    }
    void cleanup() {
        sender.reset();
        rowSubscription.cancel();
        storage = {};
    }

    // The backend is down for three dictations, then comes back: all three are stored in the
    // order they were recorded, at their recording times, each announced with a copy button,
    // and the outbox is empty.
    void pendingDictationsAreStoredInRecordingOrderOnceTheBackendIsBack() {
        server->script(
            Fault{.path = transcribePath, .status = 503, .reason = "Unavailable", .times = -1});
        const QList<QDateTime> times{minutesAgo(3), minutesAgo(2), minutesAgo(1)};
        // Kept out of order: the outbox sends by recording time.
        const RecordingId second = keep(2.0, times[1]);
        const RecordingId first = keep(1.0, times[0]);
        const RecordingId third = keep(3.0, times[2]);
        startSender();
        QTRY_VERIFY(uploads() >= 2);
        QCOMPARE(rows.size(), std::size_t(0));
        QCOMPARE(sender->pending.value().size(), 3);
        QTRY_COMPARE(stateOf(first), State::waiting);
        QVERIFY(sender->pending.value().front().nextTryAt.has_value());

        server->clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), std::size_t(3), 10000);
        QCOMPARE((QList<RecordingId>{rows[0].id, rows[1].id, rows[2].id}),
                 (QList<RecordingId>{first, second, third}));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i].createdAt, times[i]);
            QVERIFY(
                rows[i].generatedText.startsWith(QStringLiteral("Aufnahme von %1.").arg(i + 1)));
        }
        QVERIFY(sender->pending.value().isEmpty());
        QCOMPARE(outbox->entries().size(), 0);
        QCOMPARE(QDir(outboxFolder()).entryList(QDir::Files).size(), 0);

        const QString announcement =
            QString::fromUtf8(OutboxBloc::lateTextTitle)
                .arg(times[0].toLocalTime().toString(QStringLiteral("HH:mm")));
        QVERIFY2(testing::toastTitles().contains(announcement),
                 qPrintable(testing::toastTitles().join(QLatin1Char('|'))));
        QCOMPARE(testing::toastTitles().size(), 3);
        auto& toasts = larko::ToastCenter::shared();
        const int row = int(testing::toastTitles().indexOf(announcement));
        QCOMPARE(toasts.data(toasts.index(row), larko::ToastCenter::ActionLabelRole),
                 QVariant(QString::fromUtf8(OutboxBloc::copyLabel)));
        toasts.runAction(toasts.data(toasts.index(row), larko::ToastCenter::IdRole).toInt());
        QCOMPARE(copied, QStringList{rows[0].generatedText});
    }

    // Failures that pass are tried again by themselves until the dictation is stored; a refusal
    // is kept with its reason and tried no more.
    void passingFailuresAreRetriedRefusalsAreNot_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("retried");
        const Fault unavailable{
            .path = transcribePath, .status = 503, .reason = "Unavailable", .times = 3};
        QTest::newRow("503 three times") << unavailable << true;
        QTest::newRow("429") << Fault{.path = transcribePath,
                                      .status = 429,
                                      .reason = "Too Many Requests",
                                      .times = 2}
                             << true;
        QTest::newRow("dropped connection")
            << Fault{.path = transcribePath, .drop = true, .times = 4} << true;
        QTest::newRow("answer held past the time limit")
            << Fault{.path = transcribePath, .delayMs = 5000} << true;
        QTest::newRow("400") << Fault{.path = transcribePath,
                                      .status = 400,
                                      .reason = "Bad Request",
                                      .times = -1}
                             << false;
        QTest::newRow("413") << Fault{.path = transcribePath,
                                      .status = 413,
                                      .reason = "Payload Too Large",
                                      .times = -1}
                             << false;
    }
    void passingFailuresAreRetriedRefusalsAreNot() {
        QFETCH(Fault, fault);
        QFETCH(bool, retried);
        backend->api().setTimeLimits({.total = 1500ms, .stall = 1000ms});
        server->script(fault);
        const RecordingId id = keep(1.0, minutesAgo(1));
        startSender();
        if (retried) {
            QTRY_COMPARE_WITH_TIMEOUT(rows.size(), std::size_t(1), 15000);
            QCOMPARE(rows[0].id, id);
            QVERIFY(uploads() >= 2);
            backend->api().setTimeLimits({});
            return;
        }
        QTRY_COMPARE(stateOf(id), State::rejected);
        // Long past several back-offs: no second upload.
        QTest::qWait(2500);
        QCOMPARE(uploads(), 1);
        QCOMPARE(rows.size(), std::size_t(0));
        const std::optional<OutboxRejection> rejection = sender->pending.value().front().rejection;
        QVERIFY(rejection);
        QCOMPARE(rejection->status, fault.status.value());
        QVERIFY2(rejection->reason.contains(fault.reason), qPrintable(rejection->reason));
        QCOMPARE(outbox->entries().front().rejection, rejection);

        // "Erneut senden" still sends at once; the refusal keeps it when it comes again.
        QVERIFY_THROWS_EXCEPTION(TranscriptStatusError, runTask(sender->sendNow(id)));
        QCOMPARE(uploads(), 2);
        server->clearFaults();
        const std::optional<QString> text = runTask(sender->sendNow(id));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(text, std::optional<QString>(rows[0].generatedText));
        QVERIFY(sender->pending.value().isEmpty());
        backend->api().setTimeLimits({});
    }

    // A refusal for an expired session is sent again once the account has signed in anew.
    void sessionRefusalIsSentAfterTheNextSignIn() {
        server->script(
            Fault{.path = transcribePath, .status = 401, .reason = "Unauthorized", .times = 1});
        const RecordingId id = keep(1.0, minutesAgo(1));
        startSender();
        QTRY_COMPARE(stateOf(id), State::rejected);
        QCOMPARE(rows.size(), std::size_t(0));

        startSender(); // the next signed-in start
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), std::size_t(1), 5000);
        QCOMPARE(rows[0].id, id);
    }

    // A crash after the backend answered leaves the answer in the entry: the row is stored from
    // it without sending the audio again, and a row already there is not stored twice.
    void anAnsweredDictationIsStoredOnceWithoutSendingAgain() {
        const RecordingId answered = keep(1.0, minutesAgo(2));
        OutboxEntry entry = outbox->entries().front();
        entry.answer =
            OutboxAnswer{QStringLiteral("senvo-de-1"), QStringLiteral("Befund gespeichert.")};
        outbox->update(entry);
        const RecordingId storedAlready = keep(1.0, minutesAgo(1));
        OutboxEntry second = outbox->entries().back();
        second.answer = OutboxAnswer{QStringLiteral("senvo-de-1"), QStringLiteral("Schon da.")};
        outbox->update(second);
        runTask(storage.database->recordingsDao().insertRecording(RecordingsTableCompanion::insert(
            CloudRecordingId{storedAlready.value}, storage.appSession.id,
            QStringLiteral("senvo-de-1"), QStringLiteral("Schon da."), RecordingStatus::waiting,
            RecordingFileType::flac, 1s, storedAlready)));

        startSender();
        QTRY_VERIFY(sender->pending.value().isEmpty());
        QTRY_COMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].id, answered);
        QCOMPARE(rows[0].generatedText, QStringLiteral("Befund gespeichert."));
        QCOMPARE(rows[0].duration, std::chrono::microseconds(1s));
        QCOMPARE(rows[1].id, storedAlready);
        QCOMPARE(uploads(), 0);
        QCOMPARE(outbox->entries().size(), 0);
    }

    // Captures cut off by a kill: each noted at its start, its FLAC as the encoder left it
    // (never closed), the recordings folder emptied by the next signed-in start. The next open
    // sends what was recorded, as a valid file, stored once at the capture's start plus its
    // length; a capture whose file holds no frame yet is dropped, as is one whose file is gone.
    void capturesCutOffByAKillAreRecovered() {
        const QString recordings = support->filePath(QStringLiteral("recording_file_store"));
        QDir().mkpath(recordings);
        const auto cutCapture = [&](std::int64_t frames, const QDateTime& startedAt) {
            const RecordingId id = RecordingId::generate();
            const QString path = QDir(recordings).filePath(id.value + QStringLiteral(".flac"));
            std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = std::int16_t((i * 7919) % 20000 - 10000);
            {
                AudioFileWriter writer(path + QStringLiteral(".writing"), AudioEncoder::flac, 16000,
                                       1);
                if (frames > 0)
                    writer.write(samples.data(), frames);
                // What a kill leaves: the file as written so far, never finalised.
                QFile::copy(path + QStringLiteral(".writing"), path);
            }
            outbox->beginCapture({id, startedAt, path});
            return id;
        };
        const QDateTime startedAt = minutesAgo(2);
        const RecordingId cut = cutCapture(3 * 16000, startedAt);
        const RecordingId empty = cutCapture(0, minutesAgo(1));
        const RecordingId gone = RecordingId::generate();
        outbox->beginCapture({gone, minutesAgo(1), QDir(recordings).filePath("gone.flac")});
        QVERIFY(QDir(recordings).removeRecursively());

        // Refused once, so that the lists show it waiting, marked as cut short.
        server->script(
            Fault{.path = transcribePath, .status = 503, .reason = "Unavailable", .times = 1});
        startSender();
        QTRY_VERIFY(!sender->pending.value().isEmpty() &&
                    sender->pending.value().front().state == State::waiting);
        QVERIFY(sender->pending.value().front().cutShort);
        QTRY_COMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].id, cut);
        // The encoder's last block of 4096 samples had not reached the file.
        const std::int64_t recoveredMs = 3 * 16000 / 4096 * 4096 * 1000 / 16000;
        QCOMPARE(rows[0].duration, std::chrono::microseconds(recoveredMs * 1000));
        QCOMPARE(rows[0].createdAt.toSecsSinceEpoch(),
                 startedAt.addMSecs(recoveredMs).toSecsSinceEpoch());
        QCOMPARE(uploads(), 2);
        QTRY_VERIFY(sender->pending.value().isEmpty());
        QVERIFY(outbox->captures().isEmpty());
        QCOMPARE(QDir(outboxFolder()).entryList(QDir::Files), QStringList());
        Q_UNUSED(empty);
    }

    // The network coming back ends a long wait at once.
    void theNetworkComingBackEndsTheWait() {
        server->script(Fault{.path = transcribePath, .drop = true, .times = 2});
        keep(1.0, minutesAgo(1));
        startSender(60s);
        QTRY_VERIFY(sender->pending.value().front().nextTryAt.has_value());
        QVERIFY(QDateTime::currentDateTimeUtc().msecsTo(
                    *sender->pending.value().front().nextTryAt) > 500);
        sender->wake();
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), std::size_t(1), 3000);
    }

    // The user's deletion removes the entry and its audio and is never sent; it is refused
    // while the dictation is being sent, which then ends as usual.
    void aDeletedDictationIsGoneAndNeverSent() {
        server->script(Fault{.path = transcribePath, .delayMs = 1500});
        const RecordingId sending = keep(1.0, minutesAgo(2));
        const RecordingId deleted = keep(1.0, minutesAgo(1));
        startSender(60s);
        QTRY_COMPARE(stateOf(sending), State::sending);
        QSignalSpy discarded(sender.get(), &OutboxBloc::discarded);
        QVERIFY_THROWS_EXCEPTION(OutboxError, runTask(sender->discard(sending)));
        QCOMPARE(stateOf(sending), State::sending);

        runTask(sender->discard(deleted));
        QCOMPARE(discarded.count(), 1);
        QCOMPARE(discarded.at(0).at(0).toString(), deleted.value);
        QCOMPARE(sender->pendingCount(), 1);
        QVERIFY(!QFile::exists(outbox->audioPath(deleted)));
        QCOMPARE(outbox->entries().size(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), std::size_t(1), 5000);
        QCOMPARE(rows.front().id, sending);
        QCOMPARE(sender->pendingCount(), 0);
        QTest::qWait(300);
        QCOMPARE(uploads(), 1);
    }
};

QTEST_MAIN(OutboxSendingTest)
#include "tst_outbox_sending.moc"
