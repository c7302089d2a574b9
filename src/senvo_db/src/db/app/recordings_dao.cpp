#include "recordings_dao.h"

#include "column_binding.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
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

// The rows of a watched list, read again after every write. A row whose stored values are byte
// for byte those of the previous run is taken over from it instead of decoded again: its texts
// are shared, not converted, and its dates are not computed again. Only the worker uses it, one
// run at a time.
class WatchedRecordings {
public:
    explicit WatchedRecordings(std::optional<AppSessionId> sessionId)
        : sessionId_(sessionId) {}

    std::vector<Recording> read(SQLite::Database& db) {
        // Rowid order is the table's own: no sort in SQLite, and it lets the rows of the previous
        // run be matched in one pass. The order by creation time is established below.
        static const std::string all =
            "SELECT rowid, " + std::string(recordingColumns) + " FROM recordings ORDER BY rowid";
        static const std::string ofSession = "SELECT rowid, " + std::string(recordingColumns) +
                                             " FROM recordings WHERE session_id = ? ORDER BY rowid";
        const auto query = DatabaseConnection::keptStatement(db, sessionId_ ? ofSession : all);
        sqlite3_stmt* row = query.get();
        if (sessionId_)
            sqlite3_bind_int64(row, 1, sessionId_->value);

        std::vector<Known> next;
        next.reserve(known_.size() + 1);
        try {
            std::size_t previous = 0;
            int result = SQLITE_ROW;
            while ((result = sqlite3_step(row)) == SQLITE_ROW) {
                const std::int64_t rowid = sqlite3_column_int64(row, 0);
                storedValues(row, scratch_);
                while (previous < known_.size() && known_[previous].rowid < rowid)
                    ++previous;
                if (previous < known_.size() && known_[previous].rowid == rowid &&
                    known_[previous].stored == scratch_) {
                    next.push_back(std::move(known_[previous++]));
                    continue;
                }
                Recording recording = readRecording(row, 1); // checks the types first
                const std::int64_t createdAt = sqlite3_column_int64(row, createdAtColumn);
                next.push_back({rowid, createdAt, scratch_, std::move(recording)});
            }
            if (result != SQLITE_DONE)
                failStep(db, result);
        } catch (...) {
            known_.clear(); // partly taken over: decode everything the next time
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
        std::string stored;     // the row's values as SQLite holds them
        Recording recording;
    };

    // Every column's type and value as bytes (texts as SQLite holds them, without conversion).
    static void storedValues(sqlite3_stmt* row, std::string& out) {
        out.clear();
        const int columns = sqlite3_column_count(row);
        for (int i = 1; i < columns; ++i) {
            const int type = sqlite3_column_type(row, i);
            out.push_back(static_cast<char>(type));
            if (type == SQLITE_NULL)
                continue;
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                const std::int64_t value =
                    type == SQLITE_INTEGER
                        ? sqlite3_column_int64(row, i)
                        : std::bit_cast<std::int64_t>(sqlite3_column_double(row, i));
                out.append(reinterpret_cast<const char*>(&value), sizeof value);
                continue;
            }
            const void* bytes = type == SQLITE_TEXT
                                    ? static_cast<const void*>(sqlite3_column_text(row, i))
                                    : sqlite3_column_blob(row, i);
            const std::int32_t size = sqlite3_column_bytes(row, i);
            out.append(reinterpret_cast<const char*>(&size), sizeof size);
            if (size > 0)
                out.append(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
        }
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
    std::vector<Known> known_; // the previous run's rows, in rowid order
    std::string scratch_;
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
