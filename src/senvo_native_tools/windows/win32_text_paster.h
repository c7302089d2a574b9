#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace senvo::win32 {

struct PasteTiming {
    std::chrono::milliseconds modifierWait{1500};
    std::chrono::milliseconds fetchGrace{750};
    // After the text was fetched, how long to wait for the application's follow-up requests.
    std::chrono::milliseconds settleAfterFetch{60};
    std::chrono::milliseconds clipboardBusyWait{500};
    // Per application: after the user's hands are off the keys, before the keystroke; after the
    // fetch, before the earlier clipboard goes back; between typed characters.
    std::chrono::milliseconds delayBeforePaste{0};
    std::chrono::milliseconds delayBeforeRestore{0};
    std::chrono::milliseconds keyInterval{0};
};

enum class PasteResult {
    taken,
    // Ctrl+V went out, but the application never fetched the text.
    notTaken,
    // The check before the keystroke failed: nothing was sent.
    targetLeft,
    // Typing stopped part way: Escape was held or the target lost the focus.
    interrupted,
};

// Pastes `text` into the focused application: saves the clipboard, offers the text with
// delayed rendering (so the paster sees the application fetch it), waits until the user's
// modifier keys are up, sends Ctrl+V with SendInput and puts the saved content back once the
// text was fetched or the grace period passed. The text is marked for clipboard history and
// managers to leave alone; one that reads it anyway before the keystroke hides whether the
// application took it, which then counts as taken. Blocks; runs on any thread, which it uses for a
// hidden clipboard window of its own. `targetHasFocus`, when given, is asked right before the
// keystroke (after every wait); throws std::runtime_error when the clipboard or the input cannot
// be used.
PasteResult pasteText(const std::wstring& text, const PasteTiming& timing,
                      const std::function<void(const std::string&)>& log,
                      const std::function<bool()>& targetHasFocus = {});

// Types `text` into the focused application with SendInput, one Unicode key event per UTF-16
// unit (a character outside the BMP as its two surrogates), line breaks as Return and tabs as
// Tab; the clipboard is not touched. Stops when Escape is held or `targetHasFocus` fails between
// characters. Blocks; throws std::runtime_error when the input is blocked.
PasteResult typeText(const std::wstring& text, const PasteTiming& timing,
                     const std::function<void(const std::string&)>& log,
                     const std::function<bool()>& targetHasFocus = {});

} // namespace senvo::win32
