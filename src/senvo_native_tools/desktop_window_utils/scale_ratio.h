#pragma once

#include <cmath>
#include <functional>
#include <string>

namespace senvo {

// Window sizes are given in logical pixels of a 110-DPI reference, not 96: at 96 DPI a window
// asked for 450 x 600 becomes 392 x 523 device pixels. The window's own DPI comes first, then
// the DPI of its device context; without either the ratio is 1.2. Qt-free, shared by the X11
// and the Win32 backends.
inline double windowScaleRatio(const std::function<double()>& windowDpi,
                               const std::function<double()>& contextDpi,
                               const std::function<void(const std::string&)>& log) {
    constexpr double referenceDpi = 110.0;
    if (const double dpi = windowDpi(); dpi > 0)
        return dpi / referenceDpi;
    if (const double dpi = contextDpi(); dpi > 0)
        return dpi / referenceDpi;
    log("Failed to get DPI, defaulting to 1.2");
    return 1.2;
}

inline int scaledLength(double logical, double ratio) {
    return static_cast<int>(std::trunc(logical * ratio));
}

} // namespace senvo
