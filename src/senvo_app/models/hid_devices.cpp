/*
 * Decodes button reports of the supported dictation microphone and builds its LED command. A
 * device is looked up by its vendor and product id, and its type then selects the decoder. The
 * decoder checks a report's length and event code first, then reads button bits from one of two
 * layouts. The tables here are constant and decoding keeps no state between reports, so each
 * result is the full set of buttons held in that report.
 */
#include "models/hid_devices.h"

#include <array>
#include <utility>

namespace senvo {

namespace {

// Only the digits are upper-cased, the prefix stays "0x": 3100 gives "0xC1C".
QString hex(int id) {
    return QStringLiteral("0x") + QString::number(id, 16).toUpper();
}

struct ButtonBit {
    int byte;
    std::uint8_t mask;
    SpeechMikeButton button;
};

// Layout with the event code 0x80 in byte 0: one button per bit of bytes 8 and 7.
constexpr std::array<ButtonBit, 15> buttonBits{{
    {8, 0x01, SpeechMikeButton::record},
    {8, 0x02, SpeechMikeButton::stop},
    {8, 0x04, SpeechMikeButton::play},
    {8, 0x08, SpeechMikeButton::forward},
    {8, 0x10, SpeechMikeButton::rewind},
    {8, 0x20, SpeechMikeButton::eolPrio},
    {8, 0x40, SpeechMikeButton::insOvr},
    {8, 0x80, SpeechMikeButton::instr},
    {7, 0x01, SpeechMikeButton::scanEnd},
    {7, 0x02, SpeechMikeButton::f1},
    {7, 0x04, SpeechMikeButton::f2},
    {7, 0x08, SpeechMikeButton::f3},
    {7, 0x10, SpeechMikeButton::f4},
    {7, 0x20, SpeechMikeButton::command},
    {7, 0x80, SpeechMikeButton::scanSuccess},
}};

// Indexed by the enum's numeric value, so the order must match SpeechMikeButton exactly: command
// is 5 and finds {"command", 0x20}. Inserting or moving a button in one place only would shift
// names and masks.
constexpr std::array<std::pair<const char*, std::uint8_t>, 15> buttonNames{{
    {"record", 0x01},
    {"stop", 0x02},
    {"play", 0x04},
    {"forward", 0x08},
    {"rewind", 0x10},
    {"command", 0x20},
    {"f1", 0x02},
    {"f2", 0x04},
    {"f3", 0x08},
    {"f4", 0x10},
    {"insOvr", 0x40},
    {"instr", 0x80},
    {"scanEnd", 0x01},
    {"scanSuccess", 0x80},
    {"eolPrio", 0x20},
}};

constexpr int eventCode = 0x80;

} // namespace

QString SupportedHidDevice::vendorIdHex() const {
    return hex(vendorId);
}
QString SupportedHidDevice::productIdHex() const {
    return hex(productId);
}
QString SupportedHidDevice::toString() const {
    return QString::fromUtf8(name) + QStringLiteral(" (") + vendorIdHex() + QLatin1Char(':') +
           productIdHex() + QLatin1Char(')');
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<SupportedHidDevice>& SupportedHidDevices::all() {
    static const std::vector<SupportedHidDevice> devices{
        {2321, 3100, "Philips SpeechMike III", "Professional dictation microphone with buttons",
         HidDeviceType::speechMike},
    };
    return devices;
}

bool SupportedHidDevices::isSupported(int vendorId, int productId) {
    return getDevice(vendorId, productId).has_value();
}

// Both ids must match; the result is a copy, or nullopt for an unknown pair.
std::optional<SupportedHidDevice> SupportedHidDevices::getDevice(int vendorId, int productId) {
    for (const auto& d : all())
        if (d.vendorId == vendorId && d.productId == productId)
            return d;
    return std::nullopt;
}

QString deviceKey(int vendorId, int productId) {
    return QString::number(vendorId) + QLatin1Char(':') + QString::number(productId);
}

// The mask alone does not identify a button: record and scanEnd both give 0x01, in different
// bytes.
std::uint8_t bitMask(SpeechMikeButton button) {
    return buttonNames[static_cast<size_t>(button)].second;
}

QString toString(SpeechMikeButton button) {
    return QStringLiteral("SpeechMikeButton.") +
           QLatin1String(buttonNames[static_cast<size_t>(button)].first);
}

QString toString(LedMode mode) {
    return QStringLiteral("LedMode.") +
           (mode == LedMode::off ? QStringLiteral("off") : QStringLiteral("blinkFast"));
}

bool SpeechMikeDecoder::isValidReport(const Report& report) const {
    // The size is tested first, so an empty or short report is refused without being indexed.
    return (report.size() >= 9 && report[0] == eventCode) ||
           (report.size() >= 10 && report[1] == eventCode);
}

ButtonSet SpeechMikeDecoder::decodeButtons(const Report& report) const {
    ButtonSet pressed;
    if (!isValidReport(report))
        return pressed;
    // A valid report with the code in byte 0 has at least 9 entries, so bytes 7 and 8 can be read.
    // Byte 8 = 0x05 gives record and play. This layout wins if byte 1 holds the code too.
    if (report[0] == eventCode) {
        for (const auto& bit : buttonBits)
            if (report[bit.byte] & bit.mask)
                pressed.insert(bit.button);
    } else if (report[9] & 0x01) {
        pressed.insert(SpeechMikeButton::record);
    }
    return pressed;
}

QByteArray SpeechMikeDecoder::ledCommand(LedMode mode) {
    QByteArray bytes(9, '\0');
    bytes[0] = 2;
    // The mode's code goes into the upper half of the byte: blinkFast is 2, and 2 << 4 gives 0x20,
    // while off leaves 0.
    bytes[6] = static_cast<char>(static_cast<int>(mode) << 4);
    return bytes;
}

std::unique_ptr<HidDeviceDecoder>
HidDeviceDecoderFactory::create(const SupportedHidDevice& device) {
    switch (device.type) {
    case HidDeviceType::speechMike:
        return std::make_unique<SpeechMikeDecoder>();
    }
    return nullptr;
}

} // namespace senvo
