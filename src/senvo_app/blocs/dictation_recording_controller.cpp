/*
 * Takes a dictation from start to stored history row, as coroutines that share this object's
 * members. A start fills in the recording's id and target window and blocks further starts; a stop
 * either discards a very short capture or takes those values into its own task. That task ends the
 * capture, reads the file and frees the recorder, then transcribes, delivers and stores the text
 * while a newer recording may already run. The outbox, where there is one, holds the audio beside
 * the upload, and failures end in a toast or in a list that can be retried. Starts and stops
 * exclude each other through two flags, which have to be released on each way out.
 */
#include "dictation_recording_controller.h"

#include "blocs/dictation_row.h"
#include "blocs/outbox_bloc.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/app_database.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/recording_file_store/recording_file_store.h"
#include "senvo_native_tools/audio_recorder/amplitude_calculator.h"
#include "senvo_native_tools/audio_recorder/media_data_reader.h"
#include "senvo_native_tools/native/senvo_native_tools.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace senvo {

namespace {

using larko::logLine;
using larko::UncaughtErrors::describe;

} // namespace

// The texts stand in the order of the enum's values, so a value added or moved there needs the
// same change here. For example, converting has the value 3 and picks the fourth text; a value
// past the end makes at() throw std::out_of_range.
QString name(DictationRecordingStatus status) {
    static constexpr std::array names{"initial",    "recording", "loadingData",
                                      "converting", "finished",  "error"};
    return QString::fromLatin1(names.at(static_cast<std::size_t>(status)));
}

// The members after parts_ read from parts_, not from the parameter, which has been moved from by
// then. This relies on parts_ being declared before them in the class, since members are
// initialised in declaration order.
DictationRecordingController::DictationRecordingController(Parts parts)
    : parts_(std::move(parts))
    , dictationController_(DictationController::create(
          std::make_unique<SenvoAudioRecorder>(parts_.createAudioRecorder), parts_.clock))
    , startWindows_(parts_.autoPaste)
    , delivery_(
          {parts_.autoPaste, parts_.pasteOnlyIntoStartWindow, parts_.pasteRules, parts_.copyText}) {
    // A constructor cannot await, so the folder is created by a detached task and may not exist
    // yet when the constructor returns.
    larko::runDetached(parts_.recordingFileStore->createDirectory(),
                       QStringLiteral("Creating the folder of recordings"));
    captureSubscription_ =
        dictationController_->recorder().captureEvents().listen([this](CaptureEvent event) {
            if (event == CaptureEvent::cut)
                onCaptureCut();
        });
    // A dictation the outbox delivered by itself, or one the user deleted there, needs no retry
    // from here any more.
    if (parts_.outbox) {
        // Publishes the list only if an entry was really removed, so ids that never failed here
        // cause no change signal. Connecting with this as the context object ends both connections
        // when the controller is destroyed.
        const auto drop = [this](const QString& id) {
            QList<FailedDictation> remaining = failedDictations.value();
            if (remaining.removeIf([&id](const FailedDictation& f) { return f.id.value == id; }))
                failedDictations.add(remaining);
        };
        connect(parts_.outbox, &OutboxBloc::delivered, this, drop);
        connect(parts_.outbox, &OutboxBloc::discarded, this, drop);
    }
}

DictationRecordingController::~DictationRecordingController() = default;

void DictationRecordingController::preWarmAudioInput(
    const std::optional<AudioInputDevice>& device) {
    larko::runDetached(dictationController_->recorder().preWarm(device),
                       QStringLiteral("Pre-warming the audio input"));
}

