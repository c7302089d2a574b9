#pragma once

#include "larko_utils/data_subject/data_subject.h"
#include "senvo_db/src/db/app/tables.h"
#include "senvo_db/src/db/outbox/outbox.h"
#include "utils/clipboard.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QTimer>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace senvo {

class AppDatabase;
struct MainCreateTranscriptResult;
class TranscriptSource;

// A dictation of the outbox as the views show it.
struct PendingDictation {
    enum class State { waiting, sending, rejected };
    RecordingId id;
    QDateTime recordedAt;
    State state = State::waiting;
    std::optional<OutboxRejection> rejection;
    // When it is tried again by itself; none while sending, when refused, or without a failure.
    std::optional<QDateTime> nextTryAt;
    // Its own flow (key-up, upload, paste, row) holds it: the recording bar shows it, the lists
    // show it only once that flow has failed.
    bool inOwnFlow = false;
    // Its capture was cut off (a crash, a lost microphone): it holds what was recorded until then.
    bool cutShort = false;
    bool operator==(const PendingDictation&) const = default;
};

// How much the outbox may hold (the user's settings).
struct OutboxLimits {
    qint64 dictations = 0;
    qint64 bytes = 0;
};

// Sends the dictations of the signed-in account's outbox until each one's row is stored: oldest
// first, one at a time, again and again after failures that may pass (no connection, a dropped
// connection, a time limit, 408, 429, 5xx) with a back-off of a few seconds growing to a minute,
// jittered so that many clients do not come back at the same instant. A refusal that will not
// pass is kept with its reason and sent again only when the user asks. A dictation's own flow
// (key-up, upload, paste, row) keeps it here first and tells this controller how it went; text
// sent from here arrives late and is never pasted: it is stored at its recording time and
// offered for copying.
class OutboxBloc : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the signed-in app's root")
    // The dictations not stored yet, for the sign-out's question.
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)

public:
    struct Parts {
        std::shared_ptr<AppDatabase> database;
        AppSession appSession;
        std::shared_ptr<TranscriptSource> transcripts;
        std::function<void(const QString&)> copyText = copyToSystemClipboard;
        // Read before each recording; the settings' defaults unless the root passes the user's.
        std::function<OutboxLimits()> limits = [] { return OutboxLimits{200, qint64(2) << 30}; };
        // The back-off: its first wait and its longest (each wait is jittered down to half).
        std::chrono::milliseconds firstRetryDelay{4000};
        std::chrono::milliseconds longestRetryDelay{60000};
    };

    static constexpr auto lateTextTitle = "Diktat von %1 übertragen";
    // A dictation that could not be kept (disk full, folder not writable) still goes to the
    // backend; the user learns at once that it has no copy on this device.
    static constexpr auto notKeptTitle = "Diktat nicht auf diesem Gerät gesichert";
    static constexpr auto notKeptSubtitle = "%1 Es wird direkt übertragen.";
    static constexpr auto copyLabel = "Kopieren";
    // Why a dictation is not kept, said before its recording starts.
    static constexpr auto fullByCount =
        "Der Speicher für nicht übertragene Diktate ist voll (%1 Diktate).";
    static constexpr auto fullBySize = "Der Speicher für nicht übertragene Diktate ist voll (%1).";
    static constexpr auto folderNotWritable = "Der Ordner %1 ist nicht beschreibbar.";
    static constexpr auto diskFull = "Auf dem Datenträger ist kein Platz mehr frei (%1 frei).";
    // Less free space than this counts as a full disk: a long dictation would not fit.
    static constexpr qint64 minimumFreeBytes = qint64(64) << 20;
    static constexpr std::chrono::milliseconds lateTextToastTime{10000};

    explicit OutboxBloc(Parts parts, QObject* parent = nullptr);
    ~OutboxBloc() override;

    // Oldest first.
    larko::DataSubject<QList<PendingDictation>> pending{{}};

    // Takes the signed-in account's outbox and starts sending what it holds. An entry refused
    // for an expired session (401) is sent again: the account has signed in anew since. A
    // capture noted and never kept or dropped was cut off by a crash or a kill (no capture of
    // this run is noted before the outbox is open): what it recorded becomes an entry marked as
    // cut short, sent like any other.
    [[nodiscard]] QCoro::Task<> open(std::shared_ptr<Outbox> outbox);
    bool isOpen() const { return outbox_ != nullptr; }
    bool holds(const RecordingId& id) const { return slots_.count(id.value) != 0; }
    int pendingCount() const { return int(pending.value().size()); }
    // The pending ones not being sent now: waiting for their next try, or refused.
    int waitingCount() const;

    // Why a dictation started now would not be kept (the outbox full by the limits, its folder
    // not writable, the disk full); nothing when it would, or without an outbox.
    std::optional<QString> whyNotKept() const;
    // For a dictation's own flow: its capture has started into `recordingPath`. It is noted in
    // the outbox at once (off the UI thread), so that a crash or a kill before the key-up leaves
    // it to be recovered by the next open. When it cannot be kept, a toast says so now, while
    // the user starts speaking, and the dictation goes to the backend without a copy.
    void captureStarted(RecordingId id, QString recordingPath, QDateTime startedAt);
    // The started capture is not kept (too short, failed, or kept nowhere): its note goes, so
    // that it never comes back.
    [[nodiscard]] QCoro::Task<> captureDropped(RecordingId id);
    // For a dictation's own flow. Keeps its stopped recording (`cutShort`: its microphone went
    // away before the stop); true once kept, false without an outbox or when keeping failed
    // (logged: the dictation then goes on without a copy).
    [[nodiscard]] QCoro::Task<bool> keep(RecordingId id, QString recordingPath,
                                         QDateTime recordedAt, bool cutShort = false);
    // Saves the backend's answer before the row is stored.
    [[nodiscard]] QCoro::Task<> saveAnswer(RecordingId id, MainCreateTranscriptResult result);
    // The row is stored: the entry goes, and the backend answered, so the rest is sent now.
    [[nodiscard]] QCoro::Task<> forget(RecordingId id);
    // The own flow failed: a failure that may pass is sent again by itself, a refusal stays.
    [[nodiscard]] QCoro::Task<> ownFlowFailed(RecordingId id, std::exception_ptr failure);

    // The user's "Erneut senden": sends at once, back-off or not, and stores the row at its
    // recording time. Returns the text; nothing when the dictation is being sent already (its
    // text then arrives as a late one). Throws the failure.
    [[nodiscard]] QCoro::Task<std::optional<QString>> sendNow(RecordingId id);

    // The user's "Löschen": removes the entry with its audio. Refused (throws OutboxError) while
    // the dictation is being sent: its text may be on its way into the history.
    [[nodiscard]] QCoro::Task<> discard(RecordingId id);
    // Where a pending dictation's audio is, to play it; empty without an outbox.
    QString audioPath(const RecordingId& id) const;

    // Ends the current wait of the back-off: the network is back.
    void wake();

    static bool mayPass(const std::exception_ptr& failure);
    static OutboxRejection rejectionOf(const std::exception_ptr& failure);

