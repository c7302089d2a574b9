/*
 * Mirrors the outbox on disk in slots_, derives the sorted `pending` list from it and sends
 * waiting entries until their rows are stored. Entries are read and written in QtConcurrent tasks
 * that hold the shared Outbox instead of the bloc, while slots_ and the retry state change outside
 * those tasks. scheduleNext() reads the list that publish() built, so a changed slot needs
 * publish() first. sendOldest() runs deliver() and sorts the outcome: success moves on to the next
 * entry, a passing failure sets one wait for the whole queue, a refusal is stored by reject().
 * Coroutines check a QPointer after a co_await before touching members again, as the bloc may be
 * gone.
 */
#include "outbox_bloc.h"

#include "blocs/dictation_row.h"
#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/audio_recorder/cut_recording.h"
#include "senvo_server/api/wire_format.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace senvo {

namespace {

using larko::logLine;
using larko::UncaughtErrors::describe;

// Decides between trying again and refusing: 503 gives true and the entry waits for its next try,
// 413 gives false and the entry is refused. 401 also counts as a refusal here; open() clears it on
// the next start.
bool isPassingStatus(int status) {
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

// Called on a worker thread by deliver(). A file that cannot be opened throws with the path and
// the system's reason, so that the log line of the failed send names the file.
QByteArray readAudio(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OutboxError(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// What a capture cut off by a crash or a kill left becomes an entry marked as cut short: the
// frames written until then, as a finished file, recorded at the capture's start plus its
// length. A capture without a readable frame is dropped; one that cannot be kept now (the disk)
// stays noted for the next open.
void recoverCutCaptures(Outbox& outbox) {
    // The try sits inside the loop, so one capture that fails does not keep the others from being
    // recovered.
    for (const OutboxCapture& capture : outbox.captures()) {
        const QString& id = capture.id.value;
        const QString repaired = QDir(outbox.folder()).filePath(id + QStringLiteral(".cut.tmp"));
        try {
            // Must come before the repair: a note that outlived its entry would otherwise be kept
            // a second time under the same id.
            if (outbox.hasEntry(capture.id)) { // kept just before the crash
                outbox.endCapture(capture.id);
                continue;
            }
            RepairedRecording recovered;
            try {
                // Writes the repaired copy to a separate .cut.tmp path in the outbox folder, which
                // keep() then takes as its source.
                recovered = repairCutRecording(outbox.captureAudioPath(capture), repaired);
            } catch (const UnreadableRecording& error) {
                logLine(QStringLiteral("The cut recording %1 is dropped: %2")
                            .arg(id, QString::fromUtf8(error.what())));
                outbox.endCapture(capture.id);
                continue;
            }
            // A readable file with no frames would only upload silence, and its length would be 0
            // ms. Ending the capture here also stops it from being looked at again on the next
            // open.
            if (recovered.frames == 0) {
                logLine(
                    QStringLiteral("The cut recording %1 is dropped: it holds no audio").arg(id));
                outbox.endCapture(capture.id);
                continue;
            }
            // Frames are multiplied before the division so that parts of a second survive: 40000
            // frames at 16000 Hz give 2500 ms, where dividing first would give 2000. A capture
            // started at 10:00:00.000 is thus recorded at 10:00:02.500, in line with normal
            // dictations, which carry their stop time.
            const qint64 lengthMs = recovered.frames * 1000 / recovered.sampleRate;
            outbox.keep(capture.id, repaired, capture.startedAt.addMSecs(lengthMs), true);
            QFile::remove(repaired);
            logLine(QStringLiteral("The cut recording %1 is kept with %2 ms of audio")
                        .arg(id)
                        .arg(lengthMs));
        } catch (const std::exception& error) {
            // The partial copy goes, but endCapture() is not called, so the note remains and the
            // next open repairs the capture from its original audio again.
            QFile::remove(repaired);
            logLine(QStringLiteral("The cut recording %1 stays noted: %2")
                        .arg(id, QString::fromUtf8(error.what())));
        }
    }
}

} // namespace

OutboxBloc::OutboxBloc(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts)) {
    retryTimer_.setSingleShot(true);
    // The timeout goes through scheduleNext() instead of sending directly, so the conditions are
    // checked afresh. A coarse timer that fires slightly early is simply armed again for the
    // remaining milliseconds.
    connect(&retryTimer_, &QTimer::timeout, this, [this] { scheduleNext(); });
}

OutboxBloc::~OutboxBloc() = default;

// Sorts a failure by rethrowing it, so `failure` must hold an exception; a null pointer is
// undefined behaviour. The specific handlers have to stand before the catch-all, which treats
// unknown failures as passing and so keeps the dictation in the queue.
bool OutboxBloc::mayPass(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptStatusError& error) {
        return isPassingStatus(error.statusCode());
    } catch (const WireFormatError&) {
        return false; // the backend answered; the same audio gets the same answer
    } catch (const nlohmann::json::exception&) {
        return false;
    } catch (...) {
        // No answer at all (refused, dropped, timed out), or the disk or database.
        return true;
    }
}

// The status stays 0 when the failure carries no HTTP status, such as an answer that could not be
// parsed. open() looks for 401 in this field, so the number has to be stored along with the text.
OutboxRejection OutboxBloc::rejectionOf(const std::exception_ptr& failure) {
    int status = 0;
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptStatusError& error) {
        status = error.statusCode();
    } catch (...) {
    }
    return {status, describe(failure)};
}