// Starting has several suspension points: finding the window, finding the path and opening the
// recorder. The outbox hears of the capture only after the recorder has started, so a start that
// fails before then leaves no note there.
QCoro::Task<> DictationRecordingController::startRecording(RecordingId id,
                                                           std::optional<AudioInputDevice> device) {
    // Stays set for the whole recording after a successful start. It is cleared when a start
    // fails, when a too short recording has fully ended, or when a stop has read the file or given
    // up on it.
    if (isStartBlocked_) {
        logLine(QStringLiteral("Start recording is blocked"));
        co_return;
    }
    if (dictationController_->isRecording().value()) {
        logLine(QStringLiteral("Already recording, cannot start a new recording"));
        co_return;
    }
    // Set before the first co_await: a second start arriving while this one is suspended must
    // already find it.
    isStartBlocked_ = true;
    // The controller can be destroyed while a step is awaited. The pointer then turns null, and
    // the coroutine has to return without touching a member.
    const QPointer<DictationRecordingController> alive(this);
    std::exception_ptr failure;
    try {
        amplitudes.add(std::nullopt);
        transcribeError.add(std::nullopt);
        amplitudeSubscription_.cancel();
        // A recording that was cut off but too short to transcribe leaves this flag set, as only
        // finishDictation takes it. Without the reset, the new recording would be announced as
        // cut.
        captureCut_ = false;
        currentRecordingId_ = id;
        status.add(DictationRecordingStatus::initial);
        // Asked first: the focus is where the user meant the text to go at this moment.
        auto askingWindow = startWindows_.windowOfStart();
        startWindow_ = co_await std::move(askingWindow);
        if (!alive)
            co_return;
        auto gettingPath =
            parts_.recordingFileStore->getRecordingPath({id, RecordingFileType::flac});
        const QString path = co_await std::move(gettingPath);
        if (!alive)
            co_return;
        auto starting =
            dictationController_->startRecording(path, AudioEncoder::flac, std::move(device));
        co_await std::move(starting);
        if (!alive)
            co_return;
        if (parts_.outbox)
            parts_.outbox->captureStarted(id, path, QDateTime::currentDateTimeUtc());
        status.add(DictationRecordingStatus::recording);
        listenToLevels();
        // While the user speaks: the upload after the stop then starts on a ready connection.
        parts_.transcripts->prepareConnection();
    } catch (...) {
        // Kept in a variable so that the handling below runs outside the handler, after checking
        // that the controller still exists.
        failure = std::current_exception();
    }
    if (!failure || !alive)
        co_return;
    const QString error = describe(failure);
    larko::ToastBuilder::showSimpleToast(QStringLiteral("Error starting recording"), error,
                                         larko::ToastType::error);
    logLine(QStringLiteral("Error starting recording: ") + error);
    // Undoes what the start set up, in whichever step it failed. Without releasing the start flag
    // here, no later start would get past the first check.
    dictationController_->resetRecorder();
    currentRecordingId_.reset();
    startWindow_.reset();
    isStartBlocked_ = false;
    isStopBlocked_ = false;
    amplitudeSubscription_.cancel();
}

// The listener shares ownership of the calculator and the list, so both last as long as the
// subscription and each recording begins with fresh ones. At one reading per 75 ms, ten seconds
// give about 133 levels.
void DictationRecordingController::listenToLevels() {
    // One list for the whole recording: the level meter draws its newest part.
    auto calculator = std::make_shared<AmplitudeCalculator>();
    auto levels = std::make_shared<QList<double>>();
    // Empty until the first reading arrives. A recording without any reading therefore gives no
    // silence warning, and the peak of the previous one does not count.
    loudestDbfs_.reset();
    amplitudeSubscription_ =
        dictationController_->recorder()
            .streamAmplitude(levelInterval)
            .listen([this, calculator, levels](const Amplitude& amplitude) {
                // The first reading is compared with itself, so it becomes the peak whatever its
                // value. Peaks of -62, -48 and -55 dBFS leave -48, which is above the limit of
                // -50, so no warning follows.
                loudestDbfs_ = std::max(loudestDbfs_.value_or(amplitude.max), amplitude.max);
                // The meter is fed from the current level, while the silence check above uses the
                // maximum.
                levels->append(calculator->addValue(amplitude.current));
                amplitudes.add(*levels);
            });
}

void DictationRecordingController::onCaptureCut() {
    if (!dictationController_->isRecording().value())
        return; // its stop is under way already
    logLine(QStringLiteral("The microphone went away: the recording ends with what was captured"));
    captureCut_ = true;
    // Passed as no key release, so the tap rule cannot ignore it and leave a dead capture marked
    // as running. The minimum length still applies: a capture cut off before 250 ms ends as too
    // short.
    larko::runDetached(stopRecording(false),
                       QStringLiteral("Ending a recording whose microphone went away"));
}

