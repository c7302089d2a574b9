// Any marker file, however a dying process cut it, becomes an event and a well-formed report:
// three JSON lines whose item header gives the event's exact length.
#include "senvo_app/crash_reporting/crash_event.h"
#include "senvo_app/crash_reporting/crash_marker.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const senvo::CrashEvent event = senvo::CrashMarkers::parseMarker(content);
    for (const auto& image : event.images)
        if (image.size == 0)
            std::abort();

    const QDateTime sentAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const QByteArray envelope =
        senvo::crashEnvelope(event, QStringLiteral("0123456789abcdef0123456789abcdef"), sentAt);
    if (!envelope.endsWith('\n'))
        std::abort();
    const QList<QByteArray> lines = envelope.chopped(1).split('\n');
    if (lines.size() != 3)
        std::abort();
    const auto itemHeader = nlohmann::json::parse(lines[1].toStdString());
    const auto body = nlohmann::json::parse(lines[2].toStdString());
    (void)nlohmann::json::parse(lines[0].toStdString());
    if (itemHeader.at("length").get<qsizetype>() != lines[2].size())
        std::abort();
    if (body.at("exception").at("values").at(0).contains("stacktrace") != !event.frames.empty())
        std::abort();
    return 0;
}
