/*
 * Checks the on-disk outbox that holds dictations until they are removed. A dictation enters
 * either directly through keep() or first as a capture noted while it is being recorded, which
 * keep() later turns into an entry and endCapture() drops. Tests often open a second Outbox on the
 * same folder, so that what they see must come from the files and not from the first object's
 * memory. The last tests cover the folder chosen for an account and the remembered link between a
 * session and its account.
 */
#include "../../support/fakes/memory_key_value_store.h"
#include "../../support/wait_for.h"
#include "db/outbox/outbox.h"
#include "db/outbox/outbox_account.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace senvo;

namespace {

// Fixed UTC times in whole seconds, so entries compare equal after a round trip through the stored
// milliseconds and two calls with the same number give a tie.
const QDateTime at(int seconds) {
    return QDateTime::fromSecsSinceEpoch(1800000000LL + seconds, Qt::UTC);
}

} // namespace

class OutboxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    // Shares the temporary directory with the outbox folder, so both are on one file system, as a
    // hard link between them requires.
    QString recordings() const { return dir->filePath(QStringLiteral("recording_file_store")); }
    // No test creates this folder or its parent; that is left to the Outbox.
    QString outboxFolder() const { return dir->filePath(QStringLiteral("outbox/account")); }

    // A finished recording in the recordings folder, as the recorder leaves it.
    QString recording(const RecordingId& id, const QByteArray& bytes) {
        QDir().mkpath(recordings());
        const QString path = QDir(recordings()).filePath(id.value + QStringLiteral(".flac"));
        QFile file(path);
        // QVERIFY cannot be used here, because it returns without a value and this function
        // returns a path. The file is closed, and so flushed, when the function returns.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the recording");
        return path;
    }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        // Truncates the file in place instead of replacing it, so a link made to it earlier shows
        // the new bytes as well.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        // A missing file reads as empty, so a comparison with expected audio fails instead of
        // stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    // Kept dictations outlive the emptying of the recordings folder, come back oldest first
    // and only their owner may read them.
    void keptDictationsOutliveTheRecordingsFolder() {
        Outbox outbox(outboxFolder());
        const RecordingId later = RecordingId::generate();
        const RecordingId earlier = RecordingId::generate();
        const RecordingId sameSecond = RecordingId::generate();
        // Kept out of order on purpose: the dictation of second 20 goes in before that of second
        // 10, so the order of insertion cannot pass for the order of time.
        outbox.keep(later, recording(later, "later audio"), at(20));
        const OutboxEntry kept = outbox.keep(earlier, recording(earlier, "earlier audio"), at(10));
        outbox.keep(sameSecond, recording(sameSecond, "same second"), at(20));
        QCOMPARE(kept, (OutboxEntry{earlier, at(10), std::nullopt, std::nullopt}));

        // From here on the audio can only come from the outbox's own files.
        QVERIFY(QDir(recordings()).removeRecursively());

        QList<RecordingId> order;
        for (const OutboxEntry& entry : Outbox(outboxFolder()).entries())
            order << entry.id;
        QList<RecordingId> expected{earlier, later, sameSecond};
        // The two dictations of second 20 tie, and their ids are generated, so the expected order
        // of the last two is worked out by comparing ids. The first element, second 10, stays
        // outside the sort.
        std::sort(expected.begin() + 1, expected.end(),
                  [](const RecordingId& a, const RecordingId& b) { return a.value < b.value; });
        QCOMPARE(order, expected);
        QCOMPARE(readFile(outbox.audioPath(earlier)), QByteArray("earlier audio"));

        // The user, group and others bits (Qt's owner bits repeat the user's).
        const auto modeOf = [](const QString& path) {
            return QFileInfo(path).permissions() & 0x0777;
        };
        const auto ownerOnly = QFileDevice::ReadUser | QFileDevice::WriteUser;
        // The folder also needs the execute bit, without which its owner could not reach the files
        // in it. With the mask above this compares 0x0700 for the folder and 0x0600 for each file.
        QCOMPARE(modeOf(outboxFolder()), ownerOnly | QFileDevice::ExeUser);
        for (const QFileInfo& file : QDir(outboxFolder()).entryInfoList(QDir::Files))
            QCOMPARE(modeOf(file.filePath()), ownerOnly);

        outbox.remove(earlier);
        // Removing an entry that is already gone must not fail.
        outbox.remove(earlier);
        QCOMPARE(outbox.entries().size(), 2);
        QVERIFY(!QFile::exists(outbox.audioPath(earlier)));
        // Two dictations are left with two files each, the audio and its JSON.
        QCOMPARE(QDir(outboxFolder()).entryList(QDir::Files).size(), 4);
    }

    void answerAndRejectionAreKept() {
        const RecordingId id = RecordingId::generate();
        OutboxEntry entry = Outbox(outboxFolder()).keep(id, recording(id, "audio"), at(0));
        // Quotation marks outside ASCII and the trailing space and newline have to survive: the
        // answer is stored as it came, not trimmed.
        entry.answer = OutboxAnswer{QStringLiteral("model-1"), QStringLiteral("Befund: „ok“ \n")};
        entry.rejection = OutboxRejection{413, QStringLiteral("Payload Too Large")};
        Outbox(outboxFolder()).update(entry);
        QCOMPARE(Outbox(outboxFolder()).entries(), QList<OutboxEntry>{entry});

        Outbox outbox(outboxFolder());
        outbox.remove(id);
        // update() only changes an entry that exists. If it wrote a new one, a late answer could
        // bring back a removed dictation without its audio.
        QVERIFY_THROWS_EXCEPTION(OutboxError, outbox.update(entry));
    }

    // A running capture is noted with its file linked in while the recorder writes it: what it
    // writes afterwards is in the outbox too, and it outlives the emptying of the recordings
    // folder. Keeping it drops the note; ending it drops the note and the audio.
    void capturesAreNotedUntilKeptOrEnded() {
        Outbox outbox(outboxFolder());
        const RecordingId kept = RecordingId::generate();
        const RecordingId cut = RecordingId::generate();
        const RecordingId dropped = RecordingId::generate();
        const QString keptPath = recording(kept, "");
        const OutboxCapture cutCapture{cut, at(5), recording(cut, "")};
        outbox.beginCapture({kept, at(0), keptPath});
        outbox.beginCapture(cutCapture);
        outbox.beginCapture({dropped, at(7), recording(dropped, "dropped")});
        {
            // Writes through the recorder's path, not the outbox's. The block closes the file, so
            // the bytes are flushed before they are read back.
            QFile growing(cutCapture.recordingPath);
            QVERIFY(growing.open(QIODevice::Append));
            growing.write("written after the start");
        }
        QCOMPARE(Outbox(outboxFolder()).captures().size(), 3);
        // A noted capture is not yet a dictation and must not be listed as one.
        QVERIFY(outbox.entries().isEmpty());

        writeFile(keptPath, "kept audio");
        const OutboxEntry entry = outbox.keep(kept, keptPath, at(3));
        // The entry takes the time given to keep(), second 3, and not the capture's start at
        // second 0.
        QCOMPARE(entry, (OutboxEntry{kept, at(3), std::nullopt, std::nullopt, false}));
        outbox.endCapture(dropped);
        QVERIFY(!QFile::exists(outbox.audioPath(dropped)));
        // As with remove(), ending a capture twice is allowed.
        outbox.endCapture(dropped);

        QVERIFY(QDir(recordings()).removeRecursively());
        Outbox reopened(outboxFolder());
        // Of three captures one was kept and one ended, which leaves the cut one. Its note still
        // names the recording path, although that file is now gone.
        QCOMPARE(reopened.captures(), QList<OutboxCapture>{cutCapture});
        QCOMPARE(readFile(reopened.captureAudioPath(cutCapture)),
                 QByteArray("written after the start"));
        QCOMPARE(readFile(reopened.audioPath(kept)), QByteArray("kept audio"));
        QVERIFY(!reopened.hasEntry(cut));
        // Only entries are files of dictations; no leftover of a link stays behind.
        QStringList files{cut.value + ".capture", cut.value + ".flac", kept.value + ".flac",
                          kept.value + ".json"};
        // QDir lists by name by default, so the expected names are sorted too. They are a note and
        // audio for the cut capture, audio and JSON for the kept one, and nothing of the dropped
        // one.
        files.sort();
        QCOMPARE(QDir(outboxFolder()).entryList(QDir::Files), files);

        // A cut capture kept from its repaired file: marked, its note gone.
        const QString repaired = QDir(outboxFolder()).filePath("repaired.tmp");
        writeFile(repaired, "repaired audio");
        // The repaired audio replaces the partial audio linked in at the start. Its source is
        // deleted right afterwards, so the entry must not depend on that file.
        reopened.keep(cut, repaired, at(9), true);
        QFile::remove(repaired);
        QVERIFY(reopened.captures().isEmpty());
        const auto entries = Outbox(outboxFolder()).entries();
        QCOMPARE(entries.size(), 2);
        // Second 9 comes after second 3, so the cut dictation is the second entry.
        QCOMPARE(entries.at(1), (OutboxEntry{cut, at(9), std::nullopt, std::nullopt, true}));
        QCOMPARE(readFile(reopened.audioPath(cut)), QByteArray("repaired audio"));
        // Only set where it holds: an entry of an older client reads the same.
        QVERIFY(readFile(QDir(outboxFolder()).filePath(cut.value + ".json")).contains("cut_short"));
        QVERIFY(!readFile(QDir(outboxFolder()).filePath(kept.value + ".json")).contains("cut"));
    }

    // What a crash or a foreign file can leave behind never blocks the other entries.
    void damagedEntriesAreLeftAloneAndTheRestListed_data() {
        // "%ID%" stands for the generated id of the damaged dictation. An empty text means that no
        // JSON file is written, only a temporary one.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withAudio");
        QTest::newRow("write cut off before the rename") << QByteArray() << true;
        QTest::newRow("not JSON") << QByteArray("{\"id\": \"") << true;
        // The id is right and the audio is there; only the time is a text. It is not converted, so
        // the entry does not count.
        QTest::newRow("time as text")
            << QByteArray(R"({"id":"%ID%","recorded_at_ms":"1"})") << true;
        // The id inside the file has to match the file's name, or the entry could be paired with
        // another dictation's audio.
        QTest::newRow("names another dictation")
            << QByteArray(R"({"id":"00000000-0000-4000-8000-000000000000","recorded_at_ms":1})")
            << true;
        QTest::newRow("audio missing")
            << QByteArray(R"({"id":"%ID%","recorded_at_ms":1})") << false;
    }
    void damagedEntriesAreLeftAloneAndTheRestListed() {
        QFETCH(QByteArray, json);
        QFETCH(bool, withAudio);
        Outbox outbox(outboxFolder());
        const RecordingId good = RecordingId::generate();
        outbox.keep(good, recording(good, "good"), at(5));
        const RecordingId damaged = RecordingId::generate();
        const QString entryPath = QDir(outboxFolder()).filePath(damaged.value + ".json");
        if (json.isEmpty()) {
            // A rename that never happened leaves the temporary file only.
            writeFile(entryPath + ".tmp", "{\"id\": \"");
        } else {
            writeFile(entryPath, json.replace("%ID%", damaged.value.toUtf8()));
        }
        if (withAudio)
            writeFile(outbox.audioPath(damaged), "audio");

        const QList<OutboxEntry> entries = outbox.entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.front().id, good);
        // The outbox was opened before the temporary file was written, so it is entries() that
        // clears it away.
        QVERIFY(!QFile::exists(entryPath + ".tmp"));
    }

    void failuresNameTheFile() {
        const RecordingId id = RecordingId::generate();
        Outbox outbox(outboxFolder());
        const QString missing = QDir(recordings()).filePath(QStringLiteral("missing.flac"));
        try {
            // Fails on the source: neither the file nor the recordings folder exists at this
            // point.
            outbox.keep(id, missing, at(0));
            QFAIL("kept a recording that is not there");
        } catch (const OutboxError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(missing), error.what());
        }
        // A failed keep() must not leave a half-made entry that is listed later.
        QVERIFY(outbox.entries().isEmpty());
        // Ids name files: anything but a dictation id is refused.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            outbox.keep(RecordingId{QStringLiteral("../escape")}, recording(id, "audio"), at(0)));

        // A file where the folder should be.
        writeFile(dir->filePath(QStringLiteral("blocked")), "file");
        QVERIFY_THROWS_EXCEPTION(OutboxError,
                                 Outbox(dir->filePath(QStringLiteral("blocked/account"))));
    }

    void everyAccountHasAFolderOfItsOwnInsideTheBase() {
        const QString base = dir->filePath(QStringLiteral("outbox"));
        // The same account has to lead to the same folder each time, or its kept dictations would
        // not be found at the next start.
        const QString first = Outbox::accountFolder(base, QStringLiteral("user-1"));
        QCOMPARE(Outbox::accountFolder(base, QStringLiteral("user-1")), first);
        QVERIFY(Outbox::accountFolder(base, QStringLiteral("user-2")) != first);
        // The account id must not act as a path: even with ".." in it, the result is a direct
        // child of the base.
        const QString tricky = Outbox::accountFolder(base, QStringLiteral("../../etc"));
        QCOMPARE(QFileInfo(tricky).absolutePath(), QFileInfo(base).absoluteFilePath());
    }

    // The account of a stored session is found without the backend; another session's is not.
    void theSessionsAccountIsRemembered() {
        MemoryKeyValueStore store;
        const auto recall = [&store](const QString& session) {
            return testing::runTask(recallOutboxAccount(store, session));
        };
        QCOMPARE(recall(QStringLiteral("session-1")), std::nullopt);
        testing::runTask(
            rememberOutboxAccount(store, QStringLiteral("session-1"), QStringLiteral("user-1")));
        QCOMPARE(recall(QStringLiteral("session-1")), std::optional<QString>("user-1"));
        // A remembered account answers only for the session it was stored with; otherwise one
        // user's dictations could be opened under another's session.
        QCOMPARE(recall(QStringLiteral("session-2")), std::nullopt);
        // Plants a text cut off in the middle. It counts as "not known" and does not raise an
        // error.
        store.values[QString::fromLatin1(outboxAccountKey)] = QStringLiteral("{\"session_id\": 1");
        QCOMPARE(recall(QStringLiteral("session-1")), std::nullopt);
    }
};

QTEST_MAIN(OutboxTest)
#include "tst_outbox.moc"
