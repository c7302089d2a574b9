/*
 * Feeds hand-built HID reports to SpeechMikeDecoder and checks both its verdict on the report and
 * the button set it reads. The rows cover two layouts, told apart by whether the event code 0x80
 * is in byte 0 or byte 1. The remaining tests pin the LED command bytes, the lookup of a device by
 * its id pair, and text forms and bit masks.
 */
#include "models/hid_devices.h"

#include <QTest>

using namespace senvo;
using B = SpeechMikeButton;

Q_DECLARE_METATYPE(senvo::ButtonSet)

namespace {
// Builds a report of size zero bytes, then sets the given index and value pairs; each index must
// be below size.
Report report(int size, std::initializer_list<std::pair<int, int>> bytes) {
    Report r(size, 0);
    for (auto [index, value] : bytes)
        r[index] = value;
    return r;
}
} // namespace

class SpeechMikeDecoderTest : public QObject {
    Q_OBJECT

private slots:
    void decoding_data() {
        QTest::addColumn<Report>("report");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<ButtonSet>("buttons");
        QTest::newRow("record") << report(9, {{0, 0x80}, {8, 0x01}}) << true
                                << ButtonSet{B::record};
        // Byte 8 holds 0x01 for record plus 0x02 for stop; byte 7 holds 0x02 for f1 plus 0x20 for
        // command.
        QTest::newRow("record stop f1 command")
            << report(9, {{0, 0x80}, {8, 0x03}, {7, 0x22}}) << true
            << ButtonSet{B::record, B::stop, B::f1, B::command};
        QTest::newRow("every bit of byte 8")
            << report(9, {{0, 0x80}, {8, 0xFF}}) << true
            << ButtonSet{B::record, B::stop,    B::play,   B::forward,
                         B::rewind, B::eolPrio, B::insOvr, B::instr};
        QTest::newRow("byte 7, bit 0x40 means nothing")
            << report(9, {{0, 0x80}, {7, 0xFF}}) << true
            << ButtonSet{B::scanEnd, B::f1, B::f2, B::f3, B::f4, B::command, B::scanSuccess};
        QTest::newRow("nothing pressed") << report(9, {{0, 0x80}}) << true << ButtonSet{};
        QTest::newRow("9 bytes without the event code")
            << report(9, {{0, 0x81}, {8, 0x01}}) << false << ButtonSet{};
        // The second layout reads its button from byte 9, which a 9-byte report does not have.
        QTest::newRow("second layout needs 10 bytes")
            << report(9, {{1, 0x80}, {8, 0x01}}) << false << ButtonSet{};
        // Only bit 0x01 of byte 9 counts here: 0x03 gives record alone, and the full byte 8 is
        // ignored.
        QTest::newRow("second layout: record only")
            << report(10, {{1, 0x80}, {9, 0x03}, {8, 0xFF}}) << true << ButtonSet{B::record};
        QTest::newRow("second layout released")
            << report(10, {{1, 0x80}, {9, 0x02}}) << true << ButtonSet{};
        QTest::newRow("too short") << report(8, {{0, 0x80}}) << false << ButtonSet{};
        QTest::newRow("empty") << Report{} << false << ButtonSet{};
        QTest::newRow("longer report, first layout")
            << report(64, {{0, 0x80}, {8, 0x04}}) << true << ButtonSet{B::play};
    }
    void decoding() {
        QFETCH(Report, report);
        QFETCH(bool, valid);
        QFETCH(ButtonSet, buttons);
        SpeechMikeDecoder decoder;
        QCOMPARE(decoder.isValidReport(report), valid);
        // Decoding runs for invalid reports too, even the empty one, and must then yield an empty
        // set.
        QVERIFY(decoder.decodeButtons(report) == buttons);
    }

    void ledCommands() {
        // Nine bytes: the first is 0x02 and the mode sits at index 6, 0x20 for blinkFast and 0 for
        // off.
        QCOMPARE(SpeechMikeDecoder::ledCommand(LedMode::blinkFast),
                 QByteArray::fromHex("020000000000200000"));
        QCOMPARE(SpeechMikeDecoder::ledCommand(LedMode::off),
                 QByteArray::fromHex("020000000000000000"));
    }

    void supportedDevice() {
        QVERIFY(SupportedHidDevices::isSupported(2321, 3100));
        QVERIFY(!SupportedHidDevices::isSupported(2321, 3101));
        // The order of the pair matters: swapped ids are a different device.
        QVERIFY(!SupportedHidDevices::isSupported(3100, 2321));
        const auto device = SupportedHidDevices::getDevice(2321, 3100);
        QVERIFY(device);
        QCOMPARE(device->toString(), QStringLiteral("Philips SpeechMike III (0x911:0xC1C)"));
        QCOMPARE(deviceKey(2321, 3100), QStringLiteral("2321:3100"));
        QVERIFY(dynamic_cast<SpeechMikeDecoder*>(HidDeviceDecoderFactory::create(*device).get()));
    }

    void textForms() {
        QCOMPARE(toString(B::scanSuccess), QStringLiteral("SpeechMikeButton.scanSuccess"));
        QCOMPARE(toString(LedMode::blinkFast), QStringLiteral("LedMode.blinkFast"));
        // A mask is unique only within its byte: 0x20 is eolPrio in byte 8 but command in byte 7.
        QCOMPARE(bitMask(B::f1), std::uint8_t(0x02));
        QCOMPARE(bitMask(B::eolPrio), std::uint8_t(0x20));
    }
};

QTEST_GUILESS_MAIN(SpeechMikeDecoderTest)
#include "tst_speechmike_decoder.moc"
