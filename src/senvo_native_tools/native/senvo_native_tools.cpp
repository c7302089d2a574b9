/*
 * Gives the client typed services over the untyped platform interface. One-shot calls await the
 * platform's QVariant answer, check its type and return a plain value, or throw through the task
 * when the answer has the wrong shape. Continuing events go through decodedStream(), which opens
 * the native listener on demand, decodes each payload and passes the result or the decoding error
 * to the stream. The services keep only a reference to the platform, which has to outlive them and
 * their streams.
 */
#include "senvo_native_tools.h"

#include "payload.h"

#include "larko_utils/log/log.h"

#include <memory>

namespace senvo {

namespace {

// A stream whose native listener opens with the first listener and ends with the last one.
// Payloads that cannot be decoded become errors on the stream, which stays open.
template <typename T, typename Open, typename Decode>
larko::Stream<T> decodedStream(Open open, Decode decode) {
    // Ties the controller that listeners see to the native subscription feeding it, so that both
    // share one lifetime.
    struct Relay {
        larko::StreamController<T> controller;
        larko::Subscription upstream;
    };
    auto relay = std::make_shared<Relay>();
    std::weak_ptr<Relay> weak = relay;
    // The listen hook keeps the relay alive until the stream is cancelled or done; the other
    // callbacks only refer to it weakly, so nothing outlives that end.
    relay->controller.setOnListen([relay, open, decode] {
        // The relay owns upstream, and upstream may hold the callbacks below; strong pointers in
        // them would close a cycle and could keep the relay alive for good.
        std::weak_ptr<Relay> self = relay;
        relay->upstream =
            open(NativeEventSink{[self, decode](const QVariant& payload) {
                                     // Besides testing that the relay still exists, the locked
                                     // pointer holds it for the length of this call, so a listener
                                     // that cancels while add() runs cannot destroy the controller
                                     // under it.
                                     const auto r = self.lock();
                                     if (!r || r->controller.isClosed())
                                         return;
                                     // Only a std::runtime_error, the type the payload readers
                                     // throw, is turned into a stream error; other exceptions pass
                                     // through to whoever delivered the payload.
                                     try {
                                         r->controller.add(decode(payload));
                                     } catch (const std::runtime_error&) {
                                         r->controller.addError(std::current_exception());
                                     }
                                 },
                                 [self](std::exception_ptr error) {
                                     if (const auto r = self.lock(); r && !r->controller.isClosed())
                                         r->controller.addError(error);
                                 },
                                 [self] {
                                     if (const auto r = self.lock())
                                         r->controller.close();
                                 }});
    });
    // A strong pointer here would form a second cycle, from the controller's own hook back to its
    // relay, which emptying the listen hook would not break.
    relay->controller.setOnCancel([weak] {
        if (const auto r = weak.lock()) {
            r->upstream.cancel();
            r->controller.setOnListen({}); // drops the relay once this call returns
        }
    });
    return relay->controller.stream();
}

bool answeredTrue(const QVariant& answer) {
    // A missing answer counts as false; anything but a boolean is a broken answer.
    if (answer.isNull())
        return false;
    // No conversion is tried: the number 1 or the text "true" throws.
    if (answer.typeId() != QMetaType::Bool)
        throw std::runtime_error("Native answer is not a boolean");
    return answer.toBool();
}

} // namespace

QCoro::Task<bool> AutoPasteService::text(const QString& text) {
    co_return answeredTrue(co_await platform_.autoPasteText(text));
}

QCoro::Task<AutoPasteService::Outcome>
AutoPasteService::textIntoWindow(const QString& text, qint64 window, PasteOptions options) {
    // The options are a by-value parameter, so the reference handed on here points into this
    // coroutine's frame and stays valid across the wait.
    const QVariant answer = co_await platform_.pasteIntoWindow(text, window, options);
    // A null or non-text answer becomes an empty text, matches none of the four words and ends in
    // the throw at the bottom.
    const QString outcome = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
    if (outcome == QLatin1String("pasted"))
        co_return Outcome::pasted;
    if (outcome == QLatin1String("not_taken"))
        co_return Outcome::notTaken;
    if (outcome == QLatin1String("window_changed"))
        co_return Outcome::windowChanged;
    if (outcome == QLatin1String("interrupted"))
        co_return Outcome::interrupted;
    throw std::runtime_error("Native paste answer is not a known outcome");
}

QCoro::Task<std::optional<qint64>> AutoPasteService::focusedWindow() {
    const QVariant answer = co_await platform_.focusedWindow();
    if (answer.isNull())
        co_return std::nullopt;
    co_return payload::toInteger(answer, "Focused window");
}

QCoro::Task<bool> AutoPasteService::activateWindow(qint64 window) {
    co_return answeredTrue(co_await platform_.activateWindow(window));
}

QCoro::Task<QStringList> AutoPasteService::windowNames(qint64 window) {
    const QVariant answer = co_await platform_.windowNames(window);
    // A null answer is refused here as well; an empty result comes only from an empty list.
    if (answer.typeId() != QMetaType::QVariantList)
        throw std::runtime_error("Native window names are not a list");
    QStringList names;
    for (const QVariant& name : answer.toList()) {
        if (name.typeId() != QMetaType::QString)
            throw std::runtime_error("Native window name is not a text");
        names << name.toString();
    }
    co_return names;
}

larko::Stream<KeyCodeEvent> HotkeyService::listen(const QList<int>& keyCodes) {
    larko::logLine(QStringLiteral("Listening for hotkeys: ") + bracketList(keyCodes));
    // The lambda captures the platform and not this, so the stream may outlive the service object
    // but not the platform. The key codes are copied because the lambda runs later, when someone
    // listens.
    auto& platform = platform_;
    return decodedStream<KeyCodeEvent>(
        [&platform, keyCodes](NativeEventSink sink) {
            return platform.listenKeyEvents(keyCodes, std::move(sink));
        },
        decodeKeyCodeEvent);
}

QCoro::Task<> HotkeyService::clearAll() {
    co_await platform_.clearHotkeyListeners();
}

QCoro::Task<std::vector<UsbHidDeviceInfo>> UsbHidService::listDevices() {
    // The decoder is shared with watchDevices(), but a std::runtime_error from it leaves through
    // the awaited task here, while there it becomes an error on a stream that stays open.
    co_return decodeDeviceList(co_await platform_.listDevices());
}

larko::Stream<std::vector<UsbHidDeviceInfo>> UsbHidService::watchDevices() {
    auto& platform = platform_;
    return decodedStream<std::vector<UsbHidDeviceInfo>>(
        [&platform](NativeEventSink sink) {
            return platform.listenDeviceConnections(std::move(sink));
        },
        decodeDeviceList);
}

larko::Stream<UsbHidReportEvent> UsbHidService::listenReports(int vendorId, int productId) {
    auto& platform = platform_;
    return decodedStream<UsbHidReportEvent>(
        [&platform, vendorId, productId](NativeEventSink sink) {
            return platform.listenReports(vendorId, productId, std::move(sink));
        },
        decodeReportEvent);
}

// Takes the same ids as listenReports() and differs in the platform call and the decoder.
larko::Stream<UsbHidKeyEvent> UsbHidService::listen(int vendorId, int productId) {
    auto& platform = platform_;
    return decodedStream<UsbHidKeyEvent>(
        [&platform, vendorId, productId](NativeEventSink sink) {
            return platform.listenElementEvents(vendorId, productId, std::move(sink));
        },
        [](const QVariant& payload) { return UsbHidKeyEvent::fromMap(payload); });
}

// A null answer reads as false, so false does not tell a failed send from no answer.
QCoro::Task<bool> UsbHidService::sendData(const QByteArray& data) {
    co_return answeredTrue(
        co_await platform_.sendData(sendVendorId, sendProductId, sendInterfaceNumber, data));
}

} // namespace senvo
