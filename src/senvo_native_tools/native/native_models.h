#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace senvo {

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