QCoro::Task<> OutboxBloc::open(std::shared_ptr<Outbox> outbox) {
    // outbox_ is set only after the worker has read the entries. opening_ covers that gap, in
    // which a second call would otherwise recover the same captures at the same time.
    if (outbox_ || opening_)
        co_return;
    opening_ = true;
    const QPointer<OutboxBloc> alive(this);
    auto reading = QtConcurrent::run([outbox] {
        // Recovery comes before entries() is read, so that recovered captures are already in the
        // list and are sent in this run.
        recoverCutCaptures(*outbox);
        QList<std::pair<OutboxEntry, qint64>> sized;
        for (OutboxEntry& entry : outbox->entries()) {
            // QFileInfo gives 0 for a missing file, so such an entry still takes a place in the
            // count limit but adds nothing to the size limit.
            const qint64 bytes = QFileInfo(outbox->audioPath(entry.id)).size();
            sized.append({std::move(entry), bytes});
        }
        return sized;
    });
    QList<std::pair<OutboxEntry, qint64>> entries = co_await std::move(reading);
    if (!alive)
        co_return;
    outbox_ = std::move(outbox);
    opening_ = false;
    for (auto& [entry, audioBytes] : entries) {
        if (entry.rejection && entry.rejection->status == 401) {
            // Without its rejection the entry is published as waiting and the queue picks it up.
            // The change is also written to disk, so that a restart does not bring the old refusal
            // back.
            entry.rejection.reset();
            const auto shared = outbox_;
            auto updating = QtConcurrent::run([shared, entry] { shared->update(entry); });
            co_await std::move(updating);
            if (!alive)
                co_return;
        }
        // From the moment outbox_ is set, keep() may add slots while the updates above are
        // awaited; try_emplace leaves a slot that is already there untouched.
        slots_.try_emplace(entry.id.value, Slot{entry, false, audioBytes});
    }
    logLine(QStringLiteral("Outbox opened with %1 dictations").arg(entries.size()));
    publish();
    scheduleNext();
}

