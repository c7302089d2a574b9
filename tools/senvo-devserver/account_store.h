#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <SQLiteCpp/Database.h>

#include <optional>

// Users, sessions, user settings and what clients submitted, in one SQLite database. Passwords
// are kept as salted PBKDF2 hashes only.
class AccountStore {
public:
    struct User {
        QString id;
        QString name;
        QString email;
        bool emailVerified = false;
        QDateTime createdAt;
        QDateTime updatedAt;
    };
    struct Session {
        QString id;
        QString token;
        QDateTime expiresAt;
        QString userId;
    };
    struct Training {
        QString model;
        QString generatedText;
        std::optional<QString> userEditedText;
        QString transcriptRequestedAt;
        QString fileName;
        QString mimeType;
        QByteArray bytes;
    };

    AccountStore(const QString& path, int sessionHours);

    // Fails (nullopt) when the e-mail is already registered.
    std::optional<User> createUser(const QString& name, const QString& email,
                                   const QString& password);
    std::optional<User> checkPassword(const QString& email, const QString& password);
    std::optional<User> userByEmail(const QString& email);
    std::optional<User> userById(const QString& id);
    Session createSession(const QString& userId);
    // Only a session that has not expired.
    std::optional<Session> sessionByToken(const QString& token);

    bool useRecordingsForTraining(const QString& userId);
    void setUseRecordingsForTraining(const QString& userId, bool value);
    QString addFeedback(const QString& userId, const QString& category, qint64 rating,
                        const QString& feedback, QString* createdAt);
    QString addTraining(const QString& userId, const Training& training);

private:
    std::optional<User> readUser(const char* where, const QString& value);
    SQLite::Database db_;
    int sessionHours_;
};
