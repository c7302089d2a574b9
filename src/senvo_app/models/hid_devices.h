#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace senvo {

enum class HidDeviceType { speechMike };

// A USB HID device the client knows how to decode.
struct SupportedHidDevice {
    int vendorId;
    int productId;
    const char* name;
    const char* description;
    HidDeviceType type;

    QString vendorIdHex() const;
    QString productIdHex() const;
    // "Philips SpeechMike III (0x911:0xC1C)"
    QString toString() const;
};

namespace SupportedHidDevices {
const std::vector<SupportedHidDevice>& all();
bool isSupported(int vendorId, int productId);
std::optional<SupportedHidDevice> getDevice(int vendorId, int productId);
} // namespace SupportedHidDevices

// The key of every per-device map: vendor and product id in decimal, "2321:3100".
QString deviceKey(int vendorId, int productId);

// The SpeechMike's buttons in declaration order. Several share a bit mask because they sit in
// different bytes of the report.
enum class SpeechMikeButton {
    record,
    stop,
    play,
    forward,
    rewind,
    command,
    f1,
    f2,
    f3,
    f4,
    insOvr,
    instr,
    scanEnd,
    scanSuccess,
    eolPrio
};
std::uint8_t bitMask(SpeechMikeButton button);
QString toString(SpeechMikeButton button); // "SpeechMikeButton.record"

using ButtonSet = std::set<SpeechMikeButton>;

// LED states the client sets, with their codes.
enum class LedMode { off = 0, blinkFast = 2 };
QString toString(LedMode mode); // "LedMode.blinkFast"

using Report = QList<int>; // byte values of one input report

class HidDeviceDecoder {
public:
    virtual ~HidDeviceDecoder() = default;
    virtual bool isValidReport(const Report& report) const = 0;
    virtual ButtonSet decodeButtons(const Report& report) const = 0;
};

class SpeechMikeDecoder final : public HidDeviceDecoder {
public:
    // Valid: at least 9 bytes with byte 0 = 0x80, or at least 10 bytes with byte 1 = 0x80.
    bool isValidReport(const Report& report) const override;
    // Every button of the report; an invalid report gives none.
    ButtonSet decodeButtons(const Report& report) const override;

    // The 9-byte output report that sets the LED.
    static QByteArray ledCommand(LedMode mode);

    static constexpr int ledVendorId = 2321;
    static constexpr int ledProductId = 3100;
    static constexpr int ledInterfaceNumber = 4;
};

namespace HidDeviceDecoderFactory {
std::unique_ptr<HidDeviceDecoder> create(const SupportedHidDevice& device);
} // namespace HidDeviceDecoderFactory

} // namespace senvo
