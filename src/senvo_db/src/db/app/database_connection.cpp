#include "database_connection.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace senvo {

struct DatabaseConnection::Worker {
    QString path;
    OpenHandler onOpen;
    std::unique_ptr<SQLite::Database> db;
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
    if (worker.db)
        return *worker.db;
    auto db = std::make_unique<SQLite::Database>(worker.path.toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->setBusyTimeout(5000);
    if (worker.onOpen)
        worker.onOpen(*db);
    worker.db = std::move(db);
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
