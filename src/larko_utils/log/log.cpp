/*
 * Takes a line from logLine or from Qt's message handler, replaces registered secrets in it,
 * writes it to standard output and appends the same redacted text to the shared history. Separate
 * locks guard the secrets, standard output and a history's lines, and logLine takes them one after
 * another, never nested. A history changes its lines under its lock and announces each change
 * through a queued call on its own thread.
 */
#include "log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace larko {

namespace {

struct Secrets {
    std::mutex mutex;
    std::vector<QString> values; // longest first, so a secret containing another goes whole
};

Secrets& secrets() {
    static Secrets s;
    return s;
}

std::mutex& stdoutMutex() {
    static std::mutex m;
    return m;
}

} // namespace

void LogRedaction::registerSecret(const QString& secret) {
    if (secret.size() < minimumSecretLength)
        return;
    auto& s = secrets();
    std::lock_guard lock(s.mutex);
    // A secret is held once however often it is registered, so a single unregisterSecret drops it.
    if (std::find(s.values.begin(), s.values.end(), secret) != s.values.end())
        return;
    s.values.push_back(secret);
    // With "abcd" and "abcdef" registered, replacing the shorter one first would leave
    // "[redacted]ef" in the line.
    std::stable_sort(s.values.begin(), s.values.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void LogRedaction::unregisterSecret(const QString& secret) {
    auto& s = secrets();
    std::lock_guard lock(s.mutex);
    std::erase(s.values, secret);
}

QString LogRedaction::redact(QString text) {
    auto& s = secrets();
    std::lock_guard lock(s.mutex);
    for (const auto& secret : s.values)
        text.replace(secret, QLatin1String(replacement));
    return text;
}

void logLine(const QString& line) {
    const QString clean = LogRedaction::redact(line);
    {
        const QByteArray bytes = clean.toUtf8();
        // Keeps the text and its newline together when several threads log at once.
        std::lock_guard lock(stdoutMutex());
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    LogHistory::shared().append(clean);
}

void installLogMessageHandler() {
    qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logLine(message); });
}

LogHistory& LogHistory::shared() {
    // Never destroyed: lines may still be logged while statics of other units are torn down.
    static auto* history = [] {
        auto* h = new LogHistory(defaultCapacity);
        // The first caller may be on a worker thread, but queued signals are delivered on the
        // thread the object lives on, so it moves to the application's.
        if (auto* app = QCoreApplication::instance())
            h->moveToThread(app->thread());
        return h;
    }();
    return *history;
}

LogHistory* LogHistory::create(QQmlEngine*, QJSEngine*) {
    auto* history = &shared();
    // Otherwise the QML engine would take ownership and delete the process-wide history.
    QQmlEngine::setObjectOwnership(history, QQmlEngine::CppOwnership);
    return history;
}

LogHistory::LogHistory(int capacity, QObject* parent)
    : QObject(parent)
    , capacity_(capacity) {
    if (capacity < 1)
        throw std::invalid_argument("A log history needs room for at least one line");
}

QStringList LogHistory::lines() const {
    std::lock_guard lock(mutex_);
    return QStringList(lines_.begin(), lines_.end());
}

LogHistory::Snapshot LogHistory::snapshot() const {
    std::lock_guard lock(mutex_);
    // Both are read under one lock, so the serial belongs to the first copied line.
    return {QStringList(lines_.begin(), lines_.end()), firstSerial_};
}

// The announcements are posted under the lock, so they queue up in the order of the changes.
void LogHistory::append(const QString& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    // With firstSerial_ at 10 and three lines after the push, the new line gets serial 12.
    const qint64 serial = firstSerial_ + static_cast<qint64>(lines_.size()) - 1;
    QMetaObject::invokeMethod(
        this, [this, line, serial] { emit lineAppended(line, serial); }, Qt::QueuedConnection);
    if (static_cast<int>(lines_.size()) <= capacity_)
        return;
    while (static_cast<int>(lines_.size()) > capacity_) {
        lines_.pop_front();
        ++firstSerial_;
    }
    QMetaObject::invokeMethod(
        this, [this, first = firstSerial_] { emit oldestDropped(first); }, Qt::QueuedConnection);
}

void LogHistory::clear() {
    std::lock_guard lock(mutex_);
    if (lines_.empty())
        return;
    // Numbering continues across a clear: 10 with three lines becomes 13, the serial of the next
    // line.
    firstSerial_ += static_cast<qint64>(lines_.size());
    lines_.clear();
    QMetaObject::invokeMethod(
        this, [this, first = firstSerial_] { emit oldestDropped(first); }, Qt::QueuedConnection);
}

} // namespace larko
