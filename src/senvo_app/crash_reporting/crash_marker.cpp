#include "crash_marker.h"

#include "report_scrubber.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <exception>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define SENVO_HAVE_BACKTRACE 1
#endif

namespace senvo::CrashMarkers {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int maxFrames = 64;

// Everything the signal handler touches is prepared beforehand in plain static storage: it
// may only call async-signal-safe functions, so it formats nothing it can avoid.
char markerPath[4096];
char markerHeader[64 * 1024];
size_t markerHeaderLength = 0;
std::atomic<bool> markerWritten{false};
bool installed = false;
struct sigaction previousActions[std::size(fatalSignals)];
QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;
alignas(16) char alternateStack[64 * 1024];

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "";
    }
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    int at = sizeof digits;
    do {
        digits[--at] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && at > 0);
    writeAll(fd, digits + at, sizeof digits - static_cast<size_t>(at));
}

void writeFrames(int fd) {
#ifdef SENVO_HAVE_BACKTRACE
    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    for (int i = 0; i < count; ++i) {
        writeText(fd, "frame=");
        writeNumber(fd, reinterpret_cast<std::uintptr_t>(frames[i]), 16);
        writeText(fd, "\n");
    }
#else
    (void)fd;
#endif
}

int openMarker() {
    return ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void writeMarkerStart(int fd, const char* kind) {
    writeAll(fd, markerHeader, markerHeaderLength);
    writeText(fd, "time=");
    writeNumber(fd, static_cast<unsigned long long>(std::time(nullptr)), 10);
    writeText(fd, "\nkind=");
    writeText(fd, kind);
    writeText(fd, "\n");
}

void onFatalSignal(int signal, siginfo_t*, void*) {
    // qFatal and terminate end in SIGABRT after writing a better marker of their own.
    if (!markerWritten.exchange(true)) {
        const int fd = openMarker();
        if (fd >= 0) {
            writeMarkerStart(fd, "signal");
            writeText(fd, "signal=");
            writeNumber(fd, static_cast<unsigned>(signal), 10);
            writeText(fd, "\nname=");
            writeText(fd, signalName(signal));
            writeText(fd, "\n");
            writeFrames(fd);
            ::close(fd);
        }
    }
    // Die as the process would have without us: the previous action (default: core dump) runs
    // when the signal is raised again after this handler returns.
    for (size_t i = 0; i < std::size(fatalSignals); ++i)
        if (fatalSignals[i] == signal)
            ::sigaction(signal, &previousActions[i], nullptr);
    ::raise(signal);
}

// Outside signal context: the message may be formatted and scrubbed normally.
void writeDetailedMarker(const char* kind, const QString& type, const QString& message) {
    if (markerWritten.exchange(true))
        return;
    const int fd = openMarker();
    if (fd < 0)
        return;
    writeMarkerStart(fd, kind);
    const QByteArray details = "type=" + type.toUtf8().toPercentEncoding() + "\nmessage=" +
                               scrubReportText(message).toUtf8().toPercentEncoding() + "\n";
    writeAll(fd, details.constData(), static_cast<size_t>(details.size()));
    writeFrames(fd);
    ::close(fd);
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg)
        writeDetailedMarker("qfatal", QStringLiteral("qFatal"), message);
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

void onTerminate() {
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
    writeDetailedMarker(
        "terminate", error ? exceptionTypeName(error) : QStringLiteral("std::terminate"), message);
    (previousTerminate ? previousTerminate : std::abort)();
}

QByteArray buildIdOf(const dl_phdr_info& info) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const char* at = reinterpret_cast<const char*>(info.dlpi_addr + segment.p_vaddr);
        const char* end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            const char* descriptor = name + ((note->n_namesz + 3) & ~3u);
            if (descriptor + note->n_descsz > end)
                break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0)
                return QByteArray(descriptor, static_cast<qsizetype>(note->n_descsz));
            at = descriptor + ((note->n_descsz + 3) & ~3u);
        }
    }
    return {};
}

