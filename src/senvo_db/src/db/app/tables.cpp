/*
 * Turns rows of `recordings` and `app_sessions` into typed values, and those values into text,
 * JSON and hashes. The readRecording overloads wrap their statement in a small column adapter and
 * share one template decoder, which checks a column's storage class before fetching its value and
 * throws std::runtime_error on a mismatch. Columns are addressed by position, so the select lists
 * in the header, the name arrays and the indexes in the decoders must change together. The
 * companion methods prepare writes: they build a change record, merge two, or refuse an incomplete
 * insert before SQL runs.
 */
#include "tables.h"

#include "larko_utils/utils/text_form.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <limits>
#include <stdexcept>
#include <string_view>

namespace senvo {

using namespace std::chrono;

std::int64_t toUnixSeconds(const QDateTime& dateTime) {
    // Integer division cuts toward zero: 1999 ms becomes 1, and -1500 ms, before 1970, becomes -1.
    // A time with a fraction of a second therefore no longer equals itself after a round trip
    // through the database.
    return dateTime.toMSecsSinceEpoch() / 1000;
}

QDateTime fromUnixSeconds(std::int64_t seconds) {
    // The result is in local time, Qt's default for this call.
    return QDateTime::fromSecsSinceEpoch(seconds);
}

std::int64_t toStoredMilliseconds(microseconds duration) {
    return duration_cast<milliseconds>(duration).count();
}

namespace {

QString text(const QString& v) {
    return v;
}
QString text(const QDateTime& v) {
    return v.toString(Qt::ISODateWithMs);
}
QString text(microseconds v) {
    // Shows the stored precision, so 1500 microseconds print as "1ms".
    return QString::number(toStoredMilliseconds(v)) + QStringLiteral("ms");
}
QString text(RecordingStatus v) {
    return QStringLiteral("RecordingStatus.") + name(v);
}
QString text(RecordingFileType v) {
    return QStringLiteral("RecordingFileType.") + name(v);
}
QString text(std::int64_t v) {
    return QString::number(v);
}
// Fallback for types without an overload of their own, such as the id types; the exact overloads
// above win over it.
template <typename T> QString text(const T& v) {
    return larko::toText(v);
}
template <typename T> QString text(const std::optional<T>& v) {
    return v ? text(*v) : QStringLiteral("null");
}
// Keeps both levels of an optional column visible: an absent editedText prints Value.absent(), one
// present without text prints Value(null).
template <typename T> QString valueText(const Value<T>& v) {
    return v ? QStringLiteral("Value(") + text(*v) + QLatin1Char(')')
             : QStringLiteral("Value.absent()");
}

// JSON carries milliseconds while the table holds whole seconds, so a number from one must not be
// read as the other.
std::int64_t jsonMillis(const QDateTime& v) {
    return v.toMSecsSinceEpoch();
}

// The old seed is shifted into the new one, so the order of the calls matters: the same values
// mixed in another order generally give another hash.
void hashInto(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Being noreturn, it lets the readers go straight on to the value after their check. A message
// reads, for example, "Unreadable row of recordings: column duration is NULL".
[[noreturn]] void badColumn(const char* table, const char* column, const char* what) {
    throw std::runtime_error(std::string("Unreadable row of ") + table + ": column " + column +
                             " " + what);
}

// Same order as recordingColumns in the header. The names serve error messages, so a wrong order
// here would blame the wrong column.
constexpr const char* recordingColumnNames[] = {
    "id",     "cloud_recording_id", "session_id", "model",      "generated_text", "edited_text",
    "status", "file_type",          "duration",   "created_at", "updated_at"};
constexpr const char* appSessionColumnNames[] = {"id", "created_at", "updated_at"};

// Compares the characters, not the pointers. Every table other than "recordings" gets the session
// names, and the index is not checked against the array's length.
const char* columnName(const char* table, int index) {
    return std::string_view(table) == "recordings" ? recordingColumnNames[index]
                                                   : appSessionColumnNames[index];
}

// Column access for the row readers: through SQLiteCpp, or on a raw statement from a column on
// (the watched lists read their rows that way, without a Column object per value).
class StatementColumns {
public:
    // Holds only a reference, so the statement must outlive the adapter and stay on its row while
    // columns are read.
    explicit StatementColumns(SQLite::Statement& row)
        : row_(row) {}
    int type(int index) const { return row_.getColumn(index).getType(); }
    QString text(int index) const {
        auto column = row_.getColumn(index);
        return QString::fromUtf8(column.getText(), column.getBytes());
    }
    std::int64_t integer(int index) const { return row_.getColumn(index).getInt64(); }

private:
    SQLite::Statement& row_;
};

class RawColumns {
public:
    // `first` shifts every index. The watched list selects the rowid ahead of the recording's
    // columns and passes 1, so created_at, index 9, is read from result column 10.
    RawColumns(sqlite3_stmt* row, int first)
        : row_(row)
        , first_(first) {}
    int type(int index) const { return sqlite3_column_type(row_, first_ + index); }
    QString text(int index) const {
        // The text is fetched before its length, because sqlite3_column_bytes then reports the
        // size of the UTF-8 form just produced. Passing that length keeps a text with a zero byte
        // inside whole, and fromUtf8 copies the bytes before SQLite can reuse them.
        const auto* bytes =
            reinterpret_cast<const char*>(sqlite3_column_text(row_, first_ + index));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(row_, first_ + index));
    }
    std::int64_t integer(int index) const { return sqlite3_column_int64(row_, first_ + index); }

private:
    sqlite3_stmt* row_;
    int first_;
};

template <typename Columns> QString readText(const Columns& row, int index, const char* table) {
    // The type is asked first because SQLite's accessors convert silently: a number would come
    // back as text, and after such a conversion the reported type can no longer be relied on.
    const int type = row.type(index);
    if (type != SQLITE_TEXT)
        badColumn(table, columnName(table, index),
                  type == SQLITE_NULL ? "is NULL" : "is not a text");
    return row.text(index);
}

template <typename Columns>
std::optional<QString> readNullableText(const Columns& row, int index, const char* table) {
    // Only NULL means "no text". An empty string stays a present value, which displayText relies
    // on to show an empty edit; a number or blob still throws.
    if (row.type(index) == SQLITE_NULL)
        return std::nullopt;
    return readText(row, index, table);
}

template <typename Columns>
std::int64_t readInteger(const Columns& row, int index, const char* table) {
    // Without this check a NULL would be read as 0, which for a date means the start of 1970.
    const int type = row.type(index);
    if (type != SQLITE_INTEGER)
        badColumn(table, columnName(table, index),
                  type == SQLITE_NULL ? "is NULL" : "is not an integer");
    return row.integer(index);
}

template <typename Columns>
QDateTime readDateTime(const Columns& row, int index, const char* table) {
    return fromUnixSeconds(readInteger(row, index, table));
}

// Each index is the position in recordingColumns. The first bad column ends the decoding with an
// exception, so a half-filled recording is never returned.
template <typename Columns> Recording decodeRecording(const Columns& row) {
    constexpr const char* table = "recordings";
    Recording r;
    r.id = RecordingId{readText(row, 0, table)};
    r.cloudRecordingId = CloudRecordingId{readText(row, 1, table)};
    r.sessionId = AppSessionId{readInteger(row, 2, table)};
    r.model = readText(row, 3, table);
    r.generatedText = readText(row, 4, table);
    r.editedText = readNullableText(row, 5, table);
    const QString status = readText(row, 6, table);
    // An unknown name is an error rather than a fallback to the struct's default status, and the
    // message quotes the text found.
    const auto knownStatus = recordingStatusFromName(status);
    if (!knownStatus)
        throw std::runtime_error("Unreadable row of recordings: unknown status \"" +
                                 status.toStdString() + "\"");
    r.status = *knownStatus;
    const QString fileType = readText(row, 7, table);
    const auto knownFileType = recordingFileTypeFromName(fileType);
    if (!knownFileType)
        throw std::runtime_error("Unreadable row of recordings: unknown file_type \"" +
                                 fileType.toStdString() + "\"");
    r.fileType = *knownFileType;
    const std::int64_t millis = readInteger(row, 8, table);
    // Microseconds need the stored number times 1000, which must fit 64 bits. The limit is
    // 9223372036854775: that value still converts, one more would overflow the signed
    // multiplication.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
    if (millis > limit || millis < -limit)
        badColumn(table, "duration", "is out of range");
    r.duration = duration_cast<microseconds>(milliseconds(millis));
    r.createdAt = readDateTime(row, 9, table);
    r.updatedAt = readDateTime(row, 10, table);
    return r;
}

} // namespace

QString Recording::toString() const {
    return QStringLiteral("Recording(id: %1, cloudRecordingId: %2, sessionId: %3, model: %4, "
                          "generatedText: %5, "
                          "editedText: %6, status: %7, fileType: %8, duration: %9, createdAt: %10, "
                          "updatedAt: %11)")
        .arg(text(id), text(cloudRecordingId), text(sessionId), model, generatedText,
             text(editedText), text(status), text(fileType), text(duration))
        .arg(text(createdAt), text(updatedAt));
}

// ordered_json keeps the order of insertion, so the keys come out in column order.
nlohmann::ordered_json Recording::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id.value.toStdString();
    json["cloud_recording_id"] = cloudRecordingId.value.toStdString();
    json["session_id"] = sessionId.value;
    json["model"] = model.toStdString();
    json["generated_text"] = generatedText.toStdString();
    // The key is written even without an edit, then as null; an empty edit is written as "".
    json["edited_text"] =
        editedText ? nlohmann::ordered_json(editedText->toStdString()) : nlohmann::ordered_json();
    json["status"] = name(status).toStdString();
    json["file_type"] = name(fileType).toStdString();
    json["duration"] = toStoredMilliseconds(duration);
    json["created_at"] = jsonMillis(createdAt);
    json["updated_at"] = jsonMillis(updatedAt);
    return json;
}

