#pragma once

#include <QByteArray>
#include <QString>

// What each system does for crash markers: the handler of fatal crashes (POSIX signals, the
// Windows unhandled-exception filter) and writing a marker from a dying process's own code.
// CrashMarkers (crash_marker.cpp) builds the marker's path and header lines and calls these.
namespace senvo::CrashMarkers::platform {

// The header lines are kept in a fixed buffer of this size for the crash handler.
inline constexpr qsizetype markerHeaderCapacity = 64 * 1024;

// "image=<address>,<size>,<build id>,<file name>" lines of the binaries loaded now; empty where
// this system has none to give.
QByteArray loadedImageLines();

// Prepares the marker at `path` with the `header` lines and installs the crash handler. False
// when it cannot (the path is too long).
bool installFatalHandlers(const QString& path, const QByteArray& header);
void uninstallFatalHandlers();

// Writes the marker with `kind`, the `details` lines and the caller's stack, unless this
// process wrote one already: the first marker wins.
void writeMarker(const char* kind, const QByteArray& details);

} // namespace senvo::CrashMarkers::platform
