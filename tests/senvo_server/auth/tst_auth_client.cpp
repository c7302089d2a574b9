/*
 * Runs the client's session handling against an in-memory store, with no server: restoring a
 * stored session at start, publishing and storing a new one, signing out, keeping tokens out of
 * the log, and choosing the backend's root URL. The tests make their own client over the shared
 * CredentialsBloc and read the outcome from the client's session, the store's values, and the
 * process-wide toast and log singletons. init() empties all of these before each test row, so a
 * toast or log line left by one test cannot satisfy another.
 */
#include "fakes/memory_key_value_store.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/log/log.h"
#include "src/auth/senvo_backend_bloc.h"
#include "src/models/iso_date_time.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>

using namespace senvo;

namespace {

const QString sessionKey = QString::fromLatin1(CredentialsBloc::sessionKey);

// The expiry is split into whole milliseconds and the 0 to 999 microseconds left over, because
// QDateTime holds nothing finer than a millisecond: a count ending in 123456 gives a time ending
// in 123 ms plus 456. A negative fromNow makes a session that has already expired.
AuthSession sessionExpiringIn(std::chrono::microseconds fromNow,
                              const QString& token = "token-of-the-test") {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const qint64 micros = (now + fromNow).count();
    return {QStringLiteral("session-1"), token,
            QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC), int(micros % 1000)};
}

QStringList toastTitles() {
    QStringList titles;
    auto& center = larko::ToastCenter::shared();
    for (int row = 0; row < center.rowCount(); ++row)
        titles << center.data(center.index(row), larko::ToastCenter::TitleRole).toString();
    return titles;
}

// The state has two layers. An empty outer value means it is not known yet and does not count as
// signed out; only a known state that holds no session does.
bool isSignedOut(const SenvoAuthClient& client) {
    const auto& state = client.sessionSubject().value();
    return state && !state->value;
}

} // namespace

class AuthClientTest : public QObject {
    Q_OBJECT

    MemoryKeyValueStore store;
    // Declared after store, which it reads and writes, so that it is destroyed first.
    std::unique_ptr<CredentialsBloc> credentials;

private slots:
    void init() {
        store.values.clear();
        // Without this reset, the write failure set by failedStoreIsLoggedShownAndRethrown() would
        // make later sign-ins throw as well.
        store.failWritesWith.reset();
        credentials = std::make_unique<CredentialsBloc>(store);
        larko::ToastCenter::shared().dismissAll();
        larko::LogHistory::shared().clear();
    }

    void restoresAtStart_data() {
        QTest::addColumn<QString>("stored"); // "-" for nothing stored
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("expiryToast");
        QTest::newRow("nothing stored") << "-" << false << false;
        QTest::newRow("valid") << sessionExpiringIn(std::chrono::hours(1)).encode() << true
                               << false;
        QTest::newRow("expired a microsecond ago")
            << sessionExpiringIn(std::chrono::microseconds(-1)).encode() << false << true;
        // Cut off in the middle of the token, so parsing fails while secret text is at hand. The
        // log check at the end of restoresAtStart() looks for exactly this text.
        QTest::newRow("not json") << "{\"id\":\"s\",\"token\":\"leaky-secret-text" << false
                                  << false;
        QTest::newRow("lacks a key")
            << "{\"id\":\"s\",\"expires_at\":\"2030-01-01T00:00:00Z\"}" << false << false;
    }
    void restoresAtStart() {
        QFETCH(QString, stored);
        QFETCH(bool, signedIn);
        QFETCH(bool, expiryToast);
        if (stored != "-")
            store.values.insert(sessionKey, stored);

        const auto client = senvo::testing::runTask(SenvoAuthClient::initialize(*credentials));

        QVERIFY(client->sessionSubject().value().has_value()); // never starts with "unknown"
        QCOMPARE(client->currentSession().has_value(), signedIn);
        QCOMPARE(toastTitles().contains(SenvoAuthClient::expiredTitle), expiryToast);
        if (stored != "-")
            QCOMPARE(store.values.value(sessionKey),
                     stored); // left for the next sign-in to overwrite
        for (const QString& line : larko::LogHistory::shared().lines())
            QVERIFY2(!line.contains("leaky-secret-text"), qPrintable(line));
    }