QString AppSession::toString() const {
    return QStringLiteral("AppSession(id: %1, createdAt: %2, updatedAt: %3)")
        .arg(text(id), text(createdAt), text(updatedAt));
}

nlohmann::ordered_json AppSession::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id.value;
    json["created_at"] = jsonMillis(createdAt);
    json["updated_at"] = jsonMillis(updatedAt);
    return json;
}

// The parameters without a default are exactly the columns checkInsertable asks for, so a record
// built here passes it. An id left absent is generated by insertRecording.
RecordingsTableCompanion
RecordingsTableCompanion::insert(CloudRecordingId cloudRecordingId, AppSessionId sessionId,
                                 QString model, QString generatedText, RecordingStatus status,
                                 RecordingFileType fileType, microseconds duration,
                                 Value<RecordingId> id, Value<std::optional<QString>> editedText) {
    RecordingsTableCompanion c;
    c.id = std::move(id);
    c.cloudRecordingId = std::move(cloudRecordingId);
    c.sessionId = sessionId;
    c.model = std::move(model);
    c.generatedText = std::move(generatedText);
    c.editedText = std::move(editedText);
    c.status = status;
    c.fileType = fileType;
    c.duration = duration;
    return c;
}

RecordingsTableCompanion
RecordingsTableCompanion::copyWith(const RecordingsTableCompanion& changes) const {
    RecordingsTableCompanion c = *this;
    // Tests only whether the column is present, then copies it whole. An editedText present as "no
    // text" thus replaces an earlier edit, while an absent one keeps it; a column once present
    // cannot be made absent this way.
    auto take = [](auto& target, const auto& source) {
        if (source)
            target = source;
    };
    take(c.id, changes.id);
    take(c.cloudRecordingId, changes.cloudRecordingId);
    take(c.sessionId, changes.sessionId);
    take(c.model, changes.model);
    take(c.generatedText, changes.generatedText);
    take(c.editedText, changes.editedText);
    take(c.status, changes.status);
    take(c.fileType, changes.fileType);
    take(c.duration, changes.duration);
    take(c.createdAt, changes.createdAt);
    take(c.updatedAt, changes.updatedAt);
    take(c.rowid, changes.rowid);
    return c;
}

