#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

namespace senvo::win32 {

using LogLine = std::function<void(const std::string&)>;
// Answers the client's window at the moment of a call; null while there is none.
using WindowProvider = std::function<HWND()>;

// The window operations through user32, gdi32 and dwmapi on the client's own window, whether or
// not it is the active or foreground window: a dictation client is used while another
// application has the focus. None fails towards its caller: without the window (none yet, or
// destroyed), or when a call fails, they write a log line and return.
class WindowOperations {
public:
    WindowOperations(WindowProvider window, LogLine log)
        : window_(std::move(window))
        , log_(std::move(log)) {}

    void initialize() const;
    void resize(double width, double height) const;
    void setWindowFloating(bool on) const;
    void setBrightness(bool dark) const;
    void enableWindowDrag() const;
    void minimize() const;
    void close() const;
    // Restores a minimised window, shows a hidden one and asks for the foreground; Windows may
    // refuse the foreground to a process the user is not working in (then the taskbar flashes).
    void bringToFront() const;

private:
    // The window to act on, or null after logging why there is none.
    HWND existingWindow(const char* missingLine) const;

    WindowProvider window_;
    LogLine log_;
};

// "DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x80004001"
std::string darkModeFailureLine(long hresult);

} // namespace senvo::win32
