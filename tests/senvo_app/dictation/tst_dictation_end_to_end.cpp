// A dictation with the real parts: the PulseAudio virtual microphone speaking into the Qt
// recorder, the devserver on loopback transcribing, the X11 paste into another application
// that has the focus, and the real database and recording folder.
#include "blocs/dictation_bloc.h"

#include "fakes/memory_key_value_store.h"
#include "support/devserver_fixture.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/async/detached.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "senvo_native_tools/audio_recorder/media_data_reader.h"
#include "senvo_native_tools/audio_recorder/qt_audio_recorder.h"
#include "senvo_native_tools/native/platform_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_test_display.h"

using namespace senvo;
using namespace std::chrono_literals;
using senvo::testing::Fault;
using senvo::testing::runTask;
using senvo::testing::toastTitles;
using DictationStatus = DictationRecordingStatus;


namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

bool run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An address on which nothing listens: connections are refused.
QUrl refusingUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace

class DictationEndToEndTest : public QObject {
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
    std::unique_ptr<PlatformNativeTools> native;
    X11TestDisplay injector;
    std::unique_ptr<testing::PasteTargetProcess> target;
    std::vector<Recording> rows;
    larko::Subscription rowSubscription;

    std::unique_ptr<DictationBloc> makeDictation(std::shared_ptr<TranscriptSource> transcripts) {
        return std::make_unique<DictationBloc>(
            *settings, DictationRecordingController::Parts{
                           storage.database, storage.appSession, storage.recordingFileStore, std::move(transcripts),
                           native->tools().autoPaste(), [] { return std::make_unique<QtAudioRecorder>(); }});
    }
    std::shared_ptr<TranscriptSource> devserverTranscripts() {
        return std::make_shared<BackendManualGateway>(backend->manualGateway());
    }

    // Plays the phrase into the virtual microphone in real time; returns once it has been played.
    void speak() {
        QProcess player;
        player.start(QStringLiteral("paplay"), {"--device=" + env("SENVO_VMIC_SINK"), speechWav});
        QVERIFY(player.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 15000);
        QCOMPARE(player.exitCode(), 0);
    }

    // One dictation of `length` (silence is fine for the transcript of the devserver).
    void dictate(DictationBloc& dictation, std::chrono::milliseconds length) {
        runTask(dictation.startRecording());
        QVERIFY(dictation.isRecording());
        QTest::qWait(int(length.count()));
        runTask(dictation.stopRecording(true));
    }

    QString fileOf(const Recording& row) const {
        return runTask(storage.recordingFileStore->getRecordingPath({row.id, RecordingFileType::flac}));
    }

private slots:
    void initTestCase() {
        QVERIFY2(!env("PULSE_SERVER").isEmpty(), "run through run-with.sh --pulse --display");
        QVERIFY(injector.get());
        speechWav = dir.filePath("speech.wav");
        QVERIFY(run("espeak-ng", {"-w", dir.filePath("espeak.wav"), "Der Patient klagt seit Montag über leichten Husten"}));
        QVERIFY(run("sox", {dir.filePath("espeak.wav"), "-r", "16000", "-c", "1", "-b", "16", speechWav}));

        server = std::make_unique<testing::DevServerFixture>();
        const auto account = server->signUp("dictation@example.org");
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

        native = std::make_unique<PlatformNativeTools>();
        target = std::make_unique<testing::PasteTargetProcess>(injector.get());
        target->start();
        QTRY_VERIFY(target->isFocused());
    }
    void init() {
        server->clearFaults();
        server->clearRequests();
        larko::ToastCenter::shared().dismissAll();
    }

    void spokenDictationIsPastedAndStored() {
        auto dictation = makeDictation(devserverTranscripts());
        QTRY_VERIFY(dictation->selectedInputDevice()); // the virtual microphone, once listed
        QList<DictationStatus> statuses;
        auto statusSubscription = dictation->controller().status.listen([&](DictationStatus s) { statuses << s; });
        const auto rowsBefore = rows.size();

        runTask(dictation->startRecording());
        QVERIFY(dictation->isRecording());
        speak();
        runTask(dictation->stopRecording(true));

        QCOMPARE(statuses, (QList<DictationStatus>{DictationStatus::initial, DictationStatus::initial, DictationStatus::recording, DictationStatus::loadingData,
                                          DictationStatus::initial, DictationStatus::converting, DictationStatus::finished}));
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        const Recording row = rows.back();
        QCOMPARE(row.cloudRecordingId.value, row.id.value);
        QCOMPARE(row.sessionId, storage.appSession.id);
        QCOMPARE(row.model, QStringLiteral("senvo-devserver-duration"));
        QCOMPARE(row.status, RecordingStatus::waiting);
        QCOMPARE(row.fileType, RecordingFileType::flac);
        QVERIFY(QRegularExpression(QStringLiteral("^Aufnahme von \\d+\\.\\d\\d Sekunden$")).match(row.generatedText).hasMatch());

        // The text arrived in the other application.
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(row.generatedText), 10000);

