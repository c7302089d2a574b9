#include "win32_text_paster.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace senvo::win32 {

namespace {

using Clock = std::chrono::steady_clock;

struct SavedFormat {
    UINT format;
    std::vector<char> bytes;
};

// State of the hidden clipboard window; lives on the paster's stack.
struct Owner {
    std::wstring text;
    bool keystrokeSent = false;
    bool fetched = false;
    // A clipboard viewer asked for the text before the keystroke: the application's own read
    // afterwards then finds it rendered and sends the owner nothing.
    bool renderedBeforeKeystroke = false;
    bool restored = false;
    Clock::time_point lastFetch{};
};

HGLOBAL globalCopy(const void* data, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!memory)
        return nullptr;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, data, size);
        GlobalUnlock(memory);
    }
    return memory;
}

void renderText(Owner& owner) {
    const size_t bytes = (owner.text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = globalCopy(owner.text.c_str(), bytes);
        memory && !SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
    if (owner.keystrokeSent) { // a clipboard viewer's read before the keystroke is no paste
        owner.fetched = true;
        owner.lastFetch = Clock::now();
    } else {
        owner.renderedBeforeKeystroke = true;
    }
}

// Marks what is on the clipboard as passing through: clipboard history, cloud clipboard and
// well-behaved clipboard managers leave it alone, so a dictation's text is neither kept by them
// nor read before the application fetches it.
void markAsTransient() {
    const auto put = [](const wchar_t* name, DWORD value) {
        if (HGLOBAL memory = globalCopy(&value, sizeof value);
            memory && !SetClipboardData(RegisterClipboardFormatW(name), memory))
            GlobalFree(memory);
    };
    put(L"ExcludeClipboardContentFromMonitorProcessing", 0);
    put(L"CanIncludeInClipboardHistory", 0);
    put(L"CanUploadToCloudClipboard", 0);
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner && message == WM_RENDERFORMAT && wParam == CF_UNICODETEXT) {
        renderText(*owner);
        return 0;
    }
    if (owner && message == WM_RENDERALLFORMATS && !owner->restored) {
        // Going away while still owning the text: leave it on the clipboard for good.
        if (OpenClipboard(window)) {
            if (GetClipboardOwner() == window)
                renderText(*owner);
            CloseClipboard();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs this thread's messages (the clipboard requests) for at most `wait`.
void pump(std::chrono::milliseconds wait) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Another program may hold the clipboard open for a moment.
bool openClipboard(HWND window, std::chrono::milliseconds busyWait) {
    const auto until = Clock::now() + busyWait;
    while (!OpenClipboard(window)) {
        if (Clock::now() >= until)
            return false;
        pump(std::chrono::milliseconds(10));
    }
    return true;
}

bool isHandleFormat(UINT format) {
    // GDI handles, not memory: they cannot be copied byte for byte. Windows derives CF_BITMAP
    // from CF_DIB again on restore.
    switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
        return true;
    default:
        return false;
    }
}

std::vector<SavedFormat> saveClipboard() {
    std::vector<SavedFormat> saved;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        if (isHandleFormat(format))
            continue;
        HANDLE data = GetClipboardData(format);
        if (!data)
            continue;
        const SIZE_T size = GlobalSize(data);
        const void* bytes = GlobalLock(data);
        if (!bytes)
            continue;
        saved.push_back({format, std::vector<char>(static_cast<const char*>(bytes),
                                                   static_cast<const char*>(bytes) + size)});
        GlobalUnlock(data);
    }
    return saved;
}

std::vector<WORD> heldModifiers() {
    static const WORD modifiers[] = {VK_LWIN,   VK_RWIN,   VK_LCONTROL, VK_RCONTROL,
                                     VK_LSHIFT, VK_RSHIFT, VK_LMENU,    VK_RMENU};
    std::vector<WORD> held;
    for (WORD key : modifiers)
        if (GetAsyncKeyState(key) & 0x8000)
            held.push_back(key);
    return held;
}

INPUT keyInput(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

// Waits (bounded) until no modifier is held; the key-ups of those still down, to send first.
std::vector<INPUT> awaitHandsOff(const PasteTiming& timing,
                                 const std::function<void(const std::string&)>& log) {
    // A held Windows or Control key turns Ctrl+V into another shortcut: wait for the user's hands.
    const auto waitUntil = Clock::now() + timing.modifierWait;
    auto held = heldModifiers();
    while (!held.empty() && Clock::now() < waitUntil) {
        pump(std::chrono::milliseconds(10));
        held = heldModifiers();
    }
    std::vector<INPUT> inputs;
    if (!held.empty()) {
        log("Modifier keys still held; releasing them before pasting");
        for (WORD key : held)
            inputs.push_back(keyInput(key, false));
    }
    return inputs;
}

INPUT unicodeInput(wchar_t unit, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = unit;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
    return input;
}

// The key events of one character starting at text[i]; advances i past it.
std::vector<INPUT> characterInputs(const std::wstring& text, size_t& i) {
    const wchar_t unit = text[i++];
    if (unit == L'\r' || unit == L'\n') {
        if (unit == L'\r' && i < text.size() && text[i] == L'\n')
            ++i; // one line break, not two
        return {keyInput(VK_RETURN, true), keyInput(VK_RETURN, false)};
    }
    if (unit == L'\t')
        return {keyInput(VK_TAB, true), keyInput(VK_TAB, false)};
    std::vector<INPUT> inputs{unicodeInput(unit, true), unicodeInput(unit, false)};
    // Outside the BMP: the low surrogate follows as a key of its own.
    if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 &&
        text[i] <= 0xDFFF) {
        inputs.push_back(unicodeInput(text[i], true));
        inputs.push_back(unicodeInput(text[i], false));
        ++i;
    }
    return inputs;
}

struct Window {
    HWND handle = nullptr;
    ~Window() {
        if (handle)
            DestroyWindow(handle);
    }
};

} // namespace

