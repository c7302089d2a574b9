/*
 * Runs the manual gateway's two uploads, createTranscript() and submitForTraining(), through a
 * signed-in backend against one devserver kept for the whole run. A test scripts a fault for a
 * path if it needs one, runs the upload, then checks the result or failure and, where the wire
 * format matters, the request the server recorded. Account, store and backend are shared, so
 * init() clears faults and recordings and signs in afresh before each test row. That is why a test
 * may leave an expired session, or none, behind.
 */
#include "fakes/memory_key_value_store.h"

#include "src/auth/senvo_backend_bloc.h"
#include "src/models/iso_date_time.h"
#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include <QTest>

using namespace senvo;
using senvo::testing::failureOf;
using senvo::testing::Fault;
using senvo::testing::runTask;

namespace {

// The names keep the order in which the parts were sent, so comparing the list checks the order as
// well as the presence of each part.
QStringList partNames(const senvo::testing::RecordedRequest& request) {
    QStringList names;
    for (const auto& part : request.parts)
        names << part.name;
    return names;
}

} // namespace

// Lets an optional text be a column of a QTest data table, for trainingSubmissionFields(). The
// macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(std::optional<QString>)

class ManualGatewayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<senvo::testing::DevServerFixture> server;
    senvo::testing::IssuedSession account;
    MemoryKeyValueStore store;
    std::unique_ptr<CredentialsBloc> credentials;
    // Members are destroyed in reverse order, so the backend goes before the credentials, store
    // and server it works with.
    std::unique_ptr<SenvoBackendBloc> backend;
    QByteArray flac;

    // Only the expiry told to the client changes; id and token stay those the server issued. A
    // negative number therefore gives a session the client sees as expired while the server still
    // accepts its token.
    void signIn(qint64 expiresInSeconds) {
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token,
             QDateTime::currentDateTimeUtc().addSecs(expiresInSeconds)}));
    }
    MainCreateTranscriptBody flacBody() const { return {"audio/flac", "flac", flac}; }

