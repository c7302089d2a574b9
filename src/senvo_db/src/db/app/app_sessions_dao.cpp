/*
 * Inserts one app session and returns the row as stored, including values the database filled in.
 * Insert and read-back form one write job, so both run on the worker in a single transaction, and
 * the table is announced only after commit.
 */
#include "app_sessions_dao.h"

#include "column_binding.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace senvo {

namespace {
const QStringList table{QStringLiteral("app_sessions")};
}

QCoro::Task<AppSession> AppSessionsDao::insertAppSession(AppSessionsTableCompanion entry) {
    // The entry is captured by value because the lambda runs later, on another thread.
    auto task = connection_.write<AppSession>(table, [entry](SQLite::Database& db) {
        const auto columns = detail::presentColumns(entry);
        // SQLite has no syntax for an empty column list, so a row of defaults needs its own
        // statement.
        if (columns.empty()) {
            db.exec("INSERT INTO app_sessions DEFAULT VALUES");
        } else {
            SQLite::Statement insert(db, "INSERT INTO app_sessions (" +
                                             detail::columnList(columns) + ") VALUES (" +
                                             detail::placeholders(columns) + ")");
            detail::bindAll(insert, columns);
            insert.exec();
        }
        SQLite::Statement stored(db, std::string("SELECT ") + appSessionColumns +
                                         " FROM app_sessions WHERE rowid = ?");
        // Jobs run one at a time on this connection, so the last rowid is still that of the insert
        // above.
        stored.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
        if (!stored.executeStep())
            throw std::runtime_error("The inserted app session could not be read back");
        return readAppSession(stored);
    });
    co_return co_await std::move(task);
}

} // namespace senvo