// Checks the cheap in-memory limits first, then the folder and the disk. Without an outbox it
// returns nothing, the same as for "would be kept", so callers have to test outbox_ themselves, as
// captureStarted() and keep() do.
std::optional<QString> OutboxBloc::whyNotKept() const {
    if (!outbox_)
        return std::nullopt;
    const OutboxLimits limits = parts_.limits();
    const QLocale german(QLocale::German, QLocale::Germany);
    // Refused entries and those being sent count too. With a limit of 200, the 200th dictation is
    // accepted while 199 slots exist, and the next one is turned down.
    if (qint64(slots_.size()) >= limits.dictations)
        return QString::fromUtf8(fullByCount).arg(slots_.size());
    qint64 bytes = 0;
    for (const auto& [key, slot] : slots_)
        bytes += slot.audioBytes;
    // Compares what is already held, since the size of the coming recording is unknown. The total
    // can therefore end up above the limit by the dictation that was let in just below it.
    if (bytes >= limits.bytes)
        return QString::fromUtf8(fullBySize).arg(german.formattedDataSize(limits.bytes));
    const QFileInfo folder(outbox_->folder());
    if (!folder.isDir() || !folder.isWritable())
        return QString::fromUtf8(folderNotWritable)
            .arg(QDir::toNativeSeparators(folder.filePath()));
    const QStorageInfo disk(outbox_->folder());
    // When the volume cannot be determined, the check is skipped and the dictation is allowed; a
    // disk that is really full then shows up as a failure in keep().
    if (disk.isValid() && disk.bytesAvailable() < minimumFreeBytes)
        return QString::fromUtf8(diskFull).arg(german.formattedDataSize(disk.bytesAvailable()));
    return std::nullopt;
}

// The subtitle continues with a sentence of its own after the reason. The texts of whyNotKept()
// end with a full stop, an exception's text may not: "disk error" becomes "disk error." before it
// is inserted.
void OutboxBloc::showNotKept(const QString& reason) {
    larko::ToastBuilder::showAutoCloseToast(
        QString::fromUtf8(notKeptTitle),
        QString::fromUtf8(notKeptSubtitle)
            .arg(reason.endsWith(QLatin1Char('.')) ? reason : reason + QLatin1Char('.')),
        larko::ToastType::warning, lateTextToastTime);
}

void OutboxBloc::captureStarted(RecordingId id, QString recordingPath, QDateTime startedAt) {
    if (!outbox_)
        return;
    if (const auto reason = whyNotKept()) {
        logLine(QStringLiteral("Dictation %1 will not be kept in the outbox: %2")
                    .arg(id.value, *reason));
        // Remembered so that keep() returns false for this id without a second toast, and
        // captureDropped() knows that there is no note to end.
        refusedCaptures_.insert(id.value);
        showNotKept(*reason);
        return;
    }
    // The task holds its own reference to the outbox, so the note can still be written if the bloc
    // is destroyed meanwhile. Its future is stored for keep() and captureDropped(), which wait for
    // it.
    const auto outbox = outbox_;
    captureNotes_[id.value] =
        QtConcurrent::run([outbox, capture = OutboxCapture{id, startedAt.toUTC(), recordingPath}] {
            try {
                outbox->beginCapture(capture);
            } catch (const std::exception& error) {
                // The capture goes on; only a crash before its key-up would lose it.
                logLine(QStringLiteral("The capture %1 is not noted in the outbox: %2")
                            .arg(capture.id.value, QString::fromUtf8(error.what())));
            }
        });
}

QFuture<void> OutboxBloc::takeCaptureNote(const RecordingId& id) {
    // extract() takes the future out of the map, so a finished capture leaves nothing behind. For
    // an unknown id the node is empty and a finished future is returned, which lets callers wait
    // without a special case.
    auto note = captureNotes_.extract(id.value);
    return note ? note.mapped() : QtFuture::makeReadyFuture();
}

QCoro::Task<> OutboxBloc::captureDropped(RecordingId id) {
    QFuture<void> note = takeCaptureNote(id);
    if (refusedCaptures_.erase(id.value))
        co_return; // never noted
    if (!outbox_)
        co_return;
    const auto outbox = outbox_;
    // Waiting first fixes the order: if endCapture() ran before beginCapture(), the note would be
    // written afterwards and the next open would recover a capture that the user had dropped.
    co_await note;
    auto ending = QtConcurrent::run([outbox, id] {
        try {
            outbox->endCapture(id);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("The note of capture %1 stays: %2")
                        .arg(id.value, QString::fromUtf8(error.what())));
        }
    });
    co_await std::move(ending);
}