// The binaries loaded now, as marker lines "image=<address>,<size>,<build id>,<file name>".
QByteArray imageLines() {
    QByteArray lines;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            std::uintptr_t low = UINTPTR_MAX, high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                low = std::min<std::uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
                high = std::max<std::uintptr_t>(high, info->dlpi_addr + segment.p_vaddr +
                                                          segment.p_memsz);
            }
            if (high <= low)
                return 0;
            // The executable itself has no name here.
            const QString path = info->dlpi_name && *info->dlpi_name
                                     ? QString::fromLocal8Bit(info->dlpi_name)
                                     : QCoreApplication::applicationFilePath();
            auto& out = *static_cast<QByteArray*>(data);
            out += "image=" + QByteArray::number(quint64(low), 16) + ',' +
                   QByteArray::number(quint64(high - low), 16) + ',' + buildIdOf(*info).toHex() +
                   ',' + QFileInfo(path).fileName().toUtf8().toPercentEncoding() + '\n';
            return 0;
        },
        &lines);
    return lines;
}

} // namespace

void install(const QString& folder, const CrashReleaseInfo& release) {
    if (installed)
        return;
    QDir().mkpath(folder);
    const QByteArray path =
        QDir(folder)
            .filePath(QStringLiteral("crash-%1.marker").arg(QCoreApplication::applicationPid()))
            .toLocal8Bit();
    QByteArray header = "release=" + release.release.toUtf8().toPercentEncoding() +
                        "\ndist=" + release.dist.toUtf8().toPercentEncoding() +
                        "\nenvironment=" + release.environment.toUtf8().toPercentEncoding() + "\n";
    const QByteArray images = imageLines();
    // Without the module list a marker is still worth sending.
    if (static_cast<size_t>(header.size() + images.size()) < sizeof markerHeader)
        header += images;
    if (static_cast<size_t>(path.size()) >= sizeof markerPath ||
        static_cast<size_t>(header.size()) >= sizeof markerHeader) {
        larko::logLine(
            QStringLiteral("Crash markers are off: the marker folder's path is too long"));
        return;
    }
    std::memcpy(markerPath, path.constData(), static_cast<size_t>(path.size()) + 1);
    std::memcpy(markerHeader, header.constData(), static_cast<size_t>(header.size()));
    markerHeaderLength = static_cast<size_t>(header.size());
    markerWritten = false;

#ifdef SENVO_HAVE_BACKTRACE
    // The first call loads the unwinder, which allocates: do it now, not inside the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);
#endif
    // A stack overflow leaves no stack for the handler: give it one of its own.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(fatalSignals); ++i)
        ::sigaction(fatalSignals[i], &action, &previousActions[i]);

    previousMessageHandler = qInstallMessageHandler(onQtMessage);
    previousTerminate = std::set_terminate(onTerminate);
    installed = true;
}

void uninstall() {
    if (!installed)
        return;
    for (size_t i = 0; i < std::size(fatalSignals); ++i)
        ::sigaction(fatalSignals[i], &previousActions[i], nullptr);
    qInstallMessageHandler(previousMessageHandler);
    std::set_terminate(previousTerminate);
    installed = false;
}

CrashEvent parseMarker(const QByteArray& content) {
    CrashEvent event;
    event.level = CrashEvent::Level::fatal;
    event.mechanism = QStringLiteral("signal");
    event.exceptionType = QStringLiteral("crash");
    event.message = QStringLiteral("The previous run ended in a crash");
    for (const QByteArray& line : content.split('\n')) {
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
            const auto fields = line.mid(equals + 1).split(',');
            if (fields.size() == 4) {
                LoadedImage image;
                image.address = static_cast<std::uintptr_t>(fields[0].toULongLong(nullptr, 16));
                image.size = fields[1].toULongLong(nullptr, 16);
                image.buildId = QByteArray::fromHex(fields[2]);
                image.codeFile = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]));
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
    const auto files = QDir(folder).entryInfoList({QStringLiteral("crash-*.marker")}, QDir::Files,
                                                  QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        CrashEvent event = parseMarker(file.readAll());
        if (!event.timestamp.isValid())
            event.timestamp = info.lastModified().toUTC();
        markers.push_back({info.filePath(), std::move(event)});
    }
    return markers;
}

} // namespace senvo::CrashMarkers
