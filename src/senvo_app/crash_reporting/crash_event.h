#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace senvo {

// Which build and installation an event comes from.
struct CrashReleaseInfo {
    QString release;     // "senvo@<version>+<build number>"
    QString dist;        // the build number
    QString environment; // "production" unless the build says otherwise
};

// A binary loaded in the crashed process, so that return addresses can be symbolicated.
struct LoadedImage {
    QString codeFile; // file name only: full paths may name the user
    std::uintptr_t address = 0;
    std::uint64_t size = 0;
    QByteArray buildId; // raw bytes of the GNU build id; may be empty
};

// One error to report: an uncaught error of this run, or the fatal crash of an earlier one.
struct CrashEvent {
    enum class Level { error, fatal };

    Level level = Level::error;
    QString exceptionType;
    QString message;
    // How the error was caught: "uncaught", "signal", "exception" (Windows), "qfatal" or
    // "terminate".
    QString mechanism;
    // The flow that failed (the uncaught-error origin); may be empty.
    QString origin;
    std::optional<int> signalNumber;
    QString signalName;
    // Return addresses, innermost first.
    std::vector<std::uintptr_t> frames;
    // The binaries loaded when the process started; only those holding a frame are reported.
    std::vector<LoadedImage> images;
    CrashReleaseInfo releaseInfo;
    QDateTime timestamp;
};

// An event for an error that reached the uncaught-error handler.
CrashEvent eventForUncaughtError(const QString& origin, std::exception_ptr error,
                                 const CrashReleaseInfo& release);

// The envelope sent to the error-report endpoint: a header line, an item header and the event
// JSON. Every text taken from the error is scrubbed; nothing else of the user goes in.
QByteArray crashEnvelope(const CrashEvent& event, const QString& eventId, const QDateTime& sentAt);

// The dynamic type of an exception, demangled ("std::runtime_error").
QString exceptionTypeName(std::exception_ptr error);

} // namespace senvo