// The time since the start decides between three outcomes. A key release at 120 ms is ignored and
// the recording goes on; the same release at 200 ms, or another kind of stop at 120 ms, ends it as
// too short; at 250 ms or later it is transcribed.
QCoro::Task<> DictationRecordingController::stopRecording(bool isKeyUpEvent) {
    // Set while finishDictation ends the capture and reads the file, so a second stop during that
    // time cannot process the same recording twice.
    if (isStopBlocked_) {
        logLine(QStringLiteral("Cant stop, Stop recording is blocked"));
        co_return;
    }
    if (!dictationController_->isRecording().value()) {
        logLine(QStringLiteral("No recording in progress, cannot stop recording"));
        co_return;
    }
    const long long elapsedMs = dictationController_->stopwatch().elapsedMilliseconds();
    if (isKeyUpEvent && elapsedMs < singleKeyWindowMs) {
        logLine(QStringLiteral("Stopping recording measured as single key event"));
        co_return;
    }
    if (elapsedMs < shortestRecordingMs) {
        auto stopping = stopTooShortRecording();
        co_await std::move(stopping);
        co_return;
    }
    auto finishing = finishDictation();
    co_await std::move(finishing);
}

// Shows the error at once and only then waits for the capture to end. The id and the outbox
// pointer are copied first, because they are still needed after a wait during which the controller
// may have gone.
QCoro::Task<> DictationRecordingController::stopTooShortRecording() {
    const std::optional<RecordingId> recordingId = currentRecordingId_;
    const QPointer<OutboxBloc> outbox = parts_.outbox;
    transcribeError.add(RecordingTooShortTranscribeError{});
    status.add(DictationRecordingStatus::error);
    amplitudeSubscription_.cancel();
    // The start stays blocked until the platform capture has ended: a start in between would
    // run on a recorder that is still stopping, and the clearing below would wipe its state.
    isStopBlocked_ = false;
    const QPointer<DictationRecordingController> alive(this);
    try {
        auto stopping = dictationController_->stopRecording();
        co_await std::move(stopping);
    } catch (...) {
        // A failed stop is only logged and the cleanup goes on; leaving here would keep starts
        // blocked.
        if (alive)
            logLine(QStringLiteral("Error stopping recording: ") +
                    describe(std::current_exception()));
    }
    // Done even when the controller is gone, as it needs only the local copies. The outbox learned
    // of this capture at its start and must not keep it.
    if (outbox && recordingId) {
        auto dropping = outbox->captureDropped(*recordingId);
        co_await std::move(dropping);
    }
    if (!alive)
        co_return;
    // The audio file stays on disk; no row is stored.
    dictationController_->clear();
    currentRecordingId_.reset();
    startWindow_.reset();
    // Lifted last, so that a new start finds the recorder and the id already cleared.
    isStartBlocked_ = false;
}

