#include "qt_desktop_window_utils.h"

#include "scale_ratio.h"

#include "larko_utils/log/log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace senvo {

namespace {

// The window operations act on, or nullptr after logging why there is none.
QWindow* activeWindow(const char* missingLine) {
    if (auto* window = QGuiApplication::focusWindow())
        return window;
    larko::logLine(QStringLiteral("No active window found."));
    larko::logLine(QString::fromLatin1(missingLine));
    return nullptr;
}

} // namespace

void QtDesktopWindowUtils::initialize() {
    if (auto* window = activeWindow("No active window found to initialize."))
        window->setFlag(Qt::FramelessWindowHint, true);
}

void QtDesktopWindowUtils::resize(double width, double height) {
    auto* window = activeWindow("No active window found to resize.");
    if (!window)
        return;
    const double pixelRatio = window->devicePixelRatio();
    auto* screen = window->screen();
    const double ratio = windowScaleRatio(
        [&] { return screen ? screen->logicalDotsPerInchX() * pixelRatio : 0.0; },
        [&] { return screen ? screen->physicalDotsPerInchX() : 0.0; },
        [](const std::string& line) { larko::logLine(QString::fromStdString(line)); });
    // The computed size is in device pixels; Qt sizes windows in its own logical pixels.
    const QSize device(scaledLength(width, ratio), scaledLength(height, ratio));
    window->resize(QSize(static_cast<int>(device.width() / pixelRatio),
                         static_cast<int>(device.height() / pixelRatio)));
}

void QtDesktopWindowUtils::setWindowFloating(bool on) {
    larko::logLine(QStringLiteral("Set Floating: ") +
                   (on ? QStringLiteral("true") : QStringLiteral("false")));
    if (auto* window = activeWindow("No active window found to set floating state.")) {
        window->setFlag(Qt::WindowStaysOnTopHint, on);
        window->setFlag(Qt::WindowStaysOnBottomHint, false);
    }
}

void QtDesktopWindowUtils::setBrightness(larko::Brightness brightness) {
    if (!activeWindow("No active window found to set brightness."))
        return;
    larko::logLine(
        QStringLiteral("The window frame brightness is the window manager's on this platform: ") +
        (brightness == larko::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

void QtDesktopWindowUtils::enableWindowDrag() {
    auto* window = activeWindow("No active window found to drag.");
    if (window && !window->startSystemMove())
        larko::logLine(QStringLiteral("The window manager cannot move the window."));
}

void QtDesktopWindowUtils::minimize() {
    if (auto* window = activeWindow("No active window found to minimize."))
        window->showMinimized();
}

void QtDesktopWindowUtils::close() {
    if (auto* window = activeWindow("No active window found to close."))
        window->close();
}

} // namespace senvo
