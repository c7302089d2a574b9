// The window operations act on the window they were given, while another window is the active
// and foreground one; without that window (none, or destroyed) they only log.
#include "windows/win32_window_operations.h"

#include "win32_check.h"

#include <cmath>
#include <vector>

using senvo::win32::WindowOperations;

namespace {

// testWindowProc sets this on every WM_CLOSE and nothing resets it, so the order of the cases
// matters: the first case needs it to be still null, the last one waits for it to change.
HWND closeRequestedFor = nullptr;

// Shared by all windows of the test. It notes the close request and still passes it on, and
// DefWindowProcW answers WM_CLOSE by destroying the window.
LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        closeRequestedFor = window;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The outer size of 300 by 200 is relied on later: the resize case checks that the other window
// still has it.
HWND createShownWindow(const wchar_t* title, int x) {
    // A class name can be registered only once per process, so the static initializer does it on
    // the first call and later calls reuse the result.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SenvoTestWindow";
        return RegisterClassW(&windowClass) != 0;
    }();
    CHECK(registered);
    HWND window = CreateWindowExW(0, L"SenvoTestWindow", title, WS_OVERLAPPEDWINDOW, x, 50, 300,
                                  200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    // The condition never holds, so this simply handles messages for the full 100 ms and the false
    // result is ignored.
    pumpUntil([] { return false; }, 100);
    return window;
}

// Makes `window` the active and foreground window of the test.
bool activate(HWND window) {
    SetForegroundWindow(window);
    SetActiveWindow(window);
    // The active window belongs to this thread's message queue, so the condition says nothing
    // about the foreground. It gives up with false after the default 5 seconds.
    return pumpUntil([window] { return GetActiveWindow() == window; });
}

SIZE outerSize(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

bool hasCaption(HWND window) {
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole mask
    // keeps a window that has only a border from counting as captioned.
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

bool isTopMost(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

} // namespace

int wmain() {
    std::vector<std::string> lines;
    const auto log = [&lines](const std::string& line) { lines.push_back(line); };

    runCase("withoutTheWindowEveryOperationOnlyLogs", [&] {
        HWND destroyed = createShownWindow(L"Gone", 50);
        CHECK(activate(destroyed));
        // The lambda goes on returning the old handle after DestroyWindow, so this covers a handle
        // that is not null but no longer names a window. withNone covers the null handle.
        WindowOperations afterDestroy([destroyed] { return destroyed; }, log);
        DestroyWindow(destroyed);
        WindowOperations withNone([] { return HWND(nullptr); }, log);
        const std::string none = "No active window found.";
        for (const WindowOperations* operations : {&withNone, &afterDestroy}) {
            operations->initialize();
            operations->resize(450, 600);
            operations->setWindowFloating(false);
            operations->setBrightness(true);
            operations->enableWindowDrag();
            operations->minimize();
            operations->close();
            operations->bringToFront();
            // Each of the eight operations logs the general line and then its own.
            // setWindowFloating also logs the wanted state before it looks for the window, which
            // makes 17 lines.
            CHECK_EQ(lines, (std::vector<std::string>{
                                none, "No active window found to initialize.", none,
                                "No active window found to resize.", "Set Floating: false", none,
                                "No active window found to set floating state.", none,
                                "No active window found to set brightness.", none,
                                "No active window found to drag.", none,
                                "No active window found to minimize.", none,
                                "No active window found to close.", none,
                                "No active window found to bring to the front."}));
            // The second pass must be compared with its own lines only.
            lines.clear();
        }
        CHECK(closeRequestedFor == nullptr);
    });

    HWND client = createShownWindow(L"Senvo", 50);
    HWND other = createShownWindow(L"Other", 400);
    // The remaining cases share this object, both windows and the log lines. A case that logs has
    // to clear the lines, because others check that they are empty.
    WindowOperations operations([client] { return client; }, log);
    // Before each operation the other window takes over again: the client is never the active
    // or foreground window when it is acted on.
    const auto clientInBackground = [&] {
        CHECK(activate(other));
        CHECK(GetActiveWindow() == other);
        // Checked apart from the active window, since Windows may refuse SetForegroundWindow.
        CHECK(GetForegroundWindow() == other);
    };

    runCase("initializeRemovesTheClientsCaption", [&] {
        clientInBackground();
        // The caption comes from WS_OVERLAPPEDWINDOW. Without this check the case would also pass
        // for a window that never had one.
        CHECK(hasCaption(client));
        operations.initialize();
        CHECK(!hasCaption(client));
        CHECK(hasCaption(other));
        CHECK(lines.empty());
    });

    runCase("floatingSetsAndClearsTheClientsTopMost", [&] {
        clientInBackground();
        operations.setWindowFloating(true);
        CHECK(isTopMost(client));
        CHECK(!isTopMost(other));
        // Puts the other window in front again, so that clearing the flag is tested under the same
        // condition as setting it.
        clientInBackground();
        operations.setWindowFloating(false);
        CHECK(!isTopMost(client));
        operations.setWindowFloating(false); // not top-most already: still fine
        CHECK(!isTopMost(client));
        CHECK_EQ(lines, (std::vector<std::string>{"Set Floating: true", "Set Floating: false",
                                                  "Set Floating: false"}));
        lines.clear();
    });

    runCase("resizeScalesTheClientByItsDpiOver110", [&] {
        clientInBackground();
        const UINT dpi = GetDpiForWindow(client);
        std::printf("DPI reported for the window: %u\n", dpi);
        // GetDpiForWindow returns 0 for an invalid window, which would make both expected sizes 0.
        CHECK(dpi > 0);
        operations.resize(450, 600);
        const SIZE size = outerSize(client);
        // The expected size is cut off, not rounded: at 120 DPI, 450 * 120 / 110 = 490.9 gives 490
        // and 600 * 120 / 110 = 654.5 gives 654.
        CHECK_EQ(static_cast<long long>(size.cx),
                 static_cast<long long>(std::trunc(450.0 * dpi / 110)));
        CHECK_EQ(static_cast<long long>(size.cy),
                 static_cast<long long>(std::trunc(600.0 * dpi / 110)));
        // Fixed numbers check the formula itself at the usual DPI: 392.7 becomes 392 and 523.6
        // becomes 523.
        if (dpi == 96)
            CHECK(size.cx == 392 && size.cy == 523);
        const SIZE untouched = outerSize(other);
        CHECK(untouched.cx == 300 && untouched.cy == 200);
        CHECK(lines.empty());
    });

    runCase("brightnessFailureIsLoggedWithItsHresult", [&] {
        clientInBackground();
        // Success logs nothing, so the loop below may have no lines to look at. Both outcomes
        // pass, but a logged line must have the exact form.
        operations.setBrightness(true);
        operations.setBrightness(false);
        // The system may refuse the attribute (older Windows, wine); then the line names the code.
        for (const auto& line : lines) {
            const std::string prefix = "DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x";
            // rfind with position 0 can match only at the start, so this is a prefix test.
            CHECK(line.rfind(prefix, 0) == 0);
            CHECK(line.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos);
        }
        lines.clear();
        // long has 32 bits on Windows, so these codes are negative numbers. The line must still
        // show them as eight hex digits without a sign.
        CHECK_EQ(senvo::win32::darkModeFailureLine(static_cast<long>(0x80004001)),
                 std::string("DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x80004001"));
        CHECK_EQ(senvo::win32::darkModeFailureLine(static_cast<long>(0x80070057)),
                 std::string("DwmSetWindowAttribute(DARK_MODE) failed: HRESULT=0x80070057"));
    });

    runCase("bringToFrontRestoresAndActivatesTheClient", [&] {
        // Minimized before the other window is activated, so bringToFront has to restore the
        // client as well as activate it.
        ShowWindow(client, SW_MINIMIZE);
        CHECK(pumpUntil([&] { return IsIconic(client) != FALSE; }));
        clientInBackground();
        operations.bringToFront();
        CHECK(pumpUntil([&] { return !IsIconic(client) && GetForegroundWindow() == client; }));
        CHECK(IsWindowVisible(client));
        CHECK(lines.empty());
    });

    runCase("minimizeThenCloseTheClient", [&] {
        clientInBackground();
        operations.minimize();
        CHECK(pumpUntil([&] { return IsIconic(client) != FALSE; }));
        CHECK(!IsIconic(other));
        // Undoes the minimizing, so that close is tried on a restored window.
        ShowWindow(client, SW_RESTORE);
        clientInBackground();
        operations.close();
        // Pumping lets the request arrive even if it is posted to the queue. The client is
        // destroyed while WM_CLOSE is handled, so no case that needs it can follow this one.
        CHECK(pumpUntil([&] { return closeRequestedFor != nullptr; }));
        CHECK(closeRequestedFor == client);
        CHECK(lines.empty());
    });

    return checkResult();
}
