// Where the client finds its data files: beside the binary in a build tree, under
// <prefix>/share/senvo when a package installed the binary to <prefix>/bin.
#include "info/installed_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace senvo;

class InstalledDataTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheFirstPlaceThatHasTheFile_data() {
        QTest::addColumn<QStringList>("present"); // relative to the prefix
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("build tree")
            << QStringList{"bin/senvo-licenses.json"} << "senvo-licenses.json"
            << "bin/senvo-licenses.json";
        QTest::newRow("installed")
            << QStringList{"share/senvo/senvo-licenses.json"} << "senvo-licenses.json"
            << "share/senvo/senvo-licenses.json";
        QTest::newRow("beside the binary wins")
            << QStringList{"bin/assets/tos.md", "share/senvo/assets/tos.md"} << "assets/tos.md"
            << "bin/assets/tos.md";
        QTest::newRow("installed document")
            << QStringList{"share/senvo/assets/imprint.md"} << "assets/imprint.md"
            << "share/senvo/assets/imprint.md";
        QTest::newRow("nowhere: the place beside the binary")
            << QStringList{} << "senvo-licenses.json"
            << "bin/senvo-licenses.json";
        // The last component of each entry is created as a file and the rest as folders, so
        // `bin/senvo-licenses.json/x` leaves a folder named `senvo-licenses.json` in bin. A lookup
        // that only asked whether the path exists would stop there; the expected result is the
        // real file under share.
        QTest::newRow("a folder is no file")
            << QStringList{"bin/senvo-licenses.json/x", "share/senvo/senvo-licenses.json"}
            << "senvo-licenses.json"
            << "share/senvo/senvo-licenses.json";
    }
    void findsTheFirstPlaceThatHasTheFile() {
        QFETCH(QStringList, present);
        QFETCH(QString, relativePath);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QDir root(prefix.path());
        // Created for each row, even when none of its files lie there, because this folder is the
        // starting point handed to findDataFile.
        QVERIFY(root.mkpath(QStringLiteral("bin")));
        for (const QString& file : present) {
            // The parent has to exist before the file is opened, since QFile creates no folders.
            // The files stay empty, so the lookup has to go by presence and not by content.
            QVERIFY(root.mkpath(QFileInfo(root.filePath(file)).path()));
            QFile f(root.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Paths are compared as text, so the result must already be in clean form, with no `..`
        // left over from stepping from bin to share.
        QCOMPARE(findDataFile(root.filePath(QStringLiteral("bin")), relativePath),
                 QDir::cleanPath(root.filePath(expected)));
    }
};

QTEST_GUILESS_MAIN(InstalledDataTest)
#include "tst_installed_data.moc"
