#pragma once

#include "larko_utils/async/detached.h"
#include "larko_utils/data_subject/stream.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QThread;
class QObject;
struct sqlite3_stmt;

namespace senvo {

// Raised by every statement issued after the connection was closed.
class DatabaseClosedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A statement of the worker's connection that stays prepared until the connection closes, for
// queries that run again and again (the watched ones): SQLite parses and plans it once. The
// holder resets it when it goes, so that no read stays open between statements.
class KeptStatement {
public:
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;
    ~KeptStatement();

    sqlite3_stmt* get() const { return statement_; }

private:
    friend class DatabaseConnection;
    KeptStatement(sqlite3_stmt* statement, bool* inUse);

    sqlite3_stmt* statement_;
    bool* inUse_; // the kept one's flag; null for a statement of its own (finalised here)
};

namespace detail {

// The outcome of one job, written by the worker before it posts the completion to the UI
// thread and read only there afterwards (the event queue orders the two).
template <typename T> struct PendingJob {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish() {
        done = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template <typename T> struct PendingJobAwaiter {
    std::shared_ptr<PendingJob<T>> job;
    bool await_ready() const noexcept { return job->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { job->waiter = handle; }
    T await_resume() {
        if (job->error)
            std::rethrow_exception(job->error);
        return std::move(*job->value);
    }
};

class WatchBase {
public:
    virtual ~WatchBase() = default;
    virtual void closeWatch() = 0;
};

} // namespace detail

// One SQLite connection whose statements run on its own worker thread, one at a time, in the
// order they were issued; callers on the UI thread await the results. The file opens with the
// first statement; the open handler (the schema check) runs then, and again on the next
// statement for as long as opening fails, so every statement reports the same clear error.
//
// Writes name the tables they touch. A write runs in a transaction and, only once it has
// committed, the tables are announced on the UI thread, where watched queries over them re-run.
// The worker also keeps a record of the rowids that committed writes touched (SQLite's update
// hook names them; a write's rowids are kept only once it has committed, since the hook also
// fires for rows that are rolled back), so that a re-run can read again only those rows.
class DatabaseConnection {
public:
    using OpenHandler = std::function<void(SQLite::Database&)>;

    explicit DatabaseConnection(QString path);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const QString& path() const { return path_; }

    // Runs when the file is opened, before the first statement; set before issuing any.
    void setOpenHandler(OpenHandler handler);

    // A statement that reads: its result, computed on the worker.
    template <typename T>
    [[nodiscard]] QCoro::Task<T> read(std::function<T(SQLite::Database&)> query) {
        return run<T>({}, std::move(query));
    }

    // A statement that writes `tables`: committed in one transaction, then announced.
    template <typename T>
    [[nodiscard]] QCoro::Task<T> write(QStringList tables,
                                       std::function<T(SQLite::Database&)> statement) {
        return run<T>(std::move(tables), std::move(statement));
    }

    // The query's result at once for the first listener (later listeners get the latest result)
    // and again after every committed write to one of `tables`. Errors of a run go to the
    // listeners' error callbacks. The stream ends (done) when the connection closes.
    template <typename T>
    larko::Stream<T> watch(QStringList tables, std::function<T(SQLite::Database&)> query);

    // The statement `sql`, prepared on the first call and kept, reset and without bindings. Only
    // for the database this connection hands to a statement's function, on its worker. While
    // one holder of `sql` is alive, a further one gets a statement of its own.
    static KeptStatement keptStatement(SQLite::Database& db, const std::string& sql);

    // Where a reader stands in the record of written rows: nowhere until its first call.
    struct RowWriteMark {
        std::uint64_t position = 0;
    };

    // The rowids of `table` that writes through this connection inserted, changed or deleted
    // since `mark` (committed writes only, possibly with repeats), and `mark` moved to now. None
    // when they are no longer all known: at a first call, after more written rows than the
    // record keeps, or for a mark made on another connection's record. Rows that vanish without
    // being named are not in it: SQLite clears a whole table at once when it is emptied by a DELETE
    // without WHERE. Only on the worker, with the database handed to a statement's function.
    static std::optional<std::vector<std::int64_t>>
    rowsWrittenSince(SQLite::Database& db, std::string_view table, RowWriteMark& mark);

    // How many written rows the record keeps at the most.
    static constexpr std::size_t keptRowWrites = 4096;

    // Every set of tables written through this connection, after commit (UI thread).
    larko::Stream<QStringList> tableUpdates() const { return updates_->stream(); }

    // Lets the worker finish what was issued, closes the file, ends every watched stream. Later
    // statements fail with DatabaseClosedError. Closing twice does nothing.
    void close();
    bool isClosed() const { return closed_; }

private:
    template <typename T> class Watch;
    class WorkerDatabase;
    struct Worker;
    using Job = std::function<void(Worker&)>;

    template <typename T>
    [[nodiscard]] QCoro::Task<T> run(QStringList tables, std::function<T(SQLite::Database&)> fn);

    void submit(Job job);
    static void writeBegins(Worker& worker);
    static void writeEnds(Worker& worker, bool committed);
    static void postToUiThread(std::function<void()> fn);
    static SQLite::Database& database(Worker& worker);
    [[noreturn]] void throwClosed() const;
    void rememberWatch(std::weak_ptr<detail::WatchBase> watch);

    // The connection of the worker thread this runs on (a worker thread serves one connection).
    static thread_local WorkerDatabase* workerDatabase_;

    QString path_;
    bool closed_ = false;
    std::unique_ptr<Worker> worker_;
    QThread* thread_ = nullptr;
    QObject* workerContext_ = nullptr;
    std::shared_ptr<larko::StreamController<QStringList>> updates_;
    std::vector<std::weak_ptr<detail::WatchBase>> watches_;
};

template <typename T>
QCoro::Task<T> DatabaseConnection::run(QStringList tables, std::function<T(SQLite::Database&)> fn) {
    if (closed_)
        throwClosed();
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    auto job = std::make_shared<detail::PendingJob<Stored>>();
    std::weak_ptr<larko::StreamController<QStringList>> updates = updates_;
    submit([job, fn = std::move(fn), tables, updates](Worker& worker) {
        try {
            SQLite::Database& db = database(worker);
            auto call = [&]() -> Stored {
                if constexpr (std::is_void_v<T>) {
                    fn(db);
                    return {};
                } else {
                    return fn(db);
                }
            };
            if (tables.isEmpty()) {
                job->value = call();
            } else {
                writeBegins(worker);
                try {
                    SQLite::Transaction transaction(db);
                    job->value = call();
                    transaction.commit();
                } catch (...) {
                    writeEnds(worker, false);
                    throw;
                }
                writeEnds(worker, true);
            }
        } catch (...) {
            job->value.reset();
            job->error = std::current_exception();
        }
        postToUiThread([job, tables, updates] {
            if (!job->error && !tables.isEmpty())
                if (auto controller = updates.lock(); controller && !controller->isClosed())
                    controller->add(tables);
            job->finish();
        });
    });
    // A named awaiter: g++ 12 destroys a temporary awaiter of a co_await expression twice.
    detail::PendingJobAwaiter<Stored> completion{job};
    if constexpr (std::is_void_v<T>)
        co_await completion;
    else
        co_return co_await completion;
}

template <typename T>
class DatabaseConnection::Watch : public detail::WatchBase,
                                  public std::enable_shared_from_this<Watch<T>> {
public:
    Watch(DatabaseConnection& connection, QStringList tables,
          std::function<T(SQLite::Database&)> query)
        : connection_(connection)
        , tables_(std::move(tables))
        , query_(std::move(query)) {}

    void install() {
        // The hooks keep the watch alive as long as its stream can be listened to; closing the
        // connection clears them.
        auto self = this->shared_from_this();
        controller_.setOnListen([self] { self->start(); });
        controller_.setOnCancel([self] { self->stop(); });
        controller_.setReplay([self]() -> std::optional<T> {
            if (self->latest_)
                return *self->latest_;
            return std::nullopt;
        });
    }

    larko::Stream<T> stream() const { return controller_.stream(); }

    void closeWatch() override {
        controller_.close();
        controller_.setOnListen({});
        controller_.setOnCancel({});
        controller_.setReplay({});
    }

private:
    void start() {
        listening_ = true;
        updateSubscription_ = connection_.tableUpdates().listen([this](const QStringList& written) {
            for (const auto& table : written)
                if (tables_.contains(table)) {
                    refresh();
                    return;
                }
        });
        refresh();
    }

    void stop() {
        listening_ = false;
        updateSubscription_.cancel();
        latest_.reset();
    }

    void refresh() {
        if (connection_.isClosed())
            return;
        larko::runDetached(runQuery(this->weak_from_this(), connection_.read<T>(query_)),
                           QStringLiteral("watched query"));
    }

    [[nodiscard]] static QCoro::Task<> runQuery(std::weak_ptr<Watch> weak, QCoro::Task<T> query) {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result = co_await std::move(query);
        } catch (...) {
            error = std::current_exception();
        }
        auto self = weak.lock();
        if (!self || !self->listening_ || self->controller_.isClosed())
            co_return;
        if (error) {
            self->controller_.addError(error);
        } else {
            // Shared, not copied: a listener may stop the watch (and drop `latest_`) while the
            // others are still being told.
            auto value = std::make_shared<const T>(std::move(*result));
            // The previous result goes once the listeners have the new one: freeing a long list
            // is not their wait.
            const auto previous = std::exchange(self->latest_, value);
            self->controller_.add(*value);
        }
    }

    DatabaseConnection& connection_;
    QStringList tables_;
    std::function<T(SQLite::Database&)> query_;
    larko::StreamController<T> controller_;
    larko::Subscription updateSubscription_;
    std::shared_ptr<const T> latest_;
    bool listening_ = false;
};

template <typename T>
larko::Stream<T> DatabaseConnection::watch(QStringList tables,
                                           std::function<T(SQLite::Database&)> query) {
    auto watch = std::make_shared<Watch<T>>(*this, std::move(tables), std::move(query));
    watch->install();
    if (closed_)
        watch->closeWatch();
    else
        rememberWatch(watch);
    return watch->stream();
}

} // namespace senvo
