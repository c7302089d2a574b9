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
};

// Pastes `text` into the focused application: saves the clipboard, offers the text with
// delayed rendering (so the paster sees the application fetch it), waits until the user's
// modifier keys are up, sends Ctrl+V with SendInput and puts the saved content back once the
// text was fetched or the grace period passed. Blocks; runs on any thread, which it uses for a
// hidden clipboard window of its own. True once the application fetched the text; throws
// std::runtime_error when the clipboard or the input cannot be used.
bool pasteText(const std::wstring& text, const PasteTiming& timing,
               const std::function<void(const std::string&)>& log);

} // namespace senvo::win32