// Checks presence, not content: an empty model passes. The id is not asked for, since
// insertRecording calls this before filling it in.
void RecordingsTableCompanion::checkInsertable() const {
    auto require = [](bool present, const char* column) {
        if (!present)
            throw std::invalid_argument(std::string("Cannot insert a recording without ") + column);
    };
    require(cloudRecordingId.has_value(), "cloud_recording_id");
    require(sessionId.has_value(), "session_id");
    require(model.has_value(), "model");
    require(generatedText.has_value(), "generated_text");
    require(status.has_value(), "status");
    require(fileType.has_value(), "file_type");
    require(duration.has_value(), "duration");
}

QString RecordingsTableCompanion::toString() const {
    return QStringLiteral(
               "RecordingsTableCompanion(id: %1, cloudRecordingId: %2, sessionId: %3, model: %4, "
               "generatedText: %5, editedText: %6, status: %7, fileType: %8, duration: %9, "
               "createdAt: %10, updatedAt: %11, rowid: %12)")
        .arg(valueText(id), valueText(cloudRecordingId), valueText(sessionId), valueText(model),
             valueText(generatedText), valueText(editedText), valueText(status),
             valueText(fileType), valueText(duration))
        .arg(valueText(createdAt), valueText(updatedAt), valueText(rowid));
}

