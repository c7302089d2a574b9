/*
 * Creates or checks the schema of the recordings database and hands out its two data-access
 * objects. The constructor registers `migration` as the connection's open handler, so it runs on
 * the worker when the first statement opens the file, not during construction. The accessors build
 * each object on first use over the same connection.
 */
#include "app_database.h"

#include "app_sessions_dao.h"
#include "recordings_dao.h"

#include <SQLiteCpp/Transaction.h>

namespace senvo {

namespace {

// SQLite accepts an expression as a column default only in parentheses, and strftime returns text,
// hence the cast to whole seconds (UTC).
#define SENVO_NOW_SECONDS "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"

// In creation order.
constexpr const char* schemaStatements[] = {
    "CREATE TABLE app_sessions ("
    "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "created_at INTEGER NOT NULL DEFAULT " SENVO_NOW_SECONDS ", "
    "updated_at INTEGER NOT NULL DEFAULT " SENVO_NOW_SECONDS ")",

    "CREATE TABLE recordings ("
    "id TEXT NOT NULL, "
    "cloud_recording_id TEXT NOT NULL, "
    "session_id INTEGER NOT NULL REFERENCES app_sessions (id), "
    "model TEXT NOT NULL, "
    "generated_text TEXT NOT NULL, "
    "edited_text TEXT NULL, "
    "status TEXT NOT NULL, "
    "file_type TEXT NOT NULL, "
    "duration INTEGER NOT NULL, "
    "created_at INTEGER NOT NULL DEFAULT " SENVO_NOW_SECONDS ", "
    "updated_at INTEGER NOT NULL DEFAULT " SENVO_NOW_SECONDS ", "
    "PRIMARY KEY (id))",

    "CREATE INDEX recordings_idx ON recordings (id)",
    "CREATE INDEX app_sessions_idx ON app_sessions (id)",
};

#undef SENVO_NOW_SECONDS

} // namespace

AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection)
    : connection_(std::move(connection)) {
    // Must precede the first statement on this connection: the handler is queued like one, and a
    // file already open would not run it.
    connection_->setOpenHandler(&AppDatabase::migration);
}

// Defined here because the header only forward-declares the DAO classes, and destroying their
// unique_ptrs needs the complete types.
AppDatabase::~AppDatabase() = default;

void AppDatabase::migration(SQLite::Database& db) {
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    // SQLite reports user_version 0 for a file that has never set it, so 0 stands for a new
    // database.
    if (version == 0) {
        // All or nothing: a failure half-way leaves a new file without schema, to be retried.
        SQLite::Transaction transaction(db);
        for (const char* statement : schemaStatements)
            db.exec(statement);
        db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
        transaction.commit();
    } else if (version != schemaVersion) {
        throw SchemaVersionError("Cannot open database " + db.getFilename() + ": schema version " +
                                 std::to_string(version) + " is not the supported version " +
                                 std::to_string(schemaVersion));
    }
    // SQLite keeps this setting per connection, not in the file, and ignores it inside a
    // transaction, so it comes after the commit and at each open.
    db.exec("PRAGMA foreign_keys = ON;");
}

RecordingsDao& AppDatabase::recordingsDao() {
    if (!recordingsDao_)
        recordingsDao_ = std::make_unique<RecordingsDao>(*connection_);
    return *recordingsDao_;
}

AppSessionsDao& AppDatabase::appSessionsDao() {
    if (!appSessionsDao_)
        appSessionsDao_ = std::make_unique<AppSessionsDao>(*connection_);
    return *appSessionsDao_;
}

} // namespace senvo
