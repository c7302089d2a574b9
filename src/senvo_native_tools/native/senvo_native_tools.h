#pragma once

#include "native_models.h"
#include "senvo_native_tools_platform.h"

#include "larko_utils/data_subject/stream.h"

#include <optional>
#include <vector>

namespace senvo {

// Pastes text into the application that has the keyboard focus.
class AutoPasteService {
public:
    enum class Outcome {
        pasted,
        // Sent, but the application never fetched the text.
        notTaken,
        // The window no longer had the focus; nothing was sent.
        windowChanged,
        // Typing stopped part way (Escape, or the focus left the window).
        interrupted,
    };

    explicit AutoPasteService(SenvoNativeToolsPlatform& platform)
        : platform_(platform) {}
    // True when the text was pasted; a missing answer counts as false.
    [[nodiscard]] QCoro::Task<bool> text(const QString& text);
    // Pastes only if `window` still has the focus when the paste's turn comes, the way
    // `options` say.
    [[nodiscard]] QCoro::Task<Outcome> textIntoWindow(const QString& text, qint64 window,
                                                      PasteOptions options = {});
    // The top-level window that has the keyboard focus now, by the platform's id.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> focusedWindow();
    // Brings the window to the front with the focus; false when it is gone or was refused.
    [[nodiscard]] QCoro::Task<bool> activateWindow(qint64 window);
    // The names of the window's application (class names, program file); empty when it is gone.
    [[nodiscard]] QCoro::Task<QStringList> windowNames(qint64 window);

private:
    SenvoNativeToolsPlatform& platform_;
};

// The system-wide keyboard hook.
class HotkeyService {
public:
    explicit HotkeyService(SenvoNativeToolsPlatform& platform)
        : platform_(platform) {}
    // Key changes of the given Windows virtual-key codes. The native listener opens with the
    // first listener of the returned stream and ends when the last one cancels.
    larko::Stream<KeyCodeEvent> listen(const QList<int>& keyCodes);
    [[nodiscard]] QCoro::Task<> clearAll();

private:
    SenvoNativeToolsPlatform& platform_;
};

// USB HID devices: listing, connection changes, reports, element events, output reports.
class UsbHidService {
public:
    // sendData always addresses the dictation microphone's LED interface.
    static constexpr int sendVendorId = 2321;
    static constexpr int sendProductId = 3100;
    static constexpr int sendInterfaceNumber = 4;

    explicit UsbHidService(SenvoNativeToolsPlatform& platform)
        : platform_(platform) {}
    [[nodiscard]] QCoro::Task<std::vector<UsbHidDeviceInfo>> listDevices();
    larko::Stream<std::vector<UsbHidDeviceInfo>> watchDevices();
    larko::Stream<UsbHidReportEvent> listenReports(int vendorId, int productId);
    larko::Stream<UsbHidKeyEvent> listen(int vendorId, int productId);
    [[nodiscard]] QCoro::Task<bool> sendData(const QByteArray& data);

private:
    SenvoNativeToolsPlatform& platform_;
};

// The client's entry to the native side: one service per facility, all on one platform.
class SenvoNativeTools {
public:
    explicit SenvoNativeTools(SenvoNativeToolsPlatform& platform)
        : autoPaste_(platform)
        , hotkeys_(platform)
        , usbHid_(platform) {}
    AutoPasteService& autoPaste() { return autoPaste_; }
    HotkeyService& hotkeys() { return hotkeys_; }
    UsbHidService& usbHid() { return usbHid_; }

private:
    AutoPasteService autoPaste_;
    HotkeyService hotkeys_;
    UsbHidService usbHid_;
};

} // namespace senvo
