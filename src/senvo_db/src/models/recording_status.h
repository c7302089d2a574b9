#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <array>
#include <optional>

namespace senvo {

// Training status of a recording; stored by name. `cancelled` is never written by the client
// but shown when read.
namespace RecordingStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(RecordingStatus)
enum class RecordingStatus { waiting, submitted, cancelled };
Q_ENUM_NS(RecordingStatus)
} // namespace RecordingStatusNs
using RecordingStatusNs::RecordingStatus;

inline constexpr std::array<const char*, 3> recordingStatusNames{"waiting", "submitted",
                                                                 "cancelled"};

inline QString name(RecordingStatus status) {
    return QString::fromLatin1(recordingStatusNames[static_cast<std::size_t>(status)]);
}

// The value stored under this name, or nothing for any other text.
inline std::optional<RecordingStatus> recordingStatusFromName(const QString& text) {
    for (std::size_t i = 0; i < recordingStatusNames.size(); ++i)
        if (text == QLatin1String(recordingStatusNames[i]))
            return static_cast<RecordingStatus>(i);
    return std::nullopt;
}

} // namespace senvo
