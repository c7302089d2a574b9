/*
 * Handles two registry values of the same name under the current user: the command in the Run key
 * and Windows' own on/off mark in the approval key. The program counts as on when the command
 * exists and no mark says off. Switching on writes the command and then deletes the mark;
 * switching off deletes both. Nothing is cached, and a registry status that is neither success nor
 * an expected absence ends in `fail`, which throws.
 */
#include "win32_run_at_login.h"

#include <windows.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace senvo::win32 {

namespace {

std::string narrow(const std::wstring& text) {
    // The conversion call rejects a length of zero, so empty text is answered here. Otherwise the
    // first call measures and the second fills the string.
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

[[noreturn]] void fail(const std::string& what, LSTATUS status) {
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(status), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // The buffer is allocated by Windows and freed after this copy. It stays null when the system
    // has no text for the code, and the error then shows the number alone.
    std::wstring text = message ? message : L"";
    LocalFree(message);
    // System messages end in a line break, which would split the log line before the closing
    // parenthesis.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    throw std::runtime_error(what + " (error " + std::to_string(status) + ": " + narrow(text) +
                             ")");
}

// A value that may be absent: no value and no key are the same thing here.
void deleteValue(const wchar_t* key, const std::wstring& name, const char* what) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        fail(what, status);
}

} // namespace

RunAtLogin::RunAtLogin(std::wstring valueName, std::wstring executablePath)
    : valueName_(std::move(valueName))
    , executablePath_(std::move(executablePath)) {}

std::wstring RunAtLogin::commandLine(const std::wstring& executablePath) {
    return L"\"" + executablePath + L"\"";
}

bool RunAtLogin::isEnabled() const {
    // Asked without a data buffer, since only the existence of a string value matters: the command
    // in it is not compared with `executablePath_`.
    DWORD size = 0;
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, runKey, valueName_.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return false;
    if (status != ERROR_SUCCESS)
        fail("Cannot read the Run registry value", status);

    // The mark is binary; an odd first byte means switched off (2 and 6 on, 3 and 7 off).
    std::vector<BYTE> mark(64);
    // Holds the buffer's size going in and the mark's length coming out.
    DWORD markSize = DWORD(mark.size());
    status = RegGetValueW(HKEY_CURRENT_USER, approvedKey, valueName_.c_str(), RRF_RT_REG_BINARY,
                          nullptr, mark.data(), &markSize);
    if (status == ERROR_FILE_NOT_FOUND)
        return true;
    if (status != ERROR_SUCCESS)
        fail("Cannot read the startup approval of the Run registry value", status);
    // Only the lowest bit counts: 3 & 1 is 1, so off, while 2 & 1 is 0, so on. An empty mark has
    // no first byte to test and counts as on.
    return markSize == 0 || (mark[0] & 1) == 0;
}

void RunAtLogin::setEnabled(bool on) const {
    if (!on) {
        // The command goes first: if deleting the mark then fails, the program is already off.
        deleteValue(runKey, valueName_, "Cannot delete the Run registry value");
        deleteValue(approvedKey, valueName_, "Cannot delete the startup approval of the Run value");
        return;
    }
    // The mark is removed only after the command is written, so an error on the way leaves a
    // program that was switched off still off.
    const std::wstring command = commandLine(executablePath_);
    HKEY key = nullptr;
    // Opens the key or creates it if absent, asking for no more than the right to set values.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        fail("Cannot open the Run registry key", status);
    // The size is in bytes and includes the terminating null: a command of 14 characters is stored
    // as 15 * 2 = 30 bytes.
    status = RegSetValueExW(key, valueName_.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(command.c_str()),
                            DWORD((command.size() + 1) * sizeof(wchar_t)));
    // Closed before the status is checked, because `fail` throws and would leave the key open.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        fail("Cannot write the Run registry value", status);
    // A mark left by the user's earlier "off" in Windows' own settings would keep it off.
    deleteValue(approvedKey, valueName_, "Cannot delete the startup approval of the Run value");
}

} // namespace senvo::win32
