/*
 * Runs the redirect server on a real local port and talks to it over plain TCP sockets, as a
 * browser would. Before each test a fresh server is started with a recorder attached, and
 * afterwards it is stopped and destroyed. Requests go out through RawExchange, whose answer
 * arrives while the event loop runs inside the QTRY macros, and the results of the login attempt
 * collect in the recorder. The tests then compare what the browser received with what was
 * reported, and when.
 */
#include "login/oauth2_redirect_server.h"

#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace senvo;
using senvo::testing::runTask;

namespace {

// One HTTP exchange over its own connection, read until the whole answer is in.
class RawExchange {
public:
    // Nothing blocks here: the socket buffers the request until the connection is up, and the
    // bytes go out once the event loop runs. The lambda holds this, so the object must stay at its
    // address while the socket lives.
    RawExchange(quint16 port, const QByteArray& target) {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }

    // The answer is complete when the blank line after the head and the announced number of body
    // bytes are in. With the head ending at byte 80 and a length of 9, that takes 80 + 4 + 9 = 93
    // bytes. Without a content-length header the head alone is enough.
    bool isComplete() const {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = received.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // The name with its colon is 15 characters long, so the value runs from there to the end
        // of the line. The head was lowered before, so the spelling of the name does not matter.
        const qsizetype length =
            at < 0 ? 0
                   : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        return received.size() >= headEnd + 4 + length;
    }
    // "HTTP/1.1 " takes 9 characters, so the three digits of the code start at index 9. Like
    // body() and header(), this is meaningful only once isComplete() is true.
    int status() const { return received.mid(9, 3).toInt(); }
    QByteArray body() const { return received.mid(received.indexOf("\r\n\r\n") + 4); }
    // The lines are split at '\n', and trimmed() removes the '\r' left at their end. The colon in
    // the comparison keeps a longer name with the same beginning from matching. An absent header
    // gives an empty array.
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : received.left(received.indexOf("\r\n\r\n")).split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }

    QTcpSocket socket;
    QByteArray received;
};

struct Recorder {
    std::vector<OAuth2RedirectServer::Completion> completions;
    // The callback keeps a pointer to this recorder, so the recorder must outlive the server's use
    // of it.
    void attach(OAuth2RedirectServer& server) {
        server.onCompletion(
            [this](const OAuth2RedirectServer::Completion& c) { completions.push_back(c); });
    }
    // An exception_ptr can be read only by throwing it again. A wrong index or an entry that holds
    // a session also throws inside the try, and then the text of that exception is returned, so
    // tests check the count first.
    QString failureText(std::size_t index) const {
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(completions.at(index)));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
};

const QByteArray completeQuery = "/callback?session_id=s1&token=t1&expires_at=2030-01-01T10:00:00Z";

} // namespace

class RedirectServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OAuth2RedirectServer> server;
    Recorder recorder;
    quint16 port = 0;

