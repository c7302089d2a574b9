#pragma once

#include <string>

namespace senvo::win32 {

// Start at login through the current user's Run registry value
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), holding the quoted path of the program.
// Windows' own startup settings (Task Manager, Settings > Apps > Startup) switch such a value off
// by a mark under Explorer\StartupApproved\Run instead of deleting it: a value marked so counts
// as off, and switching on removes the mark.
class RunAtLogin {
public:
    RunAtLogin(std::wstring valueName, std::wstring executablePath);

    // Throws std::runtime_error when the registry cannot be read.
    bool isEnabled() const;
    // Throws std::runtime_error when the registry cannot be changed.
    void setEnabled(bool on) const;

    // The command line the value holds: the path in double quotes, so that a path with spaces
    // cannot be read as a shorter program followed by arguments.
    static std::wstring commandLine(const std::wstring& executablePath);

    static constexpr const wchar_t* runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const wchar_t* approvedKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

private:
    std::wstring valueName_;
    std::wstring executablePath_;
};

} // namespace senvo::win32