// Works in two phases. Up to the end of the file read it owns the recorder and keeps both flags
// set; after that it works on local copies of the id, window, path and bytes. The outbox steps
// after the catch block settle what becomes of the kept audio.
QCoro::Task<> DictationRecordingController::finishDictation() {
    isStopBlocked_ = true;
    // Taken before the delay and the upload, so the time kept for a retry is that of the stop and
    // not of the transcription.
    const QDateTime stoppedAt = QDateTime::currentDateTimeUtc();
    // Set by every start that reached the recorder; taken here so a newer start can set its own.
    const std::optional<RecordingId> recordingId = std::exchange(currentRecordingId_, std::nullopt);
    const std::optional<qint64> startWindow = std::exchange(startWindow_, std::nullopt);
    const bool cutShort = std::exchange(captureCut_, false);
    amplitudeSubscription_.cancel();
    // Nothing louder than this in the whole recording: the microphone is muted or the wrong one.
    // The dictation still goes on; the user is told beside it.
    if (loudestDbfs_ && *loudestDbfs_ < silenceDbfs)
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(silenceWarning), std::nullopt,
                                                larko::ToastType::warning);

    const QPointer<DictationRecordingController> alive(this);
    // True until this dictation's file has been read; from then on a newer recording may own
    // the recorder, and this dictation's failures must leave its state alone.
    bool ownsRecorder = true;
    // Set while the file read is being transcribed: a failure then is worth a retry.
    std::optional<FailedDictation> retryable;
    const QPointer<OutboxBloc> outbox = parts_.outbox;
    // Keeping the dictation on disk, beside its upload.
    std::optional<QCoro::Task<bool>> keeping;
    bool kept = false;
    std::exception_ptr failure;
    try {
        // A precise timer: a coarse one may end several milliseconds late, all of it latency.
        QTimer delay;
        delay.setSingleShot(true);
        delay.setTimerType(Qt::PreciseTimer);
        delay.start(stopDelay);
        // Resumes at the timeout; the recorder keeps capturing meanwhile because it is stopped
        // only afterwards.
        co_await delay;
        if (!alive)
            co_return;
        auto stopping = dictationController_->stopRecording();
        const std::optional<QString> path = co_await std::move(stopping);
        if (!alive)
            co_return;
        logLine(QStringLiteral("Recording stopped, path: ") +
                path.value_or(QStringLiteral("null")));
        // This early return skips the cleanup after the catch block, so it releases the flags and
        // drops the outbox's note itself. No member is used after the wait, so the controller
        // needs no further check.
        if (!path) {
            logLine(QStringLiteral("Recording stopped but path is null"));
            status.add(DictationRecordingStatus::error);
            isStartBlocked_ = false;
            isStopBlocked_ = false;
            if (outbox && recordingId) {
                auto dropping = outbox->captureDropped(*recordingId);
                co_await std::move(dropping);
            }
            co_return;
        }
        // Checked once the capture has ended, so that the failure leaves no capture running.
        if (!recordingId)
            throw std::logic_error("A recording was running without its id");
        // Refers to the optional in the coroutine's own frame, so it stays valid across the waits
        // below.
        const RecordingId& id = *recordingId;

        status.add(DictationRecordingStatus::loadingData);
        QElapsedTimer reading;
        reading.start();
        auto gettingBytes = dictationController_->getRecordingBytes(*path);
        const QByteArray bytes = co_await std::move(gettingBytes);
        if (!alive)
            co_return;
        logLine(QStringLiteral("File reading took: %1 ms").arg(reading.elapsed()));
        if (cutShort)
            announceCut(bytes);

        currentRecordingId_.reset();
        isStartBlocked_ = false;
        isStopBlocked_ = false;
        // Has to happen before the next co_await. From there a newer start can run, and clearing
        // later would wipe its id and its recorder state.
        clearValues();
        ownsRecorder = false;

        // Kept by this task: the controller may be gone when the answer arrives.
        const auto transcripts = parts_.transcripts;
        status.add(DictationRecordingStatus::converting);
        QElapsedTimer converting;
        converting.start();
        retryable = FailedDictation{id, *path, stoppedAt};
        // A QCoro task starts running when it is created, so keeping the file proceeds beside the
        // upload instead of delaying it. Its answer is collected later.
        if (outbox)
            keeping.emplace(outbox->keep(id, *path, stoppedAt, cutShort));
        auto transcribing = transcripts->createTranscript(
            {QStringLiteral("audio/flac"), QStringLiteral("flac"), bytes});
        const MainCreateTranscriptResult result = co_await std::move(transcribing);
        if (!alive)
            co_return;
        // The text exists now, so a later failure, for instance in storing the row, adds no entry
        // to failedDictations and shows a toast without the retry button.
        retryable.reset();
        logLine(QStringLiteral("Transcript creation took: %1 ms").arg(converting.elapsed()));
        status.add(DictationRecordingStatus::finished);
        // Delivered before anything is stored, so the user does not wait for the disk to get the
        // text.
        deliverText(result.generatedText, startWindow);

        if (keeping) {
            // Moved out and the optional emptied before waiting: if the wait throws, the block
            // after the catch must not await the same task again.
            auto keepingNow = std::move(*keeping);
            keeping.reset();
            kept = co_await std::move(keepingNow);
        }
        if (kept && outbox) {
            auto saving = outbox->saveAnswer(id, result);
            co_await std::move(saving);
        }
        // The order matters: the outbox forgets the dictation only after its row is stored, so a
        // failure while storing leaves the entry there. No recording time is passed here, unlike
        // in a retry.
        auto storing = storeDictationRow(parts_.database, parts_.appSession.id, id, result, bytes,
                                         std::nullopt);
        co_await std::move(storing);
        if (kept && outbox) {
            auto forgetting = outbox->forget(id);
            co_await std::move(forgetting);
        }
    } catch (...) {
        // C++ allows no co_await inside a handler, and the steps that follow a failure have to
        // wait for the outbox.
        failure = std::current_exception();
    }
    if (keeping) {
        // The upload failed while the dictation was still being kept.
        auto keepingNow = std::move(*keeping);
        keeping.reset();
        kept = co_await std::move(keepingNow);
    }
    // Once kept, the outbox sends it again from here.
    if (kept && outbox && failure) {
        // The id is present here: kept can only become true after the check for a missing id has
        // passed. This also runs when the controller is gone.
        auto handing = outbox->ownFlowFailed(*recordingId, failure);
        co_await std::move(handing);
    }
    // Not kept: the note of its capture must not bring it back after the next start.
    if (!kept && outbox && recordingId) {
        // Also reached after a success whose audio the outbox could not keep, and after failures
        // before keeping began.
        auto dropping = outbox->captureDropped(*recordingId);
        co_await std::move(dropping);
    }
    if (!failure || !alive)
        co_return;
    const QString error = describe(failure);
    logLine(error);
    status.add(DictationRecordingStatus::error);
    if (retryable) {
        // Appended at the end, which keeps the list in order from oldest to newest.
        failedDictations.add(failedDictations.value() + QList<FailedDictation>{*retryable});
        showTranscriptionError(error, retryable->id);
    } else {
        larko::ToastBuilder::showAutoCloseToast(QStringLiteral("Error during recording"), error,
                                                larko::ToastType::error);
    }
    // True only for a failure up to the file read. Later the flags and the recorder may belong to
    // a newer recording, which this call would break off.
    if (ownsRecorder)
        releaseRecorder();
}

