#pragma once

#include "desktop_window_utils/desktop_window_utils.h"
#include "native/native_backends.h"
#include "native/one_at_a_time.h"
#include "start_at_login/start_at_login.h"
#include "win32_keyboard_hook.h"
#include "win32_run_at_login.h"
#include "win32_window_operations.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace senvo {

// The Qt side of the Win32 backends: events move to the UI thread, blocking work moves off it,
// log lines go to the program's log.

class Win32KeyboardHookAdapter final : public QObject, public KeyboardHook {
public:
    void start(const QList<int>& keyCodes, Callback callback) override;
    void stop() override;

private:
    win32::KeyboardHook hook_;
    Callback callback_;
    unsigned generation_ = 0; // events queued for an earlier listener are dropped
};

class Win32TextPasterAdapter final : public TextPaster {
public:
    using TextPaster::paste;
    // The check runs on the paste's own thread, right before the keystroke. Windows consoles
    // and Windows Terminal take Ctrl+V: Ctrl+Shift+V is sent as Ctrl+V here.
    [[nodiscard]] QCoro::Task<PasteOutcome> paste(const QString& text, FocusCheck stillFocused,
                                                  PasteOptions options) override;

private:
    OneAtATime turns_;
};

// The foreground window; activation may be refused by Windows unless the user is working in
// this client (a click on its toast is).
class Win32WindowFocusAdapter final : public WindowFocus {
public:
    [[nodiscard]] std::optional<WindowId> focusedWindow() override;
    bool activate(WindowId window) override;
    [[nodiscard]] QStringList namesOf(WindowId window) override;
};

// The window operations on the client's top-level window, through its native handle, looked up
// at each call; until the native window exists and once it is gone they only log.
class Win32DesktopWindowUtils final : public DesktopWindowUtils {
public:
    explicit Win32DesktopWindowUtils(QPointer<QWindow> window);

    void initialize() override;
    void resize(double width, double height) override;
    void setWindowFloating(bool on) override;
    void setBrightness(larko::Brightness brightness) override;
    void enableWindowDrag() override;
    void minimize() override;
    void close() override;
    void bringToFront() override;

private:
    win32::WindowOperations operations_;
};

// Start at login through the current user's Run value named "Senvo", starting this program.
class Win32StartAtLogin final : public StartAtLogin {
public:
    Win32StartAtLogin();

    bool isEnabled() const override { return run_.isEnabled(); }
    void setEnabled(bool on) override { run_.setEnabled(on); }

private:
    win32::RunAtLogin run_;
};

} // namespace senvo
