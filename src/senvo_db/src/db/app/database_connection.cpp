#include "database_connection.h"

#include "larko_utils/store/owner_only.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// The rowids that writes touched, table by table, in the order of their commits; the newest
// `DatabaseConnection::keptRowWrites` of them. Positions count every row ever recorded, so a
// reader's mark says at once whether everything since it is still here.
class WrittenRows {
public:
    void beginWrite() {
        writing_ = true;
        pending_.clear();
        pendingOverflow_ = false;
    }

    void endWrite(bool committed) {
        writing_ = false;
        if (committed) {
            if (pendingOverflow_) {
                // More than is kept: no reader's mark is reached any more, all read everything.
                rows_.clear();
                ++end_;
            } else {
                for (const auto& row : pending_)
                    keep(row);
            }
        }
        pending_.clear();
    }

    void note(const char* table, std::int64_t rowid) {
        const Row row{tableIndex(table), rowid};
        if (!writing_) {
            keep(row); // a statement outside a write commits on its own
            return;
        }
        if (pendingOverflow_)
            return;
        if (pending_.size() == DatabaseConnection::keptRowWrites)
            pendingOverflow_ = true;
        else
            pending_.push_back(row);
    }

    std::optional<std::vector<std::int64_t>> since(std::string_view table,
                                                   DatabaseConnection::RowWriteMark& mark) const {
        const std::uint64_t first = end_ - rows_.size();
        const std::uint64_t from = std::exchange(mark.position, end_);
        // A mark beyond the end was made on another connection's record: not comparable.
        if (from == 0 || from < first || from > end_)
            return std::nullopt;
        std::vector<std::int64_t> rowids;
        const auto index = findTable(table);
        if (!index)
            return rowids;
        for (auto at = rows_.begin() + std::ptrdiff_t(from - first); at != rows_.end(); ++at)
            if (at->table == *index)
                rowids.push_back(at->rowid);
        return rowids;
    }

private:
    struct Row {
        std::uint32_t table;
        std::int64_t rowid;
    };

    void keep(Row row) {
        if (rows_.size() == DatabaseConnection::keptRowWrites)
            rows_.pop_front();
        rows_.push_back(row);
        ++end_;
    }

    std::uint32_t tableIndex(std::string_view table) {
        if (const auto index = findTable(table))
            return *index;
        tables_.emplace_back(table);
        return std::uint32_t(tables_.size() - 1);
    }

    std::optional<std::uint32_t> findTable(std::string_view table) const {
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i] == table)
                return std::uint32_t(i);
        return std::nullopt;
    }

    std::vector<std::string> tables_;
    std::deque<Row> rows_;
    std::uint64_t end_ = 1; // position after the newest row; 0 is no reader's position
    std::vector<Row> pending_;
    bool pendingOverflow_ = false;
    bool writing_ = false;
};

} // namespace

// The worker's connection with the statements kept on it and the record of written rows. The
// statements are finalised before the connection closes (SQLite refuses to close a connection
// with live statements).
class DatabaseConnection::WorkerDatabase final : public SQLite::Database {
public:
    WorkerDatabase(const std::string& path, int flags)
        : SQLite::Database(path, flags) {
        sqlite3_update_hook(getHandle(), &WorkerDatabase::rowWritten, &writtenRows_);
    }
    WorkerDatabase(const WorkerDatabase&) = delete;
    WorkerDatabase& operator=(const WorkerDatabase&) = delete;
    ~WorkerDatabase() {
        sqlite3_update_hook(getHandle(), nullptr, nullptr);
        for (auto& [sql, kept] : kept_)
            sqlite3_finalize(kept.statement);
    }

    WrittenRows& writtenRows() { return writtenRows_; }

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
    static void rowWritten(void* rows, int, const char* database, const char* table,
                           sqlite3_int64 rowid) {
        if (std::string_view(database) == "main")
            static_cast<WrittenRows*>(rows)->note(table, rowid);
    }

    WrittenRows writtenRows_;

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

std::optional<std::vector<std::int64_t>>
DatabaseConnection::rowsWrittenSince(SQLite::Database& db, std::string_view table,
                                     RowWriteMark& mark) {
    if (!workerDatabase_ || workerDatabase_ != &db)
        throw std::logic_error("Written rows are recorded only on a DatabaseConnection's worker");
    return workerDatabase_->writtenRows().since(table, mark);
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

// Only called once `database(worker)` has opened the file.
void DatabaseConnection::writeBegins(Worker& worker) {
    worker.db->writtenRows().beginWrite();
}

void DatabaseConnection::writeEnds(Worker& worker, bool committed) {
    worker.db->writtenRows().endWrite(committed);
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
    // The history is the user's alone. SQLite creates the file by the umask (usually 0644) and
    // gives its journal files the file's mode, so an owner-only file keeps them owner-only too;
    // journals left loose by an earlier run are tightened before SQLite reopens them.
    if (!worker.path.startsWith(QLatin1Char(':'))) {
        larko::OwnerOnly::createFile(worker.path);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            larko::OwnerOnly::tighten(worker.path + QLatin1String(suffix));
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
