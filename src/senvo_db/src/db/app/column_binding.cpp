/*
 * Turns the change records of both tables into lists of present columns, and those lists into SQL
 * fragments and bound values. `presentColumns` pairs each set field with a function that binds it;
 * the text helpers and `bindAll` then walk the list in the same order. One unchanged list must
 * therefore serve both the SQL text and the binding, or values land in the wrong columns.
 */
#include "column_binding.h"

namespace senvo::detail {

namespace {

void bindValue(SQLite::Statement& s, int i, const QString& v) {
    // The temporary UTF-8 string may go right after the call, since SQLiteCpp copies text bound
    // this way.
    s.bind(i, v.toStdString());
}
void bindValue(SQLite::Statement& s, int i, const RecordingId& v) {
    bindValue(s, i, v.value);
}
void bindValue(SQLite::Statement& s, int i, const CloudRecordingId& v) {
    bindValue(s, i, v.value);
}
void bindValue(SQLite::Statement& s, int i, const AppSessionId& v) {
    s.bind(i, static_cast<int64_t>(v.value));
}
void bindValue(SQLite::Statement& s, int i, RecordingStatus v) {
    bindValue(s, i, name(v));
}
void bindValue(SQLite::Statement& s, int i, RecordingFileType v) {
    bindValue(s, i, name(v));
}
void bindValue(SQLite::Statement& s, int i, std::chrono::microseconds v) {
    s.bind(i, static_cast<int64_t>(toStoredMilliseconds(v)));
}
void bindValue(SQLite::Statement& s, int i, const QDateTime& v) {
    s.bind(i, static_cast<int64_t>(toUnixSeconds(v)));
}
void bindValue(SQLite::Statement& s, int i, std::int64_t v) {
    s.bind(i, static_cast<int64_t>(v));
}
// An empty optional is bound as SQL NULL. That differs from an absent column, which `add` leaves
// out of the statement altogether.
void bindValue(SQLite::Statement& s, int i, const std::optional<QString>& v) {
    if (v)
        bindValue(s, i, *v);
    else
        s.bind(i);
}

// The `bindValue` overloads have to be declared above this template: lookup at instantiation would
// not find later ones for types from other namespaces.
template <typename T>
void add(std::vector<BoundColumn>& columns, const char* name, const Value<T>& value) {
    // The value is copied into the binder, so the list stays usable after the change record is
    // gone.
    if (value)
        columns.push_back(
            {name, [v = *value](SQLite::Statement& s, int i) { bindValue(s, i, v); }});
}

template <typename Fn> std::string join(const std::vector<BoundColumn>& columns, Fn&& part) {
    std::string out;
    for (const auto& c : columns) {
        // An empty result marks the first part, which works because no part is ever empty. No
        // columns give an empty string.
        if (!out.empty())
            out += ", ";
        out += part(c);
    }
    return out;
}

} // namespace

std::vector<BoundColumn> presentColumns(const RecordingsTableCompanion& e) {
    std::vector<BoundColumn> columns;
    add(columns, "id", e.id);
    add(columns, "cloud_recording_id", e.cloudRecordingId);
    add(columns, "session_id", e.sessionId);
    add(columns, "model", e.model);
    add(columns, "generated_text", e.generatedText);
    add(columns, "edited_text", e.editedText);
    add(columns, "status", e.status);
    add(columns, "file_type", e.fileType);
    add(columns, "duration", e.duration);
    add(columns, "created_at", e.createdAt);
    add(columns, "updated_at", e.updatedAt);
    // With a TEXT primary key, the rowid of `recordings` is separate from `id` and can be set by
    // itself.
    add(columns, "rowid", e.rowid);
    return columns;
}

std::vector<BoundColumn> presentColumns(const AppSessionsTableCompanion& e) {
    std::vector<BoundColumn> columns;
    add(columns, "id", e.id);
    add(columns, "created_at", e.createdAt);
    add(columns, "updated_at", e.updatedAt);
    return columns;
}

std::string columnList(const std::vector<BoundColumn>& columns) {
    return join(columns, [](const BoundColumn& c) { return std::string(c.name); });
}

std::string placeholders(const std::vector<BoundColumn>& columns) {
    return join(columns, [](const BoundColumn&) { return std::string("?"); });
}

std::string assignments(const std::vector<BoundColumn>& columns) {
    return join(columns, [](const BoundColumn& c) { return std::string(c.name) + " = ?"; });
}

// SQLite numbers parameters from 1. With three columns and `firstIndex` 1 the values take 1, 2 and
// 3, so a further placeholder after them, as in a WHERE clause, is number 4.
void bindAll(SQLite::Statement& statement, const std::vector<BoundColumn>& columns,
             int firstIndex) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i].bind(statement, firstIndex + static_cast<int>(i));
}

} // namespace senvo::detail
