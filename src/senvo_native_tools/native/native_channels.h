#pragma once

#include "larko_utils/data_subject/subscription.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <stdexcept>

namespace senvo {

// The named channels between the client and its native side. Values travel as QVariant in the
// shapes of the standard method codec: null, bool, integer, double, QString, QByteArray,
// QVariantList and QVariantMap.
namespace NativeChannel {
inline const QString autoPaste = QStringLiteral("senvo_native_tools/autopaste");
inline const QString keyboardListenerMethod =
    QStringLiteral("senvo_native_tools/keyboard_listener_method");
inline const QString keyboardListenerEvent =
    QStringLiteral("senvo_native_tools/keyboard_listener_event");
inline const QString usbHidMethod = QStringLiteral("senvo_native_tools/usb_hid_method");
inline const QString usbHidConnection = QStringLiteral("senvo_native_tools/usb_hid_connection");
inline const QString usbHidReport = QStringLiteral("senvo_native_tools/usb_hid_report");
inline const QString usbHidEvent = QStringLiteral("senvo_native_tools/usb_hid_event");
} // namespace NativeChannel

// A failure raised by the native side, handed to the caller unchanged.
class NativeError : public std::runtime_error {
public:
    NativeError(QString code, const QString& message, QVariant details = {})
        : std::runtime_error(message.toStdString())
        , code_(std::move(code))
        , details_(std::move(details)) {}
    const QString& code() const { return code_; }
    QString message() const { return QString::fromStdString(what()); }
    const QVariant& details() const { return details_; }

private:
    QString code_;
    QVariant details_;
};

// Where the events of one event-channel listener go. Called on the UI thread.
struct NativeEventSink {
    std::function<void(const QVariant&)> onEvent;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

// Carries method calls and event streams by channel name. The in-process native side implements
// it; cancelling the returned subscription ends that listener on the native side.
class NativeMessenger {
public:
    virtual ~NativeMessenger() = default;
    [[nodiscard]] virtual QCoro::Task<QVariant>
    invokeMethod(const QString& channel, const QString& method, const QVariant& arguments) = 0;
    virtual larko::Subscription listenEvents(const QString& channel, const QVariant& arguments,
                                             NativeEventSink sink) = 0;
};

} // namespace senvo
