#include "db_utils.h"

#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

namespace senvo::DbUtils {

QString sqliteTemporaryDirectory() {
    return QDir(QDir::tempPath()).filePath(QStringLiteral("Senvo"));
}

namespace {

void setTemporaryDirectoryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString folder = sqliteTemporaryDirectory();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Cannot create SQLite's temporary folder " +
                                     folder.toStdString());
        // SQLite reads this global when it needs a temporary file; it must be set before any
        // connection of the process opens and is never changed afterwards.
        sqlite3_temp_directory =
            sqlite3_mprintf("%s", QDir::toNativeSeparators(folder).toUtf8().constData());
    });
}

} // namespace

std::shared_ptr<DatabaseConnection> openDatabase(const QString& name) {
    setTemporaryDirectoryOnce();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw std::runtime_error("The platform reports no documents folder for the database");
    // A fresh account may not have the folder yet; SQLite creates files, not folders.
    if (!QDir().mkpath(documents))
        throw std::runtime_error("Cannot create the documents folder " + documents.toStdString());
    return std::make_shared<DatabaseConnection>(
        QDir(documents).filePath(name + QStringLiteral(".sqlite")));
}

} // namespace senvo::DbUtils
