// The Run value in wine's registry: it appears with the quoted program path and disappears when
// switched off, read back through the registry API and through reg.exe (what `wine reg query`
// runs); a value switched off in Windows' own startup settings counts as off.
#include "windows/win32_run_at_login.h"

#include "win32_check.h"

#include <cstdio>
#include <string>
#include <vector>

using senvo::win32::RunAtLogin;

namespace {

const std::wstring valueName = L"SenvoTest";
const std::wstring program = L"C:\\Program Files\\Senvo Client\\senvo.exe";

// The Run value's text, or "<none>".
std::wstring runValue() {
    wchar_t text[1024];
    DWORD size = sizeof text;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, RunAtLogin::runKey, valueName.c_str(),
                                        RRF_RT_REG_SZ, nullptr, text, &size);
    return status == ERROR_SUCCESS ? std::wstring(text) : std::wstring(L"<none>");
}

// What `reg query <Run key> /v SenvoTest` prints, and its exit status.
std::pair<std::string, int> regQuery() {
    std::FILE* reg = _popen("reg query \"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\" "
                            "/v SenvoTest 2>&1",
                            "r");
    if (!reg)
        return {"cannot run reg", -1};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, reg))
        out += buffer;
    return {out, _pclose(reg)};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void markInStartupSettings(BYTE firstByte) {
    std::vector<BYTE> mark(12, 0);
    mark[0] = firstByte;
    HKEY key = nullptr;
    CHECK_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RunAtLogin::approvedKey, 0, nullptr, 0,
                             KEY_SET_VALUE, nullptr, &key, nullptr),
             ERROR_SUCCESS);
    CHECK_EQ(RegSetValueExW(key, valueName.c_str(), 0, REG_BINARY, mark.data(), DWORD(mark.size())),
             ERROR_SUCCESS);
    RegCloseKey(key);
}

bool hasMark() {
    DWORD size = 0;
    return RegGetValueW(HKEY_CURRENT_USER, RunAtLogin::approvedKey, valueName.c_str(),
                        RRF_RT_REG_BINARY, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

} // namespace

int wmain() {
    const RunAtLogin run(valueName, program);
    run.setEnabled(false); // a value left by an earlier run of this test

    runCase("the value appears and disappears", [&] {
        CHECK(!run.isEnabled());
        CHECK_EQ(runValue(), std::wstring(L"<none>"));
        run.setEnabled(true);
        CHECK(run.isEnabled());
        CHECK_EQ(runValue(), L"\"" + program + L"\"");
        const auto [shown, status] = regQuery();
        CHECK_EQ(status, 0);
        CHECK(contains(shown, "SenvoTest"));
        CHECK(contains(shown, "REG_SZ"));
        CHECK(contains(shown, "\"C:\\Program Files\\Senvo Client\\senvo.exe\""));
        if (checkFailures)
            std::fprintf(stderr, "reg query printed:\n%s\n", shown.c_str());

        run.setEnabled(true); // again: still one value, unchanged
        CHECK_EQ(runValue(), L"\"" + program + L"\"");

        run.setEnabled(false);
        CHECK(!run.isEnabled());
        CHECK_EQ(runValue(), std::wstring(L"<none>"));
        const auto [gone, goneStatus] = regQuery();
        CHECK(goneStatus != 0);
        CHECK(!contains(gone, "senvo.exe"));
        run.setEnabled(false); // nothing to delete is no failure
    });

    runCase("a value switched off in the startup settings counts as off", [&] {
        run.setEnabled(true);
        markInStartupSettings(0x03);
        CHECK(!run.isEnabled());
        markInStartupSettings(0x02);
        CHECK(run.isEnabled());
        markInStartupSettings(0x07);
        CHECK(!run.isEnabled());
        // Switching on here removes the mark, so it is really on.
        run.setEnabled(true);
        CHECK(!hasMark());
        CHECK(run.isEnabled());
        // Switching off removes the mark with the value.
        markInStartupSettings(0x02);
        run.setEnabled(false);
        CHECK(!hasMark());
        CHECK(!run.isEnabled());
    });

    return checkResult();
}
