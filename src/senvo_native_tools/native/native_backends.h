#pragma once

#include "native_models.h"

#include "larko_utils/data_subject/subscription.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The platform facilities behind the native side. Each has one backend per platform (X11,
// Win32); all calls and callbacks happen on the UI thread.
namespace senvo {

// A top-level application window by the platform's own id (an X window, a HWND); never 0.
using WindowId = quint64;

// Which application window has the keyboard focus, and bringing one back.
class WindowFocus {
public:
    virtual ~WindowFocus() = default;
    // The top-level window that has the keyboard focus now; nothing when none has it.
    [[nodiscard]] virtual std::optional<WindowId> focusedWindow() = 0;
    // Brings the window to the front and gives it the focus. False when it no longer exists or
    // the system kept the focus where it was.
    virtual bool activate(WindowId window) = 0;
    // What names the application of the window: its class names (X11: both parts of WM_CLASS;
    // Windows: the window class) and, where known, its program file ("mstsc.exe"). Empty once
    // the window is gone.
    [[nodiscard]] virtual QStringList namesOf(WindowId window) = 0;
};

enum class PasteOutcome {
    pasted,
    // The keystroke went out but the application never fetched the text.
    notTaken,
    // The window that had to receive the text no longer had the focus: nothing was sent.
    windowChanged,
    // Typing stopped part way: the user pressed Escape or the focus left the window.
    interrupted,
};

class TextPaster {
public:
    // Asked right before the keystroke; false holds the paste back.
    using FocusCheck = std::function<bool()>;
    virtual ~TextPaster() = default;
    // Pastes into the focused application and puts the previous clipboard content back;
    // failures of the platform are exceptions. With a check, nothing is sent unless it passes
    // once this paste's turn has come (and typing stops when it fails between characters).
    [[nodiscard]] virtual QCoro::Task<PasteOutcome>
    paste(const QString& text, FocusCheck stillFocused, PasteOptions options) = 0;
    // True once the application took the text.
    [[nodiscard]] QCoro::Task<bool> paste(const QString& text) {
        co_return co_await paste(text, FocusCheck{}, PasteOptions{}) == PasteOutcome::pasted;
    }
};

class KeyboardHook {
public:
    using Callback = std::function<void(KeyCodeEvent)>;
    virtual ~KeyboardHook() = default;
    // Reports changes of the given virtual-key codes (and of no other key) until stop; a second
    // call replaces the codes and the callback. Throws when the hook cannot be installed.
    virtual void start(const QList<int>& keyCodes, Callback callback) = 0;
    virtual void stop() = 0;
};

class HidBackend {
public:
    using DevicesCallback = std::function<void(const std::vector<UsbHidDeviceInfo>&)>;
    using ReportCallback = std::function<void(const QByteArray&)>;
    using ErrorCallback = std::function<void(const QString&)>;
    virtual ~HidBackend() = default;

    virtual std::vector<UsbHidDeviceInfo> listDevices() = 0;
    // Called with the full list after every change, until the subscription ends.
    virtual larko::Subscription watchDevices(DevicesCallback onChange) = 0;
    // Input reports of the first matching device; onError once when it cannot be opened or is lost.
    virtual larko::Subscription readReports(int vendorId, int productId, ReportCallback onReport,
                                            ErrorCallback onError) = 0;
    // Writes one output report to the given interface; false when no such device accepts it.
    virtual bool sendData(int vendorId, int productId, int interfaceNumber,
                          const QByteArray& data) = 0;
};

} // namespace senvo