void DictationRecordingController::announceCut(const QByteArray& bytes) {
    QString length = QStringLiteral("?");
    try {
        const auto duration =
            MediaDataReader::getMediaDurationFromBytes(RecordingFileType::flac, bytes);
        // Cut down to whole seconds, then split into minutes and two-digit seconds: 75.9 s becomes
        // 75 and reads 1:15, 5 s reads 0:05. If the length cannot be read, the toast still appears
        // with a question mark.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
        length =
            QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("The length of the cut recording is unknown: %1")
                    .arg(QString::fromUtf8(error.what())));
    }
    larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(microphoneLostTitle),
                                            QString::fromUtf8(microphoneLostSubtitle).arg(length),
                                            larko::ToastType::warning);
}

void DictationRecordingController::showTranscriptionError(const QString& error,
                                                          const RecordingId& id) {
    // The toast can outlive both this call and the controller. Its button therefore holds a
    // guarded pointer and its own copy of the id, and does nothing once the controller is gone.
    const QPointer<DictationRecordingController> controller(this);
    larko::ToastBuilder::showAutoCloseToast(
        QStringLiteral("Error during recording"), error, larko::ToastType::error,
        larko::ToastBuilder::defaultAutoClose,
        larko::ToastAction{QString::fromUtf8(retryLabel), [controller, id] {
                               if (controller)
                                   larko::runDetached(controller->retryFailedDictation(id),
                                                      QStringLiteral("Retrying a dictation"));
                           }});
}

