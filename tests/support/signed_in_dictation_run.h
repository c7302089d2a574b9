#pragma once

#include "fakes/memory_key_value_store.h"
#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace senvo::testing {

// What an end-to-end test of dictation stands on: a user signed in on the devserver, this run's
// real database and recording folder (its rows followed in `rows`), the virtual microphone
// chosen in the settings, and a spoken phrase to play into it. Tests derive from it and add the
// parts they drive; those are destroyed before these.
class SignedInDictationRun {
protected:
    QTemporaryDir dir;
    QString speechWav;
    std::unique_ptr<DevServerFixture> server;
    MemoryKeyValueStore credentialStore;
    std::unique_ptr<CredentialsBloc> credentials;
    std::unique_ptr<SenvoBackendBloc> backend;
    std::unique_ptr<StorageProviderBloc> provider;
    SignedInStorage storage;
    MemoryKeyValueStore settingsStore;
    std::unique_ptr<AppSettingsBloc> settings;
    std::vector<Recording> rows;
    larko::Subscription rowSubscription;

    static QString env(const char* name) { return qEnvironmentVariable(name); }

    static bool run(const QString& program, const QStringList& args) {
        QProcess process;
        process.start(program, args);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // For initTestCase; a failed step fails it (callers check QTest::currentTestFailed()).
    void startSignedInRun(const QString& email, const QString& phrase) {
        QVERIFY2(!env("PULSE_SERVER").isEmpty(), "run through run-with.sh --pulse --display");
        speechWav = dir.filePath("speech.wav");
        QVERIFY(run("espeak-ng", {"-w", dir.filePath("espeak.wav"), phrase}));
        QVERIFY(run("sox", {dir.filePath("espeak.wav"), "-r", "16000", "-c", "1", "-b", "16", speechWav}));

        server = std::make_unique<DevServerFixture>();
        const auto account = server->signUp(email);
        credentials = std::make_unique<CredentialsBloc>(credentialStore);
        backend = runTask(SenvoBackendBloc::create(*credentials, server->baseUrl()));
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));

        provider = StorageProviderBloc::create(dir.filePath("support"));
        storage = runTask(prepareSignedInStorage(*provider));
        rowSubscription = storage.database->recordingsDao().streamRecordings().listen(
            [this](const std::vector<Recording>& all) { rows = all; });

        settings = std::make_unique<AppSettingsBloc>(settingsStore);
        auto chosen = *settings->appSettings.value();
        chosen.inputDeviceId = env("SENVO_VMIC_SOURCE");
        runTask(settings->updateAppSettings(chosen));
    }

    // Plays the phrase into the virtual microphone in real time; returns once it has been played.
    void speak() {
        QProcess player;
        player.start(QStringLiteral("paplay"), {"--device=" + env("SENVO_VMIC_SINK"), speechWav});
        QVERIFY(player.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 15000);
        QCOMPARE(player.exitCode(), 0);
    }
};

} // namespace senvo::testing
