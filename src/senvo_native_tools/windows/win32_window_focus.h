#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace senvo::win32 {

// The window that has the keyboard focus: the foreground window, or null when none is.
HWND foregroundWindow();

// Shows the window (restored when minimised), brings it to the front and makes it the
// foreground window. False when the handle names no window or Windows kept the foreground
// elsewhere (it does for a process the user is not working in; it flashes the taskbar then).
bool activateWindow(HWND window);

// The window's class name and the file name of its program ("mstsc.exe"), where readable; empty
// for a handle that names no window.
std::vector<std::wstring> windowNames(HWND window);

} // namespace senvo::win32