QString AppSessionsTableCompanion::toString() const {
    return QStringLiteral("AppSessionsTableCompanion(id: %1, createdAt: %2, updatedAt: %3)")
        .arg(valueText(id), valueText(createdAt), valueText(updatedAt));
}

// The statement must stand on a row, that is, executeStep has just returned true.
Recording readRecording(SQLite::Statement& row) {
    return decodeRecording(StatementColumns(row));
}

// The statement is borrowed and neither stepped nor reset. The texts are copied out, so the
// recording stays valid after the next step.
Recording readRecording(sqlite3_stmt* row, int firstColumn) {
    return decodeRecording(RawColumns(row, firstColumn));
}

// Expects the columns in the order of appSessionColumns, starting at the first.
AppSession readAppSession(SQLite::Statement& row) {
    constexpr const char* table = "app_sessions";
    const StatementColumns columns(row);
    return AppSession{AppSessionId{readInteger(columns, 0, table)}, readDateTime(columns, 1, table),
                      readDateTime(columns, 2, table)};
}

} // namespace senvo

// Mixes in every field that operator== compares, so equal recordings get equal hashes. A field
// left out of the comparison later must be left out here too.
std::size_t std::hash<senvo::Recording>::operator()(const senvo::Recording& r) const noexcept {
    std::size_t seed = 0;
    senvo::hashInto(seed, std::hash<senvo::RecordingId>{}(r.id));
    senvo::hashInto(seed, std::hash<senvo::CloudRecordingId>{}(r.cloudRecordingId));
    senvo::hashInto(seed, std::hash<senvo::AppSessionId>{}(r.sessionId));
    senvo::hashInto(seed, qHash(r.model));
    senvo::hashInto(seed, qHash(r.generatedText));
    // Adding 1 separates a missing edit, which gives 0, from an edit whose own hash happens to be
    // 0.
    senvo::hashInto(seed, r.editedText ? qHash(*r.editedText) + 1 : 0);
    senvo::hashInto(seed, static_cast<std::size_t>(r.status));
    senvo::hashInto(seed, static_cast<std::size_t>(r.fileType));
    senvo::hashInto(seed, std::hash<long long>{}(r.duration.count()));
    senvo::hashInto(seed, qHash(r.createdAt));
    senvo::hashInto(seed, qHash(r.updatedAt));
    return seed;
}

std::size_t std::hash<senvo::AppSession>::operator()(const senvo::AppSession& s) const noexcept {
    std::size_t seed = 0;
    senvo::hashInto(seed, std::hash<senvo::AppSessionId>{}(s.id));
    senvo::hashInto(seed, qHash(s.createdAt));
    senvo::hashInto(seed, qHash(s.updatedAt));
    return seed;
}