signals:
    // The dictation left the outbox with its row stored.
    void delivered(const QString& id);
    // A dictation sent from here has its text stored: `title` says which one, as its toast does.
    void lateTextStored(const QString& title);
    void pendingCountChanged();
    // The user deleted the dictation before it was stored.
    void discarded(const QString& id);
    // `pending` has changed (an entry came, went or changed its state).
    void pendingChanged();

private:
    struct Slot {
        OutboxEntry entry;
        bool sending = false;
        qint64 audioBytes = 0;
        bool ownFlow = false;
    };

    // The warning that a dictation has no copy on this device, with the reason.
    static void showNotKept(const QString& reason);
    // The note of the capture `id` once it is written (at once when there is none).
    QFuture<void> takeCaptureNote(const RecordingId& id);

    // Uploads (unless answered before), stores the row at the recording time and removes the
    // entry; returns the text.
    [[nodiscard]] QCoro::Task<QString> deliver(RecordingId id);
    [[nodiscard]] QCoro::Task<> sendOldest();
    [[nodiscard]] QCoro::Task<> reject(RecordingId id, OutboxRejection rejection);
    void noteFailureThatMayPass();
    void scheduleNext();
    void publish();
    void offerLateText(const QDateTime& recordedAt, const QString& text);

    Parts parts_;
    std::shared_ptr<Outbox> outbox_;
    // By id; `pending` lists them oldest first.
    std::map<QString, Slot> slots_;
    // The notes of running captures being written, by id: keeping or dropping a capture waits
    // for its note, so the note never comes after.
    std::map<QString, QFuture<void>> captureNotes_;
    // Captures started while the outbox could not take them: the user has been told.
    std::set<QString> refusedCaptures_;
    QTimer retryTimer_;
    bool opening_ = false;
    bool loopSending_ = false;
    int failuresInARow_ = 0;
    std::optional<QDateTime> nextTryAt_;
    std::mt19937 jitter_{std::random_device{}()};
};

} // namespace senvo
