/*
 * Checks file access below one base folder, and the recordings kept there, against a real
 * temporary directory. The plain store resolves relative paths against the base and refuses those
 * that lead out of it. RecordingFileStore works on that same store and turns an id and a type into
 * a path under "recordings". Tests mostly plant files directly on disk, run a task through a store
 * and then look at the disk or at the failure text.
 */
#include "../../support/wait_for.h"
#include "db/recording_file_store/recording_file_store.h"
#include "larko_utils/store/io_file_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace senvo;

class FileStoresTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<larko::IOFileStore> store;

    // Lies one level below the temporary directory, so that a file next to it is outside the store
    // yet still cleaned up. init() does not create it.
    QString base() const { return dir->filePath(QStringLiteral("recording_file_store")); }
    // Creates the parent folders first, because opening a file for writing does not. A failed
    // QVERIFY leaves only this helper; the calling test goes on, though it is marked as failed.
    void writeFile(const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(base() + "/" + relative).absolutePath());
        QFile f(base() + "/" + relative);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        store = larko::getCommonFileStore({base()});
    }

    void operationsAndTheirFailures() {
        // The length is given because the first byte is zero: read as a C string, the literal
        // would end there and be empty.
        writeFile("a/b.bin", QByteArray("\x00\x01\x02", 3));
        QCOMPARE(testing::runTask(store->readFileBinary("a/b.bin")), QByteArray("\x00\x01\x02", 3));
        QVERIFY(
            testing::failureOf(store->readFileBinary("a/missing.bin")).contains("no such file"));

        testing::runTask(store->deleteFile("a/b.bin"));
        QVERIFY(!QFile::exists(base() + "/a/b.bin"));
        // Deleting is not repeatable: a second call reports the missing file, whereas creating a
        // folder twice below succeeds.
        QVERIFY(testing::failureOf(store->deleteFile("a/b.bin")).contains("no such file"));

        testing::runTask(store->createFolderRecursively("x/y/z"));
        testing::runTask(store->createFolderRecursively("x/y/z"));
        QVERIFY(QDir(base() + "/x/y/z").exists());
        // Puts a file deep in the tree, so deleting "x" has to remove a folder that is not empty.
        writeFile("x/y/z/f", "1");
        testing::runTask(store->deleteFolder("x"));
        QVERIFY(!QDir(base() + "/x").exists());
        QVERIFY(testing::failureOf(store->deleteFolder("x")).contains("no such folder"));
    }

    void pathsMayNotLeaveTheBaseFolder_data() {
        QTest::addColumn<QString>("path");
        // Resolves to the temporary directory itself, which deleteFolder() would remove together
        // with the base.
        QTest::newRow("parent") << "..";
        QTest::newRow("parent file") << "../outside.txt";
        // One folder down and two up ends beside the base, at outside.txt, although the path
        // starts with a harmless name.
        QTest::newRow("nested escape") << "recordings/../../outside.txt";
        QTest::newRow("absolute") << "/etc/passwd";
        // Must be refused on Unix too, where a backslash is an ordinary character in a file name.
        QTest::newRow("backslashes") << "recordings\\..\\..\\outside.txt";
    }
    void pathsMayNotLeaveTheBaseFolder() {
        QFETCH(QString, path);
        // The file really exists, so a path that got through would read "keep" or delete it
        // instead of failing merely because nothing is there.
        QFile outside(dir->filePath("outside.txt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep");
        outside.close();
        QVERIFY(testing::failureOf(store->readFileBinary(path)).contains("file store"));
        QVERIFY(testing::failureOf(store->deleteFile(path)).contains("file store"));
        QVERIFY(testing::failureOf(store->deleteFolder(path)).contains("file store"));
        QVERIFY(QFile::exists(dir->filePath("outside.txt")));
        // Staying inside after "..": fine.
        QCOMPARE(store->resolve("recordings/../a.flac"), QDir::cleanPath(base() + "/a.flac"));
    }

    // The extension follows the type, and not always by name: aacLc is stored as .m4a.
    void recordingPaths_data() {
        QTest::addColumn<RecordingFileType>("type");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("flac") << RecordingFileType::flac
                              << "3f1d2c4e-0000-4000-8000-000000000001.flac";
        QTest::newRow("aacLc") << RecordingFileType::aacLc
                               << "3f1d2c4e-0000-4000-8000-000000000001.m4a";
        QTest::newRow("wav") << RecordingFileType::wav
                             << "3f1d2c4e-0000-4000-8000-000000000001.wav";
    }
    void recordingPaths() {
        QFETCH(RecordingFileType, type);
        QFETCH(QString, fileName);
        RecordingFileStore recordings(store);
        const RecordingFileReference ref{RecordingId{"3f1d2c4e-0000-4000-8000-000000000001"}, type};
        // No file needed: the path is computed, not looked up.
        QCOMPARE(testing::runTask(recordings.getRecordingPath(ref)),
                 base() + "/recordings/" + fileName);
    }

    // Creating the folder twice and emptying a missing one both succeed, so callers need not check
    // first. Reading or deleting a single missing recording fails.
    void recordingFolderLifecycle() {
        RecordingFileStore recordings(store);
        // Missing folder: completes normally.
        testing::runTask(recordings.deleteAllFiles());
        testing::runTask(recordings.createDirectory());
        testing::runTask(recordings.createDirectory());
        const RecordingFileReference flac{RecordingId{"r1"}, RecordingFileType::flac};
        const RecordingFileReference wav{RecordingId{"r1"}, RecordingFileType::wav};
        writeFile("recordings/r1.flac", "audio");
        QCOMPARE(testing::runTask(recordings.readFileBinary(flac)), QByteArray("audio"));
        // The type is part of a recording's identity: r1.flac exists, but r1.wav does not.
        QVERIFY(!testing::failureOf(recordings.readFileBinary(wav)).isEmpty());
        testing::runTask(recordings.deleteRecording(flac));
        QVERIFY(!testing::failureOf(recordings.deleteRecording(flac)).isEmpty());

        writeFile("recordings/r2.flac", "audio");
        testing::runTask(recordings.deleteAllFiles());
        // The folder goes too, not just its files, so createDirectory() is needed again before the
        // next recording.
        QVERIFY(!QDir(base() + "/recordings").exists());
    }

    void createDirectoryFailsWhenAFileIsInTheWay() {
        // A regular file takes the folder's name, so the failure must come from createDirectory()
        // itself and not only from a later write.
        writeFile("recordings", "not a folder");
        RecordingFileStore recordings(store);
        QVERIFY(testing::failureOf(recordings.createDirectory()).contains("Cannot create folder"));
    }
};

QTEST_GUILESS_MAIN(FileStoresTest)
#include "tst_file_stores.moc"
