#include "windows/win32_window_operations.h"

#include "win32_check.h"

#include <cmath>
#include <thread>
#include <vector>

using senvo::win32::WindowOperations;

namespace {

bool closeRequested = false;

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        closeRequested = true;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createActiveWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = testWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SenvoTestWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"SenvoTestWindow", L"Senvo", WS_OVERLAPPEDWINDOW, 50, 50, 300,
                                  200, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    pumpUntil([] { return false; }, 100);
    return window;
}

SIZE outerSize(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

int wmain() {
    std::vector<std::string> lines;
    WindowOperations operations([&lines](const std::string& line) { lines.push_back(line); });

    runCase("withoutActiveWindowEveryOperationOnlyLogs", [&] {
        // A thread without windows has no active window.
        std::thread([&] {
            operations.initialize();
            operations.resize(450, 600);
            operations.setWindowFloating(false);
            operations.setBrightness(true);
            operations.enableWindowDrag();
            operations.minimize();
            operations.close();
        }).join();
        const std::string none = "No active window found.";
        CHECK_EQ(lines, (std::vector<std::string>{none, "No active window found to initialize.",
                                                  none, "No active window found to resize.",
                                                  "Set Floating: false", none,
                                                  "No active window found to set floating state.",
                                                  none, "No active window found to set brightness.",
                                                  none, "No active window found to drag.", none,
                                                  "No active window found to minimize.", none,
                                                  "No active window found to close."}));
        lines.clear();
    });

    HWND window = createActiveWindow();
    CHECK(GetActiveWindow() == window);

    runCase("initializeRemovesTheCaption", [&] {
        CHECK((GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
        operations.initialize();
        CHECK((GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) == 0);
        CHECK(lines.empty());
    });

    runCase("floatingSetsAndClearsTopMost", [&] {
        operations.setWindowFloating(true);
        CHECK((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
        operations.setWindowFloating(false);
        CHECK((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0);
        operations.setWindowFloating(false); // not top-most already: still fine
        CHECK((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0);
        CHECK_EQ(lines, (std::vector<std::string>{"Set Floating: true", "Set Floating: false",
                                                  "Set Floating: false"}));
        lines.clear();
    });

    runCase("resizeScalesByTheWindowDpiOver110", [&] {
        const UINT dpi = GetDpiForWindow(window);
        std::printf("DPI reported for the window: %u\n", dpi);
        CHECK(dpi > 0);
        operations.resize(450, 600);
        const SIZE size = outerSize(window);
        CHECK_EQ(static_cast<long long>(size.cx),
                 static_cast<long long>(std::trunc(450.0 * dpi / 110)));
        CHECK_EQ(static_cast<long long>(size.cy),
                 static_cast<long long>(std::trunc(600.0 * dpi / 110)));
        if (dpi == 96)
            CHECK(size.cx == 392 && size.cy == 523);
        CHECK(lines.empty());
    });

    runCase("brightnessFailureIsLoggedWithItsHresult", [&] {
        operations.setBrightness(true);
        operations.setBrightness(false);
        // The system may refuse the attribute (older Windows, wine); then the line names the code.
        for (const auto& line : lines) {
            const std::string prefix = "DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x";
            CHECK(line.rfind(prefix, 0) == 0);
            CHECK(line.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos);
        }
        lines.clear();
        CHECK_EQ(senvo::win32::darkModeFailureLine(static_cast<long>(0x80004001)),
                 std::string("DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x80004001"));
        CHECK_EQ(senvo::win32::darkModeFailureLine(static_cast<long>(0x80070057)),
                 std::string("DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x80070057"));
    });

    runCase("minimizeThenClose", [&] {
        operations.minimize();
        CHECK(pumpUntil([&] { return IsIconic(window) != FALSE; }));
        ShowWindow(window, SW_RESTORE);
        SetActiveWindow(window);
        operations.close();
        CHECK(pumpUntil([] { return closeRequested; }));
        CHECK(lines.empty());
    });

    return checkResult();
}
