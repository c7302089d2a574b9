/*
 * Exercises the recordings and session DAOs, the shared connection and its watched streams against
 * a real SQLite file. Qt Test calls init() and cleanup() around every test function and data row,
 * so a test starts with a new temporary directory and a database whose file appears with its first
 * statement. DAO calls return tasks, which the tests run to completion one by one, while a
 * Recorder collects what a stream delivers as the event loop turns. Some tests go around the DAOs,
 * with raw SQL on the same connection or a second SQLite handle, to build states the DAOs would
 * not produce.
 */
#include "../../support/wait_for.h"
#include "db/app/app_database.h"
#include "db/app/app_sessions_dao.h"
#include "db/app/db_utils.h"
#include "db/app/recordings_dao.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <functional>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// Everything a watched stream delivered, in order.
template <typename T> struct Recorder {
    std::vector<T> values;
    QStringList errors;
    bool done = false;
    // Declared last and therefore destroyed first, before the containers that the callbacks write
    // to.
    larko::Subscription subscription;

    // The callbacks capture this, so a Recorder has to stay at its address while it listens; a
    // copied or moved one would still fill the first object.
    explicit Recorder(const larko::Stream<T>& stream) {
        subscription = stream.listen([this](const T& v) { values.push_back(v); },
                                     [this](std::exception_ptr e) {
                                         // An exception_ptr gives no access to its message, so it
                                         // is thrown again here and caught by type. Something not
                                         // derived from std::exception would leave the callback.
                                         try {
                                             std::rethrow_exception(e);
                                         } catch (const std::exception& ex) {
                                             errors << QString::fromUtf8(ex.what());
                                         }
                                     },
                                     [this] { done = true; });
    }
};

// Reduces rows to their ids in the order given, so one comparison checks membership and sorting
// together.
QStringList ids(const std::vector<Recording>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.id.value;
    return out;
}

// Builds an insert with the required columns filled in. The id and both timestamps are left unset
// for the insert to supply, and tests that need fixed values assign them afterwards. The session
// must exist in app_sessions, or the foreign key rejects the row.
RecordingsTableCompanion entry(AppSessionId session,
                               const QString& text = QStringLiteral("hello")) {
    return RecordingsTableCompanion::insert(
        CloudRecordingId{QStringLiteral("cloud")}, session, QStringLiteral("model-a"), text,
        RecordingStatus::waiting, RecordingFileType::flac, 1500ms);
}

// Turns a task's outcome into text: the tests read an empty string as success and look for a part
// of the message otherwise.
template <typename T> QString errorOf(QCoro::Task<T> task) {
    return testing::failureOf(std::move(task));
}

} // namespace

class RecordingsDatabaseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir, so even without cleanup() the database would be destroyed before the
    // directory that holds its file.
    std::unique_ptr<AppDatabase> db;

    QString dbPath() const { return dir->filePath(QStringLiteral("test.sqlite")); }

    // Waits for the insert to finish. As the first statement of a test it also makes the
    // connection open and create the file.
    AppSession newSession() { return testing::runTask(db->appSessionsDao().insertAppSession()); }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        // A connection object alone touches no file. Tests rely on this to place their own file at
        // the path first, or to prove that no statement ran.
        db = std::make_unique<AppDatabase>(std::make_shared<DatabaseConnection>(dbPath()));
    }
    void cleanup() {
        // The database goes before the directory, because removing the directory deletes the file
        // the connection may still have open.
        db.reset();
        dir.reset();
    }

    void newFileGetsTheSchemaInOrder() {
        // The insert is there for its side effect: the file and schema must exist before the raw
        // handle below, which opens read-only by default and cannot create a file.
        newSession();
        SQLite::Database raw(dbPath().toStdString());
        QCOMPARE(raw.execAndGet("PRAGMA user_version").getInt(), 1);
        // The name filter drops SQLite's own objects, such as the sqlite_sequence table that comes
        // with AUTOINCREMENT and the automatic index behind a text primary key. In a new file,
        // rowid order in sqlite_master is the order of creation.
        SQLite::Statement objects(
            raw, "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                 "ORDER BY rowid");
        QStringList seen;
        QStringList indexSql;
        while (objects.executeStep()) {
            seen << QString::fromStdString(objects.getColumn(0).getString() + " " +
                                           objects.getColumn(1).getString());
            if (objects.getColumn(0).getString() == "index")
                indexSql << QString::fromStdString(objects.getColumn(2).getString());
        }
        QCOMPARE(seen, (QStringList{"table app_sessions", "table recordings",
                                    "index recordings_idx", "index app_sessions_idx"}));
        QCOMPARE(indexSql, (QStringList{"CREATE INDEX recordings_idx ON recordings (id)",
                                        "CREATE INDEX app_sessions_idx ON app_sessions (id)"}));

        // name, declared type, NOT NULL, primary-key position, has a default
        SQLite::Statement columns(raw, "SELECT name, type, \"notnull\", pk, dflt_value IS NOT NULL "
                                       "FROM pragma_table_info('recordings')");
        QStringList table;
        while (columns.executeStep())
            table << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(columns.getColumn(0).getText(), columns.getColumn(1).getText())
                         .arg(columns.getColumn(2).getInt())
                         .arg(columns.getColumn(3).getInt())
                         .arg(columns.getColumn(4).getInt());
        // Read "id TEXT 1 1 0" as: NOT NULL, first column of the primary key, no default.
        // edited_text is the one nullable column, and only the two timestamps have defaults, so an
        // insert may leave those three out.
        QCOMPARE(table,
                 (QStringList{"id TEXT 1 1 0", "cloud_recording_id TEXT 1 0 0",
                              "session_id INTEGER 1 0 0", "model TEXT 1 0 0",
                              "generated_text TEXT 1 0 0", "edited_text TEXT 0 0 0",
                              "status TEXT 1 0 0", "file_type TEXT 1 0 0", "duration INTEGER 1 0 0",
                              "created_at INTEGER 1 0 1", "updated_at INTEGER 1 0 1"}));
        // A rowid table beside its text key, with the key into app_sessions.
        QCOMPARE(
            raw.execAndGet(
                   "SELECT COUNT(*) FROM pragma_foreign_key_list('recordings') "
                   "WHERE \"table\" = 'app_sessions' AND \"from\" = 'session_id' AND \"to\" = 'id'")
                .getInt(),
            1);
        // The list order breaks ties by rowid, and tests below move and reuse rowids, so the table
        // has to keep one.
        QVERIFY(raw.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'recordings'")
                    .getString()
                    .find("WITHOUT ROWID") == std::string::npos);
        // AUTOINCREMENT is what stops a deleted session's id from being handed out again.
        QVERIFY(raw.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'app_sessions'")
                    .getString()
                    .find("AUTOINCREMENT") != std::string::npos);
    }

    void foreignKeysAreOnForTheConnection() {
        // foreign_keys is a setting of the connection and is not stored in the file, so it must be
        // asked through the database's own connection; a second handle would answer for itself.
        const int on = testing::runTask(db->connection().read<int>(
            [](SQLite::Database& d) { return d.execAndGet("PRAGMA foreign_keys").getInt(); }));
        QCOMPARE(on, 1);
        // No session 4242 exists, which shows that the setting takes effect and that SQLite's
        // message reaches the caller.
        const QString error =
            errorOf(db->recordingsDao().insertRecording(entry(AppSessionId{4242})));
        QVERIFY2(error.contains("FOREIGN KEY constraint failed"), qPrintable(error));
    }

    void otherSchemaVersionFailsEveryStatementAndLeavesTheFile() {
        db.reset();
        {
            // Nothing has run on the database from init(), so the file does not exist yet and
            // needs OPEN_CREATE. The block closes this handle before the bytes are read.
            SQLite::Database raw(dbPath().toStdString(),
                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            raw.exec("CREATE TABLE newer (x); PRAGMA user_version = 2;");
        }
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        db = std::make_unique<AppDatabase>(std::make_shared<DatabaseConnection>(dbPath()));
        // Two attempts, because the refusal has to hold for later statements too and not just for
        // the one that opens the file.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QString error = errorOf(db->recordingsDao().getRecording(RecordingId{"x"}));
            QVERIFY2(error.contains("schema version 2"), qPrintable(error));
        }
        QVERIFY(!errorOf(db->appSessionsDao().insertAppSession()).isEmpty());
        // Closed before the second read, so that anything written while closing would show up in
        // the comparison.
        db.reset();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void insertFillsDefaultsAndReturnsTheStoredRow() {
        const auto session = newSession();
        // Whole seconds, to match the stored precision. With milliseconds, a row written at 10.4 s
        // and stored as 10 s would seem older than a start taken at 10.2 s.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Recording stored =
            testing::runTask(db->recordingsDao().insertRecording(entry(session.id)));
        // The shape of a random (version 4) UUID in lower case: the third group starts with 4 and
        // the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression(
                    "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(stored.id.value)
                    .hasMatch());
        QCOMPARE(stored.sessionId, session.id);
        QCOMPARE(stored.status, RecordingStatus::waiting);
        QCOMPARE(stored.editedText, std::nullopt);
        QVERIFY(stored.createdAt.toSecsSinceEpoch() >= before);
        QCOMPARE(stored.createdAt, stored.updatedAt);
        // Reading the row back shows that the insert returned what the table holds, defaults
        // included, and not an echo of its input.
        QCOMPARE(testing::runTask(db->recordingsDao().getRecording(stored.id)),
                 std::optional(stored));
    }

    void missingRequiredColumnFailsBeforeAnySql_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("model") << 0;
        QTest::newRow("generatedText") << 1;
        QTest::newRow("sessionId") << 2;
    }
    void missingRequiredColumnFailsBeforeAnySql() {
        QFETCH(int, column);
        // Session 1 does not exist, but that cannot matter here: the check for missing columns
        // must fail before the foreign key is ever consulted.
        auto e = entry(AppSessionId{1});
        if (column == 0)
            e.model.reset();
        else if (column == 1)
            e.generatedText.reset();
        else
            e.sessionId.reset();
        const QString error = errorOf(db->recordingsDao().insertRecording(e));
        QVERIFY2(error.startsWith("Cannot insert a recording without"), qPrintable(error));
        // The connection opens on its first statement: none ran, so there is no file.
        QVERIFY(!QFile::exists(dbPath()));
    }

    void encodingsTruncate() {
        const auto session = newSession();
        auto e = entry(session.id);
        // Stored in whole milliseconds: 1,234,567 µs becomes 1234 ms and reads back as 1,234,000
        // µs. Rounding would give 1235 ms.
        e.duration = 1'234'567us;
        // Stored in whole seconds: the trailing 999 ms are dropped. Rounding would move the time
        // on to 1,700,000,001 s.
        e.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999);
        const Recording stored = testing::runTask(db->recordingsDao().insertRecording(e));
        QCOMPARE(stored.duration, std::chrono::microseconds(1'234'000));
        QCOMPARE(stored.createdAt.toMSecsSinceEpoch(), 1'700'000'000'000);
    }

    void updateWritesOnlyPresentColumnsAndAlwaysUpdatedAt() {
        const auto session = newSession();
        auto e = entry(session.id);
        // Timestamps far in the past, so an update that failed to set updatedAt could not pass for
        // a current one.
        e.createdAt = QDateTime::fromSecsSinceEpoch(1000);
        e.updatedAt = QDateTime::fromSecsSinceEpoch(1000);
        const Recording original = testing::runTask(db->recordingsDao().insertRecording(e));

        RecordingsTableCompanion change;
        change.id = original.id;
        // A present value that holds an empty text. It differs from an unset field, which leaves
        // the column alone, and from NULL, which means there is no edit.
        change.editedText = std::optional<QString>(QString());
        change.updatedAt = QDateTime::fromSecsSinceEpoch(5); // replaced by now
        QCOMPARE(testing::runTask(db->recordingsDao().updateRecording(change)), 1);

        const Recording updated = *testing::runTask(db->recordingsDao().getRecording(original.id));
        QCOMPARE(updated.editedText, std::optional<QString>(QString()));
        // An empty edit is shown as empty, not as the generated text.
        QCOMPARE(updated.displayText(), QString());
        // Allows five seconds for a slow run. Both the inserted 1000 and the passed 5 lie far
        // outside that.
        QVERIFY(updated.updatedAt.toSecsSinceEpoch() >= QDateTime::currentSecsSinceEpoch() - 5);
        // Starts from the original row and changes just the two columns meant to change, so a
        // write to another column fails the comparison. updatedAt is taken from the result because
        // it was checked above.
        Recording expected = original;
        expected.editedText = QString();
        expected.updatedAt = updated.updatedAt;
        QCOMPARE(updated, expected);
    }

    // An id that matches no row is an ordinary outcome: an empty optional or a count of 0. An
    // update with no id at all is a caller's mistake and fails.
    void unknownIdChangesNothing() {
        auto& dao = db->recordingsDao();
        RecordingsTableCompanion byId;
        byId.id = RecordingId{QStringLiteral("missing")};
        byId.model = QStringLiteral("m");
        QCOMPARE(testing::runTask(dao.getRecording(*byId.id)), std::nullopt);
        QCOMPARE(testing::runTask(dao.updateRecording(byId)), 0);
        QCOMPARE(testing::runTask(dao.deleteRecording(byId)), 0);
        QVERIFY(
            errorOf(dao.updateRecording(RecordingsTableCompanion{})).contains("without its id"));
    }

    void unknownStoredNameFailsTheRead_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status") << "status"
                                << "unknown status \"archived\"";
        QTest::newRow("file type") << "file_type"
                                   << "unknown file_type \"archived\"";
    }
    void unknownStoredNameFailsTheRead() {
        QFETCH(QString, column);
        QFETCH(QString, expected);
        const auto session = newSession();
        const Recording r =
            testing::runTask(db->recordingsDao().insertRecording(entry(session.id)));
        Recorder<std::vector<Recording>> watched(db->recordingsDao().streamRecordings());
        // The first result must arrive before the row is altered, so that the error checked later
        // comes from a repeated run of a stream already being watched.
        QTRY_COMPARE(watched.values.size(), std::size_t(1));

        // Naming "recordings" as the written table is what makes the streams on it run again. The
        // DAO takes a typed status, so a name unknown to the enum has to be written as SQL.
        testing::runTask(
            db->connection().write<void>({"recordings"}, [column](SQLite::Database& d) {
                d.exec("UPDATE recordings SET " + column.toStdString() + " = 'archived'");
            }));
        QVERIFY(errorOf(db->recordingsDao().getRecording(r.id)).contains(expected));
        QTRY_COMPARE(watched.errors.size(), qsizetype(1));
        QVERIFY(watched.errors.first().contains(expected));
    }

    void watchedListFollowsCommittedWritesOnly() {
        auto& dao = db->recordingsDao();
        Recorder<std::vector<Recording>> all(dao.streamRecordings());
        // Waits for the empty first run; otherwise it could fall after the insert and the counts
        // below would shift.
        QTRY_COMPARE(all.values.size(), std::size_t(1));
        QVERIFY(all.values[0].empty());

        const auto session = newSession();
        // Rolled back by SQLite: no notification.
        QVERIFY(!errorOf(dao.insertRecording(entry(AppSessionId{999}))).isEmpty());
        const Recording first = testing::runTask(dao.insertRecording(entry(session.id)));
        // Neither the session insert nor the failed insert may have emitted: one more empty list
        // would sit at index 1, where the new row is expected.
        QTRY_COMPARE(all.values.size(), std::size_t(2));
        QCOMPARE(all.values[1], std::vector<Recording>{first});

        testing::runTask(dao.deleteAllRecordings());
        QTRY_COMPARE(all.values.size(), std::size_t(3));
        QVERIFY(all.values[2].empty());
        QVERIFY(all.errors.isEmpty());
    }

    void watchedListIsOrderedAndFilteredBySession() {
        auto& dao = db->recordingsDao();
        const auto s1 = newSession();
        const auto s2 = newSession();
        // Inserts a row with a chosen id and creation time, the two things the order checks depend
        // on.
        auto at = [&](AppSessionId s, qint64 secs, const char* id) {
            auto e = entry(s);
            e.id = RecordingId{QString::fromLatin1(id)};
            e.createdAt = QDateTime::fromSecsSinceEpoch(secs);
            return testing::runTask(dao.insertRecording(e));
        };
        // Inserted newest first, so the expected order a, b, c cannot come from insertion order.
        // The row of the other session lies between the two of s1, which makes the filter visible.
        at(s1.id, 300, "c");
        at(s2.id, 200, "b");
        at(s1.id, 100, "a");
        Recorder<std::vector<Recording>> all(dao.streamRecordings());
        Recorder<std::vector<Recording>> first(dao.streamRecordings(s1.id));
        QTRY_COMPARE(all.values.size(), std::size_t(1));
        QTRY_COMPARE(first.values.size(), std::size_t(1));
        QCOMPARE(ids(all.values[0]), (QStringList{"a", "b", "c"}));
        QCOMPARE(ids(first.values[0]), (QStringList{"a", "c"}));
    }

    // The watched list reads again only the rows that writes touched and takes the others over
    // from its previous run: after every kind of write, the session-filtered list as well, it
    // must still equal a fresh read of the table.
    void watchedListEqualsAFreshReadAfterEveryWrite() {
        auto& dao = db->recordingsDao();
        const auto session = newSession();
        const auto otherSession = newSession();
        Recorder<std::vector<Recording>> watched(dao.streamRecordings());
        Recorder<std::vector<Recording>> ofSession(dao.streamRecordings(session.id));
        QTRY_COMPARE(watched.values.size(), std::size_t(1));
        QTRY_COMPARE(ofSession.values.size(), std::size_t(1));
        // The reference to compare with: it reads the whole table in one query and so takes
        // nothing over from an earlier run. It has to use the same order as the watched list.
        auto freshRead = [&] {
            return testing::runTask(
                db->connection().read<std::vector<Recording>>([](SQLite::Database& d) {
                    SQLite::Statement query(d, std::string("SELECT ") + recordingColumns +
                                                   " FROM recordings ORDER BY created_at, rowid");
                    std::vector<Recording> rows;
                    while (query.executeStep())
                        rows.push_back(readRecording(query));
                    return rows;
                }));
        };
        // Filters after reading, so the reference does not depend on the session condition in the
        // watched query.
        auto freshReadOfSession = [&] {
            auto rows = freshRead();
            std::erase_if(rows, [&](const Recording& r) { return r.sessionId != session.id; });
            return rows;
        };
        // Runs SQL as a write to recordings, so watchers are told, but past the DAO: updated_at
        // and the other columns keep their values unless the statement sets them.
        auto sql = [&](std::string statement) {
            testing::runTask(db->connection().write<void>(
                {"recordings"}, [statement](SQLite::Database& d) { d.exec(statement); }));
        };
        auto at = [&](qint64 secs, const char* id) {
            auto e = entry(session.id, QString::fromLatin1(id));
            e.id = RecordingId{QString::fromLatin1(id)};
            e.createdAt = QDateTime::fromSecsSinceEpoch(secs);
            testing::runTask(dao.insertRecording(e));
        };
        // Each entry works on the rows its predecessors left, so the order matters. Each must also
        // cause exactly one emission on both streams, since the loop below counts them.
        const std::vector<std::function<void()>> writes{
            [&] { at(500, "e"); },
            [&] { at(300, "c"); },  // older than the row before it
            [&] { at(300, "c2"); }, // same second: after c, the order of insertion
            [&] {
                RecordingsTableCompanion edit;
                edit.id = RecordingId{"c"};
                edit.editedText = std::optional<QString>(QString());
                testing::runTask(dao.updateRecording(edit));
            },
            [&] { sql("UPDATE recordings SET generated_text = 'über' WHERE id = 'e'"); },
            [&] { sql("UPDATE recordings SET duration = 7 WHERE id = 'c2'"); },
            // The last rowid is given again to the next insert: other values, same rowid.
            [&] { sql("DELETE FROM recordings WHERE id = 'c2'"); },
            [&] { at(100, "a"); },
            [&] { sql("UPDATE recordings SET created_at = 900 WHERE id = 'a'"); },
            [&] { sql("UPDATE recordings SET edited_text = NULL WHERE id = 'c'"); },
            // Moved to another session and back: leaves and rejoins the filtered list.
            [&] {
                // The target session has to exist because of the foreign key, which is why a
                // second one was made at the start.
                sql("UPDATE recordings SET session_id = " + std::to_string(otherSession.id.value) +
                    " WHERE id = 'e'");
            },
            [&] {
                sql("UPDATE recordings SET session_id = " + std::to_string(session.id.value) +
                    " WHERE id = 'e'");
            },
            // A new rowid for an existing row: the old one is gone, the new one is read.
            [&] {
                sql("UPDATE recordings SET rowid = 1000, generated_text = 'neu' WHERE id = 'a'");
            },
            // REPLACE deletes the conflicting row without the update hook hearing of the delete.
            [&] {
                // The SELECT hands over the rowid and id of c, so the new row conflicts with the
                // old one and takes its rowid with other contents. A list that trusted the rowid
                // alone would keep the old text.
                sql("INSERT OR REPLACE INTO recordings (rowid, id, cloud_recording_id, session_id, "
                    "model, generated_text, status, file_type, duration, created_at) SELECT rowid, "
                    "id, 'ersetzt', session_id, model, 'ersetzt', status, file_type, duration, "
                    "created_at FROM recordings WHERE id = 'c'");
            },
            // Rolled back after it changed a row: nothing to show, the next write still is.
            [&] {
                QVERIFY(!testing::failureOf(
                             db->connection().write<void>(
                                 {"recordings"},
                                 [](SQLite::Database& d) {
                                     // Touches every row before the throw undoes it. If rows noted
                                     // during this write were handled as committed, 'verworfen' or
                                     // a wrong row could surface in the list.
                                     d.exec("UPDATE recordings SET generated_text = 'verworfen'");
                                     throw std::runtime_error("given up");
                                 }))
                             .isEmpty());
                // The rolled-back write emits nothing, so this one supplies the single emission
                // the loop waits for.
                sql("UPDATE recordings SET duration = 8 WHERE id = 'e'");
            },
        };
        for (std::size_t i = 0; i < writes.size(); ++i) {
            writes[i]();
            // One value from the first run plus one for each write so far: after writes[0] there
            // are 2. Waiting for the exact count also catches a write that emits twice.
            QTRY_COMPARE(watched.values.size(), i + 2);
            QTRY_COMPARE(ofSession.values.size(), i + 2);
            // Ids come first because a mismatch prints readably; the full comparison after it
            // reports the index of the write.
            QCOMPARE(ids(watched.values.back()), ids(freshRead()));
            QVERIFY2(watched.values.back() == freshRead(), qPrintable(QString::number(i)));
            QVERIFY2(ofSession.values.back() == freshReadOfSession(),
                     qPrintable(QString::number(i)));
        }
        // c was created at 300 and e at 500, while a was moved from 100 to 900; c2 is gone.
        QCOMPARE(ids(watched.values.back()), (QStringList{"c", "e", "a"}));
        QCOMPARE(watched.values.back()[0].generatedText, QStringLiteral("ersetzt"));
        QCOMPARE(watched.values.back()[2].generatedText, QStringLiteral("neu"));
        QCOMPARE(watched.values.back()[1].duration, 8ms);

        // Emptied at once (no row is named to the update hook), then a row at rowid 1 again.
        std::size_t runs = watched.values.size();
        sql("DELETE FROM recordings");
        ++runs;
        QTRY_COMPARE(watched.values.size(), runs);
        QVERIFY(watched.values.back().empty());
        at(100, "a");
        ++runs;
        QTRY_COMPARE(watched.values.size(), runs);
        QVERIFY(watched.values.back() == freshRead());

        // More rows written by one write than the connection keeps a record of: all read again.
        const int many = int(DatabaseConnection::keptRowWrites) + 10;
        // The recursive query counts from 1 to many. The number goes into the id and the duration,
        // so rows that were mixed up would compare as different.
        sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(many) +
            ") INSERT INTO recordings (id, cloud_recording_id, session_id, model, generated_text, "
            "status, file_type, duration) SELECT 'bulk-' || i, 'c', " +
            std::to_string(session.id.value) + ", 'm', 'viele', 'waiting', 'flac', i FROM n");
        ++runs;
        QTRY_COMPARE(watched.values.size(), runs);
        sql("UPDATE recordings SET generated_text = 'alle geändert'");
        ++runs;
        QTRY_COMPARE(watched.values.size(), runs);
        // The bulk rows plus a, which the single update changed along with them.
        QCOMPARE(watched.values.back().size(), std::size_t(many + 1));
        QVERIFY(watched.values.back() == freshRead());
        QTRY_COMPARE(ofSession.values.size(), runs);
        QVERIFY(ofSession.values.back() == freshReadOfSession());
        sql("DELETE FROM recordings WHERE id LIKE 'bulk-%'");
        ++runs;
        QTRY_COMPARE(watched.values.size(), runs);
        // The mass delete overflows the record as well, this time with rows that must vanish while
        // a stays with its latest text.
        QCOMPARE(ids(watched.values.back()), QStringList{"a"});
        QCOMPARE(watched.values.back()[0].generatedText, QStringLiteral("alle geändert"));

        // A row that cannot be read fails the run; once repaired, the list is whole again.
        sql("UPDATE recordings SET status = 'archived' WHERE id = 'a'");
        QTRY_COMPARE(watched.errors.size(), qsizetype(1));
        sql("UPDATE recordings SET status = 'submitted' WHERE id = 'a'");
        // The failed run added an error and no value, so the count grows by one only now. The
        // stream has to outlive its error for this value to arrive.
        QTRY_COMPARE(watched.values.size(), runs + 1);
        QVERIFY(watched.values.back() == freshRead());
        QCOMPARE(watched.values.back()[0].status, RecordingStatus::submitted);
    }

    // Statements are kept prepared on the connection; closing it still closes the file.
    void closeReleasesTheFileDespiteKeptStatements() {
        auto& dao = db->recordingsDao();
        const auto session = newSession();
        const Recording r = testing::runTask(dao.insertRecording(entry(session.id)));
        Recorder<std::vector<Recording>> list(dao.streamRecordings());
        Recorder<std::optional<Recording>> row(dao.streamRecording(r.id));
        // Both streams must have run before the close, so that their statements are already
        // prepared and kept.
        QTRY_VERIFY(!list.values.empty() && !row.values.empty());
        QVERIFY(testing::runTask(dao.getRecording(r.id)));
        // On Linux, /proc/self/fd holds a link for each open descriptor of the process, and its
        // target is the path of the open file.
        auto openFiles = [] {
            QStringList targets;
            for (const auto& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList())
                targets << fd.symLinkTarget();
            return targets;
        };
        // The canonical path is needed because the link targets have symbolic links resolved.
        // Finding the file now gives its absence after the close a meaning.
        QVERIFY(openFiles().contains(QFileInfo(dbPath()).canonicalFilePath()));
        db->connection().close();
        QVERIFY(!openFiles().contains(QFileInfo(dbPath()).canonicalFilePath()));
    }

    // A kept statement still running when the same statement is asked for again: the second
    // holder gets one of its own, and neither disturbs the other.
    void keptStatementInUseIsNotSharedWithASecondHolder() {
        const auto session = newSession();
        for (int i = 0; i < 3; ++i)
            testing::runTask(db->recordingsDao().insertRecording(entry(session.id)));
        const auto counts =
            testing::runTask(db->connection().read<std::pair<int, int>>([](SQLite::Database& d) {
                const std::string sql = "SELECT id FROM recordings";
                int outer = 0, inner = 0;
                const auto first = DatabaseConnection::keptStatement(d, sql);
                while (sqlite3_step(first.get()) == SQLITE_ROW) {
                    ++outer;
                    // Asked for while first is in the middle of its rows. Were it the same
                    // statement, the inner loop would use up the rows the outer one still needs.
                    // It is given back at the end of each pass.
                    const auto second = DatabaseConnection::keptStatement(d, sql);
                    while (sqlite3_step(second.get()) == SQLITE_ROW)
                        ++inner;
                }
                return std::pair{outer, inner};
            }));
        // Three rows: the outer loop sees 3, and the inner loop reads all 3 on each pass, 3 × 3 =
        // 9.
        QCOMPARE(counts, (std::pair{3, 9}));
    }

    void watchedRowEmitsNothingAfterDeletion() {
        auto& dao = db->recordingsDao();
        const auto session = newSession();
        const Recording r = testing::runTask(dao.insertRecording(entry(session.id)));
        Recorder<std::optional<Recording>> row(dao.streamRecording(r.id));
        QTRY_COMPARE(row.values.size(), std::size_t(1));
        QCOMPARE(row.values[0], std::optional(r));

        RecordingsTableCompanion byId;
        byId.id = r.id;
        QCOMPARE(testing::runTask(dao.deleteRecording(byId)), 1);
        // A deletion reaches the watcher as one more value, an empty optional.
        QTRY_COMPARE(row.values.size(), std::size_t(2));
        QCOMPARE(row.values[1], std::nullopt);
    }

    void laterListenerGetsTheLatestResultAtOnce() {
        // One stream object for both listeners; calling streamRecordings() twice would not test
        // what the second is given.
        auto stream = db->recordingsDao().streamRecordings();
        Recorder<std::vector<Recording>> first(stream);
        QTRY_COMPARE(first.values.size(), std::size_t(1));
        Recorder<std::vector<Recording>> second(stream);
        // Compared without waiting: no event loop runs in between, so the value must be delivered
        // during listen() itself.
        QCOMPARE(second.values.size(), std::size_t(1));
    }

    void cancelledWatchStopsAndCloseEndsStreams() {
        auto& dao = db->recordingsDao();
        const auto session = newSession();
        Recorder<std::vector<Recording>> cancelled(dao.streamRecordings());
        Recorder<std::vector<Recording>> open(dao.streamRecordings());
        QTRY_COMPARE(cancelled.values.size(), std::size_t(1));
        QTRY_COMPARE(open.values.size(), std::size_t(1));
        // Cancelled before the insert is issued, so its count must stay at 1 although a write
        // follows.
        cancelled.subscription.cancel();

        // Issued before closing: still runs and completes its caller.
        auto pending = dao.insertRecording(entry(session.id));
        // The task has been started but not awaited; closing has to let it finish instead of
        // dropping it.
        db->connection().close();
        QCOMPARE(testing::runTask(std::move(pending)).sessionId, session.id);
        QVERIFY(open.done);
        // A cancelled listener is not told of the end either, unlike the open one.
        QVERIFY(!cancelled.done);
        QCOMPARE(cancelled.values.size(), std::size_t(1));
        // After the close a statement fails with a message and does not open the file again.
        const QString error = errorOf(dao.getRecording(RecordingId{"x"}));
        QVERIFY2(error.contains("is closed"), qPrintable(error));
    }

    void appSessionIdsGrowAndAreNeverReused() {
        const auto a = newSession();
        const auto b = newSession();
        QVERIFY(b.id.value > a.id.value);
        // With an empty table, plain rowids would start at 1 again. If a and b were 1 and 2, the
        // next session has to be 3 or higher. No recording refers to them, so the foreign key
        // permits the delete.
        testing::runTask(db->connection().write<void>(
            {"app_sessions"}, [](SQLite::Database& d) { d.exec("DELETE FROM app_sessions"); }));
        QVERIFY(newSession().id.value > b.id.value);
    }

    void openDatabaseUsesTheDocumentsFolderAndTemporaryFolder() {
        // The one test that leaves the temporary directory: the name given becomes a file with the
        // suffix .sqlite in the user's documents folder.
        auto connection = DbUtils::openDatabase(QStringLiteral("app_db_test"));
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(connection->path(), QDir(documents).filePath("app_db_test.sqlite"));
        AppDatabase opened(connection);
        // The path alone proves little; the insert makes the connection open and create the file
        // there.
        testing::runTask(opened.appSessionsDao().insertAppSession());
        QVERIFY(QFile::exists(connection->path()));
        QVERIFY(QDir(DbUtils::sqliteTemporaryDirectory()).exists());
        // sqlite3_temp_directory is a global of the SQLite library, so it applies to the whole
        // process and not just to this connection.
        QCOMPARE(QString::fromUtf8(sqlite3_temp_directory),
                 QDir::toNativeSeparators(DbUtils::sqliteTemporaryDirectory()));
    }
};

// Provides a QCoreApplication, whose event loop the tasks and streams need, without requiring a
// display. The moc file is included because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(RecordingsDatabaseTest)
#include "tst_recordings_database.moc"
