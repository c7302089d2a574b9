/*
 * Changes the client's window through Win32 calls, fetching its handle afresh for each operation.
 * Every operation first goes through existingWindow(), which asks the provider and logs when there
 * is nothing to act on; the operation then returns without doing anything. Sizes are scaled by the
 * window's DPI, read in one of two ways. No window handle is kept between calls, so a window that
 * is replaced or destroyed needs no notice here.
 */
#include "win32_window_operations.h"

#include "desktop_window_utils/scale_ratio.h"

// After windows.h, which the operations header brings: dwmapi.h relies on its definitions.
#include <dwmapi.h>

#include <cstdio>

namespace senvo::win32 {

namespace {

// Missing from the mingw-w64 headers.
constexpr DWORD immersiveDarkModeAttribute = 20;

// GetDpiForWindow exists from Windows 10 1607 on: look it up instead of failing to start.
UINT dpiForWindow(HWND window) {
    using Fn = UINT(WINAPI*)(HWND);
    // Looked up once and kept. Where user32 lacks the function the pointer is null and the answer
    // is 0, which stands for "unknown".
    static const auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return fn ? fn(window) : 0;
}

// The DPI from the window's device context, available on systems without GetDpiForWindow too; 0
// when it cannot be read.
UINT deviceContextDpi(HWND window) {
    HDC context = GetDC(window);
    if (!context)
        return 0;
    const int dpi = GetDeviceCaps(context, LOGPIXELSX);
    // A context from GetDC has to be given back, so this comes before the value is judged.
    ReleaseDC(window, context);
    return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

} // namespace

// An empty provider counts as no window. `log_` is called unchecked, so it has to hold a callable.
HWND WindowOperations::existingWindow(const char* missingLine) const {
    HWND window = window_ ? window_() : nullptr;
    // A destroyed window's handle may linger with whoever handed it out.
    if (window && IsWindow(window))
        return window;
    log_("No active window found.");
    log_(missingLine);
    return nullptr;
}

std::string darkModeFailureLine(long hresult) {
    char hex[16];
    // Narrowed to 32 bits first: where long has 64, a negative HRESULT would be sign-extended to
    // 16 digits. 0x80004001 gives "80004001", which fits the buffer with its terminator.
    std::snprintf(hex, sizeof hex, "%lx",
                  static_cast<unsigned long>(static_cast<unsigned int>(hresult)));
    return std::string("DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x") + hex;
}

void WindowOperations::initialize() const {
    HWND window = existingWindow("No active window found to initialize.");
    if (!window)
        return;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
    // Windows caches the frame, so the new style shows only after SWP_FRAMECHANGED; the other
    // flags keep size, position and stacking as they are.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

void WindowOperations::resize(double width, double height) const {
    HWND window = existingWindow("No active window found to resize.");
    if (!window)
        return;
    // Both ways of reading the DPI are passed as callables, and each answers 0 when it has no
    // value.
    const double ratio =
        windowScaleRatio([window] { return static_cast<double>(dpiForWindow(window)); },
                         [window] { return static_cast<double>(deviceContextDpi(window)); }, log_);
    // SWP_NOMOVE makes the zero coordinates meaningless: only the size changes.
    if (!SetWindowPos(window, nullptr, 0, 0, scaledLength(width, ratio),
                      scaledLength(height, ratio), SWP_NOMOVE | SWP_NOZORDER))
        log_("Failed to resize window: " + std::to_string(GetLastError()));
}

void WindowOperations::setWindowFloating(bool on) const {
    // Logged before the window is looked up, so the request shows in the log even when there is no
    // window.
    log_(std::string("Set Floating: ") + (on ? "true" : "false"));
    HWND window = existingWindow("No active window found to set floating state.");
    if (!window)
        return;
    LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    style = on ? (style | WS_EX_TOPMOST) : (style & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));
    SetWindowLongPtrW(window, GWL_EXSTYLE, style);
    // This call moves the window into or out of the topmost group; the zeros are ignored because
    // of the flags.
    SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

void WindowOperations::setBrightness(bool dark) const {
    HWND window = existingWindow("No active window found to set brightness.");
    if (!window)
        return;
    const BOOL value = dark ? TRUE : FALSE;
    const HRESULT result =
        DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &value, sizeof value);
    if (FAILED(result))
        log_(darkModeFailureLine(result));
    // The frame is redrawn in its new brightness even when the attribute was refused.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowOperations::enableWindowDrag() const {
    HWND window = existingWindow("No active window found to drag.");
    if (!window)
        return;
    // The client area may hold the mouse capture from the press that began the drag; it is
    // released so that the system's move loop can take the mouse.
    ReleaseCapture();
    // Pretends the title bar was pressed, which also works without a visible caption. With the
    // default handling this returns only when the drag has ended.
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void WindowOperations::minimize() const {
    if (HWND window = existingWindow("No active window found to minimize."))
        ShowWindow(window, SW_MINIMIZE);
}

void WindowOperations::close() const {
    // Posted, not sent: the call returns before the window handles the message, and the window may
    // still decline to close.
    if (HWND window = existingWindow("No active window found to close."))
        PostMessageW(window, WM_CLOSE, 0, 0);
}

void WindowOperations::bringToFront() const {
    HWND window = existingWindow("No active window found to bring to the front.");
    if (!window)
        return;
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    BringWindowToTop(window);
    if (!SetForegroundWindow(window))
        log_("The window could not be brought to the foreground");
}

} // namespace senvo::win32
