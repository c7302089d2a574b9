#pragma once

#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

// Prints the wall-clock time (ns) of the window's next frame and ends the process at once, so
// that the caller can subtract the time it started the process.
inline void exitOnNextFrame(QQuickWindow& window) {
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("first-frame-ns %lld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        _exit(0);
    });
}
