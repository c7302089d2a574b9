// The licence list the build writes beside the client, against the built client itself: every
// library its binary links (ldd) and every library the running client has loaded (its memory
// map, under Xvfb) belongs to an entry with a licence text.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// Canonical paths of every file the list names, each with its entry's licence text length.
QHash<QString, qsizetype> listedFiles() {
    QFile file(QStringLiteral(SENVO_LICENSE_LIST));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, qsizetype> files;
    const auto root = QJsonDocument::fromJson(file.readAll()).object();
    for (const auto& entry : root.value("entries").toArray()) {
        const auto text = entry.toObject().value("text").toString();
        for (const auto& f : entry.toObject().value("files").toArray()) {
            const QString path = f.toObject().value("path").toString();
            const QString canonical = QFileInfo(path).canonicalFilePath();
            files.insert(canonical.isEmpty() ? path : canonical, text.size());
        }
    }
    return files;
}

QStringList missingFrom(const QHash<QString, qsizetype>& listed, const QSet<QString>& paths) {
    QStringList missing;
    for (const auto& path : paths) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (listed.value(canonical.isEmpty() ? path : canonical, 0) == 0)
            missing << path;
    }
    missing.sort();
    return missing;
}

} // namespace

class LicenseListTest : public QObject {
    Q_OBJECT

    QHash<QString, qsizetype> listed;

private slots:
    void initTestCase() {
        listed = listedFiles();
        QVERIFY2(listed.size() > 20, SENVO_LICENSE_LIST);
    }

    void everyLinkedLibraryHasAnEntry() {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(SENVO_CLIENT_BINARY)});
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        QSet<QString> linked;
        static const QRegularExpression resolved(QStringLiteral(R"(=> (/\S+) \()"));
        static const QRegularExpression loader(QStringLiteral(R"(^\s*(/\S+) \()"));
        for (const auto& line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split('\n')) {
            if (auto m = resolved.match(line); m.hasMatch())
                linked << m.captured(1);
            else if (auto l = loader.match(line); l.hasMatch())
                linked << l.captured(1);
        }
        QVERIFY(linked.size() > 20);
        const auto missing = missingFrom(listed, linked);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // What the dynamic loader cannot tell from the binary: the platform plug-in, the QML
    // modules' plug-ins and what they pull in, as the client's memory map shows them.
    void everyLoadedLibraryHasAnEntry() {
        QProcess client;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("SENVO_BACKEND_URL", "http://127.0.0.1:9");
        env.remove("QT_QPA_PLATFORM");
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(SENVO_CLIENT_BINARY), {});
        QVERIFY(client.waitForStarted());
        auto mapped = [&] {
            QSet<QString> libraries;
            QFile maps(QStringLiteral("/proc/%1/maps").arg(client.processId()));
            if (!maps.open(QIODevice::ReadOnly))
                return libraries;
            for (const auto& line : QString::fromLocal8Bit(maps.readAll()).split('\n')) {
                const int slash = line.indexOf('/');
                if (slash < 0)
                    continue;
                const QString path = line.mid(slash).trimmed();
                if (QFileInfo(path).fileName().contains(QStringLiteral(".so")))
                    libraries << path;
            }
            return libraries;
        };
        // The login screen is on: its controls' QML plug-in is loaded with the first frame.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto libraries = mapped();
                return std::any_of(libraries.begin(), libraries.end(), [](const QString& p) {
                    return p.contains(QStringLiteral("/qml/QtQuick/Controls/"));
                });
            }(),
            20000);
        QTest::qWait(2000); // whatever the first frames load besides
        const auto libraries = mapped();
        client.kill();
        client.waitForFinished();
        QVERIFY(libraries.size() > 40);
        QSet<QString> foreign;
        for (const auto& path : libraries) {
            if (path != QFileInfo(QStringLiteral(SENVO_CLIENT_BINARY)).canonicalFilePath())
                foreign << path;
        }
        const auto missing = missingFrom(listed, foreign);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }
};

QTEST_GUILESS_MAIN(LicenseListTest)
#include "tst_license_list.moc"
