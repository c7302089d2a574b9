#include "crash_marker_platform.h"

#include "windows/win32_crash_filter.h"

#include <string>

namespace senvo::CrashMarkers::platform {

// The images' PE debug ids (CodeView records) are not collected yet: Windows markers carry the
// return addresses without the module list, so they are not symbolicated.
QByteArray loadedImageLines() {
    return {};
}

bool installFatalHandlers(const QString& path, const QByteArray& header) {
    return win32::installCrashFilter(path.toStdWString(),
                                     {header.constData(), static_cast<size_t>(header.size())});
}

void uninstallFatalHandlers() {
    win32::uninstallCrashFilter();
}

void writeMarker(const char* kind, const QByteArray& details) {
    win32::writeCrashMarker(kind, {details.constData(), static_cast<size_t>(details.size())});
}

} // namespace senvo::CrashMarkers::platform
