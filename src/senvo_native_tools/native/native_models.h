#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <vector>

namespace senvo {

// How the text reaches the application.
enum class PasteMethod {
    // The clipboard and Ctrl+V.
    controlV,
    // The clipboard and Ctrl+Shift+V, as terminals on X11 paste.
    controlShiftV,
    // Key events, one character after the other, without the clipboard: for remote desktops
    // and virtual applications, whose clipboard arrives late or never, and fields that refuse
    // pasting.
    typing,
};

struct PasteOptions {
    PasteMethod method = PasteMethod::controlV;
    // After the user's hands are off the keys, before the keystroke or the first typed key.
    std::chrono::milliseconds delayBeforePaste{0};
    // After the application fetched the text, before the earlier clipboard goes back.
    std::chrono::milliseconds delayBeforeRestore{0};
    // Between typed characters.
    std::chrono::milliseconds keyInterval{0};
};

enum class KeyCodeEventType { down, up };
QString toString(KeyCodeEventType type); // "KeyCodeEventType.down"

// One key change reported by the system-wide keyboard hook; keyCode is a Windows virtual-key code.
struct KeyCodeEvent {
    int keyCode = 0;
    KeyCodeEventType type = KeyCodeEventType::down;

    QString toString() const;
    friend bool operator==(const KeyCodeEvent&, const KeyCodeEvent&) = default;
};

// A connected USB HID device as the native side describes it. Only the two ids are required.
struct UsbHidDeviceInfo {
    int vendorId = 0;
    int productId = 0;
    std::optional<int> versionNumber, hidVersionNumber, countryCode, maxInputReportSize,
        maxOutputReportSize, maxFeatureReportSize, primaryUsagePage, primaryUsage, locationId;
    std::optional<QString> manufacturer, product, serialNumber, transport, devicePath;
    std::optional<bool> isOpen;

    // Throws std::runtime_error naming the field when a field has the wrong kind.
    static UsbHidDeviceInfo fromMap(const QVariant& payload);
    QVariantMap toMap() const;
    friend bool operator==(const UsbHidDeviceInfo&, const UsbHidDeviceInfo&) = default;
};

// One raw input report of a device.
struct UsbHidReportEvent {
    QList<int> data;

    QString toString() const; // "UsbHidReportEvent{data: [1, 2]}"
    friend bool operator==(const UsbHidReportEvent&, const UsbHidReportEvent&) = default;
};

enum class UsbHidElementType { input, output, feature, collection };

// One change of a HID element (a button, an axis) of a device.
struct UsbHidKeyEvent {
    int usage = 0;
    int usagePage = 0;
    int value = 0;
    std::optional<qint64> timestamp;
    std::optional<UsbHidElementType> elementType;
    std::optional<int> logicalMinimum, logicalMaximum, physicalMinimum, physicalMaximum, unit,
        unitExponent, reportSize, reportCount;
    std::optional<bool> isRelative, isWrapping, isLinear;

    static UsbHidKeyEvent fromMap(const QVariant& payload);
    friend bool operator==(const UsbHidKeyEvent&, const UsbHidKeyEvent&) = default;
};

// "[1, 2, 3]": how the program prints lists of integers in its log lines.
QString bracketList(const QList<int>& values);

// Decoders of the event payloads; each throws std::runtime_error on a payload it cannot read.
KeyCodeEvent decodeKeyCodeEvent(const QVariant& payload);
std::vector<UsbHidDeviceInfo> decodeDeviceList(const QVariant& payload);
UsbHidReportEvent decodeReportEvent(const QVariant& payload);

} // namespace senvo
