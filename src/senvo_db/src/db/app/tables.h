#pragma once

#include "models/ids.h"
#include "models/recording_file_type.h"
#include "models/recording_status.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace SQLite {
class Statement;
}
struct sqlite3_stmt;

namespace senvo {

// Encodings shared by every table: date-times as whole Unix seconds (milliseconds / 1000,
// truncated), durations as whole milliseconds (microseconds / 1000, truncated).
std::int64_t toUnixSeconds(const QDateTime& dateTime);
QDateTime fromUnixSeconds(std::int64_t seconds);
std::int64_t toStoredMilliseconds(std::chrono::microseconds duration);

// The key of a recording's audio file in the recording file store.
struct RecordingFileReference {
    RecordingId recordingId;
    RecordingFileType fileType = RecordingFileType::flac;

    bool operator==(const RecordingFileReference&) const = default;
};

// One row of `recordings`.
struct Recording {
    RecordingId id;
    CloudRecordingId cloudRecordingId;
    AppSessionId sessionId;
    QString model;
    QString generatedText;
    std::optional<QString> editedText;
    RecordingStatus status = RecordingStatus::waiting;
    RecordingFileType fileType = RecordingFileType::flac;
    std::chrono::microseconds duration{0};
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Recording&) const = default;

    // What lists, clipboard and editor show: the edit when there is one (even an empty one).
    const QString& displayText() const { return editedText ? *editedText : generatedText; }
    RecordingFileReference fileReference() const { return {id, fileType}; }
    QString toString() const;
    nlohmann::ordered_json toJson() const;
};

// One row of `app_sessions`: one signed-in run.
struct AppSession {
    AppSessionId id;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const AppSession&) const = default;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
};

// A column of a change record: absent (std::nullopt, the write leaves the column alone) or
// present with a value. For `editedText` the value itself may be "no text": present(nullopt).
template <typename T> using Value = std::optional<T>;

// A write to `recordings`: only the present columns are written.
struct RecordingsTableCompanion {
    Value<RecordingId> id;
    Value<CloudRecordingId> cloudRecordingId;
    Value<AppSessionId> sessionId;
    Value<QString> model;
    Value<QString> generatedText;
    Value<std::optional<QString>> editedText;
    Value<RecordingStatus> status;
    Value<RecordingFileType> fileType;
    Value<std::chrono::microseconds> duration;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
    Value<std::int64_t> rowid;

    // The insert form: the required columns given, the times and rowid left to SQL defaults.
    static RecordingsTableCompanion
    insert(CloudRecordingId cloudRecordingId, AppSessionId sessionId, QString model,
           QString generatedText, RecordingStatus status, RecordingFileType fileType,
           std::chrono::microseconds duration, Value<RecordingId> id = std::nullopt,
           Value<std::optional<QString>> editedText = std::nullopt);

    // A copy in which the columns present in `changes` replace the old ones.
    RecordingsTableCompanion copyWith(const RecordingsTableCompanion& changes) const;

    // Throws std::invalid_argument naming the first required insert column that is absent.
    void checkInsertable() const;

    bool operator==(const RecordingsTableCompanion&) const = default;
    QString toString() const;
};

struct AppSessionsTableCompanion {
    Value<AppSessionId> id;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;

    bool operator==(const AppSessionsTableCompanion&) const = default;
    QString toString() const;
};

// Row readers: the columns in table order, as selected by the DAOs. A NULL or a value of the
// wrong storage class in a column, or a status or file type text that names no value, throws.
inline constexpr const char* recordingColumns =
    "id, cloud_recording_id, session_id, model, generated_text, edited_text, status, file_type, "
    "duration, created_at, updated_at";
inline constexpr const char* appSessionColumns = "id, created_at, updated_at";
Recording readRecording(SQLite::Statement& row);
// The same from a statement whose row has the recording's columns from `firstColumn` on.
Recording readRecording(sqlite3_stmt* row, int firstColumn);
AppSession readAppSession(SQLite::Statement& row);

} // namespace senvo

template <> struct std::hash<senvo::RecordingFileReference> {
    std::size_t operator()(const senvo::RecordingFileReference& r) const noexcept {
        return std::hash<senvo::RecordingId>{}(r.recordingId) * 31 +
               static_cast<std::size_t>(r.fileType);
    }
};
template <> struct std::hash<senvo::Recording> {
    std::size_t operator()(const senvo::Recording& r) const noexcept;
};
template <> struct std::hash<senvo::AppSession> {
    std::size_t operator()(const senvo::AppSession& s) const noexcept;
};
