#pragma once

#include "native/native_backends.h"
#include "native/one_at_a_time.h"

#include <memory>

namespace senvo {

// Pastes on X11: saves the clipboard, offers the text on it, waits until the user's modifier
// keys are up, sends Ctrl+V (Ctrl+Shift+V for terminals) with XTest and puts the saved content back
// once the focused application has fetched the text (or a grace period has passed). Needs Qt's xcb
// platform, which owns the clipboard while the target reads it. One paste at a time: a second
// request waits for the first to finish, so it never saves the first one's text as "previous".
// Typing goes without the clipboard, key by key (X11KeyTyping), in the same queue.
class X11TextPaster final : public TextPaster {
public:
    struct Timing {
        std::chrono::milliseconds clipboardReadBudget{750};
        std::chrono::milliseconds modifierWait{1500};
        std::chrono::milliseconds fetchGrace{750};
        // After a fetch, how long to wait for the application's follow-up requests.
        std::chrono::milliseconds settleAfterFetch{60};
        // After the spare key was mapped to another character, before it is pressed.
        std::chrono::milliseconds afterRemap{15};
    };

    X11TextPaster();
    explicit X11TextPaster(Timing timing);
    ~X11TextPaster() override;

    using TextPaster::paste;
    [[nodiscard]] QCoro::Task<PasteOutcome> paste(const QString& text, FocusCheck stillFocused,
                                                  PasteOptions options) override;

private:
    struct Keyboard;
    // Waits (bounded) until no modifier is held, then releases those still down.
    [[nodiscard]] QCoro::Task<> awaitHandsOff();
    [[nodiscard]] QCoro::Task<PasteOutcome> type(QString text, FocusCheck stillFocused,
                                                 PasteOptions options);
    Timing timing_;
    std::unique_ptr<Keyboard> keyboard_;
    OneAtATime turns_;
};

} // namespace senvo
