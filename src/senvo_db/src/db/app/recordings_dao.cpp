#include "recordings_dao.h"

#include "column_binding.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace senvo {

namespace {

const QStringList table{QStringLiteral("recordings")};

std::string selectRecordings(const char* where) {
    return std::string("SELECT ") + recordingColumns + " FROM recordings " + where;
}

void requireId(const RecordingsTableCompanion& entry, const char* operation) {
    if (!entry.id)
        throw std::invalid_argument(std::string("Cannot ") + operation +
                                    " a recording without its id");
}

std::optional<Recording> queryOne(SQLite::Database& db, const RecordingId& id) {
    SQLite::Statement query(db, selectRecordings("WHERE id = ?"));
    query.bind(1, id.value.toStdString());
    if (!query.executeStep())
        return std::nullopt;
    return readRecording(query);
}

} // namespace

QCoro::Task<Recording> RecordingsDao::insertRecording(RecordingsTableCompanion entry) {
    entry.checkInsertable();
    if (!entry.id)
        entry.id = RecordingId::generate();
    auto task = connection_.write<Recording>(table, [entry](SQLite::Database& db) {
        const auto columns = detail::presentColumns(entry);
        SQLite::Statement insert(db, "INSERT INTO recordings (" + detail::columnList(columns) +
                                         ") VALUES (" + detail::placeholders(columns) + ")");
        detail::bindAll(insert, columns);
        insert.exec();
        SQLite::Statement stored(db, selectRecordings("WHERE rowid = ?"));
        stored.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        if (!stored.executeStep())
            throw std::runtime_error("The inserted recording could not be read back");
        return readRecording(stored);
    });
    co_return co_await std::move(task);
}

QCoro::Task<int> RecordingsDao::updateRecording(RecordingsTableCompanion entry) {
    requireId(entry, "update");
    const RecordingId id = *entry.id;
    entry.id.reset(); // the row is found by it, not written
    entry.updatedAt = QDateTime::currentDateTime();
    auto task = connection_.write<int>(table, [entry, id](SQLite::Database& db) {
        const auto columns = detail::presentColumns(entry);
        SQLite::Statement update(db, "UPDATE recordings SET " + detail::assignments(columns) +
                                         " WHERE id = ?");
        detail::bindAll(update, columns);
        update.bind(static_cast<int>(columns.size()) + 1, id.value.toStdString());
        return update.exec();
    });
    co_return co_await std::move(task);
}

QCoro::Task<int> RecordingsDao::deleteRecording(RecordingsTableCompanion entry) {
    requireId(entry, "delete");
    auto task = connection_.write<int>(table, [id = *entry.id](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM recordings WHERE id = ?");
        remove.bind(1, id.value.toStdString());
        return remove.exec();
    });
    co_return co_await std::move(task);
}

QCoro::Task<int> RecordingsDao::deleteAllRecordings() {
    auto task = connection_.write<int>(
        table, [](SQLite::Database& db) { return db.exec("DELETE FROM recordings"); });
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<Recording>> RecordingsDao::getRecording(RecordingId id) {
    auto task = connection_.read<std::optional<Recording>>(
        [id](SQLite::Database& db) { return queryOne(db, id); });
    co_return co_await std::move(task);
}

larko::Stream<std::optional<Recording>> RecordingsDao::streamRecording(RecordingId id) {
    return connection_.watch<std::optional<Recording>>(
        table, [id](SQLite::Database& db) { return queryOne(db, id); });
}

larko::Stream<std::vector<Recording>>
RecordingsDao::streamRecordings(std::optional<AppSessionId> sessionId) {
    return connection_.watch<std::vector<Recording>>(table, [sessionId](SQLite::Database& db) {
        SQLite::Statement query(
            db, sessionId ? selectRecordings("WHERE session_id = ? ORDER BY created_at ASC")
                          : selectRecordings("ORDER BY created_at ASC"));
        if (sessionId)
            query.bind(1, static_cast<int64_t>(sessionId->value));
        std::vector<Recording> rows;
        while (query.executeStep())
            rows.push_back(readRecording(query));
        return rows;
    });
}

} // namespace senvo
