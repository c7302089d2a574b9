#pragma once

#include "crash_event.h"

#include <QString>

#include <vector>

namespace senvo::CrashMarkers {

// Installs the handlers that leave a crash marker in `folder` when the process dies: fatal
// signals (a minimal handler that only writes a file; no networking in a signal handler),
// qFatal, and std::terminate (an exception nobody caught). The marker is sent at the next start.
// The previous handlers still run afterwards, so the process dies as it would have. Install once.
void install(const QString& folder, const CrashReleaseInfo& release);

// Restores the handlers that were there before `install`.
void uninstall();

struct PendingMarker {
    QString path;
    CrashEvent event;
};

// The markers that earlier runs left in `folder`, oldest first.
std::vector<PendingMarker> pending(const QString& folder);

// Reads a marker's text. Lenient: a marker cut short by the dying process still gives an event.
CrashEvent parseMarker(const QByteArray& content);

} // namespace senvo::CrashMarkers