private slots:
    void initTestCase() {
        // The server comes first, since both the account and the backend's base URL are taken from
        // it.
        server = std::make_unique<senvo::testing::DevServerFixture>();
        account = server->signUp("uploads@example.org");
        credentials = std::make_unique<CredentialsBloc>(store);
        backend = runTask(SenvoBackendBloc::create(*credentials, server->baseUrl()));
        flac = senvo::testing::makeFlac(1.5);
    }
    void init() {
        server->clearFaults();
        server->clearRequests();
        signIn(3600);
    }

    void transcriptIsRequestedAsMultipart() {
        const auto result = runTask(backend->manualGateway().createTranscript(flacBody()));
        QCOMPARE(result.generatedText, QString("Aufnahme von 1.50 Sekunden"));
        QCOMPARE(result.model, QString("senvo-devserver-duration"));

        // value(0) gives an empty request if none was recorded, so the checks below fail instead
        // of reading past the end of the list.
        const auto request = server->requestsTo("/main/v1/transcribe").value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Authorization"), "Bearer " + account.token.toUtf8());
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(request.header("Content-Length").toLongLong(), request.body.size());
        // This also guards the indexing below, because a failed QCOMPARE leaves the test before
        // parts[0] and parts[1] are read.
        QCOMPARE(partNames(request), QStringList({"transcript_requested_at", "file"}));
        const QString requestedAt = request.parts[0].value;
        QVERIFY2(requestedAt.endsWith('Z'), qPrintable(requestedAt));
        // The difference is taken without its sign, so a time slightly ahead of the clock passes
        // too, as long as it is less than a minute off.
        QVERIFY(
            qAbs(parseIsoDateTime(requestedAt).dateTime.secsTo(QDateTime::currentDateTimeUtc())) <
            60);
        QCOMPARE(request.parts[1].fileName, std::optional<QString>("recording.flac"));
        QCOMPARE(request.parts[1].contentType, QString("audio/flac"));
        QCOMPARE(request.parts[1].size, flac.size());
        QVERIFY(request.body.contains(flac)); // the bytes as they are
    }

    void transcriptNeedsExactly200_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        // 201 and 204 are successes in HTTP, yet the gateway takes nothing but 200 as a
        // transcript.
        QTest::newRow("201") << 201 << "Created";
        QTest::newRow("204") << 204 << "No Content";
        QTest::newRow("401") << 401 << "Unauthorized";
        QTest::newRow("503 own reason") << 503 << "Recogniser asleep";
    }
    void transcriptNeedsExactly200() {
        QFETCH(int, status);
        QFETCH(QString, reason);
        // The body is a readable transcript in each row, so the status alone must cause the
        // failure.
        server->script({.path = "/main/v1/transcribe",
                        .status = status,
                        .reason = reason,
                        .body = R"({"generated_text":"x","model":"m"})"});
        QCOMPARE(failureOf(backend->manualGateway().createTranscript(flacBody())),
                 "Failed to create transcript: " + reason);
        // The status goes with the failure, for the outbox to tell refusals from passing faults.
        server->script({.path = "/main/v1/transcribe", .status = status, .reason = reason});
        // failureOf() gives only the text, so the upload runs again here to catch the exception by
        // its type and read the status from it.
        try {
            runTask(backend->manualGateway().createTranscript(flacBody()));
            QFAIL("no failure");
        } catch (const TranscriptStatusError& error) {
            QCOMPARE(error.statusCode(), status);
        }
    }

    void unreadableTranscriptAnswersFail_data() {
        QTest::addColumn<Fault>("fault");
        // The first two rows are valid JSON with a wrong or missing field, so the status and the
        // parser accept them and the check of the fields has to refuse them.
        QTest::newRow("text not a string") << Fault{.path = "/main/v1/transcribe",
                                                    .status = 200,
                                                    .body = R"({"generated_text":1,"model":"m"})"};
        QTest::newRow("model missing") << Fault{
            .path = "/main/v1/transcribe", .status = 200, .body = R"({"generated_text":"x"})"};
        QTest::newRow("not json") << Fault{.path = "/main/v1/transcribe", .bodyKind = "malformed"};
        QTest::newRow("connection dropped")
            << Fault{.path = "/main/v1/transcribe", .drop = true, .times = -1};
    }
    void unreadableTranscriptAnswersFail() {
        QFETCH(Fault, fault);
        server->script(fault);
        // Only the presence of a failure is checked, not its wording, as the rows fail at
        // different stages.
        QVERIFY(!failureOf(backend->manualGateway().createTranscript(flacBody())).isEmpty());
    }

    // A backend that takes the upload and never answers gives up the request at its limit.
    void answerHeldPastALimitFails_data() {
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<QString>("failure");
        // The total of 800 ms runs out long before the stall limit of 30 s and before the 4 s for
        // which the answer is held. The expected text leaves out the figure, because an upload's
        // total grows with its body.
        QTest::newRow("whole request") << 800 << 30'000 << "timed out after";
        // Here the limits swap: with 60 s in total, the 800 ms without any movement end the
        // request first and are reported as 0.8 s.
        QTest::newRow("nothing moving") << 60'000 << 800 << "timed out: nothing moved for 0.8 s";
    }
    void answerHeldPastALimitFails() {
        QFETCH(int, totalMs);
        QFETCH(int, stallMs);
        QFETCH(QString, failure);
        SenvoBackendApi& api = backend->api();
        const HttpTimeLimits before = api.timeLimits();
        api.setTimeLimits({std::chrono::milliseconds(totalMs), std::chrono::milliseconds(stallMs)});
        // A short recording: its upload limit is the base one plus a fraction of a second.
        server->script({.path = "/main/v1/transcribe", .delayMs = 4000});
        const QString text = failureOf(backend->manualGateway().createTranscript(
            {"audio/flac", "flac", senvo::testing::makeFlac(0.05)}));
        // Restored before the checks, since a failed check leaves the test at once and the shared
        // backend would keep the short limits for later tests.
        api.setTimeLimits(before);
        QVERIFY2(text.contains(failure), qPrintable(text));
        QVERIFY2(text.contains("/main/v1/transcribe"), qPrintable(text));
        // The next upload goes through.
        QCOMPARE(runTask(backend->manualGateway().createTranscript(flacBody())).model,
                 QString("senvo-devserver-duration"));
    }

    void uploadLimitGrowsWithTheBody() {
        const HttpTimeLimits base;
        QCOMPARE(base.forUpload(0).total, base.total);
        // A 30 s dictation (about 550 KiB of FLAC) gets over a minute more.
        QVERIFY(base.forUpload(550 * 1024).total >= base.total + std::chrono::seconds(60));
        // The stall limit measures time without movement, which does not depend on the size of the
        // body, so it stays as it is.
        QCOMPARE(base.forUpload(550 * 1024).stall, base.stall);
    }

    void slowAnswerWithinTheLimitsIsAwaited() {
        // The counterpart to answerHeldPastALimitFails(): under the default limits, a wait of 1.5
        // s must end in the normal answer.
        server->script({.path = "/main/v1/transcribe", .delayMs = 1500});
        QCOMPARE(runTask(backend->manualGateway().createTranscript(flacBody())).model,
                 QString("senvo-devserver-duration"));
    }

    void invalidMediaTypeFailsBeforeSending() {
        // The type lacks its slash. The client finds this out itself, so the server records no
        // request at all.
        QVERIFY(failureOf(backend->manualGateway().createTranscript({"audio flac", "flac", flac}))
                    .startsWith("Invalid media type"));
        QVERIFY(server->requests().isEmpty());
    }

    void expiredSessionTokenIsStillSent() {
        // The expiry lies a minute in the past, but the client leaves the verdict to the server,
        // which still knows the token and answers normally.
        signIn(-60);
        QCOMPARE(runTask(backend->manualGateway().createTranscript(flacBody())).model,
                 QString("senvo-devserver-duration"));
        QCOMPARE(server->requests().value(0).header("Authorization"),
                 "Bearer " + account.token.toUtf8());
    }

    void trainingSubmissionFields_data() {
        QTest::addColumn<std::optional<QString>>("edited");
        QTest::addColumn<QDateTime>("requestedAt");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("requestedAtText");
        // A local time is written without a zone mark and a UTC time with a Z. The expected text
        // for this row is therefore the same in whatever zone the test runs.
        const QDateTime local(QDate(2030, 1, 1), QTime(10, 0), Qt::LocalTime);
        const QDateTime utc(QDate(2030, 1, 1), QTime(10, 0, 0, 250), Qt::UTC);
        const QStringList all{"model", "generated_text", "user_edited_text",
                              "transcript_requested_at", "file"};
        // Without an edit the user_edited_text part is left out altogether, so four parts are sent
        // instead of five.
        QTest::newRow("never edited")
            << std::optional<QString>() << local
            << QStringList{"model", "generated_text", "transcript_requested_at", "file"}
            << "2030-01-01T10:00:00.000";
        // An edit to nothing is still an edit: the part is sent with an empty value, which keeps
        // it apart from the row above.
        QTest::newRow("edited to empty")
            << std::optional<QString>("") << utc << all << "2030-01-01T10:00:00.250Z";
        QTest::newRow("edited") << std::optional<QString>("Bericht: Befund unauffällig") << utc
                                << all << "2030-01-01T10:00:00.250Z";
    }
    void trainingSubmissionFields() {
        QFETCH(std::optional<QString>, edited);
        QFETCH(QDateTime, requestedAt);
        QFETCH(QStringList, parts);
        QFETCH(QString, requestedAtText);
        const auto result = runTask(backend->manualGateway().submitForTraining(
            {"model-7", "Bericht Befund", edited, requestedAt, flac, "flac", "audio/flac"}));
        QVERIFY(!result.trainingId.isEmpty());

        const auto request = server->requests().value(0);
        QCOMPARE(request.path, QString("/main/v1/submit_for_training"));
        QCOMPARE(partNames(request), parts);
        QCOMPARE(request.parts[0].value, QString("model-7"));
        QCOMPARE(request.parts[1].value, QString("Bericht Befund"));
        // Index 2 is the edited text only when there is one; otherwise the request time has moved
        // up into its place.
        if (edited)
            QCOMPARE(request.parts[2].value, *edited);
        // The request time comes just before the file, which is last: index 2 of four parts, index
        // 3 of five.
        QCOMPARE(request.parts[parts.size() - 2].value, requestedAtText);
    }

    void storedM4aIsSentWithItsNameAndType() {
        // The devserver checks that the bytes are audio, not their container.
        runTask(backend->manualGateway().submitForTraining(
            {"m", "t", std::nullopt, QDateTime::currentDateTimeUtc(), senvo::testing::makeWav(0.5),
             "m4a", "audio/aac"}));
        const auto file = server->requests().value(0).parts.last();
        QCOMPARE(file.fileName, std::optional<QString>("recording.m4a"));
        QCOMPARE(file.contentType, QString("audio/aac"));
    }

    void trainingFailureNamesStatusAndReason() {
        server->script({.path = "/main/v1/submit_for_training", .status = 503, .reason = "Busy"});
        try {
            runTask(backend->manualGateway().submitForTraining({"m", "t", std::nullopt,
                                                                QDateTime::currentDateTimeUtc(),
                                                                flac, "flac", "audio/flac"}));
            QFAIL("succeeded");
        } catch (const std::runtime_error& e) {
            // Unlike a transcript failure, whose text gives only the reason, this one names the
            // status number too.
            QCOMPARE(QString(e.what()),
                     QString("Failed to submit recording for training: 503, Busy"));
        }
    }

    void withoutSessionNothingIsSent() {
        // The shared backend stays signed out after this test, until the next init() signs in
        // again.
        runTask(backend->authClient().signOut());
        QVERIFY(failureOf(backend->manualGateway().createTranscript(flacBody())) ==
                "No AuthSession provided");
        QVERIFY(server->requests().isEmpty());
    }
};

// Qt Test calls initTestCase() once, then init() before each row, on an application object without
// a GUI. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ManualGatewayTest)
#include "tst_manual_gateway.moc"
