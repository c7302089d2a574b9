#pragma once

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "paste_profiles.h"
#include "senvo_db/src/db/app/tables.h"
#include "senvo_native_tools/audio_recorder/dictation_controller.h"
#include "senvo_native_tools/audio_recorder/platform_audio_recorder.h"
#include "start_window.h"
#include "text_delivery.h"
#include "utils/clipboard.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>

namespace senvo {

class AppDatabase;
class AutoPasteService;
class OutboxBloc;
class RecordingFileStore;
struct MainCreateTranscriptResult;
class TranscriptSource;

namespace DictationRecordingStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(DictationRecordingStatus)
enum class DictationRecordingStatus {
    initial,
    recording,
    loadingData,
    converting,
    finished,
    error
};
Q_ENUM_NS(DictationRecordingStatus)
} // namespace DictationRecordingStatusNs
using DictationRecordingStatusNs::DictationRecordingStatus;

QString name(DictationRecordingStatus status);

// Why a dictation failed, where the user gets a specific explanation.
struct RecordingTooShortTranscribeError {
    bool operator==(const RecordingTooShortTranscribeError&) const = default;
};
using TranscribeError = std::variant<RecordingTooShortTranscribeError>;

// A dictation whose transcription failed. Its audio stays on disk and it can be sent again
// during this signed-in run; the next signed-in start wipes the folder with it.
struct FailedDictation {
    RecordingId id;
    QString path;
    // When the recording was stopped: the stored row takes this time once a retry succeeds.
    QDateTime recordedAt;
    bool operator==(const FailedDictation&) const = default;
};

// The state machine of a dictation: starts and stops the capture, reads the finished file, has
// it transcribed, pastes the text into the window it began in and stores the row in the history.
// Once a stopped recording's file has been read, the next recording may start while the earlier
// one is still being converted, pasted and stored; that tail runs in the earlier stop's own
// task and never touches the recorder state the newer recording uses.
class DictationRecordingController : public QObject {
    Q_OBJECT

public:
    // A stop from a key or button release this soon after the start is a tap: ignored.
    static constexpr long long singleKeyWindowMs = 150;
    // Shorter recordings are not transcribed; exactly this long is long enough.
    static constexpr long long shortestRecordingMs = 250;
    // The capture runs on this long after an accepted stop, so the last word is not cut off.
    static constexpr std::chrono::milliseconds stopDelay{50};
    static constexpr std::chrono::milliseconds levelInterval{75};
    // A recording whose loudest sample stays below this is taken for silence.
    static constexpr double silenceDbfs = -50.0;
    static constexpr auto silenceWarning =
        "Kein Ton erkannt – ist das Mikrofon stumm oder das falsche ausgewählt?";
    static constexpr auto retryLabel = "Erneut senden";
    // A retried dictation's text goes to the clipboard, not into the focused application: by
    // then the focus is in the client's own window.
    static constexpr auto retriedTextCopied = "Text in die Zwischenablage kopiert";
    static constexpr auto nothingToPasteAgain = "Noch kein Diktat zum Einfügen";
    // The microphone went away while recording: the recording ends with what was captured and
    // goes on as a dictation. The subtitle names how long it is.
    static constexpr auto microphoneLostTitle = "Mikrofon getrennt: Aufnahme beendet";
    static constexpr auto microphoneLostSubtitle = "%1 aufgenommen, das Diktat wird übertragen.";

    // What a dictation needs around it; the composition root supplies the real pieces.
    struct Parts {
        std::shared_ptr<AppDatabase> database;
        AppSession appSession;
        std::shared_ptr<RecordingFileStore> recordingFileStore;
        std::shared_ptr<TranscriptSource> transcripts;
        AutoPasteService& autoPaste;
        PlatformAudioRecorderFactory createAudioRecorder;
        // Measures the recordings; tests drive their own.
        std::shared_ptr<const Clock> clock = std::make_shared<SteadyClock>();
        std::function<void(const QString&)> copyText = copyToSystemClipboard;
        // Whether a text goes only into the window its dictation began in.
        std::function<bool()> pasteOnlyIntoStartWindow = [] { return true; };
        // The paste rules in the order they are asked.
        std::function<std::vector<PasteRule>()> pasteRules = [] { return builtInPasteRules(); };
        // Keeps each stopped dictation on disk until its row is stored and sends it again after
        // a failure; none: a failed dictation lives in `failedDictations` only.
        OutboxBloc* outbox = nullptr;
    };

