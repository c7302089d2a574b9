#pragma once

#include <functional>
#include <string>

namespace senvo::win32 {

using LogLine = std::function<void(const std::string&)>;

// The window operations on the calling thread's active window through user32, gdi32 and
// dwmapi. None fails towards its caller: without an active window, or when a call fails, they
// write a log line and return.
class WindowOperations {
public:
    explicit WindowOperations(LogLine log)
        : log_(std::move(log)) {}

    void initialize() const;
    void resize(double width, double height) const;
    void setWindowFloating(bool on) const;
    void setBrightness(bool dark) const;
    void enableWindowDrag() const;
    void minimize() const;
    void close() const;

private:
    LogLine log_;
};

// "DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x80004001"
std::string darkModeFailureLine(long hresult);

} // namespace senvo::win32
