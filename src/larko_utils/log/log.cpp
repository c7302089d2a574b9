#include "log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>

#include <algorithm>
#include <cstdio>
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
    if (std::find(s.values.begin(), s.values.end(), secret) != s.values.end())
        return;
    s.values.push_back(secret);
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
        if (auto* app = QCoreApplication::instance())
            h->moveToThread(app->thread());
        return h;
    }();
    return *history;
}

LogHistory* LogHistory::create(QQmlEngine*, QJSEngine*) {
    auto* history = &shared();
    QQmlEngine::setObjectOwnership(history, QQmlEngine::CppOwnership);
    return history;
}

QStringList LogHistory::lines() const {
    std::lock_guard lock(mutex_);
    return QStringList(lines_.begin(), lines_.end());
}

void LogHistory::append(const QString& line) {
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        while (static_cast<int>(lines_.size()) > capacity_)
            lines_.pop_front();
    }
    QMetaObject::invokeMethod(this, &LogHistory::linesChanged, Qt::AutoConnection);
}

void LogHistory::clear() {
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    emit linesChanged();
}

} // namespace larko
