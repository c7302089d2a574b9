#include "qt_desktop_window_utils.h"

#include "scale_ratio.h"

#include "larko_utils/log/log.h"

#include <QScreen>
#include <QWindow>

namespace senvo {

QtDesktopWindowUtils::QtDesktopWindowUtils(QPointer<QWindow> window)
    : window_(std::move(window)) {}

QWindow* QtDesktopWindowUtils::existingWindow(const char* missingLine) const {
    // A closed window has lost its native window; acting on it (showMinimized above all) would
    // bring it back.
    if (window_ && window_->handle())
        return window_;
    larko::logLine(QStringLiteral("No active window found."));
    larko::logLine(QString::fromLatin1(missingLine));
    return nullptr;
}

void QtDesktopWindowUtils::initialize() {
    if (auto* window = existingWindow("No active window found to initialize."))
        window->setFlag(Qt::FramelessWindowHint, true);
}

void QtDesktopWindowUtils::resize(double width, double height) {
    auto* window = existingWindow("No active window found to resize.");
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
    if (auto* window = existingWindow("No active window found to set floating state.")) {
        window->setFlag(Qt::WindowStaysOnTopHint, on);
        window->setFlag(Qt::WindowStaysOnBottomHint, false);
    }
}

void QtDesktopWindowUtils::setBrightness(larko::Brightness brightness) {
    if (!existingWindow("No active window found to set brightness."))
        return;
    larko::logLine(
        QStringLiteral("The window frame brightness is the window manager's on this platform: ") +
        (brightness == larko::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

void QtDesktopWindowUtils::enableWindowDrag() {
    auto* window = existingWindow("No active window found to drag.");
    if (window && !window->startSystemMove())
        larko::logLine(QStringLiteral("The window manager cannot move the window."));
}

void QtDesktopWindowUtils::minimize() {
    if (auto* window = existingWindow("No active window found to minimize."))
        window->showMinimized();
}

void QtDesktopWindowUtils::close() {
    if (auto* window = existingWindow("No active window found to close."))
        window->close();
}

} // namespace senvo
