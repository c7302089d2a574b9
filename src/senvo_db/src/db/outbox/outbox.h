#pragma once

#include "models/ids.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace senvo {

// A file operation of the outbox that failed (disk full, folder not writable, …); the message
// names the file and the system's reason.
class OutboxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the backend answered for a kept dictation. It is saved before the dictation's row is
// stored, so that a crash in between stores the row from it instead of sending the audio again.
struct OutboxAnswer {
    QString model;
    QString generatedText;
    bool operator==(const OutboxAnswer&) const = default;
};

// Why the backend refused a dictation for good: its HTTP status (0 where the answer itself was
// unusable) and the reason to show.
struct OutboxRejection {
    int status = 0;
    QString reason;
    bool operator==(const OutboxRejection&) const = default;
};

// One dictation that has not reached the history yet.
struct OutboxEntry {
    RecordingId id;
    // When the recording was stopped (UTC); its row takes this time.
    QDateTime recordedAt;
    // Why the backend refused it for good; such an entry is not sent by itself again.
    std::optional<OutboxRejection> rejection;
    std::optional<OutboxAnswer> answer;
    // Its capture was cut short (the microphone went away, or the client was killed while
    // recording): the audio holds what was captured until then.
    bool cutShort = false;
    bool operator==(const OutboxEntry&) const = default;
};

// A recording whose capture is running. It is noted when the capture starts, so that a crash or
// a kill before the key-up leaves what was recorded to be recovered on the next open.
struct OutboxCapture {
    RecordingId id;
    QDateTime startedAt;
    // Where the recorder writes it.
    QString recordingPath;
    bool operator==(const OutboxCapture&) const = default;
};

// The dictations of one account that are not stored in the history yet, kept on disk until they
// are: "<id>.json" (the entry) and "<id>.flac" (its audio) in a folder of that account's own.
// A capture still running is noted as "<id>.capture", its recording linked in as "<id>.flac"
// while it is being written, until the dictation is kept or dropped.
// The folder is 0700 and every file 0600. Each write goes to a temporary file that is synced and
// then renamed over the old one, so a crash at any instant leaves the old entry or the new one.
// An entry exists once its ".json" file does; its audio is written first and removed last.
// Plain synchronous calls: run them off the UI thread where a sync must not hold anything up.
class Outbox {
public:
    static constexpr auto entrySuffix = ".json";
    static constexpr auto audioSuffix = ".flac";
    static constexpr auto captureSuffix = ".capture";

    // Creates the folder (and its parents) when missing and narrows it to its owner.
    explicit Outbox(QString folder);

    // The folder of one account under `base`: a hash of the account's id, so that no id can
    // name a path and every account has its own.
    static QString accountFolder(const QString& base, const QString& accountId);

    const QString& folder() const { return folder_; }
    QString audioPath(const RecordingId& id) const;

    // Notes a capture that has started, its file linked in as the entry's audio-to-be so that it
    // outlives the emptying of the recordings folder (where no link can be made, the note names
    // the recording's own path).
    void beginCapture(const OutboxCapture& capture);
    // Drops the note of a capture that will not be kept, and its audio unless an entry has it.
    void endCapture(const RecordingId& id);
    // The captures noted and not ended, in no particular order; an unreadable note is logged and
    // left alone.
    QList<OutboxCapture> captures() const;
    // Where a noted capture's audio is: the link in the outbox, or the recording's own path.
    QString captureAudioPath(const OutboxCapture& capture) const;
    bool hasEntry(const RecordingId& id) const;

    // Syncs the finished recording to the disk, links it into the outbox (a copy where a link
    // cannot be made), then writes the entry and drops the capture's note. The dictation counts
    // as kept once this returns.
    OutboxEntry keep(const RecordingId& id, const QString& recordingPath,
                     const QDateTime& recordedAt, bool cutShort = false);
    // Replaces the entry's file as a whole.
    void update(const OutboxEntry& entry);
    // The entry first, then its audio; removing an entry that is not there does nothing.
    void remove(const RecordingId& id);
    // Every readable entry whose audio is there, oldest first (by recording time, then id).
    // Leftover temporary files are deleted; an unreadable entry is logged and left alone.
    QList<OutboxEntry> entries() const;

private:
    QString entryPath(const RecordingId& id) const;
    QString capturePath(const RecordingId& id) const;
    void write(const OutboxEntry& entry);

    QString folder_;
};

} // namespace senvo
