/*
 * Keeps one stream per connected HID device and turns decoded button reports into dictation
 * requests. The device watch and a single start-up listing both lead to startListeningToDevice,
 * which opens a stream once per device key. Reports of a supported device go through its decoder
 * into pressedButtons, and onButtons compares each new set with the previous one to decide on
 * start, stop and LED. Other devices only feed lastKeyEvent. Dictation requests and LED writes run
 * detached, so no handler waits for them.
 */
#include "blocs/hid_bloc.h"

#include "blocs/dictation_target.h"
#include "blocs/navigation_bloc.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QPointer>

#include <algorithm>

namespace senvo {

namespace {

QString keyOf(const UsbHidDeviceInfo& device) {
    return deviceKey(device.vendorId, device.productId);
}

// Vendor and product id alone make up the identity, so two units of the same model count as one
// device, in line with the keys of decoders_ and subscriptions_.
bool containsDevice(const std::vector<UsbHidDeviceInfo>& list, const UsbHidDeviceInfo& device) {
    return std::any_of(list.begin(), list.end(), [&](const UsbHidDeviceInfo& d) {
        return d.vendorId == device.vendorId && d.productId == device.productId;
    });
}

// hidapi lists a device once per interface: the first entry of each device stands for it.
std::vector<UsbHidDeviceInfo> oncePerDevice(const std::vector<UsbHidDeviceInfo>& list) {
    std::vector<UsbHidDeviceInfo> devices;
    for (const auto& device : list)
        if (!containsDevice(devices, device))
            devices.push_back(device);
    return devices;
}

// Gives the buttons in `a` that are missing from `b`. std::set_difference relies on both sets
// being iterated in sorted order.
ButtonSet minus(const ButtonSet& a, const ButtonSet& b) {
    ButtonSet result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(),
                        std::inserter(result, result.end()));
    return result;
}

// Errors of the plugin's streams: nobody can act on them, the stream goes on.
auto reportStreamError(const QString& origin) {
    return [origin](std::exception_ptr error) { larko::UncaughtErrors::report(origin, error); };
}

} // namespace

