// The HTTP transport against the devserver on loopback, plain and with TLS (a certificate
// authority made for the test run): kept connections, chunked answers, redirects, a client
// closed during a request, and a certificate the client does not trust.
#include "fakes/memory_key_value_store.h"

#include "src/auth/senvo_backend_bloc.h"
#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include <QTest>

using namespace senvo;
using senvo::testing::DevServerFixture;
using senvo::testing::failureOf;
using senvo::testing::runTask;
using senvo::testing::TestCertificates;

namespace {

const QString transcribePath = QStringLiteral("/main/v1/transcribe");

// A signed-in backend client of one devserver.
class Client {
public:
    Client(DevServerFixture& server, const QString& email, const QString& authority = {}) {
        const auto account = server.signUp(email);
        backend = runTask(SenvoBackendBloc::create(credentials, server.baseUrl()));
        if (!authority.isEmpty())
            backend->api().transport().setCertificateAuthorities(authority);
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));
        token = account.token.toUtf8();
    }

    MainCreateTranscriptResult transcribe() {
        return runTask(backend->manualGateway().createTranscript(body()));
    }
    QString transcribeFailure() {
        return failureOf(backend->manualGateway().createTranscript(body()));
    }

    MemoryKeyValueStore store;
    CredentialsBloc credentials{store};
    std::unique_ptr<SenvoBackendBloc> backend;
    QByteArray token;

private:
    static MainCreateTranscriptBody body() {
        return {"audio/flac", "flac", senvo::testing::makeFlac(1.5)};
    }
};

} // namespace

class HttpTransportTest : public QObject {
    Q_OBJECT

    TestCertificates certificates;
    std::unique_ptr<DevServerFixture> plain;
    std::unique_ptr<DevServerFixture> tls;

private slots:
    void initTestCase() {
        plain = std::make_unique<DevServerFixture>();
        tls = std::make_unique<DevServerFixture>(certificates);
    }
    void init() {
        for (DevServerFixture* server : {plain.get(), tls.get()}) {
            server->clearFaults();
            server->clearRequests();
        }
    }

    // Uploads and JSON requests in a row go over one kept connection, with and without TLS.
    void requestsShareOneKeptConnection_data() {
        QTest::addColumn<bool>("useTls");
        QTest::newRow("plain") << false;
        QTest::newRow("tls") << true;
    }
    void requestsShareOneKeptConnection() {
        QFETCH(bool, useTls);
        DevServerFixture& server = useTls ? *tls : *plain;
        Client client(server, QString::fromLatin1(QTest::currentDataTag()) + "@example.org",
                      certificates.authority());
        QCOMPARE(client.transcribe().generatedText, QStringLiteral("Aufnahme von 1.50 Sekunden"));
        QCOMPARE(client.transcribe().generatedText, QStringLiteral("Aufnahme von 1.50 Sekunden"));
        QCOMPARE(runTask(client.backend->api().authV1UserGet()).statusCode, 200);

        const auto log = server.requests();
        QCOMPARE(log.size(), 3);
        for (const auto& request : log)
            QCOMPARE(request.connection, log[0].connection);
        QCOMPARE(server.connections().value(log[0].connection - 1).tls, useTls);
    }

    // An answer in chunks is read whole, a success and an error status alike.
    void chunkedAnswersAreReadWhole() {
        Client client(*plain, QStringLiteral("chunked@example.org"));
        plain->script({.path = transcribePath, .chunked = true});
        QCOMPARE(client.transcribe().generatedText, QStringLiteral("Aufnahme von 1.50 Sekunden"));

        plain->script({.path = "/user/v1/get_user_settings",
                       .status = 503,
                       .reason = "Wartung",
                       .body = "back soon, after the maintenance window",
                       .chunked = true});
        const auto refused = runTask(client.backend->api().userV1GetUserSettingsGet());
        QCOMPARE(refused.statusCode, 503);
        QCOMPARE(refused.reasonPhrase, QByteArray("Wartung"));
        QCOMPARE(refused.error, QStringLiteral("back soon, after the maintenance window"));
    }

    // A redirect is followed with the method and the body; the token goes only to the origin
    // it was meant for, and never from https down to http.
    void redirects_data() {
        QTest::addColumn<bool>("fromTls");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("307 to the same origin") << false << 307 << true;
        QTest::newRow("308 to another origin") << false << 308 << false;
        QTest::newRow("307 from https to http") << true << 307 << false;
    }
    void redirects() {
        QFETCH(bool, fromTls);
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        DevServerFixture& from = fromTls ? *tls : *plain;
        DevServerFixture& other = fromTls ? *plain : *tls;
        static int accounts = 0;
        Client client(from, QStringLiteral("redirect-%1@example.org").arg(++accounts),
                      certificates.authority());
        from.script({.path = transcribePath,
                     .status = status,
                     .location = sameOrigin ? transcribePath
                                            : other.baseUrl().toString() + transcribePath});
        const QString failure = client.transcribeFailure();

        if (sameOrigin) {
            QCOMPARE(failure, QString());
            const auto sent = from.requestsTo(transcribePath);
            QCOMPARE(sent.size(), 2);
            for (const auto& request : sent) {
                QCOMPARE(request.method, QByteArray("POST"));
                QCOMPARE(request.header("Authorization"), "Bearer " + client.token);
                QCOMPARE(request.body, sent[0].body);
                QCOMPARE(request.connection, sent[0].connection);
            }
            QCOMPARE(sent[0].parts.value(1).size, senvo::testing::makeFlac(1.5).size());
        } else if (!fromTls) {
            // The other origin does not know the request without its token.
            QCOMPARE(failure, QStringLiteral("Failed to create transcript: Unauthorized"));
            const auto sent = other.requestsTo(transcribePath);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].method, QByteArray("POST"));
            QVERIFY(!sent[0].hasHeader("Authorization"));
            QCOMPARE(sent[0].parts.size(), 2);
        } else {
            QVERIFY2(failure.startsWith(QStringLiteral("Request to ")), qPrintable(failure));
            QVERIFY(other.requests().isEmpty());
        }
    }

    // A client closed while a request waits for its answer ends that request with a failure
    // instead of leaving its caller waiting for ever.
    void closingTheClientEndsItsRequests() {
        Client client(*plain, QStringLiteral("closing@example.org"));
        plain->script({.path = "/auth/v1/user", .delayMs = 3000});
        std::optional<QString> outcome;
        auto waiting = [](SenvoBackendApi& api, std::optional<QString>& out) -> QCoro::Task<> {
            try {
                const auto answer = co_await api.authV1UserGet();
                out = QString::number(answer.statusCode);
            } catch (const std::exception& e) {
                out = QString::fromUtf8(e.what());
            }
        }(client.backend->api(), outcome);
        QTRY_VERIFY(!plain->requestsTo(QStringLiteral("/auth/v1/user")).isEmpty());
        client.backend.reset();
        QTRY_VERIFY(outcome.has_value());
        QVERIFY2(outcome->endsWith(QStringLiteral("cancelled: the client was closed")),
                 qPrintable(*outcome));
    }

    // A server whose certificate comes from an authority the client does not trust gets nothing.
    void untrustedCertificateIsRefused() {
        const TestCertificates stranger;
        DevServerFixture server(stranger);
        Client client(server, QStringLiteral("stranger@example.org"), certificates.authority());
        const QString failure = client.transcribeFailure();
        QVERIFY2(failure.contains(QStringLiteral("certificate")), qPrintable(failure));
        QVERIFY2(!failure.contains(client.token), qPrintable(failure));
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(HttpTransportTest)
#include "tst_http_transport.moc"
