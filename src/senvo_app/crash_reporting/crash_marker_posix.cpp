/*
 * Leaves a text marker of key=value lines on disk when the process dies, whether by a fatal signal
 * or through writeMarker. installFatalHandlers copies the path and the header into static buffers
 * before it registers onFatalSignal, so the handler finds everything ready. Both ways of dying
 * take the same atomic flag, and the first to set it writes the marker. Frames are written as raw
 * addresses, and loadedImageLines, which runs in normal context, supplies the address ranges and
 * build ids needed to place them in a binary.
 */
#include "crash_marker_platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define SENVO_HAVE_BACKTRACE 1
#endif

namespace senvo::CrashMarkers::platform {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int maxFrames = 64;

// Everything the signal handler touches is prepared beforehand in plain static storage: it
// may only call async-signal-safe functions, so it formats nothing it can avoid.
char markerPath[4096];
char markerHeader[markerHeaderCapacity];
size_t markerHeaderLength = 0;
// Set by whoever writes first, the handler or writeMarker, and cleared by the next install. The
// exchange makes test and set one step, so two threads dying together cannot both open the file.
std::atomic<bool> markerWritten{false};
bool installed = false;
// Runs parallel to fatalSignals: entry i holds the action that fatalSignals[i] had before the
// install.
struct sigaction previousActions[std::size(fatalSignals)];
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

// write may take only part of the data, so the loop goes on from where it stopped. An interrupted
// call is repeated; another error, or zero bytes written, ends the loop quietly and leaves a
// shorter marker.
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

// Digits are filled in from the end of the buffer, so nothing has to be reversed: 255 in base 16
// puts 'f' at index 31 and again at 30, then writes the two bytes from 30. The do-while makes zero
// come out as "0". The digit table limits the base to 16.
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
    // At most 64 addresses are taken, innermost first, so a deeper stack loses its outermost
    // callers. The list starts inside the marker code itself, above the code that failed.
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

// Truncates a file already at this path and gives a new one owner-only access. open creates no
// folders, so the folder has to exist by then.
int openMarker() {
    return ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// "time=" follows the header with no separator, so a header that is not empty must bring its own
// final newline.
void writeMarkerStart(int fd, const char* kind) {
    writeAll(fd, markerHeader, markerHeaderLength);
    writeText(fd, "time=");
    writeNumber(fd, static_cast<unsigned long long>(std::time(nullptr)), 10);
    writeText(fd, "\nkind=");
    writeText(fd, kind);
    writeText(fd, "\n");
}

// The signal stays blocked while its handler runs, so the raise at the end only makes it pending.
// The old action therefore has to be back in place before the handler returns, or the same handler
// would be entered again.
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

// Walks the ELF notes of each PT_NOTE segment and returns the raw bytes of the GNU build id, or an
// empty array when the binary has none.
QByteArray buildIdOf(const dl_phdr_info& info) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        // p_vaddr is relative to where the binary was loaded; adding dlpi_addr gives the address
        // in this process.
        const char* at = reinterpret_cast<const char*>(info.dlpi_addr + segment.p_vaddr);
        const char* end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to a multiple of four bytes: a length of 5 gives
            // (5 + 3) & ~3 = 8, while 4 stays 4. Without the rounding the next note header would
            // be read from the wrong place.
            const char* descriptor = name + ((note->n_namesz + 3) & ~3u);
            // A note that claims to reach past its segment ends the scan of that segment; later
            // PT_NOTE segments are still tried.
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

} // namespace

// The binaries loaded now, as marker lines "image=<address>,<size>,<build id>,<file name>".
QByteArray loadedImageLines() {
    QByteArray lines;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            // The bounds start inverted, so a binary without PT_LOAD segments keeps high <= low
            // and is skipped below. Segments at offsets 0 (size 0x1000) and 0x2000 (size 0x500)
            // give low = base and high = base + 0x2500, hence the size "2500".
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
            // Percent-encoding keeps commas and line breaks in a file name from splitting the
            // line: "a,b.so" becomes "a%2Cb.so". A binary without a build id leaves that field
            // empty, but its comma stays.
            out += "image=" + QByteArray::number(quint64(low), 16) + ',' +
                   QByteArray::number(quint64(high - low), 16) + ',' + buildIdOf(*info).toHex() +
                   ',' + QFileInfo(path).fileName().toUtf8().toPercentEncoding() + '\n';
            // Zero tells dl_iterate_phdr to go on; another value would end the list here.
            return 0;
        },
        &lines);
    return lines;
}

// Returns false and changes nothing when handlers are already installed, or when the path with its
// terminator or the header does not fit its buffer.
bool installFatalHandlers(const QString& path, const QByteArray& header) {
    const QByteArray encodedPath = QFile::encodeName(path);
    if (installed || static_cast<size_t>(encodedPath.size()) >= sizeof markerPath ||
        static_cast<size_t>(header.size()) > sizeof markerHeader)
        return false;
    // The extra byte is the terminating zero that QByteArray keeps behind its data; open needs it.
    std::memcpy(markerPath, encodedPath.constData(), static_cast<size_t>(encodedPath.size()) + 1);
    std::memcpy(markerHeader, header.constData(), static_cast<size_t>(header.size()));
    markerHeaderLength = static_cast<size_t>(header.size());
    // Cleared before the handlers are registered, so an install that follows an uninstall can
    // write a marker again.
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
    // SA_ONSTACK is what moves the handler to the alternate stack. Without it, a signal caused by
    // a full stack would have no room to run the handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(fatalSignals); ++i)
        ::sigaction(fatalSignals[i], &action, &previousActions[i]);
    installed = true;
    return true;
}

// The guard keeps a call without an install from putting the zero-filled previousActions over
// handlers that others registered.
void uninstallFatalHandlers() {
    if (!installed)
        return;
    for (size_t i = 0; i < std::size(fatalSignals); ++i)
        ::sigaction(fatalSignals[i], &previousActions[i], nullptr);
    installed = false;
}

// Takes the flag first, so a SIGABRT that follows finds it set and leaves this marker as it is.
// The details are followed directly by the frame lines and so must end in a newline unless they
// are empty.
void writeMarker(const char* kind, const QByteArray& details) {
    if (markerWritten.exchange(true))
        return;
    const int fd = openMarker();
    if (fd < 0)
        return;
    writeMarkerStart(fd, kind);
    writeAll(fd, details.constData(), static_cast<size_t>(details.size()));
    writeFrames(fd);
    ::close(fd);
}

} // namespace senvo::CrashMarkers::platform