    explicit DictationRecordingController(Parts parts);
    ~DictationRecordingController() override;

    DictationController& dictationController() const { return *dictationController_; }

    larko::DataSubject<DictationRecordingStatus> status{DictationRecordingStatus::initial};
    // Smoothed input levels (0 to 1) of the running recording, oldest first.
    larko::DataSubject<std::optional<QList<double>>> amplitudes{std::nullopt};
    larko::DataSubject<std::optional<TranscribeError>> transcribeError{std::nullopt};
    // This run's dictations whose transcription failed, oldest first.
    larko::DataSubject<QList<FailedDictation>> failedDictations{{}};

    bool isStartBlocked() const { return isStartBlocked_; }
    bool isStopBlocked() const { return isStopBlocked_; }
    const std::optional<RecordingId>& currentRecordingId() const { return currentRecordingId_; }

    // Prepares the device (nothing: the system's default input) so that the next start on it is
    // quick. Started without waiting.
    void preWarmAudioInput(const std::optional<AudioInputDevice>& device);
    [[nodiscard]] QCoro::Task<> startRecording(RecordingId id,
                                               std::optional<AudioInputDevice> device);
    [[nodiscard]] QCoro::Task<> stopRecording(bool isKeyUpEvent);
    void clearValues();
    // Sends a failed dictation's audio again (through the outbox when it holds it, also one of an
    // earlier run). On success the row is stored with the original recording time, the text goes
    // to the clipboard and the entry leaves the list; on failure the entry stays. Nothing happens
    // for an unknown id or one whose retry is running.
    [[nodiscard]] QCoro::Task<> retryFailedDictation(RecordingId id);
    // The text of this run's last transcribed dictation again, into the window that has the
    // focus now (the one before, when that is the client's own, as for a start); its paste
    // profile and checks apply. Without one, an information toast says so.
    void pasteLastDictation();

private:
    void listenToLevels();
    // The running capture broke off with what it captured: the recording ends there.
    void onCaptureCut();
    [[nodiscard]] QCoro::Task<> stopTooShortRecording();
    [[nodiscard]] QCoro::Task<> finishDictation();
    // The one place where a transcribed dictation's text leaves for another application.
    void deliverText(const QString& text, std::optional<qint64> startWindow);
    // Tells the user that the microphone went away and how long the recording it ended is.
    void announceCut(const QByteArray& bytes);
    // The error toast of a failed transcription, with its retry button.
    void showTranscriptionError(const QString& error, const RecordingId& id);
    // Ends the recorder state of a recording that still owns the recorder.
    void releaseRecorder();

    Parts parts_;
    std::unique_ptr<DictationController> dictationController_;
    larko::Subscription amplitudeSubscription_;
    larko::Subscription captureSubscription_;
    // The running recording's capture broke off (its microphone went away).
    bool captureCut_ = false;
    bool isStartBlocked_ = false;
    bool isStopBlocked_ = false;
    std::optional<RecordingId> currentRecordingId_;
    // The window the running recording belongs to (see StartWindowTracker).
    std::optional<qint64> startWindow_;
    // The text of the last dictation that was transcribed, for pasting it again.
    std::optional<QString> lastText_;
    StartWindowTracker startWindows_;
    TextDelivery delivery_;
    // The loudest peak of the running recording's level readings, in dBFS; none before the first.
    std::optional<double> loudestDbfs_;
    std::set<QString> retrying_;
};

} // namespace senvo
