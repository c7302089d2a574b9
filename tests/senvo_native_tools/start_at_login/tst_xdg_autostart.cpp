// The autostart entry in the private home of the test environment: it appears and disappears
// with the switch, the user's own "off" in it counts, and GLib's desktop-entry launcher (what
// session managers use to read these entries) starts exactly the program it names, whatever
// characters its path holds.
#include "start_at_login/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>

using senvo::XdgAutostart;

namespace {

const QString entryName = QStringLiteral("senvo-test");

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name)
        , old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedEnv() { set(old_); }

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

} // namespace

class XdgAutostartTest : public QObject {
    Q_OBJECT

    QTemporaryDir programs;

    QString entryPath() const {
        return XdgAutostart::autostartFolder() + QLatin1Char('/') + entryName +
               QStringLiteral(".desktop");
    }

private slots:
    void init() {
        QFile::remove(entryPath());
        QFile::remove(XdgAutostart::autostartFolder()); // left as a file by a test
    }

    // The entry appears when switched on and disappears when switched off; the launcher starts
    // the program itself with no arguments, however its path is spelt.
    void entryStartsThisProgram_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("bin");
        QTest::newRow("spaces") << QStringLiteral("Program Files/Senvo Client");
        QTest::newRow("quotes and shell characters")
            << QStringLiteral(R"(it's "q" $HOME `id` \n; & | * # (x) <y> ~)");
        QTest::newRow("non-ASCII") << QStringLiteral("Büro Übersetzung");
    }
    void entryStartsThisProgram() {
        QFETCH(QString, folder);
        const QString dir = programs.filePath(folder);
        QVERIFY(QDir().mkpath(dir));
        const QString program = dir + QStringLiteral("/senvo");
        const QString ranFile = programs.filePath(QStringLiteral("ran.txt"));
        QFile::remove(ranFile);
        // Writes its own path and argument count where the test reads them.
        QVERIFY(writeText(
            program,
            QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '%1'\n").arg(ranFile)));
        QVERIFY(
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        XdgAutostart autostart(program, entryName);
        QCOMPARE(autostart.entryPath(), entryPath());
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
        QVERIFY(QFile::exists(entryPath()));
        QVERIFY(readText(entryPath())
                    .startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));

        QProcess launcher;
        launcher.start(QStringLiteral("gio"), {QStringLiteral("launch"), entryPath()});
        QVERIFY(launcher.waitForFinished());
        QVERIFY2(launcher.exitCode() == 0, launcher.readAllStandardError().constData());
        QTRY_COMPARE(readText(ranFile), program + QStringLiteral("|0"));

        autostart.setEnabled(false);
        QVERIFY(!QFile::exists(entryPath()));
        QVERIFY(!autostart.isEnabled());
        autostart.setEnabled(false); // nothing to remove is no failure
    }

    // The folder is $XDG_CONFIG_HOME/autostart; unset or relative, ~/.config/autostart.
    void folderFollowsXdgConfigHome_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        QTest::newRow("set") << true << home + QStringLiteral("/custom config")
                             << home + QStringLiteral("/custom config/autostart");
        QTest::newRow("unset") << false << QString() << home + QStringLiteral("/.config/autostart");
        QTest::newRow("relative") << true << QStringLiteral("relative/config")
                                  << home + QStringLiteral("/.config/autostart");
    }
    void folderFollowsXdgConfigHome() {
        QFETCH(bool, set);
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        ScopedEnv env("XDG_CONFIG_HOME",
                      set ? std::optional<QByteArray>(configHome.toUtf8()) : std::nullopt);
        XdgAutostart autostart(QStringLiteral("/usr/bin/senvo"), entryName);
        autostart.setEnabled(true);
        QCOMPARE(QFileInfo(autostart.entryPath()).absolutePath(), expected);
        QVERIFY(
            QFile::exists(expected + QLatin1Char('/') + entryName + QStringLiteral(".desktop")));
        autostart.setEnabled(false);
        QVERIFY(!QFile::exists(autostart.entryPath()));
    }

    // An entry the user switched off in place counts as off; switching on writes the client's
    // own entry over it.
    void usersOwnEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        const QString start = QStringLiteral("[Desktop Entry]\nType=Application\nExec=senvo\n");
        QTest::newRow("Hidden=true") << start + QStringLiteral("Hidden=true\n") << false;
        QTest::newRow("GNOME switch off")
            << start + QStringLiteral("X-GNOME-Autostart-enabled = false\n") << false;
        QTest::newRow("Hidden=false") << start + QStringLiteral("Hidden=false\n") << true;
        QTest::newRow("Hidden in another group")
            << start + QStringLiteral("[Desktop Action x]\nHidden=true\n") << true;
    }
    void usersOwnEntry() {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QVERIFY(QDir().mkpath(XdgAutostart::autostartFolder()));
        QVERIFY(writeText(entryPath(), text));
        XdgAutostart autostart(QStringLiteral("/usr/bin/senvo"), entryName);
        QCOMPARE(autostart.isEnabled(), enabled);
        autostart.setEnabled(true);
        QVERIFY(autostart.isEnabled());
        QVERIFY(!readText(entryPath()).contains(QStringLiteral("Hidden")));
        QVERIFY(readText(entryPath()).contains(QStringLiteral("\nExec=\"/usr/bin/senvo\"\n")));
    }

    // Failures are errors that name what failed, and leave nothing half done.
    void failuresAreReported() {
        // The folder cannot be made: a file stands in its place.
        QVERIFY(QDir(XdgAutostart::autostartFolder()).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(XdgAutostart::autostartFolder()).absolutePath()));
        QVERIFY(writeText(XdgAutostart::autostartFolder(), QStringLiteral("not a folder")));
        XdgAutostart autostart(QStringLiteral("/usr/bin/senvo"), entryName);
        try {
            autostart.setEnabled(true);
            QFAIL("switching on succeeded without a folder");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(XdgAutostart::autostartFolder()),
                     e.what());
        }
        QVERIFY(!autostart.isEnabled());
        QVERIFY(QFile::remove(XdgAutostart::autostartFolder()));

        // A path no Exec line can carry is refused before anything is written.
        XdgAutostart broken(QStringLiteral("/opt/sen\nvo"), entryName);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, broken.setEnabled(true));
        QVERIFY(!QFile::exists(entryPath()));
    }
};

QTEST_GUILESS_MAIN(XdgAutostartTest)
#include "tst_xdg_autostart.moc"
