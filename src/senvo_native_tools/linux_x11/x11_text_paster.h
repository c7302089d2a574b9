#pragma once

#include "native/native_backends.h"
#include "native/one_at_a_time.h"

#include <memory>

namespace senvo {

// Pastes on X11: saves the clipboard, offers the text on it, waits until the user's modifier
// keys are up, sends Ctrl+V with XTest and puts the saved content back once the focused
// application has fetched the text (or a grace period has passed). Needs Qt's xcb platform,
// which owns the clipboard while the target reads it. One paste at a time: a second request
// waits for the first to finish, so it never saves the first one's text as "previous".
class X11TextPaster final : public TextPaster {
public:
    struct Timing {
        std::chrono::milliseconds clipboardReadBudget{750};
        std::chrono::milliseconds modifierWait{1500};
        std::chrono::milliseconds fetchGrace{750};
        // After a fetch, how long to wait for the application's follow-up requests.
        std::chrono::milliseconds settleAfterFetch{60};
    };

    X11TextPaster();
    explicit X11TextPaster(Timing timing);
    ~X11TextPaster() override;

    [[nodiscard]] QCoro::Task<bool> paste(const QString& text) override;

private:
    struct Keyboard;
    Timing timing_;
    std::unique_ptr<Keyboard> keyboard_;
    OneAtATime turns_;
};

} // namespace senvo