private slots:
    // The recorder is attached before the start, so no completion can be missed. The port is taken
    // from the returned address and differs from run to run, which is why tests use the member and
    // no fixed number.
    void init() {
        server = std::make_unique<OAuth2RedirectServer>();
        recorder = {};
        recorder.attach(*server);
        const QUrl url = runTask(server->start());
        port = quint16(url.port());
        QCOMPARE(url.toString(), QStringLiteral("http://127.0.0.1:%1/callback").arg(port));
    }
    // Several tests end with the server already unbound; stopping it again is allowed and does
    // nothing.
    void cleanup() {
        runTask(server->stop());
        server.reset();
    }

    void refusesASecondStartUntilStopped() {
        // A refused start must leave the running server as it was, because the second attempt
        // below expects the same refusal.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, runTask(server->start()));
        try {
            runTask(server->start());
        } catch (const std::logic_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Server already running");
        }
        runTask(server->stop());
        runTask(server->stop()); // stopping an unbound server does nothing
        QVERIFY(!server->isBound());
        QVERIFY(runTask(server->start()).port() > 0);
    }

    void errorRedirectEndsTheAttempt() {
        RawExchange browser(port, "/callback?error=%3Cb%3Edenied%3C%2Fb%3E");
        QTRY_VERIFY(browser.isComplete());
        QCOMPARE(browser.status(), 200);
        QCOMPARE(browser.header("content-type"), "text/html; charset=utf-8");
        QCOMPARE(browser.body(), "<h2>Login failed</h2><p>&lt;b&gt;denied&lt;/b&gt;</p>");
        // There is no wait here: a failure is already reported when the browser has its page. The
        // page shows the escaped error, the reported text the raw one.
        QCOMPARE(recorder.completions.size(), 1u);
        QCOMPARE(recorder.failureText(0), "OAuth2 error: <b>denied</b>");
        QVERIFY(!server->isBound());

        // The port is closed by now, so even a complete redirect gets no byte back and adds no
        // completion.
        RawExchange late(port, completeQuery);
        QTRY_COMPARE(late.socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(late.received.isEmpty());
        QCOMPARE(recorder.completions.size(), 1u);
    }

    // Two complete redirects within the wait: both browsers get the page, one session results,
    // and not before the wait is over.
    void completesOnceAfterTheWait() {
        // The timer starts before the first request is sent, so the measured time can only be
        // longer than the server's own wait, never shorter.
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        RawExchange first(port, completeQuery);
        RawExchange second(port,
                           "/callback?session_id=s2&token=t2&expires_at=2030-01-01T10:00:00Z");
        QTRY_VERIFY(first.isComplete() && second.isComplete());
        QCOMPARE(first.status(), 200);
        QVERIFY(first.body().contains("<h2>Login successful</h2>"));
        QCOMPARE(second.status(), 200);

        QTRY_COMPARE(recorder.completions.size(), 1u);
        QVERIFY(sinceFirst.elapsed() >= OAuth2RedirectServer::completionDelay.count());
        const auto& session = std::get<AuthSession>(recorder.completions.front());
        QCOMPARE(session.id, "s1");
        QCOMPARE(session.token, "t1");
        QVERIFY(!server->isBound());
        // The connections the browsers kept open are gone with the server.
        QTRY_COMPARE(first.socket.state(), QAbstractSocket::UnconnectedState);
        // If the second redirect had started a wait of its own, it would end within this time and
        // show up as a second completion.
        QTest::qWait(
            int(OAuth2RedirectServer::completionDelay.count())); // the second redirect's wait, too
        QCOMPARE(recorder.completions.size(), 1u);
    }

    void stopAbandonsAWaitingAttempt() {
        RawExchange browser(port, completeQuery);
        // Having the page means the redirect was accepted and its wait has begun, so the stop
        // falls into that wait.
        QTRY_VERIFY(browser.isComplete());
        runTask(server->stop());
        QTRY_COMPARE(browser.socket.state(), QAbstractSocket::UnconnectedState);
        QTest::qWait(int(OAuth2RedirectServer::completionDelay.count()) * 2);
        QVERIFY(recorder.completions.empty());
    }

    // Many browsers at once asking for other paths and incomplete callbacks, some leaving before
    // their answer: each one still present gets the contract's answer and the attempt keeps
    // waiting for the one valid redirect.
    void staysCorrectUnderLoad() {
        constexpr int total = 1000;
        constexpr int concurrent = 50;
        int answered = 0;
        for (int batchStart = 0; batchStart < total; batchStart += concurrent) {
            std::vector<std::unique_ptr<RawExchange>> batch;
            for (int i = batchStart; i < batchStart + concurrent; ++i) {
                const bool unknownPath = i % 2 == 0;
                batch.push_back(std::make_unique<RawExchange>(
                    port, unknownPath ? QByteArray("/favicon.ico")
                                      : QByteArray("/callback?session_id=s&token=t")));
            }
            // A few leave right after asking: their answers must not be written to a closed
            // connection.
            for (int i = 0; i < concurrent; i += 10) {
                // abort() discards unsent bytes, so the request has to leave the socket first;
                // otherwise the server would never see it.
                QTRY_VERIFY(batch[i]->socket.bytesToWrite() == 0);
                batch[i]->socket.abort();
            }
            for (int i = 0; i < concurrent; ++i) {
                // These are the connections aborted above, 5 in each batch of 50. Over 20 batches
                // that makes 100, which leaves the 900 answers expected at the end.
                if (i % 10 == 0)
                    continue;
                QTRY_VERIFY(batch[i]->isComplete());
                const bool unknownPath = (batchStart + i) % 2 == 0;
                QCOMPARE(batch[i]->status(), unknownPath ? 404 : 400);
                QCOMPARE(batch[i]->body(), unknownPath ? QByteArray("Not Found")
                                                       : QByteArray("Missing code or state"));
                ++answered;
            }
            QVERIFY(recorder.completions.empty());
            QVERIFY(server->isBound());
        }
        QCOMPARE(answered, total - total / 10);

        // After all the useless requests the same server still has to accept the one valid
        // redirect and report a session.
        RawExchange valid(port, completeQuery);
        QTRY_VERIFY(valid.isComplete());
        QTRY_COMPARE(recorder.completions.size(), 1u);
        QVERIFY(std::holds_alternative<AuthSession>(recorder.completions.front()));
    }
};

QTEST_GUILESS_MAIN(RedirectServerTest)
#include "tst_redirect_server.moc"
