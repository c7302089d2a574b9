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

// An in-memory history of log lines, bounded: the oldest lines go first when it is full. The
// process-wide one (`shared`) is what the log viewer shows. Every line gets a serial number,
// counting from 0, so that a listener that copied the lines can tell which announcements it has
// already seen.
class LogHistory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int defaultCapacity = 5000;

    // The lines as they stand, with the serial of the first one.
    struct Snapshot {
        QStringList lines;
        qint64 firstSerial = 0;
    };

    // The process-wide history, created with the default capacity on first use.
    static LogHistory& shared();
    static LogHistory* create(QQmlEngine*, QJSEngine*);

    // A history of its own; `capacity` must be at least 1.
    explicit LogHistory(int capacity, QObject* parent = nullptr);

    QStringList lines() const;
    Snapshot snapshot() const;
    int capacity() const { return capacity_; }
    // Safe from any thread.
    void append(const QString& line);
    Q_INVOKABLE void clear();

signals:
    // Both are queued to the history's thread in the order the changes happened, also when the
    // change happened on that thread, so views may listen while any thread logs.
    void lineAppended(const QString& line, qint64 serial);
    // Every line before `firstRemainingSerial` is gone (the oldest on a full history, or all of
    // them on `clear`).
    void oldestDropped(qint64 firstRemainingSerial);

private:
    mutable std::mutex mutex_;
    std::deque<QString> lines_;
    qint64 firstSerial_ = 0;
    int capacity_;
};

} // namespace larko
