#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace senvo {

class AppCore;
class AppLoader;
class DesktopWindowUtils;

// What start-up leaves running for the rest of the process.
struct RunningClient {
    std::unique_ptr<AppCore> appCore;
    std::unique_ptr<AppLoader> loader;
};

// Process-wide settings that must be made before the application object exists.
void prepareProcess();

// Creates the client's window (empty until startClient fills it); null when it cannot be created.
QQuickWindow* loadClientWindow(QQmlApplicationEngine& engine);

// The client's start-up after the window exists, each step awaiting the previous one: window
// preparation, update checker, the app-wide root, crash reporting, then the view tree inside
// the window.
[[nodiscard]] QCoro::Task<RunningClient> startClient(QQuickWindow& window, DesktopWindowUtils& windowUtils);

} // namespace senvo
