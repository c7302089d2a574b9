/*
 * Builds a complete signed-in dictation setup from real parts and lets a test drive it. The
 * constructor brings the parts up in dependency order: server and account, backend sign-in,
 * storage, settings, then the native tools and the focused paste target. A test then makes a
 * dictation, after openOutbox if it wants one, plays synthesized speech into the virtual
 * microphone and reads the outcome from rows() or targetText(). Tasks are run to their end on the
 * spot, and failures surface as exceptions.
 */
#include "dictation_rig.h"

#include "support/wait_for.h"

#include "blocs/outbox_bloc.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_native_tools/audio_recorder/qt_audio_recorder.h"
#include "senvo_native_tools/linux_x11/x11_text_paster.h"
#include "senvo_native_tools/native/platform_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <stdexcept>

// Xlib last: its macros break Qt headers included after it.
#include "paste_target_process.h"
#include "x11_test_display.h"

namespace senvo::testing {

namespace {

// Blocks for up to 30 seconds. waitForFinished also returns false when the program could not be
// started; stderr is then empty and the message carries only the program's name.
void run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(
            (program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError()))
                .toStdString());
}

// qWaitFor processes events between its checks, so conditions that change through signals or
// queued callbacks can come true while this blocks. `what` completes the error message.
void waitUntil(const std::function<bool()>& condition, int timeoutMs, const char* what) {
    if (!QTest::qWaitFor(condition, timeoutMs))
        throw std::runtime_error(std::string("timed out waiting for ") + what);
}

} // namespace

DictationRig::DictationRig() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("DISPLAY"))
        throw std::runtime_error("run through scripts/testenv/run-with.sh --display --pulse");

    server_ = std::make_unique<DevServerFixture>();
    const auto account = server_->signUp(QStringLiteral("dictation@example.org"));
    token_ = account.token;
    credentials_ = std::make_unique<CredentialsBloc>(credentialStore_);
    backend_ = runTask(SenvoBackendBloc::create(*credentials_, server_->baseUrl()));
    // The client is given an expiry one hour from now, in UTC; account.expiresAt is not used.
    runTask(backend_->authClient().signInWithSession(
        {account.sessionId, account.token, QDateTime::currentDateTimeUtc().addSecs(3600)}));

    provider_ = StorageProviderBloc::create(dir_.filePath(QStringLiteral("support")));
    storage_ = runTask(prepareSignedInStorage(*provider_));
    // Each emission replaces rows_ as a whole. The callback writes through `this`, so
    // rowSubscription_ is declared after rows_: members are destroyed in reverse order, and the
    // subscription ends while the vector still exists.
    rowSubscription_ = storage_.database->recordingsDao().streamRecordings().listen(
        [this](const std::vector<Recording>& all) { rows_ = all; });

    settings_ = std::make_unique<AppSettingsBloc>(settingsStore_);
    // Starts from a copy of the current settings, so that only the input device differs from them.
    auto chosen = *settings_->appSettings.value();
    chosen.inputDeviceId = qEnvironmentVariable("SENVO_VMIC_SOURCE");
    runTask(settings_->updateAppSettings(chosen));

    native_ = std::make_unique<PlatformNativeTools>();
    injector_ = std::make_unique<X11TestDisplay>();
    if (!injector_->get())
        throw std::runtime_error("cannot open the X display");
    // The target is handed the display that injector_ owns. injector_ must therefore stay declared
    // before target_, so that it is destroyed after it.
    target_ = std::make_unique<PasteTargetProcess>(injector_->get());
    target_->start();
    // Pasted text goes to the window with the keyboard focus, so the rig is not ready until the
    // target has it.
    waitUntil([this] { return target_->isFocused(); }, 10000, "the paste target's window");
}

// This body runs while all members are still alive, and qWait keeps processing events, which lets
// a suspended paste resume and finish.
DictationRig::~DictationRig() {
    // A paste keeps its clipboard offer open for a grace period after the keystroke; a test that
    // has seen its text arrive may still have one running. Let it end before the paster goes,
    // or its suspended frame outlives the tools it works with.
    QTest::qWait(int(X11TextPaster::Timing{}.fetchGrace.count()) + 250);
}

