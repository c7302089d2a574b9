#include "recordings_dao.h"

#include "column_binding.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>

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

[[noreturn]] void failStep(SQLite::Database& db, int result) {
    throw SQLite::Exception(db.getHandle(), result);
}

std::optional<Recording> queryOne(SQLite::Database& db, const RecordingId& id) {
    const auto query = DatabaseConnection::keptStatement(db, selectRecordings("WHERE id = ?"));
    const QByteArray text = id.value.toUtf8();
    sqlite3_bind_text(query.get(), 1, text.constData(), int(text.size()), SQLITE_STATIC);
    const int result = sqlite3_step(query.get());
    if (result == SQLITE_DONE)
        return std::nullopt;
    if (result != SQLITE_ROW)
        failStep(db, result);
    return readRecording(query.get(), 0);
}

// The rows of a watched list, read again after every write. Which rows the list holds is asked
// of SQLite at every run; a row's values are read again only when a write touched it since the
// previous run (the connection's record of written rows), or when that is not known: then every
// row is read. Rows nobody wrote to are taken over from the previous run, texts shared and dates
// not converted again. Only the worker uses it, one run at a time.
class WatchedRecordings {
public:
    explicit WatchedRecordings(std::optional<AppSessionId> sessionId)
        : sessionId_(sessionId)
        , rowsQuery_(select(rowidAndColumns()))
        , rowidsQuery_(select("rowid")) {}

    std::vector<Recording> read(SQLite::Database& db) {
        auto written = DatabaseConnection::rowsWrittenSince(db, "recordings", mark_);
        std::vector<Known> next;
        next.reserve(known_.size() + 1);
        try {
            if (written)
                readWritten(db, std::move(*written), next);
            else
                readAll(db, next);
        } catch (...) {
            // Partly read: everything is read again the next time.
            known_.clear();
            mark_ = {};
            throw;
        }
        known_ = std::move(next);
        return inCreationOrder();
    }

private:
    static constexpr int createdAtColumn = 10; // after the rowid

    struct Known {
        std::int64_t rowid;
        std::int64_t createdAt; // as stored: what the list is ordered by
        Recording recording;
    };

    // The list's query for `columns`, in rowid order: the table's own, so no sort in SQLite, and
    // the rows of the previous run are matched in one pass. The order by creation time is
    // established afterwards.
    std::string select(const std::string& columns) const {
        return "SELECT " + columns + " FROM recordings" +
               (sessionId_ ? " WHERE session_id = ?" : "") + " ORDER BY rowid";
    }

    void bindSession(sqlite3_stmt* query) const {
        if (sessionId_)
            sqlite3_bind_int64(query, 1, sessionId_->value);
    }

    static std::string rowidAndColumns() { return "rowid, " + std::string(recordingColumns); }

    static Known decode(sqlite3_stmt* row) {
        Recording recording = readRecording(row, 1); // checks the types first
        return {sqlite3_column_int64(row, 0), sqlite3_column_int64(row, createdAtColumn),
                std::move(recording)};
    }

    void readAll(SQLite::Database& db, std::vector<Known>& next) const {
        const auto query = DatabaseConnection::keptStatement(db, rowsQuery_);
        bindSession(query.get());
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(query.get())) == SQLITE_ROW)
            next.push_back(decode(query.get()));
        if (result != SQLITE_DONE)
            failStep(db, result);
    }

    void readWritten(SQLite::Database& db, std::vector<std::int64_t> written,
                     std::vector<Known>& next) {
        std::sort(written.begin(), written.end());
        const auto rowids = DatabaseConnection::keptStatement(db, rowidsQuery_);
        bindSession(rowids.get());
        std::size_t previous = 0;
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(rowids.get())) == SQLITE_ROW) {
            const std::int64_t rowid = sqlite3_column_int64(rowids.get(), 0);
            while (previous < known_.size() && known_[previous].rowid < rowid)
                ++previous;
            if (previous < known_.size() && known_[previous].rowid == rowid &&
                !std::binary_search(written.begin(), written.end(), rowid)) {
                next.push_back(std::move(known_[previous++]));
                continue;
            }
            next.push_back(readRow(db, rowid));
        }
        if (result != SQLITE_DONE)
            failStep(db, result);
    }

    static Known readRow(SQLite::Database& db, std::int64_t rowid) {
        static const std::string byRowid =
            "SELECT " + rowidAndColumns() + " FROM recordings WHERE rowid = ?";
        const auto query = DatabaseConnection::keptStatement(db, byRowid);
        sqlite3_bind_int64(query.get(), 1, rowid);
        const int result = sqlite3_step(query.get());
        if (result == SQLITE_DONE)
            throw std::runtime_error("The recording at rowid " + std::to_string(rowid) +
                                     " was listed but could not be read");
        if (result != SQLITE_ROW)
            failStep(db, result);
        return decode(query.get());
    }

    // Oldest first; rows created in the same second stay in the order they were inserted in.
    std::vector<Recording> inCreationOrder() const {
        std::vector<Recording> rows;
        rows.reserve(known_.size());
        const auto byCreation = [](const Known& a, const Known& b) {
            return a.createdAt < b.createdAt;
        };
        if (std::is_sorted(known_.begin(), known_.end(), byCreation)) {
            for (const auto& k : known_)
                rows.push_back(k.recording);
            return rows;
        }
        std::vector<std::size_t> order(known_.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return byCreation(known_[a], known_[b]);
        });
        for (const auto i : order)
            rows.push_back(known_[i].recording);
        return rows;
    }

    std::optional<AppSessionId> sessionId_;
    std::string rowsQuery_;    // every row with its values
    std::string rowidsQuery_;  // which rows there are
    std::vector<Known> known_; // the previous run's rows, in rowid order
    DatabaseConnection::RowWriteMark mark_;
};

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
    auto rows = std::make_shared<WatchedRecordings>(sessionId);
    return connection_.watch<std::vector<Recording>>(
        table, [rows](SQLite::Database& db) { return rows->read(db); });
}

} // namespace senvo
