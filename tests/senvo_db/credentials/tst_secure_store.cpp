// Against gnome-keyring's Secret Service on a private session bus.
#include "../../support/wait_for.h"
#include "db/credentials_store/credentials_bloc.h"
#include "db/credentials_store/legacy_session.h"
#include "db/credentials_store/secure_key_value_store.h"
#include "db/credentials_store/secure_store_warm_up.h"
#include "larko_utils/store/preferences_key_value_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

using namespace senvo;

namespace {
const QString service = QStringLiteral("Senvo tests");
const QString prefix = QStringLiteral("senvo_app_credentials_v1");
} // namespace

// Runs each test against a real secret service and the default QSettings, both emptied by init().
// The secure and the legacy store share one prefix, so the same key name can be looked up in
// either of them. The process-wide warm-up is made once, while the stores are made anew for each
// test.
class SecureStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SecureKeyValueStore> secure;
    std::unique_ptr<larko::PreferencesKeyValueStore> legacy;
    // Started as the client starts it, so the first test's questions overlap the warm-up.
    std::unique_ptr<SecureStoreWarmUp> warmUp;

private slots:
    void initTestCase() {
        // QSettings() finds its storage by these two names, so they are set before init() first
        // clears it. With the names of a real client, that clear() would wipe the user's settings.
        QCoreApplication::setOrganizationName(QStringLiteral("Senvo"));
        QCoreApplication::setApplicationName(QStringLiteral("senvo-tests"));
        warmUp = std::make_unique<SecureStoreWarmUp>();
    }
    void cleanupTestCase() { warmUp.reset(); }
    void init() {
        secure = std::make_unique<SecureKeyValueStore>(service, prefix);
        legacy = std::make_unique<larko::PreferencesKeyValueStore>(prefix);
        // Entries in the secret service outlive a store object, so leftovers are removed key by
        // key. Removing must also succeed for a key that is not there, as on the first run. A test
        // that writes under a further key has to add it here.
        for (const char* key : {"senvo_auth_session", "credential_senvo_auth_session", "k"})
            testing::runTask(secure->removeValue(QString::fromLatin1(key)));
        QSettings().clear();
    }

    void writeReadOverwriteDelete() {
        QCOMPARE(testing::runTask(secure->containsKey("k")), false);
        // An absent key is an answer, not a failure: the task completes with nullopt.
        QCOMPARE(testing::runTask(secure->getString("k")), std::nullopt);
        testing::runTask(secure->setString("k", "first ünïcode"));
        QCOMPARE(testing::runTask(secure->containsKey("k")), true);
        QCOMPARE(testing::runTask(secure->getString("k")), std::optional<QString>("first ünïcode"));
        // An empty text is a stored value and must not read back as nullopt, or it would look like
        // a removed entry.
        testing::runTask(secure->setString("k", ""));
        QCOMPARE(testing::runTask(secure->getString("k")), std::optional<QString>(""));
        testing::runTask(secure->removeValue("k"));
        QCOMPARE(testing::runTask(secure->getString("k")), std::nullopt);
        // The prefix is part of the stored key: another prefix does not see the entry.
        testing::runTask(secure->setString("k", "v"));
        SecureKeyValueStore other(service, QStringLiteral("senvo_app_credentials_v2"));
        QCOMPARE(testing::runTask(other.containsKey("k")), false);
    }

    void credentialsBlocUsesTheSessionKey() {
        CredentialsBloc credentials(*secure);
        testing::runTask(credentials.writeValue("{\"token\":\"t\"}"));
        // Reads past the bloc to pin the stored name. Under another name, sessions already stored
        // would no longer be found.
        QCOMPARE(testing::runTask(secure->getString("credential_senvo_auth_session")),
                 std::optional<QString>("{\"token\":\"t\"}"));
        QCOMPARE(testing::runTask(credentials.readValue()),
                 std::optional<QString>("{\"token\":\"t\"}"));
        testing::runTask(credentials.removeValue());
        QCOMPARE(testing::runTask(credentials.readValue()), std::nullopt);
    }

    // Which stores hold a session before the move, and what the move does.
    void legacySessionMove_data() {
        QTest::addColumn<bool>("legacyStored");
        // Names the secure key to fill beforehand; an empty text fills none.
        QTest::addColumn<QString>("secureKeyTaken");
        QTest::addColumn<bool>("moved");
        QTest::newRow("legacy only: moved") << true << "" << true;
        QTest::newRow("nothing anywhere") << false << "" << false;
        QTest::newRow("secure has legacy key") << true << "senvo_auth_session" << false;
        QTest::newRow("secure has current session")
            << true << "credential_senvo_auth_session" << false;
    }
    // The move happens only if the legacy store holds a session and neither of the two secure keys
    // is taken.
    void legacySessionMove() {
        QFETCH(bool, legacyStored);
        QFETCH(QString, secureKeyTaken);
        QFETCH(bool, moved);
        if (legacyStored)
            testing::runTask(legacy->setString("senvo_auth_session", "old-session"));
        if (!secureKeyTaken.isEmpty())
            testing::runTask(secure->setString(secureKeyTaken, "secure-session"));

        // False means there was nothing to move or no room for it; the task itself still
        // completes.
        QCOMPARE(testing::runTask(moveLegacySession(*secure, *legacy)), moved);

        const auto restored = testing::runTask(CredentialsBloc(*secure).readValue());
        if (moved) {
            // Where the session keeper reads it at this very start.
            QCOMPARE(restored, std::optional<QString>("old-session"));
            // After a move the session exists once: gone from the legacy store, and in the secure
            // store not under its old name but under the current key.
            QCOMPARE(testing::runTask(legacy->getString("senvo_auth_session")), std::nullopt);
            QCOMPARE(testing::runTask(secure->getString("senvo_auth_session")), std::nullopt);
        } else {
            // Without a move nothing changes. In the two rows with a taken key, "old-session"
            // stays in the legacy store and "secure-session" is not overwritten.
            QCOMPARE(testing::runTask(legacy->getString("senvo_auth_session")),
                     legacyStored ? std::optional<QString>("old-session") : std::nullopt);
            if (!secureKeyTaken.isEmpty())
                QCOMPARE(testing::runTask(secure->getString(secureKeyTaken)),
                         std::optional<QString>("secure-session"));
        }
    }
};

QTEST_GUILESS_MAIN(SecureStoreTest)
#include "tst_secure_store.moc"