std::shared_ptr<TranscriptSource> DictationRig::devserverTranscripts() {
    return std::make_shared<BackendManualGateway>(backend_->manualGateway());
}

// Creates the outbox on the first call and returns the same one afterwards. makeDictation passes
// on whatever outbox_ holds at that moment, so a dictation made before this call has none.
OutboxBloc& DictationRig::openOutbox() {
    if (!outbox_) {
        outbox_ = std::make_unique<OutboxBloc>(OutboxBloc::Parts{
            .database = storage_.database,
            .appSession = storage_.appSession,
            .transcripts = devserverTranscripts(),
        });
        runTask(outbox_->open(std::make_shared<Outbox>(dir_.filePath(QStringLiteral("outbox")))));
    }
    return *outbox_;
}

// The dictation gets a plain pointer to the outbox and works with the rig's settings and native
// tools, so destroy it before the rig.
std::unique_ptr<DictationBloc>
DictationRig::makeDictation(std::shared_ptr<TranscriptSource> transcripts) {
    auto dictation = std::make_unique<DictationBloc>(
        *settings_,
        DictationRecordingController::Parts{
            .database = storage_.database,
            .appSession = storage_.appSession,
            .recordingFileStore = storage_.recordingFileStore,
            .transcripts = transcripts ? std::move(transcripts) : devserverTranscripts(),
            .autoPaste = native_->tools().autoPaste(),
            .createAudioRecorder = qtAudioRecorderFactory(),
            .outbox = outbox_.get(),
        });
    // Recording from the virtual microphone needs the device list.
    auto* bloc = dictation.get();
    waitUntil([bloc] { return bloc->selectedInputDevice().has_value(); }, 10000,
              "the virtual microphone");
    // Reached only once an input device is selected; on a timeout the exception destroys the
    // half-ready dictation instead.
    return dictation;
}

QString writeSpeech(const QString& folder, const QString& text) {
    static int count = 0;
    const QDir dir(folder);
    // Both names use the same number, since only the second one increments it: the first call
    // writes espeak-0.wav and speech-0.wav, the next espeak-1.wav and speech-1.wav. The counter is
    // shared by the whole process, whatever the folder.
    const QString raw = dir.filePath(QStringLiteral("espeak-%1.wav").arg(count));
    const QString wav = dir.filePath(QStringLiteral("speech-%1.wav").arg(count++));
    run(QStringLiteral("espeak-ng"),
        {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-w"), raw, text});
    // espeak-ng writes at its voice's own sample rate, so sox converts the result to 16000 Hz, one
    // channel, 16 bits.
    run(QStringLiteral("sox"), {raw, "-r", "16000", "-c", "1", "-b", "16", wav});
    return wav;
}

void playIntoVirtualMicrophone(const QString& wav) {
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {"--device=" + qEnvironmentVariable("SENVO_VMIC_SINK"), wav});
    if (!player.waitForStarted())
        throw std::runtime_error("paplay did not start");
    // Waiting through the event loop, rather than with waitForFinished, lets a recorder in this
    // process keep handling events during playback. A WAV that plays for longer than 120 seconds
    // ends in the timeout error.
    waitUntil([&] { return player.state() == QProcess::NotRunning; }, 120000, "paplay");
    if (player.exitCode() != 0)
        throw std::runtime_error("paplay failed");
}

QString DictationRig::makeSpeech(const QString& text) {
    return writeSpeech(dir_.path(), text);
}

void DictationRig::speak(const QString& wav) {
    playIntoVirtualMicrophone(wav);
}

// "support" is the root given to provider_ in the constructor; the rest repeats the storage's own
// folder layout and has to change along with it.
QString DictationRig::recordingsFolder() const {
    return dir_.filePath(QStringLiteral("support/recording_file_store/recordings"));
}

const QString& DictationRig::targetText() const {
    return target_->text();
}

} // namespace senvo::testing
