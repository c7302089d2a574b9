// Whatever the native side or a device sends, the triggers' decoders either read it by their
// rules or reject it with a runtime_error; they never crash, and what they accept is consistent
// with the input. The first byte picks the decoder; the rest is a raw report, an id, or a codec
// value built from the bytes.
#include "models/hid_devices.h"
#include "senvo_native_tools/native/native_models.h"
#include "utils/key_events.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

using namespace senvo;

// A false condition aborts the process, which libFuzzer reports as a crash and saves with the
// input that caused it. Unlike assert, this also works in builds that define NDEBUG.
void check(bool condition) {
    if (!condition)
        std::abort();
}

// Turns the input into values from front to back. Reading past the end gives zeros instead of
// failing, so even a very short input builds a complete value. The bytes are borrowed and must
// outlive the reader.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size) {}
    bool atEnd() const { return pos_ >= size_; }
    std::uint8_t byte() { return atEnd() ? 0 : data_[pos_++]; }
    // Fills the number in memory order, so the bytes 01 00 00 00 read as a 32-bit int give 1 on a
    // little-endian machine. A number cut off by the end of the input is padded with zero bytes.
    template <typename T> T number() {
        unsigned char raw[sizeof(T)] = {};
        for (auto& b : raw)
            b = byte();
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }
    // The first byte modulo 24 is the wanted length, so 25 asks for one byte; the result is
    // shorter when the input ends first.
    QByteArray bytes() {
        QByteArray out;
        for (int n = byte() % 24; n > 0 && !atEnd(); --n)
            out.append(static_cast<char>(byte()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The words the decoders look for, so that the fuzzer reaches past the first field check.
const QStringList words{"status",    "keyCode",   "down",         "up",
                        "vendorId",  "productId", "data",         "usage",
                        "usagePage", "value",     "elementType",  "input",
                        "timestamp", "isOpen",    "manufacturer", "logicalMinimum"};

// Picks below 200 choose among the 16 words, so 17 gives words[1], "keyCode". The other 56 read
// free bytes, which may hold a NUL or invalid UTF-8.
QString text(Reader& in) {
    const auto pick = in.byte();
    if (pick < 200)
        return words[pick % words.size()];
    return QString::fromUtf8(in.bytes());
}

// A value of the standard codec's kinds: null, bool, int, long, double, text, bytes, list, map.
QVariant value(Reader& in, int depth) {
    switch (in.byte() % 9) {
    case 0:
        return QVariant();
    case 1:
        return bool(in.byte() & 1);
    case 2:
        return in.number<std::int32_t>();
    case 3:
        return static_cast<qlonglong>(in.number<std::int64_t>());
    case 4:
        return in.number<double>();
    case 5:
        return text(in);
    case 6:
        return in.bytes();
    case 7: {
        QVariantList list;
        // A container at depth 4 stays empty, which bounds the recursion. The atEnd test keeps a
        // finished input from padding the list with nulls.
        for (int n = in.byte() % 12; n > 0 && depth < 4 && !in.atEnd(); --n)
            list << value(in, depth + 1);
        return list;
    }
    default: {
        QVariantMap map;
        for (int n = in.byte() % 8; n > 0 && depth < 4 && !in.atEnd(); --n) {
            // The key is read in its own statement because the order in which call arguments are
            // evaluated is unspecified; the same input must build the same map everywhere. A
            // repeated key replaces the earlier entry.
            const auto key = text(in);
            map.insert(key, value(in, depth + 1));
        }
        return map;
    }
    }
}

// Works out validity on its own and holds the decoder to it. The size tests come first, so no
// index passes the end. A ten-entry report with 0x80 in both places is checked by the first
// layout.
void checkDecoder(const QList<int>& report) {
    const SpeechMikeDecoder decoder;
    const bool valid =
        (report.size() >= 9 && report[0] == 0x80) || (report.size() >= 10 && report[1] == 0x80);
    check(decoder.isValidReport(report) == valid);
    const auto buttons = decoder.decodeButtons(report);
    if (!valid) {
        check(buttons.empty());
    } else if (report[0] == 0x80) {
        // Every button of the 9-byte layout comes from a set bit of byte 8 or 7.
        check(buttons.size() <= 15);
        check(buttons.contains(SpeechMikeButton::record) == bool(report[8] & 0x01));
        check(buttons.contains(SpeechMikeButton::scanSuccess) == bool(report[7] & 0x80));
    } else {
        // In this layout only bit 0 of entry 9 may yield a button, so 0x03 there must give exactly
        // the record button.
        check(buttons == (report[9] & 0x01 ? ButtonSet{SpeechMikeButton::record} : ButtonSet{}));
    }
}

// Only a runtime_error counts as rejection; any other exception escapes and ends the run. A
// payload that is not a map converts to an empty one, so accepting it fails the status check.
void checkKeyEvent(const QVariant& payload) {
    try {
        const auto event = decodeKeyCodeEvent(payload);
        const auto map = payload.toMap();
        const auto status = map.value("status").toString();
        check(status == (event.type == KeyCodeEventType::down ? "down" : "up"));
        check(map.value("keyCode").toLongLong() == event.keyCode);
    } catch (const std::runtime_error& e) {
        // For the text a, NUL, b as status, the message must end in "a". A status that is not text
        // leaves the message unchecked.
        const auto map = payload.toMap();
        const auto status = map.value("status");
        const auto name = status.toString();
        // what() ends at the first NUL of the status.
        if (status.typeId() == QMetaType::QString && name != "down" && name != "up")
            check(QString::fromUtf8(e.what()) ==
                  "Unknown key event status: " + name.section(QChar(0), 0, 0));
    }
}

// Each list entry must yield one device in the same order, so the decoder may not skip a bad entry
// silently.
void checkDeviceList(const QVariant& payload) {
    try {
        const auto devices = decodeDeviceList(payload);
        check(payload.isNull() ? devices.empty()
                               : devices.size() == size_t(payload.toList().size()));
        for (size_t i = 0; i < devices.size(); ++i) {
            const auto map = payload.toList()[qsizetype(i)].toMap();
            check(map.value("vendorId").toLongLong() == devices[i].vendorId);
            check(map.value("productId").toLongLong() == devices[i].productId);
            check(deviceKey(devices[i].vendorId, devices[i].productId).contains(':'));
        }
    } catch (const std::runtime_error&) {
    }
}

// Accepted data goes on to the button decoder, covering the path from payload to buttons.
void checkReportEvent(const QVariant& payload) {
    try {
        const auto report = decodeReportEvent(payload);
        for (int b : report.data)
            check(b >= 0 && b <= 255);
        checkDecoder(report.data);
    } catch (const std::runtime_error&) {
    }
}

void checkElementEvent(const QVariant& payload) {
    try {
        (void)UsbHidKeyEvent::fromMap(payload);
    } catch (const std::runtime_error&) {
    }
}

} // namespace

// Empty input reads as selector 0 and checks the empty report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    switch (in.byte() % 6) {
    case 0: {
        QList<int> report;
        while (!in.atEnd())
            report << in.byte();
        checkDecoder(report);
        break;
    }
    case 1:
        checkKeyEvent(value(in, 0));
        break;
    case 2:
        checkDeviceList(value(in, 0));
        break;
    case 3:
        checkReportEvent(value(in, 0));
        break;
    case 4:
        checkElementEvent(value(in, 0));
        break;
    default:
        // Takes ids eight bytes at a time, the last one padded with zeros. The answer must be -1
        // or lie from 1 to 255; 0 is a failure.
        while (!in.atEnd()) {
            const int code = windowsKeyCodeFromLogicalKeyId(in.number<std::int64_t>());
            check(code == -1 || (code > 0 && code < 256));
        }
    }
    return 0;
}
