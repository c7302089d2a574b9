/*
 * Answers named method calls and event subscriptions by checking their QVariant arguments, calling
 * a platform backend and turning its result into plain codec values. invokeMethod picks a branch
 * by channel and method name; listenEvents passes a subscription to the key path or the HID path.
 * Arguments that cannot be read become a bad_arguments error, and an absent backend an unavailable
 * one. The backends are borrowed pointers and have to outlive the plugin. The only state that
 * changes is keySink_, which marks the key listener that owns the hook: listening, clearing,
 * cancelling and destruction all go by it.
 */
#include "native_plugin.h"

#include "payload.h"

#include "larko_utils/log/log.h"

namespace senvo {

namespace {

// Keeps the text of the decoding failure and adds the code callers can test for. NativeError is
// itself a runtime_error, so the try blocks that use this hold only argument reading; a backend's
// error raised inside them would be relabelled too.
NativeError badArguments(const std::exception& e) {
    return NativeError(QString::fromUtf8("bad_arguments"), QString::fromStdString(e.what()));
}

// An absent field, 0 and negative numbers all fail with the same message. As only positive values
// are returned, the callers' cast to the unsigned WindowId keeps the number unchanged.
qint64 windowArgument(const payload::Fields& fields) {
    const auto window = fields.optionalInt64("window");
    if (!window || *window <= 0)
        throw std::runtime_error("The field window does not name a window");
    return *window;
}

// An absent delay is 0. Both ends of the range are allowed: 10000 passes, while 10001 and -1 throw
// with the name of the field.
std::chrono::milliseconds delayArgument(const payload::Fields& fields, const char* key) {
    const auto ms = fields.optionalInt(key).value_or(0);
    if (ms < 0 || ms > 10000)
        throw std::runtime_error(std::string("The field ") + key + " is not a delay in range");
    return std::chrono::milliseconds(ms);
}

// The profile's way to the application; absent fields are today's Ctrl+V without delays.
PasteOptions pasteOptions(const payload::Fields& fields) {
    PasteOptions options;
    // Only an absent method falls back to control_v. A name that matches none of the three throws,
    // so a misspelt one is not quietly pasted with Ctrl+V.
    const QString method = fields.optionalText("method").value_or(QStringLiteral("control_v"));
    if (method == QLatin1String("control_shift_v"))
        options.method = PasteMethod::controlShiftV;
    else if (method == QLatin1String("typing"))
        options.method = PasteMethod::typing;
    else if (method != QLatin1String("control_v"))
        throw std::runtime_error("The field method names no way of pasting");
    options.delayBeforePaste = delayArgument(fields, "delayBeforePasteMs");
    options.delayBeforeRestore = delayArgument(fields, "delayBeforeRestoreMs");
    options.keyInterval = delayArgument(fields, "keyIntervalMs");
    return options;
}

QVariantList toCodecList(const QByteArray& bytes) {
    QVariantList list;
    list.reserve(bytes.size());
    // The step through unsigned char keeps values in 0 to 255: where char is signed, the byte 0xFF
    // would otherwise go out as -1 and not 255.
    for (char c : bytes)
        list << static_cast<int>(static_cast<unsigned char>(c));
    return list;
}

// No devices gives an empty list, not a null value. Each entry is a map that
// UsbHidDeviceInfo::fromMap can read on the other side.
QVariantList toCodecList(const std::vector<UsbHidDeviceInfo>& devices) {
    QVariantList list;
    for (const auto& device : devices)
        list << device.toMap();
    return list;
}

} // namespace

SenvoNativePlugin::SenvoNativePlugin(TextPaster* paster, KeyboardHook* keyboardHook,
                                     HidBackend* hid, WindowFocus* windowFocus)
    : paster_(paster)
    , keyboardHook_(keyboardHook)
    , hid_(hid)
    , windowFocus_(windowFocus) {}

// Stops the hook only while a listener is current; after a clear or a cancel it has been stopped
// already. The hook must still exist at this point.
SenvoNativePlugin::~SenvoNativePlugin() {
    if (keySink_ && keyboardHook_)
        keyboardHook_->stop();
}

// Turns an absent backend into an error the caller can recognise. The text in what, a method or
// channel name, only completes the message.
HidBackend& SenvoNativePlugin::hid(const QString& what) const {
    if (!hid_)
        throw NativeError(QString::fromUtf8("unavailable"),
                          QString::fromUtf8("USB HID is not available: ") + what);
    return *hid_;
}

WindowFocus& SenvoNativePlugin::windowFocus() const {
    if (!windowFocus_)
        throw NativeError(QString::fromUtf8("unavailable"),
                          QString::fromUtf8("The focused window cannot be followed here"));
    return *windowFocus_;
}

TextPaster& SenvoNativePlugin::paster() const {
    if (!paster_)
        throw NativeError(QString::fromUtf8("unavailable"),
                          QString::fromUtf8("Pasting is not available"));
    return *paster_;
}

// Text and options are taken by value because the coroutine is suspended during the paste, when
// references to the caller's variables might no longer hold.
QCoro::Task<QVariant> SenvoNativePlugin::pasteIntoWindow(QString text, WindowId window,
                                                         PasteOptions options) {
    // On Windows the check runs on the paste's own thread; it only reads the foreground there.
    WindowFocus* focus = &windowFocus();
    // The check compares an optional with an id, so it also fails when no window has the focus.
    // The lambda holds the bare backend pointer, which has to stay valid until the paste ends.
    const auto outcome = co_await paster().paste(
        text, [focus, window] { return focus->focusedWindow() == window; }, options);
    switch (outcome) {
    case PasteOutcome::pasted:
        co_return QString::fromUtf8("pasted");
    case PasteOutcome::notTaken:
        co_return QString::fromUtf8("not_taken");
    case PasteOutcome::interrupted:
        co_return QString::fromUtf8("interrupted");
    // Leaves the switch for the shared return below, so the coroutine ends with a text whatever
    // the outcome.
    case PasteOutcome::windowChanged:
        break;
    }
    co_return QString::fromUtf8("window_changed");
}

// The parameters are references, which a coroutine does not copy, so each branch reads them before
// its first co_await; a new branch has to do the same. Errors thrown here are kept in the task and
// reach whoever awaits it.
QCoro::Task<QVariant> SenvoNativePlugin::invokeMethod(const QString& channel, const QString& method,
                                                      const QVariant& arguments) {
    if (channel == NativeChannel::autoPaste && method == QLatin1String("autoPasteText")) {
        QString text;
        try {
            text = payload::Fields(arguments, "autoPasteText arguments").requiredText("text");
        } catch (const std::runtime_error& e) {
            throw badArguments(e);
        }
        // This overload takes no focus check and answers with a bool: any outcome other than
        // pasted comes back as false.
        co_return co_await paster().paste(text);
    }
    if (channel == NativeChannel::autoPaste && method == QLatin1String("pasteIntoWindow")) {
        QString text;
        qint64 window = 0;
        PasteOptions options;
        try {
            const payload::Fields f(arguments, "pasteIntoWindow arguments");
            text = f.requiredText("text");
            window = windowArgument(f);
            options = pasteOptions(f);
        } catch (const std::runtime_error& e) {
            throw badArguments(e);
        }
        // The arguments are complete before a backend is asked for, so a malformed request reports
        // bad_arguments even where pasting is unavailable.
        co_return co_await pasteIntoWindow(text, static_cast<WindowId>(window), options);
    }
    if (channel == NativeChannel::autoPaste && method == QLatin1String("focusedWindow")) {
        const auto window = windowFocus().focusedWindow();
        // No focused window is answered with a null value, not 0. The id goes out as a signed
        // integer, the form in which windowArgument reads it back.
        co_return window ? QVariant(static_cast<qlonglong>(*window)) : QVariant();
    }
    if (channel == NativeChannel::autoPaste && method == QLatin1String("activateWindow")) {
        qint64 window = 0;
        try {
            window = windowArgument(payload::Fields(arguments, "activateWindow arguments"));
        } catch (const std::runtime_error& e) {
            throw badArguments(e);
        }
        co_return windowFocus().activate(static_cast<WindowId>(window));
    }
    if (channel == NativeChannel::autoPaste && method == QLatin1String("windowNames")) {
        qint64 window = 0;
        try {
            window = windowArgument(payload::Fields(arguments, "windowNames arguments"));
        } catch (const std::runtime_error& e) {
            throw badArguments(e);
        }
        QVariantList names;
        for (const QString& name : windowFocus().namesOf(static_cast<WindowId>(window)))
            names << name;
        co_return names;
    }
    if (channel == NativeChannel::keyboardListenerMethod &&
        method == QLatin1String("clearHotkeyListeners")) {
        // Done before anything else can run, so a listen that follows the clear stays open.
        if (keySink_ && keyboardHook_)
            keyboardHook_->stop();
        // With keySink_ empty, a later cancel of the old subscription finds itself no longer
        // current and leaves the hook alone.
        keySink_.reset();
        co_return QVariant();
    }
    if (channel == NativeChannel::usbHidMethod && method == QLatin1String("listDevices"))
        co_return toCodecList(hid(method).listDevices());
    if (channel == NativeChannel::usbHidMethod && method == QLatin1String("sendData")) {
        int vendorId = 0, productId = 0, interfaceNumber = 0;
        QByteArray data;
        try {
            const payload::Fields f(arguments, "sendData arguments");
            vendorId = f.requiredInt("vendorId");
            productId = f.requiredInt("productId");
            interfaceNumber = f.requiredInt("interfaceNumber");
            // Values above 127 may turn negative as char but keep their bits, so 255 is stored as
            // the byte 0xFF.
            for (int byte : payload::toByteValues(f.value("data"), "sendData field data"))
                data.append(static_cast<char>(byte));
        } catch (const std::runtime_error& e) {
            throw badArguments(e);
        }
        co_return hid(method).sendData(vendorId, productId, interfaceNumber, data);
    }
    // Reached when the channel and method do not match as a pair; a known method on the wrong
    // channel ends here too.
    throw NativeError(QString::fromUtf8("not_implemented"),
                      QString::fromUtf8("No method %1 on channel %2").arg(method, channel));
}

larko::Subscription SenvoNativePlugin::listenEvents(const QString& channel,
                                                    const QVariant& arguments,
                                                    NativeEventSink sink) {
    try {
        if (channel == NativeChannel::keyboardListenerEvent)
            return listenKeys(arguments, std::move(sink));
        if (channel == NativeChannel::usbHidConnection || channel == NativeChannel::usbHidReport ||
            channel == NativeChannel::usbHidEvent)
            return listenHid(channel, arguments, std::move(sink));
        // Thrown inside the try, so an unknown channel gives the caller an empty subscription and
        // not an exception, while onError, if set, receives the error.
        throw NativeError(QString::fromUtf8("not_implemented"),
                          QString::fromUtf8("No event channel ") + channel);
    } catch (...) {
        if (sink.onError)
            sink.onError(std::current_exception());
        return {};
    }
}

larko::Subscription SenvoNativePlugin::listenKeys(const QVariant& arguments, NativeEventSink sink) {
    QList<int> codes;
    try {
        const payload::Fields f(arguments, "Key listener arguments");
        const auto list = f.value("keyCodes");
        // The type has to match exactly, so a QStringList is refused even though toList could
        // convert it. An empty list passes and starts the hook with no codes.
        if (list.typeId() != QMetaType::QVariantList)
            throw std::runtime_error("Key listener field keyCodes is not a list");
        for (const auto& code : list.toList())
            codes << static_cast<int>(payload::toInteger(code, "Key listener key code"));
    } catch (const std::runtime_error& e) {
        throw badArguments(e);
    }
    if (!keyboardHook_)
        throw NativeError(QString::fromUtf8("unavailable"),
                          QString::fromUtf8("The keyboard hook is not available"));

    // The sink is shared between the hook's callback and keySink_. The pointer also serves as the
    // listener's identity when a subscription is cancelled.
    auto current = std::make_shared<NativeEventSink>(std::move(sink));
    // The map has the shape decodeKeyCodeEvent reads: a key code and a status of "down" or "up".
    keyboardHook_->start(codes, [current](KeyCodeEvent event) {
        if (current->onEvent)
            current->onEvent(
                QVariantMap{{QString::fromUtf8("keyCode"), event.keyCode},
                            {QString::fromUtf8("status"), event.type == KeyCodeEventType::down
                                                              ? QString::fromUtf8("down")
                                                              : QString::fromUtf8("up")}});
    });
    // Set only after start has returned: if start throws, keySink_ still names the earlier
    // listener.
    keySink_ = current;
    std::weak_ptr<NativeEventSink> weak = current;
    // Holds the sink weakly, so a kept subscription does not keep the listener alive. If A listens
    // and then B, cancelling A finds B in keySink_ and does nothing, while cancelling B stops the
    // hook. The plugin is held as a bare this and has to exist when the subscription is cancelled.
    return larko::Subscription([this, weak] {
        // Only the listener that is still current owns the hook; an older one was replaced.
        if (const auto listener = weak.lock(); listener && listener == keySink_) {
            keyboardHook_->stop();
            keySink_.reset();
        }
    });
}

larko::Subscription SenvoNativePlugin::listenHid(const QString& channel, const QVariant& arguments,
                                                 NativeEventSink sink) {
    // Fetched before the arguments are read, so without a HID backend each of the three channels
    // fails as unavailable, whatever the arguments hold.
    auto& backend = hid(channel);
    // Watching covers all devices and ignores the arguments, which is why this branch comes before
    // the ids are required.
    if (channel == NativeChannel::usbHidConnection)
        return backend.watchDevices([sink](const std::vector<UsbHidDeviceInfo>& devices) {
            if (sink.onEvent)
                sink.onEvent(toCodecList(devices));
        });

    int vendorId = 0, productId = 0;
    try {
        const payload::Fields f(arguments, "HID listener arguments");
        vendorId = f.requiredInt("vendorId");
        productId = f.requiredInt("productId");
    } catch (const std::runtime_error& e) {
        throw badArguments(e);
    }
    if (channel == NativeChannel::usbHidEvent) {
        // hidapi hands out raw reports only; element events would need the report descriptor
        // parsed per device. The stream stays open and quiet.
        larko::logLine(QString::fromUtf8("HID element events are not available for %1:%2")
                           .arg(vendorId)
                           .arg(productId));
        // Nothing was started for this listener, so cancelling has nothing to undo.
        return larko::Subscription([] {});
    }
    // Each callback keeps its own copy of the sink, as both outlive this call. A report of the
    // bytes 01 FF arrives as a map whose data is [1, 255], the shape decodeReportEvent reads.
    return backend.readReports(
        vendorId, productId,
        [sink](const QByteArray& report) {
            if (sink.onEvent)
                sink.onEvent(QVariantMap{{QString::fromUtf8("data"), toCodecList(report)}});
        },
        [sink](const QString& message) {
            // The backend reports a plain text; it is wrapped as a NativeError so that the
            // listener gets a code, as with the other failures of this class.
            if (sink.onError)
                sink.onError(std::make_exception_ptr(
                    NativeError(QString::fromUtf8("hid_read_failed"), message)));
        });
}

} // namespace senvo
