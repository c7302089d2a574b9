// The global hotkey with the real parts: the X11 key hook seeing keys injected with XTest, a
// real dictation recording the PulseAudio virtual microphone, the devserver on loopback
// transcribing, the paste into another application that has the focus, the real database.
#include "blocs/hotkey_bloc.h"

#include "blocs/dictation_bloc.h"
#include "blocs/navigation_bloc.h"
#include "fakes/fake_window_utils.h"
#include "fakes/memory_key_value_store.h"
#include "support/devserver_fixture.h"
#include "support/log_lines.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_native_tools/audio_recorder/qt_audio_recorder.h"
#include "senvo_native_tools/native/platform_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;
using senvo::testing::logCount;
using senvo::testing::runTask;
using DictationStatus = DictationRecordingStatus;

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

bool run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

const QString rightMetaUp = QStringLiteral("Hotkey event: KeyCodeEvent(keyCode: 92, type: KeyCodeEventType.up)");

} // namespace

class HotkeyEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString speechWav;
    std::unique_ptr<testing::DevServerFixture> server;
    MemoryKeyValueStore credentialStore;
    std::unique_ptr<CredentialsBloc> credentials;
    std::unique_ptr<SenvoBackendBloc> backend;
    std::unique_ptr<StorageProviderBloc> provider;
    SignedInStorage storage;
    MemoryKeyValueStore settingsStore;
    std::unique_ptr<AppSettingsBloc> settings;
    FakeWindowUtils window;
    std::unique_ptr<NavigationBloc> navigation;
    std::unique_ptr<PlatformNativeTools> native;
    std::unique_ptr<DictationBloc> dictation;
    std::unique_ptr<HotkeyBloc> hotkey;
    X11TestDisplay injector;
    std::unique_ptr<testing::PasteTargetProcess> target;
    std::vector<Recording> rows;
    larko::Subscription rowSubscription;

    // Plays the phrase into the virtual microphone in real time; returns once it has been played.
    void speak() {
        QProcess player;
        player.start(QStringLiteral("paplay"), {"--device=" + env("SENVO_VMIC_SINK"), speechWav});
        QVERIFY(player.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 15000);
        QCOMPARE(player.exitCode(), 0);
    }

    // Releases the hotkey and waits until the hook has reported it.
    void releaseHotkey() {
        const auto before = logCount(rightMetaUp);
        injector.key(XK_Super_R, false);
        QTRY_COMPARE(logCount(rightMetaUp), before + 1);
    }

private slots:
    void initTestCase() {
        QVERIFY2(!env("PULSE_SERVER").isEmpty(), "run through run-with.sh --pulse --display");
        QVERIFY(injector.get());
        speechWav = dir.filePath("speech.wav");
        QVERIFY(run("espeak-ng", {"-w", dir.filePath("espeak.wav"), "Blutdruck im Normbereich, Puls regelmäßig"}));
        QVERIFY(run("sox", {dir.filePath("espeak.wav"), "-r", "16000", "-c", "1", "-b", "16", speechWav}));

        server = std::make_unique<testing::DevServerFixture>();
        const auto account = server->signUp("hotkey@example.org");
        credentials = std::make_unique<CredentialsBloc>(credentialStore);
        backend = runTask(SenvoBackendBloc::create(*credentials, server->baseUrl()));
        runTask(backend->authClient().signInWithSession(
            {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));
        provider = StorageProviderBloc::create(dir.filePath("support"));
        storage = runTask(prepareSignedInStorage(*provider));
        rowSubscription = storage.database->recordingsDao().streamRecordings().listen(
            [this](const std::vector<Recording>& all) { rows = all; });

        // Default hotkey (right Meta), the virtual microphone chosen.
        settings = std::make_unique<AppSettingsBloc>(settingsStore);
        auto chosen = *settings->appSettings.value();
        chosen.inputDeviceId = env("SENVO_VMIC_SOURCE");
        runTask(settings->updateAppSettings(chosen));

        native = std::make_unique<PlatformNativeTools>();
        navigation = std::make_unique<NavigationBloc>(*settings, window);
        dictation = std::make_unique<DictationBloc>(
            *settings, DictationRecordingController::Parts{
                           storage.database, storage.appSession, storage.recordingFileStore,
                           std::make_shared<BackendManualGateway>(backend->manualGateway()),
                           native->tools().autoPaste(), [] { return std::make_unique<QtAudioRecorder>(); }});
        QTRY_VERIFY(dictation->selectedInputDevice()); // the virtual microphone, once listed
        hotkey = std::make_unique<HotkeyBloc>(*dictation, *settings, *navigation, native->tools().hotkeys());
        hotkey->initBloc();

        target = std::make_unique<testing::PasteTargetProcess>(injector.get());
        target->start();
        QTRY_VERIFY(target->isFocused());
    }
    void init() {
        navigation->changeState(NavigationState::home());
        larko::ToastCenter::shared().dismissAll();
    }
    void cleanupTestCase() {
        hotkey.reset();
        dictation.reset();
    }

    void heldHotkeyDictatesIntoTheFocusedApplication() {
        const auto rowsBefore = rows.size();
        injector.key(XK_Super_R, true);
        QTRY_VERIFY(dictation->isRecording());
        speak();
        releaseHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        const Recording row = rows.back();
        QVERIFY2(row.duration > std::chrono::seconds(2), qPrintable(QString::number(row.duration.count())));
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(row.generatedText), 10000);
        QVERIFY(testing::toastTitles().isEmpty());
    }

    void hotkeyDoesNothingOnTheSettingsPage() {
        navigation->changeState(NavigationState(NavigationState::Kind::Settings));
        const auto rowsBefore = rows.size();
        const auto status = dictation->controller().status.value();
        injector.key(XK_Super_R, true);
        releaseHotkey(); // seen by the hook, ignored by the page
        QVERIFY(!dictation->isRecording());
        QCOMPARE(dictation->controller().status.value(), status);
        QCOMPARE(rows.size(), rowsBefore);
    }

    void tapLeavesTheRecordingRunningUntilTheNextRelease() {
        const auto rowsBefore = rows.size();
        // Released the moment the capture runs: well within the tap window.
        auto releaseOnStart = dictation->controller().status.listen([this](DictationStatus s) {
            if (s == DictationStatus::recording)
                injector.key(XK_Super_R, false);
        });
        const auto singleKeyLines = logCount(QStringLiteral("Stopping recording measured as single key event"));
        injector.key(XK_Super_R, true);
        QTRY_COMPARE(logCount(QStringLiteral("Stopping recording measured as single key event")), singleKeyLines + 1);
        releaseOnStart.cancel();
        QVERIFY(dictation->isRecording());

        QTest::qWait(400); // long enough not to be too short
        QVERIFY(dictation->isRecording());
        injector.key(XK_Super_R, true); // refused: already recording
        releaseHotkey();
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        QVERIFY(!dictation->isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(rows.back().generatedText), 10000);
    }
};

QTEST_MAIN(HotkeyEndToEndTest)
#include "tst_hotkey_end_to_end.moc"
