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

using namespace senvo;
using namespace std::chrono_literals;

class SignedInStorageTest : public QObject {
    Q_OBJECT

private slots:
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
        QVERIFY(sessions[1].id.value > sessions[0].id.value);

        SignedInStorage third = testing::runTask(prepareSignedInStorage(*provider));
        SQLite::Database raw(third.database->connection().path().toStdString());
        QCOMPARE(raw.execAndGet("SELECT COUNT(*) FROM recordings").getInt(), 0);
        QCOMPARE(raw.execAndGet("SELECT COUNT(*) FROM app_sessions").getInt(), 3);
    }
};

QTEST_GUILESS_MAIN(SignedInStorageTest)
#include "tst_signed_in_storage.moc"
