/*
 * Keeps start at login as a desktop entry file in the user's autostart folder. Switching on builds
 * the escaped Exec value and replaces the file, switching off removes it, and the query reads the
 * file and looks for a key that turns it off. The object holds just the program path and the entry
 * name; the folder is worked out from the environment at each call and nothing is cached, so edits
 * made elsewhere count at once.
 */
#include "xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace senvo {

namespace {

// Returned, not thrown, so that the call sites keep a visible `throw`.
std::runtime_error failure(const QString& message) {
    return std::runtime_error(message.toStdString());
}

// The values of the main group that switch an entry off.
bool switchedOffInEntry(const QByteArray& text) {
    // Keys before the first group header belong to no group and are ignored, as are those in other
    // groups.
    bool inMainGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.indexOf('=');
        // Blank lines have no equals sign and drop out here too.
        if (!inMainGroup || line.startsWith('#') || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Spaces around the equals sign are already gone, so "Hidden = true" matches, but case
        // counts: "Hidden=True" does not. The first match decides; no later line switches the
        // entry on again.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

} // namespace

XdgAutostart::XdgAutostart(QString executable, QString entryName)
    : executable_(std::move(executable))
    , entryName_(std::move(entryName)) {}

QString XdgAutostart::autostartFolder() {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which is not absolute either, so this covers
    // both cases.
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString XdgAutostart::entryPath() const {
    return autostartFolder() + QLatin1Char('/') + entryName_ + QStringLiteral(".desktop");
}

QString XdgAutostart::execArgument(const QString& program) {
    if (program.isEmpty())
        throw failure(QStringLiteral("The client's own program path is unknown"));
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        // A line break, for one, would end the Exec line and let the rest of the path be read as
        // another key.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw failure(
                QStringLiteral("The program path %1 holds control characters and cannot be "
                               "started from an autostart entry")
                    .arg(program));
        // Inside quotes these four need a backslash; a literal percent sign is doubled, else it
        // would be read as a field code.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The second escaping has to come after the loop, because it must also double the backslashes
    // the loop added. A `$` in the path becomes `\$` and then `\\$`; a single backslash becomes
    // two and then four.
    quoted += QLatin1Char('"');
    // The Exec value is itself a string value, whose own escape character is the backslash.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// No file means off, but a file that exists and cannot be opened throws, so an unknown state is
// not reported as off.
bool XdgAutostart::isEnabled() const {
    QFile entry(entryPath());
    if (!entry.exists())
        return false;
    if (!entry.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Cannot read the autostart entry %1: %2")
                          .arg(entry.fileName(), entry.errorString()));
    // Only the keys that switch it off are looked at: an entry whose Exec names another program
    // still counts as on.
    return !switchedOffInEntry(entry.readAll());
}

void XdgAutostart::setEnabled(bool on) {
    const QString path = entryPath();
    if (!on) {
        QFile entry(path);
        // With no entry there is nothing to remove, so switching off twice succeeds.
        if (QFileInfo(path).isFile() && !entry.remove())
            throw failure(QStringLiteral("Cannot remove the autostart entry %1: %2")
                              .arg(path, entry.errorString()));
        return;
    }
    // Done before the disk is touched: a path that cannot be written as Exec throws and leaves an
    // existing entry as it was.
    const QString exec = execArgument(executable_);
    const QString folder = autostartFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw failure(QStringLiteral("Cannot create the autostart folder %1").arg(folder));
    // Written whole or not at all: a half-written entry could start something else.
    QSaveFile entry(path);
    // `arg` is applied once, so a percent sign within the inserted path is not taken for a
    // placeholder.
    const QByteArray text = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Senvo\n"
                                           "Comment=Diktieren mit Senvo\n"
                                           "Exec=%1\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(exec)
                                .toUtf8();
    // The text goes to a temporary file that only `commit` moves over the entry; if an earlier
    // step fails, the old entry remains. The length compared is that of the UTF-8 bytes.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text) != text.size() || !entry.commit())
        throw failure(QStringLiteral("Cannot write the autostart entry %1: %2")
                          .arg(path, entry.errorString()));
}

} // namespace senvo
