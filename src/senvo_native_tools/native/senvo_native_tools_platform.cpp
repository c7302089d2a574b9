/*
 * Turns typed calls into channel messages. Each method packs its parameters into a QVariantMap
 * under fixed keys, or passes an invalid QVariant when it has none, and names the channel to use.
 * One-shot requests go through invokeMethod, and their answers are handed back undecoded;
 * continuing ones go through listenEvents, which takes over the sink and returns the subscription
 * to the caller. The key and method strings are the contract with the receiving side, so changing
 * them on one side alone breaks the call.
 */
#include "senvo_native_tools_platform.h"

namespace senvo {

namespace {
// Shared by sendData() and the two per-device listeners, so that they address a device by the same
// keys.
QVariantMap deviceArguments(int vendorId, int productId) {
    return {{QString::fromUtf8("vendorId"), vendorId}, {QString::fromUtf8("productId"), productId}};
}
} // namespace

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::autoPasteText(const QString& text) {
    // Built outside the co_await: g++ 12 cannot hold an initializer list across a suspension.
    QVariantMap arguments;
    // The map takes its own copy of the text before the wait, so the caller's reference is not
    // read after the suspension.
    arguments.insert(QString::fromUtf8("text"), text);
    co_return co_await messenger_.invokeMethod(NativeChannel::autoPaste,
                                               QString::fromUtf8("autoPasteText"), arguments);
}

// Needs neither a messenger nor a coroutine, so the payload can be built and compared on its own.
QVariantMap pasteIntoWindowArguments(const QString& text, qint64 window,
                                     const PasteOptions& options) {
    // Indexed by the number behind options.method, so the order must follow that enum's values: 0
    // gives control_v, 2 gives typing. A new paste method needs its entry here, or the lookup runs
    // past the end.
    static const char* methods[] = {"control_v", "control_shift_v", "typing"};
    QVariantMap arguments;
    arguments.insert(QString::fromUtf8("text"), text);
    // Stored as a 64-bit integer, so an id above the int range arrives whole.
    arguments.insert(QString::fromUtf8("window"), window);
    arguments.insert(QString::fromUtf8("method"),
                     QString::fromUtf8(methods[static_cast<int>(options.method)]));
    // The bare tick count is sent and nothing here converts units: a count of 150 goes out as 150.
    // The cast makes the variant hold an int, whatever wider type the duration counts in; the two
    // values below work the same way.
    arguments.insert(QString::fromUtf8("delayBeforePasteMs"),
                     static_cast<int>(options.delayBeforePaste.count()));
    arguments.insert(QString::fromUtf8("delayBeforeRestoreMs"),
                     static_cast<int>(options.delayBeforeRestore.count()));
    arguments.insert(QString::fromUtf8("keyIntervalMs"),
                     static_cast<int>(options.keyInterval.count()));
    return arguments;
}

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::pasteIntoWindow(const QString& text,
                                                                     qint64 window,
                                                                     const PasteOptions& options) {
    // Complete and named before the co_await, so the map lives in the coroutine frame for as long
    // as the call is pending.
    const QVariantMap arguments = pasteIntoWindowArguments(text, window, options);
    co_return co_await messenger_.invokeMethod(NativeChannel::autoPaste,
                                               QString::fromUtf8("pasteIntoWindow"), arguments);
}

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::focusedWindow() {
    co_return co_await messenger_.invokeMethod(NativeChannel::autoPaste,
                                               QString::fromUtf8("focusedWindow"), QVariant());
}

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::activateWindow(qint64 window) {
    QVariantMap arguments;
    arguments.insert(QString::fromUtf8("window"), window);
    co_return co_await messenger_.invokeMethod(NativeChannel::autoPaste,
                                               QString::fromUtf8("activateWindow"), arguments);
}

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::windowNames(qint64 window) {
    QVariantMap arguments;
    arguments.insert(QString::fromUtf8("window"), window);
    co_return co_await messenger_.invokeMethod(NativeChannel::autoPaste,
                                               QString::fromUtf8("windowNames"), arguments);
}

// Waits for the answer and drops it, so the caller learns of completion or an exception but gets
// no value.
QCoro::Task<> MethodChannelSenvoNativeTools::clearHotkeyListeners() {
    co_await messenger_.invokeMethod(NativeChannel::keyboardListenerMethod,
                                     QString::fromUtf8("clearHotkeyListeners"), QVariant());
}

larko::Subscription MethodChannelSenvoNativeTools::listenKeyEvents(const QList<int>& keyCodes,
                                                                   NativeEventSink sink) {
    // Each code is boxed on its own, because a QList<int> stored whole would carry its own type id
    // and not that of a QVariantList. An empty list still opens a subscription.
    QVariantList codes;
    for (int code : keyCodes)
        codes << code;
    return messenger_.listenEvents(NativeChannel::keyboardListenerEvent,
                                   QVariantMap{{QString::fromUtf8("keyCodes"), codes}},
                                   std::move(sink));
}

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::listDevices() {
    co_return co_await messenger_.invokeMethod(NativeChannel::usbHidMethod,
                                               QString::fromUtf8("listDevices"), QVariant());
}

QCoro::Task<QVariant> MethodChannelSenvoNativeTools::sendData(int vendorId, int productId,
                                                              int interfaceNumber,
                                                              const QByteArray& data) {
    // Starts from the two id keys and adds two more; the bytes stay one QByteArray and are not
    // split into a list.
    auto arguments = deviceArguments(vendorId, productId);
    arguments.insert(QString::fromUtf8("interfaceNumber"), interfaceNumber);
    arguments.insert(QString::fromUtf8("data"), data);
    co_return co_await messenger_.invokeMethod(NativeChannel::usbHidMethod,
                                               QString::fromUtf8("sendData"), arguments);
}

larko::Subscription MethodChannelSenvoNativeTools::listenDeviceConnections(NativeEventSink sink) {
    // No ids are sent, so the subscription is not narrowed to one device.
    return messenger_.listenEvents(NativeChannel::usbHidConnection, QVariant(), std::move(sink));
}

larko::Subscription MethodChannelSenvoNativeTools::listenReports(int vendorId, int productId,
                                                                 NativeEventSink sink) {
    return messenger_.listenEvents(NativeChannel::usbHidReport,
                                   deviceArguments(vendorId, productId), std::move(sink));
}

larko::Subscription MethodChannelSenvoNativeTools::listenElementEvents(int vendorId, int productId,
                                                                       NativeEventSink sink) {
    // The arguments are the same as in listenReports(); the channel alone selects element events
    // over reports.
    return messenger_.listenEvents(NativeChannel::usbHidEvent, deviceArguments(vendorId, productId),
                                   std::move(sink));
}

} // namespace senvo
