/*
 * Runs AppSettingsBloc and the key-value store beneath it against a real QSettings, so that what
 * is published can be compared with what is stored. A test first seeds QSettings if it needs to,
 * then builds a store and a bloc on it. The bloc may finish loading only after the event loop has
 * run, so the tests process events or poll before they look at loaded values. QSettings and the
 * list of uncaught errors are shared by the tests and reset before each one.
 */
#include "../../support/wait_for.h"
#include "db/app_settings/app_settings_bloc.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/store/preferences_key_value_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace senvo;

namespace {

// The store's prefix, a dot, then the key. With this full name a test can seed or read the record
// in QSettings without going through the store.
const QString settingsKey = QStringLiteral("senvo_app_settings_v1.app_settings");

// A settings store whose writes fail, for the caller-visible failure of an update.
class FailingWrites : public larko::PreferencesKeyValueStore {
public:
    using PreferencesKeyValueStore::PreferencesKeyValueStore;
    [[nodiscard]] QCoro::Task<> setString(QString, QString) override {
        throw std::runtime_error("disk full");
        // Never reached, but it makes the function a coroutine: the exception is then kept in the
        // task and comes out where the task is awaited, not at the call.
        co_return;
    }
};

} // namespace

// Qt Test runs each private slot as a test, with init() and cleanup() around every test and every
// data row.
class SettingsStoreTest : public QObject {
    Q_OBJECT