    void signInPublishesBeforeStoring() {
        const auto client = senvo::testing::runTask(SenvoAuthClient::initialize(*credentials));
        const AuthSession session = sessionExpiringIn(std::chrono::hours(2));
        // A QCoro task starts running when it is called, up to its first suspension. The session
        // is therefore already current here, while the write to the store is still to come.
        auto running = client->signInWithSession(session);
        QCOMPARE(client->currentSession(), std::optional<AuthSession>(session));
        QVERIFY(!store.values.contains(sessionKey));
        senvo::testing::runTask(std::move(running));
        QCOMPARE(store.values.value(sessionKey), session.encode());
    }

    void failedStoreIsLoggedShownAndRethrown() {
        const auto client = senvo::testing::runTask(SenvoAuthClient::initialize(*credentials));
        store.failWritesWith = "keyring is locked";
        // The write fails after the session was published, so the caller gets the exception while
        // the session stays current.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 senvo::testing::runTask(client->signInWithSession(
                                     sessionExpiringIn(std::chrono::hours(1)))));
        QVERIFY(larko::LogHistory::shared().lines().contains(
            "Error saving session: keyring is locked"));
        QVERIFY(toastTitles().contains("keyring is locked"));
        QVERIFY(client->currentSession()); // the caller takes the state back
    }

    void signOutClearsStateAndStore() {
        store.values.insert(sessionKey, sessionExpiringIn(std::chrono::hours(1)).encode());
        const auto client = senvo::testing::runTask(SenvoAuthClient::initialize(*credentials));
        QVERIFY(client->currentSession());
        senvo::testing::runTask(client->signOut());
        QVERIFY(isSignedOut(*client));
        QVERIFY(!store.values.contains(sessionKey));
        // With the session gone from both memory and store, a refresh has nothing to bring back.
        QVERIFY(!senvo::testing::runTask(client->refreshSession()));
    }

    // Expiry is judged when a stored session is restored, not when one is handed in: the same kind
    // of session that restoresAtStart() sees dropped stays current here.
    void expiredSessionIsStillCurrent() {
        const auto client = senvo::testing::runTask(SenvoAuthClient::initialize(*credentials));
        const AuthSession old = sessionExpiringIn(-std::chrono::hours(1));
        senvo::testing::runTask(client->signInWithSession(old));
        QCOMPARE(client->currentSession(), std::optional<AuthSession>(old));
    }

    void publishedTokenNeverReachesTheLog() {
        const auto client = senvo::testing::runTask(SenvoAuthClient::initialize(*credentials));
        const QString token = QStringLiteral("tok-9f8e7d6c5b4a");
        senvo::testing::runTask(
            client->signInWithSession(sessionExpiringIn(std::chrono::hours(1), token)));
        // The token is signed in first and then logged by hand in plain text, so it is the log
        // that has to keep it out of its history.
        larko::logLine("header was Bearer " + token);
        QVERIFY(!larko::LogHistory::shared().lines().join('\n').contains(token));
    }

    void backendRootUsesTheOverrideOnlyWhenSafe() {
        qputenv("SENVO_BACKEND_URL", "http://127.0.0.1:9");
        auto bloc = senvo::testing::runTask(SenvoBackendBloc::create(*credentials));
        QCOMPARE(bloc->api().baseUrl(), QUrl("http://127.0.0.1:9"));
        QVERIFY(isSignedOut(bloc->authClient()));
        qputenv("SENVO_BACKEND_URL", "http://backend.example.org");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 senvo::testing::runTask(SenvoBackendBloc::create(*credentials)));
        // The variable belongs to the whole process, so it has to go before the default root can
        // be seen.
        qunsetenv("SENVO_BACKEND_URL");
        bloc = senvo::testing::runTask(SenvoBackendBloc::create(*credentials));
        QVERIFY(bloc->api().baseUrl().scheme() == "https");
    }
};

QTEST_GUILESS_MAIN(AuthClientTest)
#include "tst_auth_client.moc"
