#pragma once

#include "database_connection.h"

#include <memory>

namespace senvo {

class RecordingsDao;
class AppSessionsDao;

// Raised when the file's schema version is one this client cannot open. Nothing is changed.
class SchemaVersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The recordings database: the schema (created on a new file, refused at another version) and
// its two data-access objects.
class AppDatabase {
public:
    static constexpr int schemaVersion = 1;

    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection);
    ~AppDatabase();

    // Runs at every open: creates the schema on a new file, fails on another version, and turns
    // foreign keys on.
    static void migration(SQLite::Database& db);

    DatabaseConnection& connection() const { return *connection_; }
    RecordingsDao& recordingsDao();
    AppSessionsDao& appSessionsDao();

private:
    std::shared_ptr<DatabaseConnection> connection_;
    std::unique_ptr<RecordingsDao> recordingsDao_;
    std::unique_ptr<AppSessionsDao> appSessionsDao_;
};

} // namespace senvo