    QStringList uncaught;

private slots:
    // These names choose the file a plain QSettings() opens, so they must be set before init()
    // first clears it. The tests thus wipe only the settings of senvo-tests.
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Senvo"));
        QCoreApplication::setApplicationName(QStringLiteral("senvo-tests"));
    }
    void init() {
        QSettings().clear();
        uncaught.clear();
        // Each entry reads "origin: description", the form the tests below compare with, such as
        // "Changing the settings: disk full".
        larko::UncaughtErrors::setHandler([this](const QString& origin, std::exception_ptr e) {
            uncaught << origin + ": " + larko::UncaughtErrors::describe(e);
        });
    }
    // The handler captures this object, so it is replaced once the test is over.
    void cleanup() { larko::UncaughtErrors::setHandler({}); }

    void preferenceStorePrefixRules() {
        larko::PreferencesKeyValueStore prefixed(QStringLiteral("senvo_app_credentials_v1"));
        larko::PreferencesKeyValueStore plain;
        testing::runTask(prefixed.setString("senvo_auth_session", "legacy"));
        testing::runTask(plain.setString("bare", "value"));
        QCOMPARE(QSettings().value("senvo_app_credentials_v1.senvo_auth_session").toString(),
                 QStringLiteral("legacy"));
        QCOMPARE(QSettings().value("bare").toString(), QStringLiteral("value"));
        // The store without a prefix takes the key as it is, without a leading dot, so the full
        // name reaches the value the prefixed store wrote.
        QCOMPARE(testing::runTask(plain.getString("senvo_app_credentials_v1.senvo_auth_session")),
                 std::optional<QString>("legacy"));
        testing::runTask(prefixed.removeValue("senvo_auth_session"));
        QCOMPARE(testing::runTask(prefixed.getString("senvo_auth_session")), std::nullopt);
        QVERIFY(!QSettings().contains("senvo_app_credentials_v1.senvo_auth_session"));
    }

    void firstStartPublishesDefaultsAndWritesNothing() {
        larko::PreferencesKeyValueStore store(QStringLiteral("senvo_app_settings_v1"));
        AppSettingsBloc bloc(store);
        QCOMPARE(bloc.appSettings.value(), std::optional(AppSettings::defaults()));
        // The defaults were already there before the event loop ran. This gives the load its turn,
        // and the checks are then repeated: an empty store must neither change the defaults nor
        // cause a write.
        QCoreApplication::processEvents();
        QCOMPARE(bloc.appSettings.value(), std::optional(AppSettings::defaults()));
        QVERIFY(!QSettings().contains(settingsKey));
        QVERIFY(uncaught.isEmpty());
    }

    void storedSettingsReplaceTheDefaults() {
        QSettings().setValue(settingsKey, R"({"theme_mode":"dark","locale":"en","hotkeys":[]})");
        larko::PreferencesKeyValueStore store(QStringLiteral("senvo_app_settings_v1"));
        AppSettingsBloc bloc(store);
        QTRY_COMPARE(bloc.appSettings.value()->themeMode, AppThemeMode::dark);
        QVERIFY(bloc.appSettings.value()->hotkeys.empty());
        QVERIFY(uncaught.isEmpty());
        // The views' property follows the subject.
        QCOMPARE(bloc.property("appSettings").value<AppSettings>().themeMode, AppThemeMode::dark);
    }

    void changesFromTheViewsArePublishedAndStored() {
        larko::PreferencesKeyValueStore store(QStringLiteral("senvo_app_settings_v1"));
        AppSettingsBloc bloc(store);
        QSignalSpy changed(&bloc, &AppSettingsBloc::appSettingsChanged);
        auto floating = bloc.setFloating(true);
        auto device = bloc.setInputDeviceId(QStringLiteral("usb-mic"));
        // The first id is above 4294967295, the largest 32-bit value, so the check of the stored
        // text would also catch a narrowed number.
        auto hotkey = bloc.setHotkeys({8589934848, 107});
        // No task has been awaited and no event processed yet: each setter publishes before it
        // returns.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(bloc.currentAppSettings().inputDeviceId, std::optional<QString>("usb-mic"));
        // The hotkeys were set last. Once they are in the stored text, the two earlier changes
        // must be there as well, because every write holds the whole record.
        QTRY_VERIFY(
            QSettings().value(settingsKey).toString().contains(R"("hotkeys":[8589934848,107])"));
        const QString stored = QSettings().value(settingsKey).toString();
        QVERIFY2(stored.contains(R"("floating":true)"), qPrintable(stored));
        QVERIFY2(stored.contains(R"("input_device_id":"usb-mic")"), qPrintable(stored));
        // An empty id chooses the system's default microphone again.
        auto reset = bloc.setInputDeviceId(QString());
        QCOMPARE(bloc.currentAppSettings().inputDeviceId, std::nullopt);
        QVERIFY(uncaught.isEmpty());
    }

    void unreadableStoredTextKeepsDefaultsAndIsReported_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << "{oops";
        // Valid JSON can be refused too, for a missing field here and for a field of the wrong
        // type in the next row.
        QTest::newRow("missing theme_mode") << R"({"locale":"de"})";
        QTest::newRow("string boolean")
            << R"({"theme_mode":"dark","locale":"de","floating":"yes"})";
    }
    void unreadableStoredTextKeepsDefaultsAndIsReported() {
        QFETCH(QString, stored);
        QSettings().setValue(settingsKey, stored);
        larko::PreferencesKeyValueStore store(QStringLiteral("senvo_app_settings_v1"));
        AppSettingsBloc bloc(store);
        QTRY_COMPARE(uncaught.size(), qsizetype(1));
        QVERIFY(uncaught.first().startsWith("AppSettingsBloc.load: Stored settings"));
        QCOMPARE(bloc.appSettings.value(), std::optional(AppSettings::defaults()));
        // The failed load must leave the stored text as it was, not write the defaults over it.
        QCOMPARE(QSettings().value(settingsKey).toString(), stored);
    }

    void updatePublishesThenStoresTheWholeRecord() {
        larko::PreferencesKeyValueStore store(QStringLiteral("senvo_app_settings_v1"));
        AppSettingsBloc bloc(store);
        QCoreApplication::processEvents();
        // The task ends after the write, so QSettings can be read below without polling.
        testing::runTask(bloc.updateAppSettingsBuilder([](const AppSettings& s) {
            // An empty list is a value of its own here, not "leave unchanged": the stored text
            // must contain [].
            return s.copyWith({.floating = true, .hotkeys = std::vector<LogicalKey>{}});
        }));
        QCOMPARE(bloc.appSettings.value()->floating, true);
        const QString stored = QSettings().value(settingsKey).toString();
        QCOMPARE(stored, bloc.appSettings.value()->toJsonText());
        QVERIFY(stored.contains("\"hotkeys\":[]"));

        // Read back by a fresh controller, as at the next start.
        AppSettingsBloc next(store);
        QTRY_COMPARE(next.appSettings.value(), bloc.appSettings.value());
    }

    void failedWriteFailsTheCallerAfterPublishing() {
        FailingWrites store(QStringLiteral("senvo_app_settings_v1"));
        AppSettingsBloc bloc(store);
        const AppSettings dark =
            AppSettings::defaults().copyWith({.themeMode = AppThemeMode::dark});
        // The awaiting caller gets the error, so the uncaught handler stays empty. The published
        // change is not rolled back.
        QCOMPARE(testing::failureOf(bloc.updateAppSettings(dark)), QStringLiteral("disk full"));
        QCOMPARE(bloc.appSettings.value(), std::optional(dark));
        QVERIFY(uncaught.isEmpty());

        // A view shows the change at once and nothing of the failed write: it is reported.
        auto floating = bloc.setFloating(false);
        QCOMPARE(bloc.appSettings.value()->floating, false);
        // Comparing the whole list also proves that there was a single report.
        QTRY_COMPARE(uncaught, QStringList{"Changing the settings: disk full"});
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