        // The audio stays on disk: the whole phrase, as FLAC.
        QFile audio(fileOf(row));
        QVERIFY(audio.open(QIODevice::ReadOnly));
        const QByteArray bytes = audio.readAll();
        QVERIFY(bytes.startsWith("fLaC"));
        // The history keeps whole milliseconds.
        const auto fileDuration = MediaDataReader::getMediaDurationFromBytes(RecordingFileType::flac, bytes);
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(fileDuration), row.duration);
        QVERIFY2(row.duration > 2s, qPrintable(QString::number(row.duration.count())));

        const auto uploads = server->requestsTo(QStringLiteral("/main/v1/transcribe"));
        QCOMPARE(uploads.size(), 1);
        QVERIFY(uploads.front().header("Authorization").startsWith("Bearer "));
        QVERIFY(toastTitles().isEmpty());
    }

    // Whatever the backend does, the client does not crash, the audio stays, and the next
    // dictation works.
    void backendFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("refused");
        const QString path = QStringLiteral("/main/v1/transcribe");
        QTest::newRow("connection refused") << Fault{} << true;
        QTest::newRow("500 with a reason") << Fault{.path = path, .status = 500, .reason = "Internal Server Error"} << false;
        QTest::newRow("201 instead of 200") << Fault{.path = path, .status = 201, .reason = "Created"} << false;
        QTest::newRow("malformed answer") << Fault{.path = path, .bodyKind = "malformed"} << false;
        // Qt resends a request whose connection closed before any answer once: drop both.
        QTest::newRow("dropped connection") << Fault{.path = path, .drop = true, .times = 2} << false;
    }
    void backendFaults() {
        QFETCH(Fault, fault);
        QFETCH(bool, refused);
        // The same signed-in user, on an address where nothing listens.
        const auto unreachable = runTask(SenvoBackendBloc::create(*credentials, refusingUrl()));
        auto failing = makeDictation(refused ? std::make_shared<BackendManualGateway>(unreachable->manualGateway())
                                             : devserverTranscripts());
        if (!refused)
            server->script(fault);
        QList<DictationStatus> statuses;
        auto statusSubscription = failing->controller().status.listen([&](DictationStatus s) { statuses << s; });
        const auto rowsBefore = rows.size();
        const QString textBefore = target->text();
        const QDir files(dir.filePath("support/recording_file_store/recordings"));
        const auto filesBefore = files.entryList(QDir::Files).size();

        dictate(*failing, 600ms);

        QCOMPARE(statuses.last(), DictationStatus::error);
        QCOMPARE(toastTitles(), QStringList{"Error during recording"});
        if (refused)
            QVERIFY2(testing::toastSubtitles().front().contains(QStringLiteral("refused")),
                     qPrintable(testing::toastSubtitles().front()));
        QCOMPARE(rows.size(), rowsBefore);
        QCOMPARE(target->text(), textBefore);
        QCOMPARE(files.entryList(QDir::Files).size(), filesBefore + 1);
        QVERIFY(!failing->isRecording());

        // The next dictation works (on the devserver, without the fault).
        server->clearFaults();
        auto next = refused ? makeDictation(devserverTranscripts()) : std::move(failing);
        dictate(*next, 600ms);
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(rows.back().generatedText), 10000);
    }

    // A slow answer while the next recording starts and finishes: both dictations end up
    // pasted and stored, the quicker one first.
    void slowTranscriptOverlapsTheNextRecording() {
        auto dictation = makeDictation(devserverTranscripts());
        server->script(Fault{.path = QStringLiteral("/main/v1/transcribe"), .delayMs = 5000});
        const auto rowsBefore = rows.size();

        runTask(dictation->startRecording());
        QTest::qWait(400);
        larko::runDetached(dictation->stopRecording(true), QStringLiteral("slow stop"));
        QTRY_COMPARE(dictation->controller().status.value(), DictationStatus::converting);
        dictate(*dictation, 1200ms);

        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 1, 10000);
        const Recording quicker = rows.back();
        QVERIFY(quicker.generatedText.startsWith(QStringLiteral("Aufnahme von 1.")));
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsBefore + 2, 15000);
        QVERIFY(target->text().contains(quicker.generatedText));
        QTRY_VERIFY_WITH_TIMEOUT(target->text().endsWith(rows.back().generatedText), 10000);
        QVERIFY(rows.back().generatedText.startsWith(QStringLiteral("Aufnahme von 0.")));
        QVERIFY(toastTitles().isEmpty());
    }
};

QTEST_MAIN(DictationEndToEndTest)
#include "tst_dictation_end_to_end.moc"
