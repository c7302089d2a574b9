/*
 * Turns an exception into a CrashEvent, and any CrashEvent into the newline-separated bytes of an
 * envelope. The exception type, message and origin are scrubbed only while crashEnvelope
 * serialises them, so an event built here still holds the raw text. Optional parts such as the
 * signal, stack trace, origin and images are left out of the JSON when the event has none. Loaded
 * images are cut down to those that contain a frame.
 */
#include "crash_event.h"

#include "report_scrubber.h"

#include "larko_utils/async/uncaught_errors.h"

#include <QSysInfo>

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace senvo {

namespace {

using json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it has to be released with free, not delete. A
    // name it cannot demangle is returned as it came.
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

QString isoTime(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

json osContext() {
    const QString kernel = QSysInfo::kernelType();
    const QString name = kernel == u"winnt"    ? QStringLiteral("Windows")
                         : kernel == u"linux"  ? QStringLiteral("Linux")
                         : kernel == u"darwin" ? QStringLiteral("macOS")
                                               : kernel;
    return json{{"name", utf8(name)},
                {"version", utf8(QSysInfo::productVersion())},
                {"kernel_version", utf8(QSysInfo::kernelVersion())},
                {"raw_description", utf8(QSysInfo::prettyProductName())}};
}

// The debug id the protocol expects: the build id's first 16 bytes read as a little-endian GUID.
std::string debugIdOf(const QByteArray& buildId) {
    // Only the first 16 bytes count: a 20-byte id loses its last four, a shorter one is padded
    // with zeros. The first three groups are byte-swapped and the rest keeps its order, so
    // 00112233445566778899aabbccddeeff becomes 33221100-5544-7766-8899-aabbccddeeff.
    QByteArray bytes = buildId.left(16);
    bytes.resize(16, '\0');
    std::reverse(bytes.begin(), bytes.begin() + 4);
    std::reverse(bytes.begin() + 4, bytes.begin() + 6);
    std::reverse(bytes.begin() + 6, bytes.begin() + 8);
    const QByteArray hex = bytes.toHex();
    return (hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) +
            '-' + hex.mid(20))
        .toStdString();
}

std::string hexAddress(std::uint64_t value) {
    return "0x" + QByteArray::number(quint64(value), 16).toStdString();
}

json debugImages(const CrashEvent& event) {
    json images = json::array();
    for (const LoadedImage& image : event.images) {
        const bool holdsFrame =
            std::any_of(event.frames.begin(), event.frames.end(), [&](std::uintptr_t frame) {
                // The lower bound is tested first because the unsigned subtraction would wrap for
                // a smaller frame. Comparing the offset also avoids overflow in address + size.
                // With address 0x1000 and size 0x200, 0x11ff is inside and 0x1200 is not.
                return frame >= image.address && frame - image.address < image.size;
            });
        if (!holdsFrame)
            continue;
        json entry{{"type", "elf"},
                   {"code_file", utf8(image.codeFile)},
                   {"image_addr", hexAddress(image.address)},
                   {"image_size", image.size}};
        // An image without a build id is still listed by address and size, just without the two
        // ids.
        if (!image.buildId.isEmpty()) {
            entry["code_id"] = image.buildId.toHex().toStdString();
            entry["debug_id"] = debugIdOf(image.buildId);
        }
        images.push_back(std::move(entry));
    }
    return images;
}

const char* levelName(CrashEvent::Level level) {
    return level == CrashEvent::Level::fatal ? "fatal" : "error";
}

} // namespace

// Rethrowing is how the object behind an exception_ptr is reached. typeid on the caught reference
// then gives the derived type, not std::exception.
QString exceptionTypeName(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name());
    } catch (...) {
        // Reached for thrown values not derived from std::exception, such as an int. The ABI call
        // names their type and may return null, which gives "unknown".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QStringLiteral("unknown");
    }
}

// Leaves frames and images empty, so the envelope of such an event has neither a stack trace nor
// debug images.
CrashEvent eventForUncaughtError(const QString& origin, std::exception_ptr error,
                                 const CrashReleaseInfo& release) {
    CrashEvent event;
    event.level = CrashEvent::Level::error;
    event.exceptionType = exceptionTypeName(error);
    event.message = larko::UncaughtErrors::describe(error);
    event.mechanism = QStringLiteral("uncaught");
    event.origin = origin;
    event.releaseInfo = release;
    event.timestamp = QDateTime::currentDateTimeUtc();
    return event;
}

QByteArray crashEnvelope(const CrashEvent& event, const QString& eventId, const QDateTime& sentAt) {
    json mechanism{{"type", utf8(event.mechanism)}, {"handled", false}};
    if (event.signalNumber) {
        mechanism["meta"] = json{
            {"signal", json{{"number", *event.signalNumber}, {"name", utf8(event.signalName)}}}};
    }
    json exception{{"type", utf8(scrubReportText(event.exceptionType))},
                   {"value", utf8(scrubReportText(event.message))},
                   {"mechanism", std::move(mechanism)}};
    if (!event.frames.empty()) {
        json frames = json::array();
        // The protocol lists frames from the outermost caller to the crashing function.
        for (auto it = event.frames.rbegin(); it != event.frames.rend(); ++it)
            frames.push_back(json{{"instruction_addr", hexAddress(*it)}});
        exception["stacktrace"] = json{{"frames", std::move(frames)}};
    }

    // An event without a valid time takes the sending time instead.
    json payload{{"event_id", utf8(eventId)},
                 {"timestamp", utf8(isoTime(event.timestamp.isValid() ? event.timestamp : sentAt))},
                 {"platform", "native"},
                 {"level", levelName(event.level)},
                 {"logger", "senvo"},
                 {"release", utf8(event.releaseInfo.release)}};
    if (!event.releaseInfo.dist.isEmpty())
        payload["dist"] = utf8(event.releaseInfo.dist);
    payload["environment"] = utf8(event.releaseInfo.environment);
    if (!event.origin.isEmpty())
        payload["tags"] = json{{"origin", utf8(scrubReportText(event.origin))}};
    payload["contexts"] = json{{"os", osContext()}};
    payload["exception"] = json{{"values", json::array({std::move(exception)})}};
    // Images are matched against the frames, so an event without frames has no debug_meta either.
    if (json images = debugImages(event); !images.empty())
        payload["debug_meta"] = json{{"images", std::move(images)}};

    // The body is serialised before the item header, because the header states its length in UTF-8
    // bytes: an "é" counts as two. The newline added after the body is not counted. Compact dump
    // output escapes newlines inside strings, so each of the three parts stays on one line.
    const std::string body = payload.dump();
    const json header{{"event_id", utf8(eventId)}, {"sent_at", utf8(isoTime(sentAt))}};
    const json itemHeader{
        {"type", "event"}, {"length", body.size()}, {"content_type", "application/json"}};
    const std::string envelope = header.dump() + '\n' + itemHeader.dump() + '\n' + body + '\n';
    return QByteArray::fromStdString(envelope);
}

} // namespace senvo
