#include "database_connection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <unordered_map>

namespace senvo {

namespace {

sqlite3_stmt* prepare(SQLite::Database& db, const std::string& sql, unsigned flags) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v3(db.getHandle(), sql.c_str(), int(sql.size()) + 1, flags,
                                          &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw SQLite::Exception(db.getHandle(), result);
    }
    return statement;
}

} // namespace

// The worker's connection with the statements kept on it. They are finalised before the
// connection closes (SQLite refuses to close a connection with live statements).
class DatabaseConnection::WorkerDatabase final : public SQLite::Database {
public:
    using SQLite::Database::Database;
    WorkerDatabase(const WorkerDatabase&) = delete;
    WorkerDatabase& operator=(const WorkerDatabase&) = delete;
    ~WorkerDatabase() {
        for (auto& [sql, kept] : kept_)
            sqlite3_finalize(kept.statement);
    }

    KeptStatement statement(const std::string& sql) {
        auto found = kept_.find(sql);
        if (found == kept_.end())
            found =
                kept_.try_emplace(sql, Kept{prepare(*this, sql, SQLITE_PREPARE_PERSISTENT)}).first;
        Kept& kept = found->second;
        if (kept.inUse)
            return KeptStatement(prepare(*this, sql, 0), nullptr);
        kept.inUse = true;
        return KeptStatement(kept.statement, &kept.inUse);
    }

private:
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    std::unordered_map<std::string, Kept> kept_;
};

KeptStatement::KeptStatement(sqlite3_stmt* statement, bool* inUse)
    : statement_(statement)
    , inUse_(inUse) {}

KeptStatement::~KeptStatement() {
    if (!inUse_) {
        sqlite3_finalize(statement_);
        return;
    }
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    *inUse_ = false;
}

thread_local DatabaseConnection::WorkerDatabase* DatabaseConnection::workerDatabase_ = nullptr;

KeptStatement DatabaseConnection::keptStatement(SQLite::Database& db, const std::string& sql) {
    if (!workerDatabase_ || workerDatabase_ != &db)
        throw std::logic_error("Kept statements exist only on a DatabaseConnection's worker");
    return workerDatabase_->statement(sql);
}

struct DatabaseConnection::Worker {
    QString path;
    OpenHandler onOpen;
    std::unique_ptr<WorkerDatabase> db;
};

DatabaseConnection::DatabaseConnection(QString path)
    : path_(std::move(path))
    , worker_(std::make_unique<Worker>())
    , updates_(std::make_shared<larko::StreamController<QStringList>>()) {
    worker_->path = path_;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("database worker"));
    workerContext_ = new QObject;
    workerContext_->moveToThread(thread_);
    thread_->start();
}

DatabaseConnection::~DatabaseConnection() {
    close();
}

void DatabaseConnection::setOpenHandler(OpenHandler handler) {
    // Statements issued earlier are still queued; the handler reaches the worker behind them,
    // which is why it must be set before the first one.
    submit([handler = std::move(handler)](Worker& worker) { worker.onOpen = handler; });
}

void DatabaseConnection::submit(Job job) {
    Worker* worker = worker_.get();
    QMetaObject::invokeMethod(
        workerContext_, [worker, job = std::move(job)] { job(*worker); }, Qt::QueuedConnection);
}

void DatabaseConnection::postToUiThread(std::function<void()> fn) {
    // The application object lives as long as the event loop, so a completion is never dropped
    // even when the connection that issued the job is gone by then.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

SQLite::Database& DatabaseConnection::database(Worker& worker) {
    if (worker.db) {
        workerDatabase_ = worker.db.get();
        return *worker.db;
    }
    // Only this worker thread uses the connection: SQLite need not lock it around every call
    // (with its default locking, reading a 10,000-row list spent a third of its time there).
    auto db = std::make_unique<WorkerDatabase>(worker.path.toStdString(), SQLite::OPEN_READWRITE |
                                                                              SQLite::OPEN_CREATE |
                                                                              SQLite::OPEN_NOMUTEX);
    db->setBusyTimeout(5000);
    // Room for the pages of a large history (SQLite's default is 2 MiB, about 8,000 recordings
    // with their indexes): re-running a watched list then reads no page from the file again.
    // The cache grows only as far as the file is read.
    db->exec("PRAGMA cache_size = -16384");
    if (worker.onOpen)
        worker.onOpen(*db);
    worker.db = std::move(db);
    workerDatabase_ = worker.db.get();
    return *worker.db;
}

void DatabaseConnection::throwClosed() const {
    throw DatabaseClosedError("The database connection to " + path_.toStdString() + " is closed");
}

void DatabaseConnection::rememberWatch(std::weak_ptr<detail::WatchBase> watch) {
    std::erase_if(watches_, [](const auto& w) { return w.expired(); });
    watches_.push_back(std::move(watch));
}

void DatabaseConnection::close() {
    if (closed_)
        return;
    closed_ = true;
    // Queued behind every statement issued so far: those still run and complete their callers.
    QThread* thread = thread_;
    submit([thread](Worker& worker) {
        workerDatabase_ = nullptr;
        worker.db.reset();
        thread->quit();
    });
    thread_->wait();
    delete workerContext_;
    workerContext_ = nullptr;
    delete thread_;
    thread_ = nullptr;
    for (auto& weak : std::exchange(watches_, {}))
        if (auto watch = weak.lock())
            watch->closeWatch();
    updates_->close();
}

} // namespace senvo