QCoro::Task<bool> OutboxBloc::keep(RecordingId id, QString recordingPath, QDateTime recordedAt,
                                   bool cutShort) {
    // Taken before the early returns, so the map does not hold on to the note of a capture that is
    // refused or has no outbox.
    QFuture<void> note = takeCaptureNote(id);
    if (!outbox_ || refusedCaptures_.erase(id.value))
        co_return false; // the user was told when it started
    // Filled up while this one was recorded.
    if (const auto reason = whyNotKept()) {
        logLine(
            QStringLiteral("Dictation %1 is not kept in the outbox: %2").arg(id.value, *reason));
        showNotKept(*reason);
        captureNotes_[id.value] = note; // for its drop
        co_return false;
    }
    const QPointer<OutboxBloc> alive(this);
    const auto outbox = outbox_;
    // Marked as being sent at once: the own flow uploads it right now.
    slots_[id.value] = Slot{OutboxEntry{id, recordedAt.toUTC(), {}, {}, cutShort}, true,
                            QFileInfo(recordingPath).size(), true};
    // Shows the slot before its copy is on disk. As it is marked as sending, scheduleNext() does
    // not count it as waiting, and the queue leaves it to its own flow.
    publish();
    // Syncing may take long on a busy disk; the upload runs meanwhile. The failure comes back
    // as it was thrown: QtConcurrent would hand over only "std::exception".
    auto keeping =
        QtConcurrent::run([outbox, id, recordingPath, recordedAt, cutShort, note]() mutable {
            try {
                note.waitForFinished(); // queued before this task, so already running or done
                outbox->keep(id, recordingPath, recordedAt, cutShort);
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        });
    const std::exception_ptr failure = co_await std::move(keeping);
    if (!failure)
        co_return true;
    const QString error = describe(failure);
    logLine(
        QStringLiteral("Dictation %1 could not be kept in the outbox: %2").arg(id.value, error));
    // Static, so the user is told even when the bloc has gone during the wait; only the removal of
    // the slot needs `alive`.
    showNotKept(error);
    if (alive) {
        slots_.erase(id.value);
        publish();
    }
    co_return false;
}

QCoro::Task<> OutboxBloc::saveAnswer(RecordingId id, MainCreateTranscriptResult result) {
    const auto slot = slots_.find(id.value);
    if (slot == slots_.end() || !outbox_)
        co_return;
    // Set in memory before the write. Even if saving fails, a later deliver() in this run finds
    // the answer and goes straight to storing the row.
    slot->second.entry.answer = OutboxAnswer{result.model, result.generatedText};
    const OutboxEntry entry = slot->second.entry;
    const auto outbox = outbox_;
    try {
        auto saving = QtConcurrent::run([outbox, entry] { outbox->update(entry); });
        co_await std::move(saving);
    } catch (...) {
        // The dictation itself goes on; without the saved answer a crash means one more upload.
        logLine(QStringLiteral("The answer for dictation %1 was not saved: %2")
                    .arg(id.value, describe(std::current_exception())));
    }
}

QCoro::Task<> OutboxBloc::forget(RecordingId id) {
    if (!slots_.count(id.value) || !outbox_)
        co_return;
    const QPointer<OutboxBloc> alive(this);
    const auto outbox = outbox_;
    std::exception_ptr failure;
    try {
        auto removing = QtConcurrent::run([outbox, id] { outbox->remove(id); });
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        // The row is stored; the entry stays and is cleared by the next send (which finds it).
        logLine(QStringLiteral("Dictation %1 stays in the outbox: %2")
                    .arg(id.value, describe(failure)));
        // Back to waiting, so a later send can finish the job. discard() throws for entries being
        // sent, and would go on refusing this one if the flag stayed set.
        slots_.at(id.value).sending = false;
        slots_.at(id.value).ownFlow = false;
        publish();
        co_return;
    }
    slots_.erase(id.value);
    // The backend answered: whatever waits for it goes now.
    failuresInARow_ = 0;
    nextTryAt_.reset();
    publish();
    emit delivered(id.value);
    scheduleNext();
}

QCoro::Task<> OutboxBloc::ownFlowFailed(RecordingId id, std::exception_ptr failure) {
    const auto slot = slots_.find(id.value);
    if (slot == slots_.end())
        co_return;
    // Both flags fall before the failure is judged: a passing one must leave the entry waiting for
    // the queue, and a refused one is published as rejected only when it is not sending.
    slot->second.sending = false;
    slot->second.ownFlow = false;
    if (mayPass(failure)) {
        noteFailureThatMayPass();
        publish();
        scheduleNext();
        co_return;
    }
    auto rejecting = reject(id, rejectionOf(failure));
    co_await std::move(rejecting);
}

QCoro::Task<> OutboxBloc::reject(RecordingId id, OutboxRejection rejection) {
    const auto slot = slots_.find(id.value);
    if (slot == slots_.end())
        co_return;
    logLine(QStringLiteral("Dictation %1 refused: %2").arg(id.value, rejection.reason));
    // The slot changes and is published before the write, so the queue passes over the entry at
    // once instead of after the disk has finished.
    slot->second.entry.rejection = std::move(rejection);
    const OutboxEntry entry = slot->second.entry;
    publish();
    const auto outbox = outbox_;
    auto saving = QtConcurrent::run([outbox, entry] { outbox->update(entry); });
    co_await std::move(saving);
}

QCoro::Task<std::optional<QString>> OutboxBloc::sendNow(RecordingId id) {
    const auto slot = slots_.find(id.value);
    // Guards against a double upload by the queue, the own flow or a second click. A refused entry
    // passes, which is how the user sends it again.
    if (slot == slots_.end() || slot->second.sending)
        co_return std::nullopt;
    const QPointer<OutboxBloc> alive(this);
    std::exception_ptr failure;
    try {
        auto delivering = deliver(id);
        co_return co_await std::move(delivering);
    } catch (...) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and storing the refusal has to be awaited.
        failure = std::current_exception();
    }
    if (alive && !mayPass(failure)) {
        auto rejecting = reject(id, rejectionOf(failure));
        co_await std::move(rejecting);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> OutboxBloc::discard(RecordingId id) {
    const auto slot = slots_.find(id.value);
    if (slot == slots_.end() || !outbox_)
        co_return;
    if (slot->second.sending)
        throw OutboxError("The dictation is being sent and cannot be deleted now.");
    // Out of the list first, so that no send picks it up while its files go.
    const Slot removed = slot->second;
    slots_.erase(slot);
    publish();
    const QPointer<OutboxBloc> alive(this);
    const auto outbox = outbox_;
    try {
        auto removing = QtConcurrent::run([outbox, id] { outbox->remove(id); });
        co_await std::move(removing);
    } catch (...) {
        // The entry comes back with its earlier state, refusal included, so the views show it
        // again and the user can retry the deletion.
        if (alive) {
            slots_.try_emplace(id.value, removed);
            publish();
        }
        throw;
    }
    logLine(QStringLiteral("Dictation %1 deleted from the outbox").arg(id.value));
    if (alive)
        emit discarded(id.value);
}

QString OutboxBloc::audioPath(const RecordingId& id) const {
    return outbox_ ? outbox_->audioPath(id) : QString();
}

QCoro::Task<QString> OutboxBloc::deliver(RecordingId id) {
    const QPointer<OutboxBloc> alive(this);
    Slot& slot = slots_.at(id.value);
    // Set before the first co_await. QCoro tasks start running when called, so the entry is marked
    // by the time the caller gets the task back, and no other send can pick it.
    slot.sending = true;
    publish();
    // Kept by this task: the controller may be gone when an answer arrives.
    const auto outbox = outbox_;
    const auto transcripts = parts_.transcripts;
    const auto database = parts_.database;
    const AppSessionId sessionId = parts_.appSession.id;
    OutboxEntry entry = slot.entry;
    try {
        const QString path = outbox->audioPath(id);
        auto reading = QtConcurrent::run([path] { return readAudio(path); });
        const QByteArray bytes = co_await std::move(reading);
        // An answer from an earlier attempt skips the upload. If the database failed after the
        // transcript had arrived, the retry reads the audio and goes directly to
        // storeDictationRow().
        if (!entry.answer) {
            auto transcribing = transcripts->createTranscript(
                {QStringLiteral("audio/flac"), QStringLiteral("flac"), bytes});
            const MainCreateTranscriptResult result = co_await std::move(transcribing);
            // Saved first: a crash before the row is committed stores the row from it.
            entry.answer = OutboxAnswer{result.model, result.generatedText};
            // Cleared only once an answer is there: when a refused dictation is sent again and the
            // upload fails, it stays refused and does not slip into the automatic queue.
            entry.rejection.reset();
            auto saving = QtConcurrent::run([outbox, entry] { outbox->update(entry); });
            co_await std::move(saving);
        }
        auto storing = storeDictationRow(database, sessionId, id,
                                         {entry.answer->model, entry.answer->generatedText}, bytes,
                                         entry.recordedAt);
        co_await std::move(storing);
        // Comes last, so the audio stays on disk until the row is stored. A failure here leaves
        // the entry, and the next send stores under the same id again without an upload.
        auto removing = QtConcurrent::run([outbox, id] { outbox->remove(id); });
        co_await std::move(removing);
    } catch (...) {
        if (alive) {
            // Looked up again, because the map may have changed during the waits. Writing `entry`
            // back saves an answer received in this attempt for the next one.
            const auto still = slots_.find(id.value);
            if (still != slots_.end()) {
                still->second.entry = entry;
                still->second.sending = false;
            }
            publish();
        }
        throw;
    }
    if (alive) {
        slots_.erase(id.value);
        publish();
        emit delivered(id.value);
    }
    co_return entry.answer->generatedText;
}

QCoro::Task<> OutboxBloc::sendOldest() {
    const auto oldest =
        std::find_if(pending.value().begin(), pending.value().end(), [](const PendingDictation& p) {
            return p.state == PendingDictation::State::waiting;
        });
    if (oldest == pending.value().end())
        co_return;
    // Copied before deliver() runs, since its publish() replaces the list that `oldest` points
    // into.
    const RecordingId id = oldest->id;
    const QDateTime recordedAt = oldest->recordedAt;
    const QPointer<OutboxBloc> alive(this);
    // Raised before deliver() publishes, so that a scheduleNext() triggered in the meantime
    // returns without starting a second send. It is lowered before the final scheduleNext(), which
    // would otherwise stop the queue.
    loopSending_ = true;
    std::exception_ptr failure;
    QString text;
    try {
        auto delivering = deliver(id);
        text = co_await std::move(delivering);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    loopSending_ = false;
    if (!failure) {
        failuresInARow_ = 0;
        nextTryAt_.reset();
        offerLateText(recordedAt, text);
    } else if (mayPass(failure)) {
        logLine(QStringLiteral("Sending dictation %1 failed, tried again later: %2")
                    .arg(id.value, describe(failure)));
        noteFailureThatMayPass();
        publish();
    } else {
        auto rejecting = reject(id, rejectionOf(failure));
        co_await std::move(rejecting);
        if (!alive)
            co_return;
    }
    scheduleNext();
}

void OutboxBloc::noteFailureThatMayPass() {
    // Doubles the wait per failure up to the longest one. With 4000 and 60000 ms, failures 1 to 5
    // give 4, 8, 16, 32 and 60 s, the last cut from 64. The loop ends once the limit is reached,
    // so a long outage cannot overflow the value. The jitter then draws from half to the full
    // wait, 30 to 60 s at the limit.
    ++failuresInARow_;
    const auto longest = parts_.longestRetryDelay;
    auto wait = parts_.firstRetryDelay;
    for (int i = 1; i < failuresInARow_ && wait < longest; ++i)
        wait *= 2;
    wait = std::min(wait, longest);
    std::uniform_int_distribution<qint64> jittered(wait.count() / 2, wait.count());
    nextTryAt_ = QDateTime::currentDateTimeUtc().addMSecs(jittered(jitter_));
}

void OutboxBloc::wake() {
    if (!nextTryAt_)
        return;
    logLine(QStringLiteral("Outbox: the network is back, sending now"));
    // failuresInARow_ is left as it is: if the send fails again after three failures, the next
    // wait is based on 32 s and does not start over at 4 s.
    nextTryAt_.reset();
    publish();
    scheduleNext();
}

void OutboxBloc::scheduleNext() {
    // Stopped first, so repeated calls replace the armed wait, and the returns below leave no old
    // timer running.
    retryTimer_.stop();
    if (!outbox_ || loopSending_)
        return;
    const bool anyWaiting =
        std::any_of(pending.value().begin(), pending.value().end(), [](const PendingDictation& p) {
            return p.state == PendingDictation::State::waiting;
        });
    if (!anyWaiting)
        return;
    // Negative when the time has already passed, which counts as due just like a missing
    // nextTryAt_.
    const qint64 waitMs =
        nextTryAt_ ? QDateTime::currentDateTimeUtc().msecsTo(*nextTryAt_) : qint64(0);
    if (waitMs > 0) {
        retryTimer_.start(std::chrono::milliseconds(waitMs));
        return;
    }
    nextTryAt_.reset();
    larko::runDetached(sendOldest(), QStringLiteral("Sending a dictation of the outbox"));
}

void OutboxBloc::publish() {
    QList<PendingDictation> list;
    for (const auto& [key, slot] : slots_) {
        PendingDictation item{
            slot.entry.id,        slot.entry.recordedAt, PendingDictation::State::waiting,
            slot.entry.rejection, std::nullopt,          slot.ownFlow,
            slot.entry.cutShort};
        // Sending is tested before the refusal, so a refused dictation that is sent again shows as
        // sending while `rejection` still carries the old reason.
        if (slot.sending)
            item.state = PendingDictation::State::sending;
        else if (slot.entry.rejection)
            item.state = PendingDictation::State::rejected;
        else
            item.nextTryAt = nextTryAt_;
        list.append(item);
    }
    // slots_ is ordered by id, so the list is sorted by recording time here; the id breaks ties
    // and keeps the order the same between calls. sendOldest() relies on it when it takes the
    // first waiting entry.
    std::stable_sort(
        list.begin(), list.end(), [](const PendingDictation& a, const PendingDictation& b) {
            return std::pair(a.recordedAt, a.id.value) < std::pair(b.recordedAt, b.id.value);
        });
    // Both comparisons need the old list, so they come before add(), and the signals follow it so
    // that handlers read the new one. A dictation going from waiting to sending raises
    // pendingChanged alone; one that is added raises both.
    const bool countChanged = list.size() != pending.value().size();
    const bool changed = list != pending.value();
    pending.add(list);
    if (countChanged)
        emit pendingCountChanged();
    if (changed)
        emit pendingChanged();
}

int OutboxBloc::waitingCount() const {
    const auto& list = pending.value();
    return int(std::count_if(list.begin(), list.end(), [](const PendingDictation& item) {
        return item.state != PendingDictation::State::sending;
    }));
}

void OutboxBloc::offerLateText(const QDateTime& recordedAt, const QString& text) {
    // The toast's action captures the copy function and the text instead of the bloc, so the
    // button still works if the bloc is destroyed while the toast is showing.
    const auto copy = parts_.copyText;
    const QString title = QString::fromUtf8(lateTextTitle)
                              .arg(recordedAt.toLocalTime().toString(QStringLiteral("HH:mm")));
    larko::ToastBuilder::showAutoCloseToast(
        title, std::nullopt, larko::ToastType::success, lateTextToastTime,
        larko::ToastAction{QString::fromUtf8(copyLabel), [copy, text] { copy(text); }});
    emit lateTextStored(title);
}

} // namespace senvo
