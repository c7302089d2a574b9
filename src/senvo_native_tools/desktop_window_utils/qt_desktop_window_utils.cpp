#include "qt_desktop_window_utils.h"

#include "scale_ratio.h"

#include "larko_utils/log/log.h"

#ifdef Q_OS_LINUX
#include "linux_x11/x11_window_activation.h"
#endif

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace senvo {

namespace {

// Moves the window with the pointer until the button is released, for desktops whose window
// manager cannot move it (none at all, or one without _NET_WM_MOVERESIZE). It sees the window's
// mouse events before the views do and leaves them to them.
class PointerWindowMove final : public QObject {
public:
    static void start(QWindow& window) {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            return; // the button went up before the move could start
        if (window.findChild<QObject*>(name(), Qt::FindDirectChildrenOnly))
            return; // already moving
        new PointerWindowMove(window);
    }

private:
    static QString name() { return QStringLiteral("senvoPointerWindowMove"); }

    explicit PointerWindowMove(QWindow& window)
        : QObject(&window)
        , window_(window)
        , grabOffset_(QCursor::pos(window.screen()) - window.position()) {
        setObjectName(name());
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            window_.setPosition(move->globalPosition().toPoint() - grabOffset_);
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Hide) {
            window_.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

    QWindow& window_;
    QPoint grabOffset_;
};

} // namespace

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
        PointerWindowMove::start(*window);
}

void QtDesktopWindowUtils::minimize() {
    if (auto* window = existingWindow("No active window found to minimize."))
        window->showMinimized();
}

void QtDesktopWindowUtils::close() {
    if (auto* window = existingWindow("No active window found to close."))
        window->close();
}

void QtDesktopWindowUtils::bringToFront() {
    auto* window = existingWindow("No active window found to bring to the front.");
    if (!window)
        return;
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
#ifdef Q_OS_LINUX
    // Qt stamps its request with the last event it saw, which an activation asked for from
    // outside the X server (a second start) is older than; this one carries the current time.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        activateX11Window(*window);
#endif
}

} // namespace senvo
