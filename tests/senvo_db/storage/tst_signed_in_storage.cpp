/*
 * Checks what prepareSignedInStorage() leaves on the disk: an empty history, an empty recordings
 * folder, and modes that shut out other accounts. The recordings live in a temporary folder of
 * each test, but the database has one fixed path in the documents folder, so init() removes it
 * before every test. Modes are read from the real files under a umask the test controls. WalHolder
 * needs a database that a start has already created.
 */
#include "../../support/wait_for.h"
#include "db/app/app_sessions_dao.h"
#include "db/app/recordings_dao.h"
#include "db/storage/signed_in_storage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

// The mode bits of a path, or -1 when it is missing.
int modeOf(const QString& path) {
    // lstat does not follow links, so a symbolic link would show its own mode and not that of its
    // target.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Drops the file type bits: a regular file with st_mode 0100600 gives 0600.
    return int(info.st_mode & 07777);
}

// False when the mode could not be set, for example on a missing path, so a test can stop before
// it checks a state it never set up.
bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Must name the same file as the provider's "app_db_v1" connection, which
// providerFactoriesUseTheirFolders() checks. Otherwise init() would clean up one file while the
// tests used another.
QString databasePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("app_db_v1.sqlite"));
}

// Keeps the database's journals on the disk while it lives: a second connection in WAL mode.
struct WalHolder {
    // Without OPEN_CREATE the constructor throws when the database does not exist yet.
    SQLite::Database db{databasePath().toStdString(), SQLite::OPEN_READWRITE};
    WalHolder() {
        db.exec("PRAGMA journal_mode = WAL");
        // A write in WAL mode puts the -wal and -shm files on the disk. SQLite removes them when
        // the last connection closes, so this one stays open.
        db.exec("INSERT INTO app_sessions DEFAULT VALUES");
    }
};

} // namespace

class SignedInStorageTest : public QObject {
    Q_OBJECT

    mode_t savedUmask = 0;

private slots:
    void init() {
        // The umask belongs to the whole process, so it is saved here and put back in cleanup(),
        // which runs after a failed test too.
        savedUmask = ::umask(0022);
        // The journals go together with the database, since SQLite could otherwise apply an old
        // one to the new file.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(databasePath() + QLatin1String(suffix));
    }
    void cleanup() { ::umask(savedUmask); }

    void providerFactoriesUseTheirFolders() {
        QTemporaryDir support;
        auto provider = StorageProviderBloc::create(support.path());
        QCOMPARE(provider->getFileStore("recording_file_store")->basePath(),
                 support.filePath("recording_file_store"));
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(provider->getDatabaseConnection("app_db_v1")->path(),
                 QDir(documents).filePath("app_db_v1.sqlite"));
    }

    // Each signed-in start: empty history, one more app session, an empty folder of recordings.
    void everyStartBeginsEmpty() {
        QTemporaryDir support;
        auto provider = StorageProviderBloc::create(support.path());
        std::vector<AppSession> sessions;
        // The first round leaves a row and a file behind; the checks at the top of the second
        // round must find neither.
        for (int start = 0; start < 2; ++start) {
            SignedInStorage storage = testing::runTask(prepareSignedInStorage(*provider));
            sessions.push_back(storage.appSession);
            const QString folder = support.filePath("recording_file_store/recordings");
            QVERIFY(QDir(folder).exists());
            QVERIFY(QDir(folder).isEmpty());
            QVERIFY(testing::runTask(storage.database->recordingsDao().getRecording(
                        RecordingId{"kept"})) == std::nullopt);

            // What the run leaves behind for the next start to wipe.
            const auto entry = RecordingsTableCompanion::insert(
                CloudRecordingId{"kept"}, storage.appSession.id, "m", "text",
                RecordingStatus::waiting, RecordingFileType::flac, 1s, RecordingId{"kept"});
            testing::runTask(storage.database->recordingsDao().insertRecording(entry));
            const QString file = testing::runTask(storage.recordingFileStore->getRecordingPath(
                {RecordingId{"kept"}, RecordingFileType::flac}));
            QFile audio(file);
            QVERIFY(audio.open(QIODevice::WriteOnly));
            audio.write("flac");
        }
        // Ids keep rising because the sessions, unlike the recordings, survive a start.
        QVERIFY(sessions[1].id.value > sessions[0].id.value);

        SignedInStorage third = testing::runTask(prepareSignedInStorage(*provider));
        // A connection of its own, so the counts come from the database file and not through the
        // DAOs.
        SQLite::Database raw(third.database->connection().path().toStdString());
        QCOMPARE(raw.execAndGet("SELECT COUNT(*) FROM recordings").getInt(), 0);
        // Two sessions from the loop and one from the third start.
        QCOMPARE(raw.execAndGet("SELECT COUNT(*) FROM app_sessions").getInt(), 3);
    }

    // The history and the recordings are their owner's alone whatever the umask: another
    // account of a shared machine must not read them.
    void createdOwnerOnly_data() {
        QTest::addColumn<int>("mask");
        // Neither mask gives 0600 by itself: a file requested with 0666 becomes 0644 under 0022
        // and stays 0666 under 0000.
        QTest::newRow("umask 0022") << 0022;
        QTest::newRow("umask 0000") << 0000;
    }
    void createdOwnerOnly() {
        QFETCH(int, mask);
        ::umask(mode_t(mask));
        QTemporaryDir support;
        auto provider = StorageProviderBloc::create(support.path());
        SignedInStorage storage = testing::runTask(prepareSignedInStorage(*provider));
        QCOMPARE(modeOf(databasePath()), 0600);
        QCOMPARE(modeOf(support.filePath("recording_file_store")), 0700);
        QCOMPARE(modeOf(support.filePath("recording_file_store/recordings")), 0700);
        // SQLite gives the journals the database file's mode.
        WalHolder journals;
        QCOMPARE(modeOf(databasePath() + "-wal"), 0600);
        QCOMPARE(modeOf(databasePath() + "-shm"), 0600);
    }

    // What an older run left readable is tightened at the next start.
    void looseOnesAreTightenedAtStart() {
        ::umask(0);
        QTemporaryDir support;
        auto provider = StorageProviderBloc::create(support.path());
        // This start only creates the files. Its connection is closed so that WalHolder's own
        // makes the journals and holds them.
        testing::runTask(prepareSignedInStorage(*provider)).database->connection().close();
        WalHolder journals;
        for (const char* suffix : {"", "-wal", "-shm"})
            QVERIFY(setMode(databasePath() + QLatin1String(suffix), 0664));
        QVERIFY(setMode(support.filePath("recording_file_store"), 0775));

        // The journals already exist at this point, and SQLite sets their mode only when it
        // creates them, so the start itself has to tighten them.
        testing::runTask(prepareSignedInStorage(*provider));
        for (const char* suffix : {"", "-wal", "-shm"})
            QCOMPARE(modeOf(databasePath() + QLatin1String(suffix)), 0600);
        QCOMPARE(modeOf(support.filePath("recording_file_store")), 0700);
    }
};

QTEST_GUILESS_MAIN(SignedInStorageTest)
#include "tst_signed_in_storage.moc"
