#include "windows/win32_text_paster.h"

#include "win32_check.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using senvo::win32::pasteText;

namespace {

struct Target {
    HWND window = nullptr;
    HWND edit = nullptr;

    Target() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SenvoPasteTarget";
        RegisterClassW(&windowClass);
        window =
            CreateWindowExW(0, L"SenvoPasteTarget", L"Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                            10, 400, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 380,
                               30, window, nullptr, windowClass.hInstance, nullptr);
        SetForegroundWindow(window);
        SetFocus(edit);
        pumpUntil([] { return false; }, 100);
    }
    ~Target() { DestroyWindow(window); }

    std::wstring text() const {
        wchar_t buffer[512] = {};
        GetWindowTextW(edit, buffer, 512);
        return buffer;
    }
    void clear() const { SetWindowTextW(edit, L""); }
};

const UINT customFormat = RegisterClipboardFormatW(L"Senvo Test Format");

void putOnClipboard(HWND owner, const std::wstring& text, const std::string& custom) {
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    auto put = [](UINT format, const void* data, size_t size) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(memory), data, size);
        GlobalUnlock(memory);
        SetClipboardData(format, memory);
    };
    if (!text.empty())
        put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    if (!custom.empty())
        put(customFormat, custom.data(), custom.size());
    CloseClipboard();
}

std::string clipboardBytes(HWND owner, UINT format) {
    std::string bytes;
    if (!OpenClipboard(owner))
        return "<clipboard busy>";
    if (HANDLE data = GetClipboardData(format)) {
        const auto* p = static_cast<const char*>(GlobalLock(data));
        bytes.assign(p, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

std::wstring clipboardText(HWND owner) {
    const auto bytes = clipboardBytes(owner, CF_UNICODETEXT);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()));
}

// Runs the paste on its own thread while this one serves the target window, as the client's
// UI thread and the focused application do.
bool pasteWhilePumping(const std::wstring& text, std::vector<std::string>& lines,
                       std::function<void()> meanwhile = {}) {
    std::atomic<bool> done = false, result = false;
    std::thread paster([&] {
        result = pasteText(text, {}, [&lines](const std::string& line) { lines.push_back(line); });
        done = true;
    });
    if (meanwhile)
        meanwhile();
    pumpUntil([&] { return done.load(); }, 20000);
    paster.join();
    return result;
}

} // namespace

int wmain() {
    Target target;
    std::vector<std::string> lines;
    const std::wstring dictated = L"Gr\u00fc\u00dfe an Dr. M\u00fcller \u2013 5 mg/kg, \u00d8 3 cm";

    runCase("pastesWhileModifierHeldAndRestoresPreviousContent", [&] {
        putOnClipboard(target.window, L"vorher kopiert", std::string("\x01\x02\x00\x03", 4));
        sendKey(VK_RCONTROL, true); // the hotkey is still held when the paste is asked for
        const bool pasted = pasteWhilePumping(dictated, lines, [] {
            pumpUntil([] { return false; }, 150);
            sendKey(VK_RCONTROL, false);
        });
        CHECK(pasted);
        CHECK_EQ(target.text(), dictated);
        CHECK_EQ(clipboardText(target.window), std::wstring(L"vorher kopiert"));
        CHECK_EQ(clipboardBytes(target.window, customFormat), std::string("\x01\x02\x00\x03", 4));
        CHECK_EQ(lines, std::vector<std::string>{});
        lines.clear();
    });

    runCase("emptyClipboardStaysEmpty", [&] {
        target.clear();
        putOnClipboard(target.window, L"", "");
        CHECK(pasteWhilePumping(L"nur dies", lines));
        CHECK_EQ(target.text(), std::wstring(L"nur dies"));
        CHECK(OpenClipboard(target.window));
        CHECK_EQ(static_cast<long long>(CountClipboardFormats()), 0LL);
        CloseClipboard();
        lines.clear();
    });

    runCase("unfetchedTextIsNoPaste", [&] {
        putOnClipboard(target.window, L"bleibt", "");
        ShowWindow(target.window, SW_HIDE); // nobody has the focus to paste into
        SetFocus(nullptr);
        CHECK(!pasteWhilePumping(L"geht ins Leere", lines));
        CHECK_EQ(lines,
                 std::vector<std::string>{"The focused application did not fetch the pasted text"});
        CHECK_EQ(clipboardText(target.window), std::wstring(L"bleibt"));
    });

    return checkResult();
}
