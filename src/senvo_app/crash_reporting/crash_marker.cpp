/*
 * Leaves a key=value text file when the process dies and reads such files back as events in a
 * later run. install builds the path and header while the process is still healthy, then hooks the
 * platform's crash handler, Qt's message handler and std::terminate. The last two write their type
 * and message through writeDetailedMarker. pending finds the files by name and passes each
 * readable one to parseMarker, which reverses the percent-encoding used here.
 */
#include "crash_marker.h"

#include "crash_marker_platform.h"
#include "report_scrubber.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace senvo::CrashMarkers {

namespace {

// Guards the two saved handlers below: a second install would save this file's own handlers as the
// previous ones, and they would then call themselves without end.
bool installed = false;
QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

// Outside a crash handler: the message may be formatted and scrubbed normally.
void writeDetailedMarker(const char* kind, const QString& type, const QString& message) {
    // Percent-encoding keeps each value on its own line, since parseMarker splits on newlines:
    // "a=b" followed by a line break and "c" is stored as a%3Db%0Ac.
    platform::writeMarker(kind, "type=" + type.toUtf8().toPercentEncoding() + "\nmessage=" +
                                    scrubReportText(message).toUtf8().toPercentEncoding() + "\n");
}

// Receives ordinary Qt messages too and passes them on. For a fatal one the marker is written
// first, because the process may end inside the previous handler.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg)
        writeDetailedMarker("qfatal", QStringLiteral("qFatal"), message);
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

void onTerminate() {
    // Null when terminate was called with no exception in flight, for example by destroying a
    // joinable std::thread; the default message then stands.
    const auto error = std::current_exception();
    QString message = QStringLiteral("std::terminate called without an active exception");
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("unknown error");
        }
    }
    // The marker comes before the chained call, which must not return. abort steps in when there
    // was no previous handler.
    writeDetailedMarker(
        "terminate", error ? exceptionTypeName(error) : QStringLiteral("std::terminate"), message);
    (previousTerminate ? previousTerminate : std::abort)();
}

} // namespace

void install(const QString& folder, const CrashReleaseInfo& release) {
    if (installed)
        return;
    QDir().mkpath(folder);
    // The process id keeps runs that share the folder apart, and the name must keep matching the
    // pattern in pending.
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(
        QStringLiteral("crash-%1.marker").arg(QCoreApplication::applicationPid())));
    QByteArray header = "release=" + release.release.toUtf8().toPercentEncoding() +
                        "\ndist=" + release.dist.toUtf8().toPercentEncoding() +
                        "\nenvironment=" + release.environment.toUtf8().toPercentEncoding() + "\n";
    // The list is added whole or not at all: a 200-byte header with 65,400 bytes of images exceeds
    // the 65,536 limit, so only the header is kept.
    const QByteArray images = platform::loadedImageLines();
    // Without the module list a marker is still worth sending.
    if (header.size() + images.size() < platform::markerHeaderCapacity)
        header += images;
    if (header.size() >= platform::markerHeaderCapacity ||
        !platform::installFatalHandlers(path, header)) {
        larko::logLine(
            QStringLiteral("Crash markers are off: the marker folder's path is too long"));
        return;
    }
    // Hooked only after the platform has prepared the marker, since both handlers write through
    // it. After a failure above, installed stays false and a later call can try again.
    previousMessageHandler = qInstallMessageHandler(onQtMessage);
    previousTerminate = std::set_terminate(onTerminate);
    installed = true;
}

void uninstall() {
    if (!installed)
        return;
    platform::uninstallFatalHandlers();
    qInstallMessageHandler(previousMessageHandler);
    std::set_terminate(previousTerminate);
    installed = false;
}

// The defaults make even empty content a fatal event, and each recognised line then overrides
// them. Later lines win, so a type or message after a name line replaces the text derived from it.
CrashEvent parseMarker(const QByteArray& content) {
    CrashEvent event;
    event.level = CrashEvent::Level::fatal;
    event.mechanism = QStringLiteral("signal");
    event.exceptionType = QStringLiteral("crash");
    event.message = QStringLiteral("The previous run ended in a crash");
    for (const QByteArray& line : content.split('\n')) {
        // Splits at the first equals sign only. Lines without one, or with nothing before it, are
        // skipped, including the empty piece after the last newline.
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value =
            QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(equals + 1)));
        if (key == "release") {
            event.releaseInfo.release = value;
        } else if (key == "dist") {
            event.releaseInfo.dist = value;
        } else if (key == "environment") {
            event.releaseInfo.environment = value;
        } else if (key == "time") {
            event.timestamp = QDateTime::fromSecsSinceEpoch(value.toLongLong(), Qt::UTC);
        } else if (key == "kind") {
            event.mechanism = value;
        } else if (key == "signal") {
            event.signalNumber = value.toInt();
        } else if (key == "name") {
            event.signalName = value;
            event.exceptionType = value;
            event.message = QStringLiteral("Fatal signal %1").arg(value);
        } else if (key == "type") {
            event.exceptionType = value;
        } else if (key == "message") {
            event.message = value;
        } else if (key == "image") {
            // Split from the raw line, not the decoded value, so an encoded comma in the file name
            // does not add a field: 400000,1f000,ab12,my%2Capp gives the name "my,app".
            const auto fields = line.mid(equals + 1).split(',');
            if (fields.size() == 4) {
                LoadedImage image;
                image.address = static_cast<std::uintptr_t>(fields[0].toULongLong(nullptr, 16));
                image.size = fields[1].toULongLong(nullptr, 16);
                image.buildId = QByteArray::fromHex(fields[2]);
                image.codeFile = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]));
                // No frame can fall inside an image of size zero, so it is dropped.
                if (image.size > 0)
                    event.images.push_back(std::move(image));
            }
        } else if (key == "frame") {
            bool ok = false;
            const auto address = value.toULongLong(&ok, 16);
            if (ok)
                event.frames.push_back(static_cast<std::uintptr_t>(address));
        }
    }
    return event;
}

std::vector<PendingMarker> pending(const QString& folder) {
    std::vector<PendingMarker> markers;
    // QDir::Time sorts newest first, so Reversed gives oldest first.
    const auto files = QDir(folder).entryInfoList({QStringLiteral("crash-*.marker")}, QDir::Files,
                                                  QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        CrashEvent event = parseMarker(file.readAll());
        // Without a time line, the file's last change stands in for the moment of the crash.
        if (!event.timestamp.isValid())
            event.timestamp = info.lastModified().toUTC();
        markers.push_back({info.filePath(), std::move(event)});
    }
    return markers;
}

} // namespace senvo::CrashMarkers