QString HidDeviceConnectionStatus::toString() const {
    return QStringLiteral("HidDeviceConnectionStatus(device: %1, isConnected: %2)")
        .arg(keyOf(device), isConnected ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<bool> sendLedCommand(UsbHidService& usbHid, LedMode mode) {
    co_return co_await usbHid.sendData(SpeechMikeDecoder::ledCommand(mode));
}

HidBloc::HidBloc(DictationTarget& dictation, NavigationBloc& navigationBloc, UsbHidService& usbHid,
                 QObject* parent)
    : larko::BlocBase(parent)
    , dictation_(dictation)
    , navigationBloc_(navigationBloc)
    , usbHid_(usbHid) {
    // A QCoro task runs at once up to its first suspension, so the watch is subscribed before the
    // constructor returns. That is why this sits in the body, where all members already exist.
    larko::runDetached(initBloc(), QStringLiteral("HID start-up"));
}

// The watch, the per-device and the button subscriptions end with the members, which closes
// their native listeners.
HidBloc::~HidBloc() = default;

// The watch is subscribed before the listing is requested, so a device plugged in meanwhile isn't
// missed. Button handling starts last, and also when the listing failed.
QCoro::Task<> HidBloc::initBloc() {
    watchSubscription_ =
        usbHid_.watchDevices().listen([this](const auto& list) { onDeviceList(list); },
                                      reportStreamError(QStringLiteral("HID device watch")));

    // The bloc may be dropped (sign-out) while the listing is on its way.
    const QPointer<HidBloc> alive(this);
    try {
        const auto listed = oncePerDevice(co_await usbHid_.listDevices());
        if (!alive)
            co_return;
        // Devices published here count as known to the next onDeviceList, which then announces no
        // arrival for them.
        devices.add(listed);
        for (const auto& device : listed)
            startListeningToDevice(device);
    } catch (...) {
        // Not shown to the user: the watch reports the devices as they change.
        if (alive)
            larko::logLine(QStringLiteral("Listing HID devices failed: ") +
                           larko::UncaughtErrors::describe(std::current_exception()));
    }
    if (!alive)
        co_return;
    buttonSubscription_ =
        pressedButtons.listen([this](const ButtonSet& pressed) { onButtons(pressed); });
}

void HidBloc::onDeviceList(const std::vector<UsbHidDeviceInfo>& entries) {
    const auto list = oncePerDevice(entries);
    // Copied before the new list replaces it, because both loops below compare against the old
    // state. With A and B before and B and C now, C is announced and opened, A is announced as
    // gone and closed, and B keeps its stream.
    const auto previous = devices.value();
    devices.add(list);

    // Built afresh on each report, so a device that left has no key at all instead of a false one.
    QVariantMap connected;
    for (const auto& device : list)
        connected.insert(keyOf(device), true);
    connectedDevices.add(connected);

    for (const auto& device : list) {
        if (containsDevice(previous, device))
            continue;
        connectionStatus.add(HidDeviceConnectionStatus{device, true});
        startListeningToDevice(device);
    }
    for (const auto& device : previous) {
        if (containsDevice(list, device))
            continue;
        connectionStatus.add(HidDeviceConnectionStatus{device, false});
        const auto key = keyOf(device);
        // Moved out first: cancelling may call back into this bloc.
        if (auto node = subscriptions_.extract(key))
            node.mapped().cancel();
        // The decoder goes after its stream is cancelled; onReport also copes with a key that has
        // no decoder.
        decoders_.erase(key);
    }
}

void HidBloc::startListeningToDevice(const UsbHidDeviceInfo& device) {
    const auto key = keyOf(device);
    // The listing and the watch can both bring the same device. The first call wins, and later
    // ones leave the running stream and its decoder untouched.
    if (subscriptions_.contains(key))
        return;
    larko::Subscription subscription;
    if (const auto supported = SupportedHidDevices::getDevice(device.vendorId, device.productId)) {
        // Stored before the stream is opened, so that the very first report already finds its
        // decoder.
        decoders_[key] = HidDeviceDecoderFactory::create(*supported);
        subscription =
            usbHid_.listenReports(device.vendorId, device.productId)
                .listen(
                    [this, device](const UsbHidReportEvent& report) { onReport(device, report); },
                    reportStreamError(QStringLiteral("HID reports of ") + key));
    } else {
        // Without a decoder there are no buttons to derive, so these events are only published and
        // never reach the dictation.
        subscription = usbHid_.listen(device.vendorId, device.productId)
                           .listen([this](const UsbHidKeyEvent& event) { lastKeyEvent.add(event); },
                                   reportStreamError(QStringLiteral("HID events of ") + key));
    }
    subscriptions_[key] = std::move(subscription);
}

void HidBloc::onReport(const UsbHidDeviceInfo& device, const UsbHidReportEvent& report) {
    larko::logLine(QStringLiteral("Received HID report from %1:%2 - Data: %3")
                       .arg(device.vendorId)
                       .arg(device.productId)
                       .arg(bracketList(report.data)));
    // A report dropped here leaves pressedButtons at its last value, so it counts neither as a
    // press nor as a release.
    const auto decoder = decoders_.find(keyOf(device));
    if (decoder == decoders_.end() || !decoder->second->isValidReport(report.data))
        return;
    // Carries the full set of buttons now down, not a change; onButtons works out the change.
    pressedButtons.add(decoder->second->decodeButtons(report.data));
}

void HidBloc::onButtons(const ButtonSet& pressed) {
    // Not remembered off these pages: a press there is never taken for a press here.
    if (!navigationBloc_.navigationState.value().allowsDictationTriggers())
        return;
    // From {} to {record} gives a press, from {record} to {record} nothing, and from {record} to
    // {} a release. A report repeated while the button is held therefore triggers nothing.
    const auto newlyPressed = minus(pressed, previousButtons_);
    const auto newlyReleased = minus(previousButtons_, pressed);
    previousButtons_ = pressed;

    // The LED follows the button; the dictation decides itself whether a stop is a tap.
    if (newlyPressed.contains(SpeechMikeButton::record)) {
        setLed(LedMode::blinkFast);
        // The recorder may already be running through another trigger; the press then only sets
        // the LED.
        if (!dictation_.isRecording())
            larko::runDetached(dictation_.startRecording(), QStringLiteral("SpeechMike start"));
    }
    if (newlyReleased.contains(SpeechMikeButton::record)) {
        setLed(LedMode::off);
        if (dictation_.isRecording())
            larko::runDetached(dictation_.stopRecording(true), QStringLiteral("SpeechMike stop"));
    }
}

void HidBloc::setLed(LedMode mode) {
    // A failed or refused LED write changes nothing else.
    larko::runDetached(
        [](UsbHidService& usbHid, LedMode led) -> QCoro::Task<> {
            // The lambda captures nothing and takes its inputs as parameters, because the closure
            // is gone once the call statement ends while the coroutine may still be suspended.
            // `usbHid` remains a reference, so the service must outlive the write.
            try {
                if (!co_await sendLedCommand(usbHid, led))
                    larko::logLine(QStringLiteral("LED command not sent: ") + toString(led));
            } catch (...) {
                larko::logLine(QStringLiteral("LED command failed: ") + toString(led) +
                               QStringLiteral(", ") +
                               larko::UncaughtErrors::describe(std::current_exception()));
            }
        }(usbHid_, mode),
        QStringLiteral("SpeechMike LED"));
}

} // namespace senvo
