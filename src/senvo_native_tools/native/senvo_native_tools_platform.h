#pragma once

#include "native_channels.h"
#include "native_models.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

namespace senvo {

// What the services need from the native side, with the payloads as the native side sends them.
// The services decode the payloads; a scripted fake of this interface drives them in tests.
class SenvoNativeToolsPlatform {
public:
    virtual ~SenvoNativeToolsPlatform() = default;

    // The answer as sent: a boolean, or null when the native side answered with nothing.
    [[nodiscard]] virtual QCoro::Task<QVariant> autoPasteText(const QString& text) = 0;
    // The answer as sent: "pasted", "not_taken", "window_changed" or "interrupted".
    [[nodiscard]] virtual QCoro::Task<QVariant> pasteIntoWindow(const QString& text, qint64 window,
                                                                const PasteOptions& options) = 0;
    // The focused window's id, or null when no window has the focus.
    [[nodiscard]] virtual QCoro::Task<QVariant> focusedWindow() = 0;
    [[nodiscard]] virtual QCoro::Task<QVariant> activateWindow(qint64 window) = 0;
    // A list of texts: the names of the window's application (class names, program file).
    [[nodiscard]] virtual QCoro::Task<QVariant> windowNames(qint64 window) = 0;
    [[nodiscard]] virtual QCoro::Task<> clearHotkeyListeners() = 0;
    virtual larko::Subscription listenKeyEvents(const QList<int>& keyCodes,
                                                NativeEventSink sink) = 0;

    [[nodiscard]] virtual QCoro::Task<QVariant> listDevices() = 0;
    [[nodiscard]] virtual QCoro::Task<QVariant>
    sendData(int vendorId, int productId, int interfaceNumber, const QByteArray& data) = 0;
    virtual larko::Subscription listenDeviceConnections(NativeEventSink sink) = 0;
    virtual larko::Subscription listenReports(int vendorId, int productId,
                                              NativeEventSink sink) = 0;
    virtual larko::Subscription listenElementEvents(int vendorId, int productId,
                                                    NativeEventSink sink) = 0;
};

// The arguments of "pasteIntoWindow" as the channel carries them.
QVariantMap pasteIntoWindowArguments(const QString& text, qint64 window,
                                     const PasteOptions& options);

// The default platform: every call goes over the named channels of the native side.
class MethodChannelSenvoNativeTools final : public SenvoNativeToolsPlatform {
public:
    explicit MethodChannelSenvoNativeTools(NativeMessenger& messenger)
        : messenger_(messenger) {}

    [[nodiscard]] QCoro::Task<QVariant> autoPasteText(const QString& text) override;
    [[nodiscard]] QCoro::Task<QVariant> pasteIntoWindow(const QString& text, qint64 window,
                                                        const PasteOptions& options) override;
    [[nodiscard]] QCoro::Task<QVariant> focusedWindow() override;
    [[nodiscard]] QCoro::Task<QVariant> activateWindow(qint64 window) override;
    [[nodiscard]] QCoro::Task<QVariant> windowNames(qint64 window) override;
    [[nodiscard]] QCoro::Task<> clearHotkeyListeners() override;
    larko::Subscription listenKeyEvents(const QList<int>& keyCodes, NativeEventSink sink) override;
    [[nodiscard]] QCoro::Task<QVariant> listDevices() override;
    [[nodiscard]] QCoro::Task<QVariant> sendData(int vendorId, int productId, int interfaceNumber,
                                                 const QByteArray& data) override;
    larko::Subscription listenDeviceConnections(NativeEventSink sink) override;
    larko::Subscription listenReports(int vendorId, int productId, NativeEventSink sink) override;
    larko::Subscription listenElementEvents(int vendorId, int productId,
                                            NativeEventSink sink) override;

private:
    NativeMessenger& messenger_;
};

} // namespace senvo
