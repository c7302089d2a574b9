/*
 * Keeps strings in the system's keychain through QtKeychain, as coroutines. Each operation builds
 * a job with makeJob, waits for it in runJob and then judges the job's error code. A missing entry
 * is an ordinary outcome when looking up, reading or deleting; other errors are thrown as
 * SecureStoreError by fail.
 */
#include "secure_key_value_store.h"

#include <qt6keychain/keychain.h>

#include <coroutine>
#include <memory>

namespace senvo {

namespace {

// Resumes the awaiting flow when the job reports. Connected before the job starts, so a job that
// finishes at once is not missed.
struct JobFinished {
    bool done = false;
    std::coroutine_handle<> waiter;
};

struct JobAwaiter {
    std::shared_ptr<JobFinished> state;
    // A job that finished during start has already sent its signal, so suspending now would wait
    // forever.
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

using JobPtr = std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)>;

template <typename JobType> JobPtr makeJob(const QString& service, const QString& key) {
    auto* job = new JobType(service);
    // The callers read the error and the text after the job has finished, so the job must not
    // delete itself; the returned pointer owns it.
    job->setAutoDelete(false);
    // Without a usable keychain the job fails instead of falling back to plain-text storage.
    job->setInsecureFallback(false);
    job->setKey(key);
    // The waiting coroutine resumes inside the job's own finished signal and may release the job
    // there, so deletion is left to the event loop.
    return JobPtr(job, [](QKeychain::Job* j) { j->deleteLater(); });
}

[[nodiscard]] QCoro::Task<> runJob(QKeychain::Job& job) {
    auto state = std::make_shared<JobFinished>();
    QObject::connect(&job, &QKeychain::Job::finished, &job, [state] {
        state->done = true;
        // The handle is cleared before it is resumed, so the coroutine cannot be resumed twice.
        if (auto handle = std::exchange(state->waiter, {}))
            handle.resume();
    });
    job.start();
    JobAwaiter finished{state}; // named: g++ 12 destroys a temporary awaiter twice
    co_await finished;
}

[[noreturn]] void fail(const char* operation, const QString& storedKey, const QKeychain::Job& job) {
    throw SecureStoreError(std::string("Secure store ") + operation + " of " +
                           storedKey.toStdString() + " failed (error " +
                           std::to_string(job.error()) + "): " + job.errorString().toStdString());
}

} // namespace

SecureKeyValueStore::SecureKeyValueStore(QString service, QString prefix)
    : service_(std::move(service))
    , prefix_(std::move(prefix)) {}

QCoro::Task<bool> SecureKeyValueStore::containsKey(QString key) {
    const QString stored = storedKey(key);
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, stored);
    co_await runJob(*job);
    if (job->error() == QKeychain::NoError)
        co_return true;
    if (job->error() == QKeychain::EntryNotFound)
        co_return false;
    fail("lookup", stored, *job);
}

QCoro::Task<std::optional<QString>> SecureKeyValueStore::getString(QString key) {
    // An entry that exists takes two read jobs: this one only settles whether it is there, the
    // next fetches the text.
    if (!co_await containsKey(key))
        co_return std::nullopt;
    const QString stored = storedKey(key);
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, stored);
    co_await runJob(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt; // removed in between
    if (job->error() != QKeychain::NoError)
        fail("read", stored, *job);
    // The cast holds because makeJob created this job as a ReadPasswordJob.
    co_return static_cast<QKeychain::ReadPasswordJob&>(*job).textData();
}

QCoro::Task<> SecureKeyValueStore::setString(QString key, QString value) {
    const QString stored = storedKey(key);
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, stored);
    // The text has to be set before runJob starts the job.
    static_cast<QKeychain::WritePasswordJob&>(*job).setTextData(value);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError)
        fail("write", stored, *job);
}

QCoro::Task<> SecureKeyValueStore::removeValue(QString key) {
    const QString stored = storedKey(key);
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, stored);
    co_await runJob(*job);
    // Removing what is not there leaves the store as asked.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("delete", stored, *job);
}

} // namespace senvo
