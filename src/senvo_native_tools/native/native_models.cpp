/*
 * Turns the QVariant payloads of the native channels into typed events and device records, and
 * turns records back into maps or log text. Each decoder reads its map through payload::Fields,
 * whose second argument is a label for the payload. Required fields are read into plain members
 * and optional ones into std::optional, so an absent value stays distinct from zero or false. A
 * payload that cannot be read ends in an exception, so no half-filled record is returned. The
 * functions share no changing state and can be called in any order.
 */
#include "native_models.h"

#include "payload.h"

#include <QStringList>

namespace senvo {

QString toString(KeyCodeEventType type) {
    return type == KeyCodeEventType::down ? QStringLiteral("KeyCodeEventType.down")
                                          : QStringLiteral("KeyCodeEventType.up");
}

QString KeyCodeEvent::toString() const {
    // The namespace has to be spelled out for the type: inside this member, a plain toString would
    // find the member itself and not the free function.
    return QStringLiteral("KeyCodeEvent(keyCode: %1, type: %2)")
        .arg(keyCode)
        .arg(senvo::toString(type));
}

// An empty list gives "[]", since joining no parts yields an empty string between the brackets.
QString bracketList(const QList<int>& values) {
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString UsbHidReportEvent::toString() const {
    return QStringLiteral("UsbHidReportEvent{data: %1}").arg(bracketList(data));
}

// A device without a vendor or product id is refused, while a missing optional field stays an
// empty optional, which toMap later leaves out.
UsbHidDeviceInfo UsbHidDeviceInfo::fromMap(const QVariant& payload) {
    const payload::Fields f(payload, "HID device");
    UsbHidDeviceInfo d;
    d.vendorId = f.requiredInt("vendorId");
    d.productId = f.requiredInt("productId");
    d.versionNumber = f.optionalInt("versionNumber");
    d.hidVersionNumber = f.optionalInt("hidVersionNumber");
    d.countryCode = f.optionalInt("countryCode");
    d.maxInputReportSize = f.optionalInt("maxInputReportSize");
    d.maxOutputReportSize = f.optionalInt("maxOutputReportSize");
    d.maxFeatureReportSize = f.optionalInt("maxFeatureReportSize");
    d.primaryUsagePage = f.optionalInt("primaryUsagePage");
    d.primaryUsage = f.optionalInt("primaryUsage");
    d.locationId = f.optionalInt("locationId");
    d.manufacturer = f.optionalText("manufacturer");
    d.product = f.optionalText("product");
    d.serialNumber = f.optionalText("serialNumber");
    d.transport = f.optionalText("transport");
    d.devicePath = f.optionalText("devicePath");
    d.isOpen = f.optionalBool("isOpen");
    return d;
}

QVariantMap UsbHidDeviceInfo::toMap() const {
    QVariantMap m{{QStringLiteral("vendorId"), vendorId}, {QStringLiteral("productId"), productId}};
    // One generic lambda serves the int, text and bool fields. An empty optional adds no key at
    // all, not a null entry.
    auto put = [&m](const char* key, const auto& value) {
        // Tests whether a value is present, not what it is: isOpen holding false is still written,
        // as is a versionNumber of 0.
        if (value)
            m.insert(QString::fromLatin1(key), QVariant::fromValue(*value));
    };
    put("versionNumber", versionNumber);
    put("hidVersionNumber", hidVersionNumber);
    put("countryCode", countryCode);
    put("maxInputReportSize", maxInputReportSize);
    put("maxOutputReportSize", maxOutputReportSize);
    put("maxFeatureReportSize", maxFeatureReportSize);
    put("primaryUsagePage", primaryUsagePage);
    put("primaryUsage", primaryUsage);
    put("locationId", locationId);
    put("manufacturer", manufacturer);
    put("product", product);
    put("serialNumber", serialNumber);
    put("transport", transport);
    put("devicePath", devicePath);
    put("isOpen", isOpen);
    return m;
}

UsbHidKeyEvent UsbHidKeyEvent::fromMap(const QVariant& payload) {
    const payload::Fields f(payload, "HID element event");
    UsbHidKeyEvent e;
    e.usage = f.requiredInt("usage");
    e.usagePage = f.requiredInt("usagePage");
    e.value = f.requiredInt("value");
    e.timestamp = f.optionalInt64("timestamp");
    if (const auto type = f.optionalText("elementType")) {
        // The order has to match the declaration of UsbHidElementType, because the position found
        // here is cast to the enum: "feature" is at index 2, which is UsbHidElementType::feature.
        // A new element type needs its name at the same place in both.
        static const QStringList names{"input", "output", "feature", "collection"};
        const auto index = names.indexOf(*type);
        // indexOf gives -1 for an unknown name, which must not reach the cast. An absent
        // elementType never gets here and leaves the field empty.
        if (index < 0)
            throw std::runtime_error("Unknown HID element type: " + type->toStdString());
        e.elementType = static_cast<UsbHidElementType>(index);
    }
    e.logicalMinimum = f.optionalInt("logicalMinimum");
    e.logicalMaximum = f.optionalInt("logicalMaximum");
    e.physicalMinimum = f.optionalInt("physicalMinimum");
    e.physicalMaximum = f.optionalInt("physicalMaximum");
    e.unit = f.optionalInt("unit");
    e.unitExponent = f.optionalInt("unitExponent");
    e.reportSize = f.optionalInt("reportSize");
    e.reportCount = f.optionalInt("reportCount");
    e.isRelative = f.optionalBool("isRelative");
    e.isWrapping = f.optionalBool("isWrapping");
    e.isLinear = f.optionalBool("isLinear");
    return e;
}

KeyCodeEvent decodeKeyCodeEvent(const QVariant& payload) {
    const payload::Fields f(payload, "Key event");
    const auto status = f.requiredText("status");
    KeyCodeEvent event;
    // The comparison is exact and case-sensitive, so "Down" is refused. Without the final throw,
    // an unknown status would pass as a key press, the default of KeyCodeEvent.
    if (status == QLatin1String("down"))
        event.type = KeyCodeEventType::down;
    else if (status == QLatin1String("up"))
        event.type = KeyCodeEventType::up;
    else
        throw std::runtime_error("Unknown key event status: " + status.toStdString());
    event.keyCode = f.requiredInt("keyCode");
    return event;
}

std::vector<UsbHidDeviceInfo> decodeDeviceList(const QVariant& payload) {
    std::vector<UsbHidDeviceInfo> devices;
    // No payload counts as no devices, while any other value that is not a list is an error.
    if (payload.isNull())
        return devices;
    if (payload.typeId() != QMetaType::QVariantList)
        throw std::runtime_error("HID device list is not a list");
    // One entry that cannot be decoded throws away the whole list; no partial list is returned.
    for (const auto& item : payload.toList())
        devices.push_back(UsbHidDeviceInfo::fromMap(item));
    return devices;
}

UsbHidReportEvent decodeReportEvent(const QVariant& payload) {
    const payload::Fields f(payload, "HID report");
    const auto data = f.value("data");
    // Checked before the conversion, so that a missing field gets its own message.
    if (data.isNull())
        throw std::runtime_error("HID report field data is missing");
    return UsbHidReportEvent{payload::toByteValues(data, "HID report field data")};
}

} // namespace senvo
