#pragma once

#include "blocs/dictation_bloc.h"

#include "fakes/memory_key_value_store.h"
#include "support/devserver_fixture.h"

#include "senvo_db/src/db/app/tables.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace senvo {
class AppSettingsBloc;
class CredentialsBloc;
class OutboxBloc;
class PlatformNativeTools;
class SenvoBackendBloc;
class TranscriptSource;
} // namespace senvo

class X11TestDisplay;

namespace senvo::testing {

class PasteTargetProcess;

// Writes `text` as German 16 kHz mono speech into `folder`; returns the WAV's path.
QString writeSpeech(const QString& folder, const QString& text);
// Plays a WAV into the PulseAudio virtual microphone in real time; returns when it has played.
void playIntoVirtualMicrophone(const QString& wav);

// The real parts of a signed-in dictation, for end-to-end tests and benchmarks: the devserver on
// loopback with a signed-in user, this run's database and recording folder, settings that
// choose the PulseAudio virtual microphone, the platform's native tools (X11 paste and keyboard
// hook), and a separate application with the keyboard focus that receives pasted text.
// Needs run-with.sh --display --pulse. Every step that fails throws with the reason.
class DictationRig {
public:
    DictationRig();
    ~DictationRig();

    // Keeps the dictations made from now on in an outbox of the rig's account, as the signed-in
    // client does (without it a dictation goes without one).
    OutboxBloc& openOutbox();
    // A dictation on the Qt recorder, transcribed by `transcripts` (the devserver when null).
    std::unique_ptr<DictationBloc>
    makeDictation(std::shared_ptr<TranscriptSource> transcripts = nullptr);
    // The upload gateway of the signed-in devserver user.
    std::shared_ptr<TranscriptSource> devserverTranscripts();

    // Writes `text` as 16 kHz mono speech; returns the WAV's path.
    QString makeSpeech(const QString& text);
    // Plays a WAV into the virtual microphone in real time; returns when it has been played.
    void speak(const QString& wav);

    // The history as its subscription last saw it, oldest first.
    const std::vector<Recording>& rows() const { return rows_; }
    QString recordingsFolder() const;
    // Text of the target application's field.
    const QString& targetText() const;

    DevServerFixture& server() { return *server_; }
    // The signed-in user's bearer token (for requests made outside the client).
    const QString& token() const { return token_; }
    CredentialsBloc& credentials() { return *credentials_; }
    AppSettingsBloc& settings() { return *settings_; }
    PlatformNativeTools& native() { return *native_; }
    X11TestDisplay& injector() { return *injector_; }
    PasteTargetProcess& target() { return *target_; }
    const SignedInStorage& storage() const { return storage_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<DevServerFixture> server_;
    QString token_;
    MemoryKeyValueStore credentialStore_;
    std::unique_ptr<CredentialsBloc> credentials_;
    std::unique_ptr<SenvoBackendBloc> backend_;
    std::unique_ptr<StorageProviderBloc> provider_;
    SignedInStorage storage_;
    MemoryKeyValueStore settingsStore_;
    std::unique_ptr<AppSettingsBloc> settings_;
    std::unique_ptr<PlatformNativeTools> native_;
    std::unique_ptr<X11TestDisplay> injector_;
    std::unique_ptr<PasteTargetProcess> target_;
    std::unique_ptr<OutboxBloc> outbox_;
    std::vector<Recording> rows_;
    larko::Subscription rowSubscription_;
};

} // namespace senvo::testing
