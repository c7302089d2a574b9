/*
 * Drives the devserver over HTTP and checks what it stores for a password, the single sign-on
 * round trip, its checks on an upload, and a reply whose client has left. Each test starts its own
 * server, so accounts, scripted faults and output are not shared. Requests go through
 * server.call(), except in the last test, which needs a raw socket it can drop before the answer
 * comes. Sign-on is followed by hand: a POST returns the redirect URL, a GET of that page answers
 * with a Location header, and the outcome is in that URL's query.
 */
#include "support/devserver_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using senvo::testing::DevServerFixture;

namespace {

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// A body that is not a JSON object gives an empty object, so lookups in it come back empty and the
// comparison fails instead of crashing.
QJsonObject object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// HTTP header names ignore case, hence the comparison. The first match wins, and a missing header
// looks the same as an empty one.
QByteArray header(const DevServerFixture::Answer& answer, const QByteArray& name) {
    for (const auto& [key, value] : answer.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

} // namespace

// The devserver itself: what the client's tests rely on it to check and to survive.
class DevServerTest : public QObject {
    Q_OBJECT

private slots:
    void passwordsAreStoredHashed() {
        QTemporaryDir dir;
        const QString path = dir.filePath("devserver.sqlite");
        {
            // The inner scope destroys the fixture before the database is opened below, so the
            // test reads what the server left on disk.
            DevServerFixture server({"--db", path});
            server.signUp("hash@example.org", "plain-text-password");
        }
        SQLite::Database db(path.toStdString());
        SQLite::Statement query(db, "SELECT password_hash FROM users");
        QVERIFY(query.executeStep());
        const auto column = query.getColumn(0);
        // The length is taken from the column because a blob may contain zero bytes, at which a
        // plain C string would end. The bytes are copied, so they do not depend on the statement.
        const QByteArray stored(static_cast<const char*>(column.getBlob()), column.getBytes());
        QCOMPARE(stored.size(), 32);
        QVERIFY(!stored.contains("plain-text-password"));
    }

    void singleSignOnRedirectsToTheLoopbackCallback() {
        DevServerFixture server;
        const auto start = server.call(
            "POST", "/auth/v1/sign_in_sso",
            json({{"provider_id", "vel"}, {"success_url", "http://127.0.0.1:4711/callback"}}));
        QCOMPARE(start.status, 200);
        const QUrl redirect(object(start.body)["data"].toObject()["redirectUrl"].toString());
        // call() takes a path, so only the path and query of the redirect URL are passed on.
        const auto page = server.call("GET", redirect.path() + "?" + redirect.query());
        QCOMPARE(page.status, 302);
        // The redirect is read, not followed: the test starts no listener on port 4711.
        const QUrl callback(QString::fromUtf8(header(page, "Location")));
        QCOMPARE(callback.path(), QString("/callback"));
        const QUrlQuery query(callback);
        for (const char* key : {"session_id", "token", "expires_at"})
            QVERIFY2(query.hasQueryItem(key), key);
        // The issued token is a working session.
        const QByteArray token = query.queryItemValue("token", QUrl::FullyDecoded).toUtf8();
        QCOMPARE(
            server.call("GET", "/auth/v1/user", {}, {{"Authorization", "Bearer " + token}}).status,
            200);
        // A used sign-on request cannot be replayed.
        QCOMPARE(server.call("GET", redirect.path() + "?" + redirect.query()).status, 400);
    }

    void singleSignOnCanBeScriptedToFail() {
        DevServerFixture server;
        // A failed sign-on is not an HTTP error. The flow runs as usual up to the callback, whose
        // query then carries the error in place of a token.
        server.failNextSingleSignOn("access_denied");
        const auto start = server.call(
            "POST", "/auth/v1/sign_in_sso",
            json({{"provider_id", "vel"}, {"success_url", "http://127.0.0.1:1/callback"}}));
        const QUrl redirect(object(start.body)["data"].toObject()["redirectUrl"].toString());
        const QUrl callback(QString::fromUtf8(
            header(server.call("GET", redirect.path() + "?" + redirect.query()), "Location")));
        QCOMPARE(QUrlQuery(callback).queryItemValue("error"), QString("access_denied"));
        QVERIFY(!QUrlQuery(callback).hasQueryItem("token"));
    }

    void singleSignOnSendsSessionsOnlyToLoopback() {
        DevServerFixture server;
        const auto start =
            server.call("POST", "/auth/v1/sign_in_sso",
                        json({{"provider_id", "vel"}, {"success_url", "https://evil.example/cb"}}));
        // The refusal comes at the first step, before there is any sign-on page to visit.
        QCOMPARE(start.status, 400);
        QCOMPARE(object(start.body)["error"].toString(), QString("INVALID_SUCCESS_URL"));
    }

    void uploadsAreChecked_data() {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The audio is valid here, so only the missing token can cause the 401. The next row turns
        // this round, with a token but bad audio.
        QTest::newRow("no token") << false << senvo::testing::makeFlac(0.5) << 401
                                  << "UNAUTHORIZED";
        QTest::newRow("not audio")
            << true << QByteArray("definitely not audio") << 400 << "INVALID_AUDIO";
        QTest::newRow("flac") << true << senvo::testing::makeFlac(0.5) << 200 << "";
    }
    void uploadsAreChecked() {
        QFETCH(bool, withToken);
        QFETCH(QByteArray, audio);
        QFETCH(int, status);
        QFETCH(QString, error);
        DevServerFixture server;
        const QByteArray token = server.signUp("upload@example.org").token.toUtf8();
        // Written by hand with the boundary "b": each part opens with --b, a blank line ends its
        // headers, and --b-- closes the body. The line break before a boundary belongs to the
        // boundary, not to the audio.
        const QByteArray body =
            "--b\r\nContent-Disposition: form-data; name=\"transcript_requested_at\"\r\n\r\n"
            "2030-01-01T00:00:00.000Z\r\n--b\r\nContent-Disposition: form-data; name=\"file\"; "
            "filename=\"recording.flac\"\r\nContent-Type: audio/flac\r\n\r\n" +
            audio + "\r\n--b--\r\n";
        QList<QPair<QByteArray, QByteArray>> headers{
            {"Content-Type", "multipart/form-data; boundary=b"}};
        if (withToken)
            headers.append({"Authorization", "Bearer " + token});
        const auto answer = server.call("POST", "/main/v1/transcribe", body, headers);
        QCOMPARE(answer.status, status);
        if (!error.isEmpty())
            QCOMPARE(object(answer.body)["error"].toString(), error);
        else
            QCOMPARE(object(answer.body)["generated_text"].toString(),
                     QString("Aufnahme von 0.50 Sekunden"));
    }

    void heldReplyAfterClientLeftIsDropped() {
        DevServerFixture server;
        server.script({.path = "/auth/v1/user", .delayMs = 200});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(server.baseUrl().port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /auth/v1/user HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(socket.waitForBytesWritten(5000));
        // The server must have taken the request before the socket is dropped, or there would be
        // no held reply to discard.
        QTRY_VERIFY(server.output().contains("GET /auth/v1/user"));
        // abort() closes the connection at once, and it has to happen within the 200 ms for which
        // the reply is held.
        socket.abort();
        QTRY_VERIFY(server.output().contains("reply not sent: the client has gone"));
        QVERIFY(server.isRunning());
        // The request carries no token, so 401 is the normal answer and shows that the server
        // still serves others.
        QCOMPARE(server.call("GET", "/auth/v1/user").status, 401);
    }
};

QTEST_GUILESS_MAIN(DevServerTest)
#include "tst_devserver.moc"
