#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

#include <deque>
#include <mutex>

class QQmlEngine;
class QJSEngine;

namespace larko {

// Writes one diagnostic line: plain English, no level. Registered secrets are replaced before
// the line reaches standard output or the log history. Safe to call from any thread.
void logLine(const QString& line);

// Routes Qt's own messages (qDebug, qWarning, QML console) through logLine as well.
void installLogMessageHandler();

// Secrets (session token, passwords typed into forms) that must never appear in a log line.
namespace LogRedaction {
inline constexpr auto replacement = "[redacted]";
// Secrets shorter than this are not registered: replacing every "a" would garble the log and
// tell an attacker the secret's letters.
inline constexpr int minimumSecretLength = 4;
void registerSecret(const QString& secret);
void unregisterSecret(const QString& secret);
QString redact(QString text);
} // namespace LogRedaction

// The process-wide in-memory history of log lines that the log viewer shows. Created with its
// default capacity on first use; the oldest lines go first when it is full.
class LogHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    static constexpr int defaultCapacity = 5000;

    static LogHistory& shared();
    static LogHistory* create(QQmlEngine*, QJSEngine*);

    QStringList lines() const;
    int capacity() const { return capacity_; }
    void append(const QString& line);
    Q_INVOKABLE void clear();

signals:
    // Queued to the history's thread, so views may listen while any thread logs.
    void linesChanged();

private:
    explicit LogHistory(int capacity)
        : capacity_(capacity) {}
    mutable std::mutex mutex_;
    std::deque<QString> lines_;
    int capacity_;
};

} // namespace larko
