#pragma once

#include "native_backends.h"
#include "native_channels.h"

#include <map>
#include <memory>

namespace senvo {

// The native side of the channels: answers the methods and feeds the event channels from the
// platform backends. A backend that is absent (HID on a platform without it) answers with a
// "unavailable" error.
class SenvoNativePlugin final : public NativeMessenger {
public:
    SenvoNativePlugin(TextPaster* paster, KeyboardHook* keyboardHook, HidBackend* hid,
                      WindowFocus* windowFocus);
    ~SenvoNativePlugin() override;

    [[nodiscard]] QCoro::Task<QVariant> invokeMethod(const QString& channel, const QString& method,
                                                     const QVariant& arguments) override;
    larko::Subscription listenEvents(const QString& channel, const QVariant& arguments,
                                     NativeEventSink sink) override;

private:
    larko::Subscription listenKeys(const QVariant& arguments, NativeEventSink sink);
    larko::Subscription listenHid(const QString& channel, const QVariant& arguments,
                                  NativeEventSink sink);
    HidBackend& hid(const QString& what) const;
    WindowFocus& windowFocus() const;
    TextPaster& paster() const;
    [[nodiscard]] QCoro::Task<QVariant> pasteIntoWindow(QString text, WindowId window,
                                                        PasteOptions options);

    TextPaster* paster_;
    KeyboardHook* keyboardHook_;
    HidBackend* hid_;
    WindowFocus* windowFocus_;
    // The key listener: one at a time, as the hook has one set of codes.
    std::shared_ptr<NativeEventSink> keySink_;
};

} // namespace senvo
