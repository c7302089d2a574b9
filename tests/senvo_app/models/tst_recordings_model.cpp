/*
 * Tests RecordingsModel against a real SQLite file, from the write through the query stream to the
 * row signals. Writes go through the DAO or a raw transaction, the open stream delivers the new
 * result later, and the model turns the difference into row signals. Tests therefore wait with
 * QTRY_COMPARE after a database write, but check at once after a push to the subject of pending
 * dictations. Spies are attached only once the first rows are in, so that the initial load is not
 * counted. Each test function, and each of its data rows, gets its own database and session.
 */
#include "models/recordings_model.h"

#include "../../support/wait_for.h"
#include "db/app/app_database.h"
#include "db/app/app_sessions_dao.h"
#include "db/app/recordings_dao.h"
#include "larko_utils/async/uncaught_errors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// Doubles as the index of the next appended row: with rows 0 to 9999 present, a new one lands at
// 10000.
constexpr int manyRows = 10'000;

// Sets neither id nor creation time; tests that depend on them assign both to the result before
// inserting it.
RecordingsTableCompanion entry(AppSessionId session, const QString& text) {
    return RecordingsTableCompanion::insert(
        CloudRecordingId{QStringLiteral("cloud")}, session, QStringLiteral("general"), text,
        RecordingStatus::waiting, RecordingFileType::flac, 4200ms);
}

// The id picks the row. An update adds the fields to change on top, while a deletion uses the
// companion as it is.
RecordingsTableCompanion byId(const RecordingId& id) {
    RecordingsTableCompanion change;
    change.id = id;
    return change;
}

} // namespace

class RecordingsModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after the directory it lives in, so that even plain destruction would close the
    // database first.
    std::unique_ptr<AppDatabase> db;
    // Recordings refer to a session, so init() inserts this one before any test writes a row.
    AppSession session;

    RecordingsDao& dao() { return db->recordingsDao(); }

    // Written in one transaction, the way a long session's history would stand.
    void fill(int rows) {
        // The write names the table it touches, which is how open streams of that table learn that
        // they must query again. Raw SQL with one prepared statement in a single transaction keeps
        // ten thousand inserts quick.
        testing::runTask(db->connection().write<int>(
            {QStringLiteral("recordings")}, [this, rows](SQLite::Database& raw) {
                SQLite::Statement insert(
                    raw, "INSERT INTO recordings (id, cloud_recording_id, session_id, model, "
                         "generated_text, status, file_type, duration) "
                         "VALUES (?, ?, ?, 'general', 'Befund unauffällig.', 'waiting', 'flac', "
                         "4200)");
                for (int i = 0; i < rows; ++i) {
                    // The same generated value serves as id and cloud id, which is enough to keep
                    // both distinct between rows.
                    const std::string id = RecordingId::generate().value.toStdString();
                    insert.bind(1, id);
                    insert.bind(2, id);
                    insert.bind(3, static_cast<int64_t>(session.id.value));
                    insert.exec();
                    // SQLite needs a finished statement reset before it can be bound and run
                    // again; the next round then overwrites all three bindings.
                    insert.reset();
                }
                return rows;
            }));
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        db = std::make_unique<AppDatabase>(
            std::make_shared<DatabaseConnection>(dir->filePath(QStringLiteral("test.sqlite"))));
        // The insert returns the stored session, whose id the rows written by the tests refer to.
        session = testing::runTask(db->appSessionsDao().insertAppSession());
    }
    void cleanup() {
        // The database must let go of its file before the directory holding it is deleted.
        db.reset();
        dir.reset();
    }

    // With a long history shown, each write is one row signal, never a reset.
    void eachWriteIsOneRowSignalAmongManyRows() {
        // Filled before the model exists, so the whole history arrives as the stream's first
        // result and not as separate writes.
        fill(manyRows);
        RecordingsModel model(dao().streamRecordings());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Waits for the initial load; spies attached any earlier would count its signals too.
        QTRY_COMPARE(model.count(), manyRows);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

        // A new dictation: one row at the bottom.
        const Recording added =
            testing::runTask(dao().insertRecording(entry(session.id, QStringLiteral("neu"))));
        QTRY_COMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row; both being 10000 means
        // a single row at the end.
        QCOMPARE(inserted.at(0).at(1).toInt(), manyRows);
        QCOMPARE(inserted.at(0).at(2).toInt(), manyRows);
        // A row may hold something other than a Recording, in which case std::get throws and the
        // test fails.
        QCOMPARE(std::get<Recording>(model.at(manyRows)), added);
        QCOMPARE(model.indexOfId(added.id.value), manyRows);

        // An edit of one older row: one data change of that row, in the text roles.
        const Recording older = std::get<Recording>(model.at(1234));
        auto edit = byId(older.id);
        edit.editedText = std::optional<QString>(QStringLiteral("korrigiert"));
        // The DAO returns the number of rows written, so 1 proves that the id was found before the
        // model is checked.
        QCOMPARE(testing::runTask(dao().updateRecording(edit)), 1);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1234);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1234);
        // Argument 2 lists the changed roles. The display text follows the edit, so both text
        // roles must be named; naming the status as well would make views refresh more than they
        // need to.
        const auto roles = changed.at(0).at(2).value<QList<int>>();
        QVERIFY(roles.contains(RecordingsModel::EditedTextRole));
        QVERIFY(roles.contains(RecordingsModel::DisplayTextRole));
        QVERIFY(!roles.contains(RecordingsModel::StatusRole));
        QCOMPARE(model.get(1234).value(QStringLiteral("displayText")), QVariant("korrigiert"));

        // A deletion: one row removed.
        QCOMPARE(testing::runTask(dao().deleteRecording(byId(older.id))), 1);
        // The removal is matched by id: row 1234 goes, and the rows after it move up without
        // signals of their own.
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 1234);
        QCOMPARE(removed.at(0).at(2).toInt(), 1234);
        // An id that has no row gives -1.
        QCOMPARE(model.indexOfId(older.id.value), -1);

        // None of the three writes may cause a second kind of signal, so the earlier counts must
        // still stand. One row added and one removed leave the count at 10000.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(model.count(), manyRows);
    }

    void rolesShowWhatTheTilesShow_data() {
        QTest::addColumn<std::optional<QString>>("editedText");
        QTest::addColumn<QVariant>("expectedEdit");
        QTest::addColumn<QString>("displayText");
        // "No edit" is expected as a variant holding nullptr, which counts as null and reaches QML
        // as null.
        QTest::newRow("no edit") << std::optional<QString>() << QVariant::fromValue(nullptr)
                                 << "erkannt";
        QTest::newRow("edited") << std::optional<QString>(QStringLiteral("bearbeitet"))
                                << QVariant("bearbeitet") << "bearbeitet";
        // An edit that clears the text is still an edit: the tile shows nothing instead of falling
        // back to "erkannt".
        QTest::newRow("empty edit")
            << std::optional<QString>(QString()) << QVariant(QString()) << "";
    }
    void rolesShowWhatTheTilesShow() {
        QFETCH(std::optional<QString>, editedText);
        QFETCH(QVariant, expectedEdit);
        QFETCH(QString, displayText);
        auto e = RecordingsTableCompanion::insert(
            CloudRecordingId{QStringLiteral("cloud")}, session.id, QStringLiteral("medical"),
            QStringLiteral("erkannt"), RecordingStatus::submitted, RecordingFileType::aacLc,
            1'234'567us, RecordingId{QStringLiteral("r1")}, editedText);
        // Set by hand so the createdAt role can be compared with an exact time.
        e.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        // The returned recording is kept for its updatedAt, a value the test does not choose
        // itself.
        const Recording stored = testing::runTask(dao().insertRecording(e));

        RecordingsModel model(dao().streamRecordings());
        QTRY_COMPARE(model.count(), 1);
        const QVariantMap row = model.get(0);
        QCOMPARE(row.value("recordingId"), QVariant("r1"));
        QCOMPARE(row.value("displayText"), QVariant(displayText));
        QCOMPARE(row.value("generatedText"), QVariant("erkannt"));
        QCOMPARE(row.value("editedText"), expectedEdit);
        // In Qt 6 a variant holding an empty QString is not null, so this tells the empty edit
        // apart from no edit.
        QCOMPARE(row.value("editedText").isNull(), !editedText.has_value());
        QCOMPARE(row.value("status").toInt(), static_cast<int>(RecordingsModel::Status::submitted));
        QCOMPARE(row.value("modelName"), QVariant("medical"));
        // Stored as 1,234,567 microseconds; the role gives whole milliseconds and drops the rest,
        // hence 1234.
        QCOMPARE(row.value("durationMs"), QVariant(qint64(1234)));
        QCOMPARE(row.value("createdAt"), QVariant(QDateTime::fromSecsSinceEpoch(1'700'000'000)));
        QCOMPARE(row.value("updatedAt"), QVariant(stored.updatedAt));
        QCOMPARE(row.value("fileType"), QVariant("aacLc"));
        // The extension is not always the name of the file type: aacLc is saved as m4a.
        QCOMPARE(row.value("extension"), QVariant("m4a"));
        // get() must return one entry for every role, so a role added to roleNames() has to show
        // up here too.
        QCOMPARE(row.size(), model.roleNames().size());
    }

    // By creation time whatever the order of the inserts: the newest last in the query's order,
    // first (row 0, the bottom of the history lists) in the reversed one, where a new dictation
    // is one insertion at row 0.
    void rowsFollowTheCreationTime_data() {
        QTest::addColumn<RecordingsModel::Order>("order");
        QTest::addColumn<QStringList>("ids");
        // The row where "newest" must be inserted: 2 at the end of the query order, 0 at the top
        // of the reversed one.
        QTest::addColumn<int>("newRow");
        QTest::newRow("query order")
            << RecordingsModel::Order::queryOrder << QStringList{"oldest", "middle", "newest"} << 2;
        QTest::newRow("newest first") << RecordingsModel::Order::newestFirst
                                      << QStringList{"newest", "middle", "oldest"} << 0;
    }
    void rowsFollowTheCreationTime() {
        QFETCH(RecordingsModel::Order, order);
        QFETCH(QStringList, ids);
        QFETCH(int, newRow);
        // Inserts a recording with a chosen id and creation time and waits until it is written;
        // the id doubles as its text.
        auto at = [&](const char* id, qint64 secs) {
            auto e = entry(session.id, QString::fromLatin1(id));
            e.id = RecordingId{QString::fromLatin1(id)};
            e.createdAt = QDateTime::fromSecsSinceEpoch(secs);
            testing::runTask(dao().insertRecording(e));
        };
        // Inserted before "oldest" on purpose, so that the order of the inserts differs from that
        // of the creation times.
        at("middle", 200);
        at("oldest", 100);
        RecordingsModel model(dao().streamRecordings(), order);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(model.count(), 2);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        at("newest", 300);
        QTRY_COMPARE(model.count(), 3);
        QStringList seen;
        for (int row = 0; row < model.count(); ++row)
            seen << model.idAt(row).value;
        QCOMPARE(seen, ids);
        // Exactly one insertion and no removal: the reversed order must not be reached by
        // rebuilding the list or moving rows.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), newRow);
        QCOMPARE(inserted.at(0).at(2).toInt(), newRow);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model.indexOfId(QStringLiteral("newest")), newRow);
    }

    // The outbox's dictations not stored yet stand among the stored rows by recording time,
    // skipped while their own flow shows them and once their row is stored; the stored row then
    // takes the pending one's place as a change of that row, never as a second one.
    void pendingDictationsStandAmongTheRowsOnce() {
        // Here too the text equals the id, which later shows that the pending row took over the
        // stored text.
        auto at = [&](const char* id, qint64 secs) {
            auto e = entry(session.id, QString::fromLatin1(id));
            e.id = RecordingId{QString::fromLatin1(id)};
            e.createdAt = QDateTime::fromSecsSinceEpoch(secs);
            testing::runTask(dao().insertRecording(e));
        };
        // A dictation still in its own flow is passed with true and must stay hidden. The time is
        // in UTC while at() uses local time, but both name the same instant and so sort together.
        const auto pendingAt = [](const char* id, qint64 secs, bool inOwnFlow = false) {
            PendingDictation p;
            p.id = RecordingId{QString::fromLatin1(id)};
            p.recordedAt = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
            p.inOwnFlow = inOwnFlow;
            return p;
        };
        at("stored100", 100);
        at("stored300", 300);
        larko::DataSubject<QList<PendingDictation>> pending{{}};
        RecordingsModel model(dao().streamRecordings(), pending.stream(),
                              RecordingsModel::Order::newestFirst);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(model.count(), 2);
        // Reads the ids from top to bottom, so one comparison checks content, order and the
        // absence of duplicates.
        const auto ids = [&] {
            QStringList seen;
            for (int row = 0; row < model.count(); ++row)
                seen << model.idAt(row).value;
            return seen;
        };
        pending.add({pendingAt("pending50", 50), pendingAt("pending200", 200),
                     pendingAt("ownFlow400", 400, true), pendingAt("pending500", 500)});
        // Both sources are merged by time, newest first: 500, 300, 200, 100, 50. ownFlow400 is
        // left out while its own flow shows it.
        QCOMPARE(ids(),
                 (QStringList{"pending500", "stored300", "pending200", "stored100", "pending50"}));
        const int row = model.indexOfId(QStringLiteral("pending200"));
        QCOMPARE(model.get(row).value(QStringLiteral("pendingState")).toInt(),
                 int(RecordingsModel::PendingState::awaitingRetry));
        QCOMPARE(model.get(row).value(QStringLiteral("pendingText")).toString(),
                 QStringLiteral("Wartet auf Verbindung"));
        // A pending row has no stored creation time, so the role gives the time it was recorded.
        QCOMPARE(model.get(row).value(QStringLiteral("createdAt")).toDateTime(),
                 QDateTime::fromSecsSinceEpoch(200));
        // Stored rows have the role as well, with the value none, so a delegate can read it on
        // every row.
        QCOMPARE(model.get(model.indexOfId(QStringLiteral("stored300")))
                     .value(QStringLiteral("pendingState"))
                     .toInt(),
                 int(RecordingsModel::PendingState::none));

        // The one of the own flow failed: it shows now, at its place.
        pending.add({pendingAt("pending50", 50), pendingAt("pending200", 200),
                     pendingAt("ownFlow400", 400), pendingAt("pending500", 500)});
        QCOMPARE(ids(), (QStringList{"pending500", "ownFlow400", "stored300", "pending200",
                                     "stored100", "pending50"}));

        // pending200's row is stored (the outbox still holds it a moment longer): one change.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // Attached after the pending rows are in, so that only the switch from pending to stored
        // is counted.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        at("pending200", 200);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(ids(), (QStringList{"pending500", "ownFlow400", "stored300", "pending200",
                                     "stored100", "pending50"}));
        const int storedRow = model.indexOfId(QStringLiteral("pending200"));
        // The same id in both sources is one row: its content changes in place, without a removal
        // and an insertion that would make the tile jump.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), storedRow);
        // The outbox still lists pending200 at this point, so the stored row has to win over the
        // pending one.
        QCOMPARE(model.get(storedRow).value(QStringLiteral("pendingState")).toInt(),
                 int(RecordingsModel::PendingState::none));
        QCOMPARE(model.get(storedRow).value(QStringLiteral("displayText")).toString(),
                 QStringLiteral("pending200"));
        // The outbox lets it go: nothing more changes.
        pending.add({pendingAt("pending50", 50), pendingAt("ownFlow400", 400),
                     pendingAt("pending500", 500)});
        // Still six rows: pending200 now comes from the database alone, so dropping it from the
        // outbox must cause no signal.
        QCOMPARE(model.count(), 6);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 1);

        // A deleted pending dictation leaves its row.
        pending.add({pendingAt("ownFlow400", 400), pendingAt("pending500", 500)});
        // pending50 was never stored, so nothing else holds its row once the outbox drops it.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.indexOfId(QStringLiteral("pending50")), -1);
    }

    // What a pending tile says in each state.
    void pendingTexts_data() {
        // The state travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("withNextTry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nextTry");
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("waiting") << int(PendingDictation::State::waiting) << true
                                 << "Wartet auf Verbindung"
                                 << "Nächster Versuch um 14:35:09" << false;
        // The note about the early end is added to the waiting text and leaves the line about the
        // next try as it is.
        QTest::newRow("waiting, cut short by a crash")
            << int(PendingDictation::State::waiting) << true
            << "Wartet auf Verbindung (Aufnahme vorzeitig beendet)"
            << "Nächster Versuch um 14:35:09" << true;
        // Without a planned time the second line is empty, not a text with a blank time.
        QTest::newRow("waiting, no try planned")
            << int(PendingDictation::State::waiting) << false << "Wartet auf Verbindung"
            << "" << false;
        QTest::newRow("sending") << int(PendingDictation::State::sending) << false
                                 << "Wird gesendet…"
                                 << "" << false;
        QTest::newRow("refused") << int(PendingDictation::State::rejected) << false
                                 << "Abgelehnt: Failed to create transcript: 400 Bad Request"
                                 << "" << false;
    }
    void pendingTexts() {
        QFETCH(int, state);
        QFETCH(bool, withNextTry);
        QFETCH(QString, text);
        QFETCH(QString, nextTry);
        QFETCH(bool, cutShort);
        PendingDictation p;
        p.state = PendingDictation::State(state);
        p.cutShort = cutShort;
        // Built in local time and then converted to UTC, so the expected 14:35:09 holds in any
        // time zone, provided the text is formatted in local time.
        if (withNextTry)
            p.nextTryAt = QDateTime(QDate(2026, 12, 18), QTime(14, 35, 9)).toUTC();
        // Only a refused dictation carries a rejection; its message follows "Abgelehnt: "
        // unchanged.
        if (p.state == PendingDictation::State::rejected)
            p.rejection = OutboxRejection{400, "Failed to create transcript: 400 Bad Request"};
        // Both texts are computed from the dictation alone through static functions, so neither a
        // model nor a stored row is needed.
        QCOMPARE(RecordingsModel::pendingText(p), text);
        QCOMPARE(RecordingsModel::nextTryText(p), nextTry);
    }

    void failedQueryIsReportedAndLeavesTheRows() {
        QStringList uncaught;
        // Nothing waits on the model's stream, so a failing query has no caller to throw to. It
        // goes to this global handler, which records the origin followed by the error's
        // description.
        larko::UncaughtErrors::setHandler([&](const QString& origin, std::exception_ptr e) {
            uncaught << origin + ": " + larko::UncaughtErrors::describe(e);
        });
        testing::runTask(dao().insertRecording(entry(session.id, QStringLiteral("a"))));
        RecordingsModel model(dao().streamRecordings());
        // The row must be on show before the query breaks, or the last check would prove nothing.
        QTRY_COMPARE(model.count(), 1);

        // Raw SQL gets past the typed DAO and stores a status that cannot be read back as a
        // RecordingStatus. As the write names the table, the open stream queries again and fails
        // on that row.
        testing::runTask(
            db->connection().write<void>({QStringLiteral("recordings")}, [](SQLite::Database& raw) {
                raw.exec("UPDATE recordings SET status = 'archived'");
            }));
        QTRY_COMPARE(uncaught.size(), 1);
        // The handler refers to the local list, so it is taken out now that the report has
        // arrived.
        larko::UncaughtErrors::setHandler({});
        QVERIFY2(uncaught.first().startsWith("Recordings list: "), qPrintable(uncaught.first()));
        // A failed query delivers no new rows, so the model keeps those of the last good result
        // instead of going empty.
        QCOMPARE(model.count(), 1);
    }
};

// Needs only a core application: its event loop delivers the stream results, and no window is
// involved. The .moc include after it is required because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(RecordingsModelTest)
#include "tst_recordings_model.moc"
