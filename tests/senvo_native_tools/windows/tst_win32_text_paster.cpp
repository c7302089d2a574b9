/*
 * Pastes and types text into a real edit control of this process, then checks what arrived, what
 * was logged and what the clipboard holds afterwards. Target supplies the window, and
 * pasteWhilePumping runs the call under test on a second thread while the calling thread keeps
 * serving that window's messages. One Target and one list of log lines are shared by the cases, so
 * a hidden window, leftover text or an uncleared line carries over into the next case.
 * ClipboardViewer joins in for one case as a competing reader of the clipboard.
 */
#include "windows/win32_text_paster.h"
#include "windows/win32_window_focus.h"

#include "win32_check.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using senvo::win32::PasteResult;
using senvo::win32::pasteText;
using senvo::win32::typeText;

inline std::string describe(HWND window) {
    return std::to_string(reinterpret_cast<uintptr_t>(window));
}
// The result's numeric value indexes the table, so the names have to stand in the order of the
// enumerators, and a new enumerator needs an entry here.
inline std::string describe(PasteResult result) {
    static const char* names[] = {"taken", "notTaken", "targetLeft", "interrupted"};
    return names[static_cast<int>(result)];
}

namespace {

// A top-level window with one edit control that takes the foreground and the focus as soon as it
// is built. Creating a second Target therefore takes the focus away from the first, which one case
// below relies on.
struct Target {
    HWND window = nullptr;
    HWND edit = nullptr;

    explicit Target(bool multiline = false) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SenvoPasteTarget";
        // With a second Target the class already exists and this call fails; the result can be
        // ignored because the earlier registration still serves CreateWindowExW.
        RegisterClassW(&windowClass);
        window =
            CreateWindowExW(0, L"SenvoPasteTarget", L"Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                            10, 400, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        const DWORD style = multiline ? ES_MULTILINE | ES_WANTRETURN : ES_AUTOHSCROLL;
        edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | style, 5, 5, 380, 60,
                               window, nullptr, windowClass.hInstance, nullptr);
        SetForegroundWindow(window);
        SetFocus(edit);
        // The condition is never true, so this serves messages for the full 100 ms and lets the
        // window settle before the test goes on.
        pumpUntil([] { return false; }, 100);
    }
    // Destroying the window takes its child edit control with it. A case that has destroyed the
    // window itself sets the handle to null first, so that a dead handle is not used again here.
    ~Target() { DestroyWindow(window); }

    std::wstring text() const {
        wchar_t buffer[512] = {};
        GetWindowTextW(edit, buffer, 512);
        return buffer;
    }
    void clear() const { SetWindowTextW(edit, L""); }
};

const UINT customFormat = RegisterClipboardFormatW(L"Senvo Test Format");

// Replaces the whole clipboard content. An empty argument leaves its format out, so two empty
// strings produce a clipboard with no formats at all.
void putOnClipboard(HWND owner, const std::wstring& text, const std::string& custom) {
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    auto put = [](UINT format, const void* data, size_t size) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(memory), data, size);
        GlobalUnlock(memory);
        // On success the system owns the memory block, which is why it is not freed here.
        SetClipboardData(format, memory);
    };
    if (!text.empty())
        put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    if (!custom.empty())
        put(customFormat, custom.data(), custom.size());
    CloseClipboard();
}

// Copies the raw bytes of one format, with the size taken from the memory block. A missing format
// gives an empty string, while a clipboard that cannot be opened gives a marker text, so the two
// can be told apart.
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
    // Building from a pointer stops at the first zero character, which drops the terminator and
    // any padding of the memory block.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()));
}

// A clipboard manager that reads every new text at once, whether it is marked as passing through
// or not (a well-behaved one, like the system's clipboard history, leaves such text alone).
struct ClipboardViewer {
    HWND window = nullptr;
    bool sawTransientMark = false;
    std::wstring read;