PasteResult pasteText(const std::wstring& text, const PasteTiming& timing,
                      const std::function<void(const std::string&)>& log,
                      const std::function<bool()>& targetHasFocus) {
    static const wchar_t* className = L"SenvoClipboardOwner";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ownerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass); // fails harmlessly when already registered

    Owner owner{text};
    Window window{CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr)};
    if (!window.handle)
        throw std::runtime_error("Cannot create the clipboard window: error " +
                                 std::to_string(GetLastError()));
    SetWindowLongPtrW(window.handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));

    if (!openClipboard(window.handle, timing.clipboardBusyWait))
        throw std::runtime_error("The clipboard is in use by another program");
    const bool hadContent = CountClipboardFormats() > 0;
    const auto saved = saveClipboard();
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, nullptr); // rendered when the application asks for it
    markAsTransient();
    CloseClipboard();

    std::vector<INPUT> inputs = awaitHandsOff(timing, log);
    if (timing.delayBeforePaste.count() > 0)
        pump(timing.delayBeforePaste);
    // Checked last, after every wait: the user may have switched windows during any of them.
    const bool targetLeft = targetHasFocus && !targetHasFocus();
    if (targetLeft) {
        log("The window of the dictation lost the focus; not pasted");
    } else {
        for (auto [key, down] : {std::pair<WORD, bool>{VK_CONTROL, true},
                                 {'V', true},
                                 {'V', false},
                                 {VK_CONTROL, false}})
            inputs.push_back(keyInput(key, down));
        owner.keystrokeSent = true;
        if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) !=
            inputs.size())
            log("SendInput was blocked: error " + std::to_string(GetLastError()));

        const auto graceUntil = Clock::now() + timing.fetchGrace;
        while (Clock::now() < graceUntil &&
               !(owner.fetched && Clock::now() - owner.lastFetch >= timing.settleAfterFetch))
            pump(std::chrono::milliseconds(5));
        if (!owner.fetched && owner.renderedBeforeKeystroke)
            log("A clipboard viewer read the text before the keystroke; whether the application "
                "took it cannot be seen");
        else if (!owner.fetched)
            log("The focused application did not fetch the pasted text");
        else if (timing.delayBeforeRestore.count() > 0)
            pump(timing.delayBeforeRestore);
    }

    // Someone who copied something meanwhile keeps it.
    if (GetClipboardOwner() == window.handle &&
        openClipboard(window.handle, timing.clipboardBusyWait)) {
        EmptyClipboard();
        owner.restored =
            true; // some systems still ask the owner to render everything on its way out
        for (const auto& format : saved)
            if (HGLOBAL memory = globalCopy(format.bytes.data(), format.bytes.size());
                memory && !SetClipboardData(format.format, memory))
                GlobalFree(memory);
        CloseClipboard();
        if (hadContent && saved.empty())
            log("The previous clipboard content had no format that could be kept");
    }
    // Without a sign either way, the paste counts as taken, as it did before it was checked.
    const bool taken = owner.fetched || owner.renderedBeforeKeystroke;
    return targetLeft ? PasteResult::targetLeft
           : taken    ? PasteResult::taken
                      : PasteResult::notTaken;
}

PasteResult typeText(const std::wstring& text, const PasteTiming& timing,
                     const std::function<void(const std::string&)>& log,
                     const std::function<bool()>& targetHasFocus) {
    std::vector<INPUT> inputs = awaitHandsOff(timing, log);
    if (timing.delayBeforePaste.count() > 0)
        pump(timing.delayBeforePaste);
    if (targetHasFocus && !targetHasFocus()) {
        log("The window of the dictation lost the focus; not pasted");
        return PasteResult::targetLeft;
    }
    for (size_t i = 0; i < text.size();) {
        if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) || (targetHasFocus && !targetHasFocus())) {
            log("Typing stopped after " + std::to_string(i) + " of " + std::to_string(text.size()) +
                " characters");
            return PasteResult::interrupted;
        }
        const auto keys = characterInputs(text, i);
        inputs.insert(inputs.end(), keys.begin(), keys.end());
        if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) !=
            inputs.size())
            throw std::runtime_error("SendInput was blocked: error " +
                                     std::to_string(GetLastError()));
        inputs.clear();
        if (timing.keyInterval.count() > 0)
            pump(timing.keyInterval);
    }
    return PasteResult::taken;
}

} // namespace senvo::win32
