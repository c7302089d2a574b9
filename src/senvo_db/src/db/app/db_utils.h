#pragma once

#include "database_connection.h"

#include <QString>

#include <memory>

namespace senvo::DbUtils {

// A connection to "<name>.sqlite" in the documents folder the platform reports, opening on its
// first statement on its own worker. Before the first database of the process, SQLite's
// temporary directory is set to "Senvo" in the system temporary folder (created if missing).
std::shared_ptr<DatabaseConnection> openDatabase(const QString& name);

// The folder openDatabase puts SQLite's temporary files in.
QString sqliteTemporaryDirectory();

} // namespace senvo::DbUtils
