// Without any secret service: every operation fails at once with a clear error.
#include "../../support/wait_for.h"
#include "db/credentials_store/legacy_session.h"
#include "db/credentials_store/secure_key_value_store.h"
#include "db/credentials_store/secure_store_warm_up.h"
#include "larko_utils/store/preferences_key_value_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

using namespace senvo;

// Points the session bus at a socket that does not exist, before the first store or warm-up is
// made, and then checks how the failures look to a caller.
class SecureStoreUnavailableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Never reach a bus of the machine this runs on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/senvo-test-bus");
        QCoreApplication::setOrganizationName(QStringLiteral("Senvo"));
        QCoreApplication::setApplicationName(QStringLiteral("senvo-tests"));
    }

    void everyOperationFailsClearly() {
        // Start-up's warm-up finds no bus either; it ends without changing any answer below.
        SecureStoreWarmUp warmUp;
        SecureKeyValueStore store(QStringLiteral("Senvo tests"),
                                  QStringLiteral("senvo_app_credentials_v1"));
        // The list is built before the loop starts, so the four operations have failed one after
        // another before the first message is checked.
        for (const QString& error :
             {testing::failureOf(store.containsKey("k")), testing::failureOf(store.getString("k")),
              testing::failureOf(store.setString("k", "secret-value")),
              testing::failureOf(store.removeValue("k"))}) {
            QVERIFY2(error.startsWith("Secure store "), qPrintable(error));
            // The message names the full key, prefix and key joined by a dot, but must not repeat
            // the value given to setString(), since error texts can end up in places where a
            // secret may not.
            QVERIFY(error.contains("senvo_app_credentials_v1.k"));
            QVERIFY(!error.contains("secret-value"));
        }
    }

    // The move has to fail here rather than return false, which would read as "nothing to move".
    // The legacy entry may go only once the secure store has the session; removed earlier, the
    // session would be lost.
    void legacySessionStaysWhenTheSecureStoreIsUnreachable() {
        SecureKeyValueStore secure(QStringLiteral("Senvo tests"),
                                   QStringLiteral("senvo_app_credentials_v1"));
        larko::PreferencesKeyValueStore legacy(QStringLiteral("senvo_app_credentials_v1"));
        testing::runTask(legacy.setString("senvo_auth_session", "old-session"));
        QVERIFY(!testing::failureOf(moveLegacySession(secure, legacy)).isEmpty());
        QCOMPARE(testing::runTask(legacy.getString("senvo_auth_session")),
                 std::optional<QString>("old-session"));
    }
};

QTEST_GUILESS_MAIN(SecureStoreUnavailableTest)
#include "tst_secure_store_unavailable.moc"
