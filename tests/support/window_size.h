#pragma once

#include <QScreen>
#include <QSize>
#include <QWindow>

#include <cmath>

namespace senvo::testing {

// A logical size as the window operations make it on the window's screen, in the X server's
// pixels (at the 96 DPI of the tests' Xvfb: 450 x 600 → 392 x 523, 320 x 120 → 279 x 104).
inline QSize deviceSize(const QWindow& window, double width, double height) {
    const double dpi = window.screen()->logicalDotsPerInchX() * window.devicePixelRatio();
    return QSize(int(std::trunc(width * dpi / 110)), int(std::trunc(height * dpi / 110)));
}

} // namespace senvo::testing
