/*
 * Keeps accounts, sessions, settings and submissions in SQLite through prepared statements with
 * bound values. A sign-up stores a salted hash; a sign-in derives the hash again from the stored
 * salt and compares the two. Sessions are random tokens with an expiry time that is checked on
 * lookup. Both user lookups share one reader, and new or checked users are read back through it,
 * so callers get what the database holds. Times in users and sessions are milliseconds since the
 * epoch, in UTC.
 */
#include "account_store.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QUuid>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace {

// The count is not stored with each user, so changing it makes the existing password hashes fail
// to match.
constexpr int pbkdf2Iterations = 20000;

// `count` must be a multiple of 4, because the buffer is filled in 32-bit words: 16 bytes take 4
// words, 32 bytes take 8. Bytes past the last full word would stay uninitialised.
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

QByteArray hashPassword(const QString& password, const QByteArray& salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              pbkdf2Iterations, 32);
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not show how much of the hash matched. One differing pair, such as 0x41 and 0x40, leaves 0x01 in
// `diff`, and no later byte can clear it.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
std::string text(const QString& s) {
    return s.toStdString();
}
QString text(const SQLite::Column& c) {
    return QString::fromStdString(c.getString());
}
qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

AccountStore::AccountStore(const QString& path, int sessionHours)
    : db_(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
    , sessionHours_(sessionHours) {
    // The INSERT statements below name no columns, so the column order here is part of their
    // contract. Tables that already exist are left as they are; a changed definition does not
    // reach an old database file. NOCASE on the e-mail makes both the UNIQUE rule and the lookups
    // ignore ASCII case.
    db_.exec(R"(
        CREATE TABLE IF NOT EXISTS users (
            id TEXT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL UNIQUE COLLATE NOCASE,
            password_hash BLOB NOT NULL, password_salt BLOB NOT NULL, email_verified INTEGER NOT NULL,
            created_at_ms INTEGER NOT NULL, updated_at_ms INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS sessions (
            id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE, user_id TEXT NOT NULL REFERENCES users(id),
            expires_at_ms INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS user_settings (
            user_id TEXT PRIMARY KEY REFERENCES users(id), use_recordings_for_training INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS feedback (
            id TEXT PRIMARY KEY, user_id TEXT NOT NULL, category TEXT NOT NULL, rating INTEGER NOT NULL,
            feedback TEXT NOT NULL, created_at TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS trainings (
            id TEXT PRIMARY KEY, user_id TEXT NOT NULL, model TEXT NOT NULL, generated_text TEXT NOT NULL,
            user_edited_text TEXT, transcript_requested_at TEXT NOT NULL, file_name TEXT NOT NULL,
            mime_type TEXT NOT NULL, audio BLOB NOT NULL);
    )");
}

std::optional<AccountStore::User>
AccountStore::createUser(const QString& name, const QString& email, const QString& password) {
    // Looking first turns a taken address into an ordinary nullopt; without it the UNIQUE rule
    // would make the insert throw.
    if (userByEmail(email))
        return std::nullopt;
    // A fresh salt for each user gives two users with the same password different hashes.
    const QByteArray salt = randomBytes(16);
    const QByteArray hash = hashPassword(password, salt);
    // The literal 0 is email_verified, so the parameter numbers fall behind the columns from
    // there: parameter 6 fills column 7, created_at_ms.
    SQLite::Statement insert(db_, "INSERT INTO users VALUES (?, ?, ?, ?, ?, 0, ?, ?)");
    const QString id = newId();
    insert.bind(1, text(id));
    insert.bind(2, text(name));
    insert.bind(3, text(email));
    insert.bind(4, hash.constData(), static_cast<int>(hash.size()));
    insert.bind(5, salt.constData(), static_cast<int>(salt.size()));
    insert.bind(6, static_cast<int64_t>(nowMs()));
    insert.bind(7, static_cast<int64_t>(nowMs()));
    insert.exec();
    return userById(id);
}

std::optional<AccountStore::User> AccountStore::checkPassword(const QString& email,
                                                              const QString& password) {
    SQLite::Statement query(db_,
                            "SELECT id, password_hash, password_salt FROM users WHERE email = ?");
    query.bind(1, text(email));
    if (!query.executeStep()) {
        hashPassword(password, randomBytes(16)); // same work either way: no timing hint
        return std::nullopt;
    }
    const QString id = text(query.getColumn(0));
    const auto hashColumn = query.getColumn(1);
    const auto saltColumn = query.getColumn(2);
    // The blob pointers belong to the statement, so the bytes are copied into arrays of their own
    // before use.
    const QByteArray stored(static_cast<const char*>(hashColumn.getBlob()), hashColumn.getBytes());
    const QByteArray salt(static_cast<const char*>(saltColumn.getBlob()), saltColumn.getBytes());
    // A wrong password gives the same nullopt as an unknown e-mail, so the caller cannot tell the
    // two apart.
    if (!equalInConstantTime(stored, hashPassword(password, salt)))
        return std::nullopt;
    return userById(id);
}

// `where` becomes part of the SQL text, since a column name cannot be bound. It must be a fixed
// column name from this code, such as "email" or "id"; outside text belongs in `value`, which is
// bound.
std::optional<AccountStore::User> AccountStore::readUser(const char* where, const QString& value) {
    SQLite::Statement query(
        db_, std::string("SELECT id, name, email, email_verified, created_at_ms, updated_at_ms "
                         "FROM users WHERE ") +
                 where + " = ?");
    query.bind(1, text(value));
    if (!query.executeStep())
        return std::nullopt;
    return User{text(query.getColumn(0)),
                text(query.getColumn(1)),
                text(query.getColumn(2)),
                query.getColumn(3).getInt() != 0,
                QDateTime::fromMSecsSinceEpoch(query.getColumn(4).getInt64(), Qt::UTC),
                QDateTime::fromMSecsSinceEpoch(query.getColumn(5).getInt64(), Qt::UTC)};
}

std::optional<AccountStore::User> AccountStore::userByEmail(const QString& email) {
    return readUser("email", email);
}
std::optional<AccountStore::User> AccountStore::userById(const QString& id) {
    return readUser("id", id);
}

AccountStore::Session AccountStore::createSession(const QString& userId) {
    // 32 random bytes become 43 characters: Base64 gives 44 with one padding sign, which is left
    // out. The URL alphabet lets the token stand in a query string as well as in a header.
    const QString token = QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The multiplication is done in 64 bits so that a large number of hours cannot overflow an
    // int; 24 hours give 86400 seconds.
    const QDateTime expiresAt =
        QDateTime::currentDateTimeUtc().addSecs(qint64(sessionHours_) * 3600);
    Session session{newId(), token, expiresAt, userId};
    SQLite::Statement insert(db_, "INSERT INTO sessions VALUES (?, ?, ?, ?)");
    insert.bind(1, text(session.id));
    insert.bind(2, text(token));
    insert.bind(3, text(userId));
    insert.bind(4, static_cast<int64_t>(expiresAt.toMSecsSinceEpoch()));
    insert.exec();
    return session;
}

std::optional<AccountStore::Session> AccountStore::sessionByToken(const QString& token) {
    SQLite::Statement query(db_, "SELECT id, user_id, expires_at_ms FROM sessions WHERE token = ?");
    query.bind(1, text(token));
    if (!query.executeStep())
        return std::nullopt;
    const auto expiresAt = QDateTime::fromMSecsSinceEpoch(query.getColumn(2).getInt64(), Qt::UTC);
    // A session is still valid in the very millisecond it expires. An expired one looks to the
    // caller just like an unknown token.
    if (expiresAt < QDateTime::currentDateTimeUtc())
        return std::nullopt;
    return Session{text(query.getColumn(0)), token, expiresAt, text(query.getColumn(1))};
}

bool AccountStore::useRecordingsForTraining(const QString& userId) {
    SQLite::Statement query(
        db_, "SELECT use_recordings_for_training FROM user_settings WHERE user_id = ?");
    query.bind(1, text(userId));
    // A user without a settings row counts as not having agreed, so the answer is false until a
    // value is stored.
    return query.executeStep() && query.getColumn(0).getInt() != 0;
}

void AccountStore::setUseRecordingsForTraining(const QString& userId, bool value) {
    // user_id is the primary key, so a second call updates the user's row instead of failing;
    // "excluded" is the row the insert tried to add.
    SQLite::Statement upsert(
        db_, "INSERT INTO user_settings VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET "
             "use_recordings_for_training = excluded.use_recordings_for_training");
    upsert.bind(1, text(userId));
    upsert.bind(2, value ? 1 : 0);
    upsert.exec();
}

QString AccountStore::addFeedback(const QString& userId, const QString& category, qint64 rating,
                                  const QString& feedback, QString* createdAt) {
    // `createdAt` must not be null. It receives the same string that goes into the row, so the
    // caller can report exactly the stored time.
    const QString id = newId();
    *createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    SQLite::Statement insert(db_, "INSERT INTO feedback VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, text(id));
    insert.bind(2, text(userId));
    insert.bind(3, text(category));
    insert.bind(4, static_cast<int64_t>(rating));
    insert.bind(5, text(feedback));
    insert.bind(6, text(*createdAt));
    insert.exec();
    return id;
}

QString AccountStore::addTraining(const QString& userId, const Training& t) {
    const QString id = newId();
    SQLite::Statement insert(db_, "INSERT INTO trainings VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, text(id));
    insert.bind(2, text(userId));
    insert.bind(3, text(t.model));
    insert.bind(4, text(t.generatedText));
    // Without an edited text the column becomes NULL, which keeps "not edited" apart from "edited
    // to an empty text".
    if (t.userEditedText)
        insert.bind(5, text(*t.userEditedText));
    else
        insert.bind(5);
    insert.bind(6, text(t.transcriptRequestedAt));
    insert.bind(7, text(t.fileName));
    insert.bind(8, text(t.mimeType));
    insert.bind(9, t.bytes.constData(), static_cast<int>(t.bytes.size()));
    insert.exec();
    return id;
}