    ClipboardViewer() {
        WNDCLASSW windowClass{};
        // A window procedure is a plain function pointer, so the lambda captures nothing and finds
        // its object through the window's user data. That is still null while the window is being
        // created, hence the check of self. Only the first non-empty read is kept; later clipboard
        // changes, such as the old content being put back, do not overwrite it.
        windowClass.lpfnWndProc = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
            auto* self = reinterpret_cast<ClipboardViewer*>(GetWindowLongPtrW(w, GWLP_USERDATA));
            if (self && message == WM_CLIPBOARDUPDATE && self->read.empty()) {
                self->sawTransientMark = IsClipboardFormatAvailable(
                    RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"));
                self->read = clipboardText(w);
                return LRESULT(0);
            }
            return DefWindowProcW(w, message, wParam, lParam);
        };
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SenvoClipboardViewer";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"SenvoClipboardViewer", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, windowClass.hInstance, nullptr);
        // Set before the listener is added, so that every clipboard update finds the object. The
        // window keeps this address, so the viewer must not be copied or moved.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        AddClipboardFormatListener(window);
    }
    ~ClipboardViewer() {
        RemoveClipboardFormatListener(window);
        DestroyWindow(window);
    }
};

// Runs the paste on its own thread while this one serves the target window, as the client's
// UI thread and the focused application do.
PasteResult pasteWhilePumping(const std::wstring& text, std::vector<std::string>& lines,
                              std::function<void()> meanwhile = {},
                              std::function<bool()> targetHasFocus = {}, bool typing = false) {
    // The log callback appends to lines from the paster thread without a lock; that works because
    // the callers look at lines only after the join.
    std::atomic<bool> done = false;
    std::atomic<PasteResult> result = PasteResult::notTaken;
    std::thread paster([&] {
        const auto log = [&lines](const std::string& line) { lines.push_back(line); };
        result = typing ? typeText(text, {}, log, targetHasFocus)
                        : pasteText(text, {}, log, targetHasFocus);
        done = true;
    });
    if (meanwhile)
        meanwhile();
    // The edit control belongs to this thread, so keystrokes and paste messages reach it only
    // while messages are pumped here. Waiting in join straight away would leave the target unable
    // to take the text. The pumping ends after 20 seconds at the latest, but join still waits for
    // the call to return.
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
        // The explicit length 4 keeps the zero byte in the middle; without it the string would end
        // after two bytes and the check of the restored custom format would prove less.
        putOnClipboard(target.window, L"vorher kopiert", std::string("\x01\x02\x00\x03", 4));
        sendKey(VK_RCONTROL, true); // the hotkey is still held when the paste is asked for
        const auto pasted = pasteWhilePumping(dictated, lines, [] {
            pumpUntil([] { return false; }, 150);
            sendKey(VK_RCONTROL, false);
        });
        CHECK_EQ(pasted, PasteResult::taken);
        CHECK_EQ(target.text(), dictated);
        CHECK_EQ(clipboardText(target.window), std::wstring(L"vorher kopiert"));
        CHECK_EQ(clipboardBytes(target.window, customFormat), std::string("\x01\x02\x00\x03", 4));
        CHECK_EQ(lines, std::vector<std::string>{});
        lines.clear();
    });

    runCase("emptyClipboardStaysEmpty", [&] {
        target.clear();
        putOnClipboard(target.window, L"", "");
        CHECK_EQ(pasteWhilePumping(L"nur dies", lines), PasteResult::taken);
        CHECK_EQ(target.text(), std::wstring(L"nur dies"));
        CHECK(OpenClipboard(target.window));
        // Counting formats is stricter than looking for text: a marker format left behind by the
        // paste would fail here too.
        CHECK_EQ(static_cast<long long>(CountClipboardFormats()), 0LL);
        CloseClipboard();
        lines.clear();
    });

    runCase("unfetchedTextIsNoPaste", [&] {
        putOnClipboard(target.window, L"bleibt", "");
        ShowWindow(target.window, SW_HIDE); // nobody has the focus to paste into
        SetFocus(nullptr);
        CHECK_EQ(pasteWhilePumping(L"geht ins Leere", lines), PasteResult::notTaken);
        CHECK_EQ(lines,
                 std::vector<std::string>{"The focused application did not fetch the pasted text"});
        CHECK_EQ(clipboardText(target.window), std::wstring(L"bleibt"));
        lines.clear();
    });

    // A clipboard manager that reads the text before the keystroke hides the application's own
    // read: the text is pasted all the same, and reported so, never as "not taken". The text
    // carries the marks that keep clipboard history and managers away.
    runCase("aViewerReadingFirstDoesNotTurnAPasteIntoAFailure", [&] {
        target.clear();
        SetForegroundWindow(target.window);
        SetFocus(target.edit);
        // Done before the viewer exists. Otherwise its one recorded read could be this old text
        // instead of the pasted one.
        putOnClipboard(target.window, L"vorher", "");
        ClipboardViewer viewer;
        sendKey(VK_RCONTROL, true); // the hotkey still held: the viewer reads meanwhile
        const auto pasted = pasteWhilePumping(dictated, lines, [&viewer] {
            pumpUntil([&viewer] { return !viewer.read.empty(); }, 2000);
            sendKey(VK_RCONTROL, false);
        });
        CHECK_EQ(viewer.read, dictated);
        CHECK(viewer.sawTransientMark);
        CHECK_EQ(pasted, PasteResult::taken);
        CHECK_EQ(target.text(), dictated);
        CHECK_EQ(clipboardText(target.window), std::wstring(L"vorher"));
        CHECK_EQ(lines, std::vector<std::string>{"A clipboard viewer read the text before the "
                                                 "keystroke; whether the application took it "
                                                 "cannot be seen"});
        lines.clear();
    });

    // The dictation began in one window and the user went on in another: the other one gets
    // nothing, and the first one gets the text once it is brought back.
    runCase("pastesOnlyWhileTheWindowOfTheDictationIsInFront", [&] {
        using senvo::win32::activateWindow;
        using senvo::win32::foregroundWindow;
        // An earlier case hid this window, so it has to be shown again before it can come to the
        // front.
        ShowWindow(target.window, SW_SHOW);
        target.clear();
        CHECK(activateWindow(target.window));
        SetFocus(target.edit);
        CHECK_EQ(foregroundWindow(), target.window);
        const HWND started = foregroundWindow();
        // Evaluated on the paster thread at the time of the paste, against the window that was in
        // front when the dictation began.
        const auto stillThere = [started] { return foregroundWindow() == started; };

        // Its constructor brings it to the front, so stillThere is false from here until the first
        // window is activated again.
        Target other;
        CHECK_EQ(foregroundWindow(), other.window);
        putOnClipboard(target.window, L"vorher", "");
        CHECK_EQ(pasteWhilePumping(L"Befund A", lines, {}, stillThere), PasteResult::targetLeft);
        CHECK_EQ(other.text(), std::wstring());
        CHECK_EQ(target.text(), std::wstring());
        CHECK_EQ(clipboardText(target.window), std::wstring(L"vorher"));
        CHECK_EQ(lines, std::vector<std::string>{
                            "The window of the dictation lost the focus; not pasted"});
        lines.clear();

        // Minimized, so activateWindow has to restore the window as well as bring it forward.
        ShowWindow(target.window, SW_MINIMIZE);
        CHECK(activateWindow(target.window));
        CHECK(!IsIconic(target.window));
        CHECK_EQ(foregroundWindow(), target.window);
        // Activating the top-level window does not by itself put the focus in its edit control.
        SetFocus(target.edit);
        CHECK_EQ(pasteWhilePumping(L"Befund A", lines, {}, stillThere), PasteResult::taken);
        CHECK_EQ(target.text(), std::wstring(L"Befund A"));
        CHECK_EQ(other.text(), std::wstring());

        // Keeps the stale handle for the last check, where activateWindow has to report failure
        // for a window that no longer exists.
        const HWND gone = other.window;
        DestroyWindow(gone);
        other.window = nullptr;
        CHECK(!activateWindow(gone));
    });

    // Typed as Unicode key events, without the clipboard: umlauts, signs, a character outside
    // the BMP (two surrogates) and a line break arrive exactly.
    runCase("typingReachesAnEditControlExactly", [&] {
        Target notes(true);
        putOnClipboard(notes.window, L"vorher", "");
        const std::wstring typed = L"Gr\u00fc\u00dfe \u00df \u20ac 5 \u00b5g \u201egut\u201c "
                                   L"\U0001F600\nZeile 2";
        CHECK_EQ(pasteWhilePumping(typed, lines, {}, {}, true), PasteResult::taken);
        // The line break is sent as one character but stored as two, \r\n. The text has 31 UTF-16
        // units, the emoji counting as two, so the wait is for 32.
        pumpUntil([&] { return notes.text().size() >= typed.size() + 1; }, 2000);
        CHECK_EQ(notes.text(), std::wstring(L"Gr\u00fc\u00dfe \u00df \u20ac 5 \u00b5g "
                                            L"\u201egut\u201c \U0001F600\r\nZeile 2"));
        CHECK_EQ(clipboardText(notes.window), std::wstring(L"vorher"));
        CHECK_EQ(lines, std::vector<std::string>{});
    });

    return checkResult();
}
