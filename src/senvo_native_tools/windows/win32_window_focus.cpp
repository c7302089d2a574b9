/*
 * Finds, activates and names top-level windows through Win32 calls that keep no state between
 * them.
 */
#include "win32_window_focus.h"

namespace senvo::win32 {

HWND foregroundWindow() {
    return GetForegroundWindow();
}

bool activateWindow(HWND window) {
    if (!window || !IsWindow(window))
        return false;
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    // Reads the foreground back instead of trusting the earlier return values, so true means the
    // window has it now.
    return GetForegroundWindow() == window;
}

std::vector<std::wstring> windowNames(HWND window) {
    if (!window || !IsWindow(window))
        return {};
    std::vector<std::wstring> names;
    wchar_t className[256] = {};
    if (const int length = GetClassNameW(window, className, 256); length > 0)
        names.emplace_back(className, static_cast<size_t>(length));
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
        wchar_t path[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        // `size` goes in as the buffer's capacity and comes back as the path's length without the
        // terminator.
        if (QueryFullProcessImageNameW(process, 0, path, &size)) {
            const std::wstring full(path, size);
            const auto slash = full.find_last_of(L"\\/");
            // Both separators count; a path ending in "bin\mstsc.exe" yields "mstsc.exe".
            names.push_back(slash == std::wstring::npos ? full : full.substr(slash + 1));
        }
        CloseHandle(process);
    }
    return names;
}

} // namespace senvo::win32