// Takes one of two ways: an id the outbox holds is sent by the outbox, any other is read from disk
// again, transcribed and stored here. Both end in the same update of the list and the clipboard.
QCoro::Task<> DictationRecordingController::retryFailedDictation(RecordingId id) {
    const QList<FailedDictation> failed = failedDictations.value();
    const auto entry = std::find_if(failed.begin(), failed.end(),
                                    [&id](const FailedDictation& f) { return f.id == id; });
    const QPointer<OutboxBloc> outbox = parts_.outbox;
    const bool inOutbox = outbox && outbox->holds(id);
    if ((entry == failed.end() && !inOutbox) || retrying_.count(id.value))
        co_return;
    // An entry of the outbox alone (an earlier run's) has no path here: the outbox sends it.
    const FailedDictation dictation = entry != failed.end() ? *entry : FailedDictation{id, {}, {}};
    // Entered before the first wait, so a second click on the retry button finds it and returns.
    retrying_.insert(id.value);
    logLine(QStringLiteral("Retrying dictation ") + id.value);

    const QPointer<DictationRecordingController> alive(this);
    const auto transcripts = parts_.transcripts;
    std::exception_ptr failure;
    try {
        // Nothing when the outbox is sending it already: its text then arrives as a late one.
        std::optional<QString> text;
        if (inOutbox) {
            auto sending = outbox->sendNow(id);
            text = co_await std::move(sending);
        } else {
            auto reading = dictationController_->getRecordingBytes(dictation.path);
            const QByteArray bytes = co_await std::move(reading);
            if (!alive)
                co_return;
            auto transcribing = transcripts->createTranscript(
                {QStringLiteral("audio/flac"), QStringLiteral("flac"), bytes});
            const MainCreateTranscriptResult result = co_await std::move(transcribing);
            if (!alive)
                co_return;
            // Passes the time of the original stop, so the row does not take the time of the
            // retry.
            auto storing = storeDictationRow(parts_.database, parts_.appSession.id, id, result,
                                             bytes, dictation.recordedAt);
            co_await std::move(storing);
            text = result.generatedText;
        }
        if (!alive)
            co_return;
        // Read again instead of using the copy from the beginning, as other dictations may have
        // failed or been delivered during the waits.
        QList<FailedDictation> remaining = failedDictations.value();
        remaining.removeAll(dictation);
        failedDictations.add(remaining);
        if (text) {
            parts_.copyText(*text);
            // The retried text also becomes the one that pasteLastDictation inserts.
            lastText_ = *text;
            larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(retriedTextCopied),
                                                    std::nullopt, larko::ToastType::success);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Removed after success and failure alike; an id left in the set could not be retried again in
    // this run.
    retrying_.erase(id.value);
    if (!failure)
        co_return;
    const QString error = describe(failure);
    logLine(QStringLiteral("Retry failed: ") + error);
    // The entry was not removed from the list, so the new toast can offer the same retry again.
    showTranscriptionError(error, id);
}

// Drops the recording and lifts both blocks. Call it only while no newer recording can have
// started, since it also ends the level readings.
void DictationRecordingController::releaseRecorder() {
    currentRecordingId_.reset();
    isStartBlocked_ = false;
    isStopBlocked_ = false;
    dictationController_->clear();
    amplitudeSubscription_.cancel();
}

// Resets the id, the status and the recorder but leaves both blocking flags alone; a caller that
// wants to allow the next start has to release them itself.
void DictationRecordingController::clearValues() {
    currentRecordingId_.reset();
    status.add(DictationRecordingStatus::initial);
    dictationController_->clear();
}

void DictationRecordingController::pasteLastDictation() {
    if (!lastText_) {
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(nothingToPasteAgain),
                                                std::nullopt, larko::ToastType::info);
        return;
    }
    // The pointer and the text are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    larko::runDetached(
        [](QPointer<DictationRecordingController> self, QString text) -> QCoro::Task<> {
            auto asking = self->startWindows_.windowOfStart();
            const auto window = co_await std::move(asking);
            if (self)
                co_await self->delivery_.deliver(text, window);
        }(this, *lastText_),
        QStringLiteral("Pasting the last dictation again"));
}

void DictationRecordingController::deliverText(const QString& text,
                                               std::optional<qint64> startWindow) {
    // Remembered before the delivery starts, so the text can be pasted again even if that delivery
    // fails.
    lastText_ = text;
    // Not awaited: the dictation itself has succeeded, and the delivery reports its own trouble.
    larko::runDetached(delivery_.deliver(text, startWindow),
                       QStringLiteral("Pasting the transcript"));
}

} // namespace senvo
