/*
 * Pins how recording rows are represented outside the database and how they are read from it. A
 * fixed sample recording serves the JSON, equality and text checks, while companions, which hold a
 * value or nothing per column, are checked for inserting and merging. The last test selects
 * literal values from an in-memory SQLite database and passes the row to readRecording, which must
 * either return the recording or throw with a message naming the problem.
 */
#include "db/app/tables.h"

#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <unordered_set>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// Fixed values keep the expected strings exact. editedText stays unset, so the sample also covers
// the null case.
Recording sample() {
    Recording r;
    r.id = RecordingId{QStringLiteral("0b7c3c1e-4a8e-4c1e-9a51-2f1d8a0c6f10")};
    r.cloudRecordingId = CloudRecordingId{QStringLiteral("cloud-7")};
    r.sessionId = AppSessionId{3};
    r.model = QStringLiteral("general");
    r.generatedText = QStringLiteral("Befund unauffällig");
    r.status = RecordingStatus::submitted;
    r.fileType = RecordingFileType::aacLc;
    r.duration = 2500ms;
    r.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    r.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'060);
    return r;
}

} // namespace

class RecordingRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void recordingToJsonKeepsKeyOrderAndEncodings() {
        // Comparing the dumped string rather than parsed JSON makes key order part of the check.
        // Enums are written by name, and duration and times in milliseconds: 1'700'000'000 seconds
        // becomes 1700000000000.
        QCOMPARE(
            QString::fromStdString(sample().toJson().dump()),
            QStringLiteral(
                "{\"id\":\"0b7c3c1e-4a8e-4c1e-9a51-2f1d8a0c6f10\",\"cloud_recording_id\":\"cloud-"
                "7\","
                "\"session_id\":3,\"model\":\"general\",\"generated_text\":\"Befund unauffällig\","
                "\"edited_text\":null,\"status\":\"submitted\",\"file_type\":\"aacLc\","
                "\"duration\":2500,\"created_at\":1700000000000,\"updated_at\":1700000060000}"));
        const AppSession session{AppSessionId{9}, QDateTime::fromSecsSinceEpoch(1),
                                 QDateTime::fromSecsSinceEpoch(2)};
        QCOMPARE(QString::fromStdString(session.toJson().dump()),
                 QStringLiteral("{\"id\":9,\"created_at\":1000,\"updated_at\":2000}"));
    }

    void valueEqualityAndHashCoverEveryField() {
        const Recording a = sample();
        Recording b = sample();
        QCOMPARE(a, b);
        QCOMPARE(std::hash<Recording>{}(a), std::hash<Recording>{}(b));
        b.editedText = QString(); // an empty edit differs from no edit
        QVERIFY(a != b);
        std::unordered_set<Recording> set{a, b};
        // Both stay in the set because they are unequal; that would hold even if their hashes
        // collided.
        QCOMPARE(set.size(), std::size_t(2));
        // An edit that is present wins even when empty; the generated text is shown only when
        // there is no edit.
        QCOMPARE(b.displayText(), QString());
        QCOMPARE(a.displayText(), a.generatedText);
        QCOMPARE(a.fileReference(), (RecordingFileReference{a.id, RecordingFileType::aacLc}));
    }

    void textForms() {
        QCOMPARE(AppSessionId{42}.toString(), QStringLiteral("AppSessionId{id: 42}"));
        QVERIFY(sample().toString().startsWith(
            "Recording(id: RecordingId{id: 0b7c3c1e-4a8e-4c1e-9a51-2f1d8a0c6f10}, "
            "cloudRecordingId: "));
        QVERIFY(
            sample().toString().contains("editedText: null, status: RecordingStatus.submitted"));
        RecordingsTableCompanion c;
        c.model = QStringLiteral("m");
        // A present value that is itself null: it prints as Value(null), whereas an untouched
        // column prints as Value.absent().
        c.editedText = std::optional<QString>();
        const QString text = c.toString();
        QVERIFY(text.startsWith("RecordingsTableCompanion(id: Value.absent(), "));
        QVERIFY(text.contains(
            "model: Value(m), generatedText: Value.absent(), editedText: Value(null)"));
        QVERIFY(text.endsWith("rowid: Value.absent())"));
    }

    void companionInsertFormAndCopyWith() {
        const auto insert =
            RecordingsTableCompanion::insert(CloudRecordingId{"c"}, AppSessionId{1}, "m", "g",
                                             RecordingStatus::waiting, RecordingFileType::flac, 1s);
        // Must not throw: the columns left out of insert, checked next, are optional for an
        // insert.
        insert.checkInsertable();
        QVERIFY(!insert.id && !insert.editedText && !insert.createdAt && !insert.updatedAt &&
                !insert.rowid);

        RecordingsTableCompanion change;
        change.editedText = std::optional<QString>(QStringLiteral("korrigiert"));
        // Fields present in change replace those of insert and the rest are carried over, so an
        // empty change gives an equal companion.
        const auto copy = insert.copyWith(change);
        QCOMPARE(copy.editedText, change.editedText);
        QCOMPARE(copy.model, insert.model);
        QCOMPARE(insert.copyWith({}), insert);

        RecordingsTableCompanion general;
        general.model = QStringLiteral("m");
        // With only model set, the other required columns are absent and the check throws.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, general.checkInsertable());
    }

    void fileTypeTable_data() {
        QTest::addColumn<RecordingFileType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mime");
        QTest::newRow("wav") << RecordingFileType::wav << "wav"
                             << "wav"
                             << "audio/wav";
        // The one row where the name, the file extension and the MIME subtype are not all the same
        // word.
        QTest::newRow("aacLc") << RecordingFileType::aacLc << "aacLc"
                               << "m4a"
                               << "audio/aac";
        QTest::newRow("flac") << RecordingFileType::flac << "flac"
                              << "flac"
                              << "audio/flac";
    }
    void fileTypeTable() {
        QFETCH(RecordingFileType, type);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, mime);
        // The senvo:: prefix is needed because the fetched locals name and extension hide the
        // functions of the same name.
        QCOMPARE(senvo::name(type), name);
        QCOMPARE(senvo::extension(type), extension);
        QCOMPARE(senvo::mimeType(type), mime);
        QCOMPARE(recordingFileTypeFromName(name), std::optional(type));
        // The lookup is case-sensitive: "wav" is found, "WAV" gives no type.
        QCOMPARE(recordingFileTypeFromName(name.toUpper()), std::nullopt);
    }

    // Rows as SQLite may hand them back from a file written by something else.
    void rowReaderRejectsWhatTheSchemaWouldNotHold_data() {
        // Each string is a SELECT list in column order: id, cloud id, session id, model, generated
        // text, edited text, status, file type, duration, created, updated. The expected column
        // holds part of the error message, or nothing when the row must be read.
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << "'i', 'c', 1, 'm', 'g', NULL, 'waiting', 'flac', 1500, 10, 20"
                               << "";
        QTest::newRow("NULL id") << "NULL, 'c', 1, 'm', 'g', NULL, 'waiting', 'flac', 1, 1, 1"
                                 << "id is NULL";
        QTest::newRow("text duration")
            << "'i', 'c', 1, 'm', 'g', NULL, 'waiting', 'flac', 'long', 1, 1"
            << "duration is not an integer";
        QTest::newRow("real time") << "'i', 'c', 1, 'm', 'g', NULL, 'waiting', 'flac', 1, 1.5, 1"
                                   << "created_at is not an integer";
        QTest::newRow("blob text") << "'i', 'c', 1, X'00', 'g', NULL, 'waiting', 'flac', 1, 1, 1"
                                   << "model is not a text";
        // Differs from the valid row's 'waiting' only in its capital W, so status names must match
        // exactly.
        QTest::newRow("status") << "'i', 'c', 1, 'm', 'g', NULL, 'Waiting', 'flac', 1, 1, 1"
                                << "unknown status";
        // The largest 64-bit integer passes the type check, so it takes a separate range check to
        // reject it.
        QTest::newRow("duration overflow")
            << "'i', 'c', 1, 'm', 'g', NULL, 'waiting', 'flac', 9223372036854775807, 1, 1"
            << "out of range";
    }
    void rowReaderRejectsWhatTheSchemaWouldNotHold() {
        QFETCH(QString, values);
        QFETCH(QString, expected);
        // No table is created: selecting literals gives a row that no column type or constraint
        // has touched.
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
        SQLite::Statement row(db, "SELECT " + values.toStdString());
        // The statement has to be stepped onto its row before the columns can be read.
        QVERIFY(row.executeStep());
        QString error;
        try {
            const Recording r = readRecording(row);
            // Only the valid row holds 1500 and 20, so a bad row that was read without an
            // exception fails here as well.
            QCOMPARE(r.duration, 1500ms);
            QCOMPARE(r.updatedAt.toSecsSinceEpoch(), 20);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // An empty expected string needs its own branch, since every string contains the empty one
        // and an unexpected error would pass.
        QVERIFY2(expected.isEmpty() ? error.isEmpty() : error.contains(expected),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(RecordingRecordsTest)
#include "tst_recording_records.moc"
