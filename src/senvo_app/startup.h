#pragma once

#include "core/app_core.h"

#include <QCoro/QCoroTask>

#include <memory>

class QNetworkAccessManager;
class QQmlApplicationEngine;
class QQuickWindow;

namespace senvo {

class AppLoader;
class AutoUpdaterMenuChannel;
class CrashReporter;
class DesktopWindowUtils;
class PlatformNativeTools;
class UpdateChecker;

// What start-up leaves running for the rest of the process. Members go in reverse order, so the
// network manager that the others use goes last.
struct RunningClient {
    RunningClient();
    RunningClient(RunningClient&&) noexcept;
    RunningClient& operator=(RunningClient&&) noexcept;
    ~RunningClient();

    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<AutoUpdaterMenuChannel> updaterMenu;
    std::unique_ptr<CrashReporter> crashReporter;
    std::unique_ptr<AppCore> appCore;
    std::unique_ptr<AppLoader> loader;
};

// Process-wide settings that must be made before the application object exists.
void prepareProcess();

// Creates the client's window (empty until startClient fills it); null when it cannot be created.
QQuickWindow* loadClientWindow(QQmlApplicationEngine& engine);

// The platform pieces of this desktop: the given window operations and native tools (with their
// start-at-login record and sound cues), and the Qt Multimedia audio recorder.
AppPlatform desktopPlatform(DesktopWindowUtils& window, PlatformNativeTools& native);

// The client's start-up after the window exists, each step awaiting the previous one: window
// preparation, update checker, the app-wide root, crash reporting, then the view tree inside
// the window. The platform's window operations are those built on `window`.
[[nodiscard]] QCoro::Task<RunningClient> startClient(QQuickWindow& window, AppPlatform platform);

} // namespace senvo
