#pragma once

#include <QString>

#include <array>
#include <optional>

namespace senvo {

// The audio format of a recording's file; stored by name.
enum class RecordingFileType { wav, aacLc, flac };

struct RecordingFileTypeInfo {
    RecordingFileType type;
    const char* name;
    const char* extension;
    const char* mimeType;
};

inline constexpr std::array<RecordingFileTypeInfo, 3> recordingFileTypes{{
    {RecordingFileType::wav, "wav", "wav", "audio/wav"},
    {RecordingFileType::aacLc, "aacLc", "m4a", "audio/aac"},
    {RecordingFileType::flac, "flac", "flac", "audio/flac"},
}};

constexpr const RecordingFileTypeInfo& info(RecordingFileType type) {
    return recordingFileTypes[static_cast<std::size_t>(type)];
}
inline QString name(RecordingFileType type) {
    return QString::fromLatin1(info(type).name);
}
inline QString extension(RecordingFileType type) {
    return QString::fromLatin1(info(type).extension);
}
inline QString mimeType(RecordingFileType type) {
    return QString::fromLatin1(info(type).mimeType);
}

// The value stored under this name, or nothing for any other text.
inline std::optional<RecordingFileType> recordingFileTypeFromName(const QString& text) {
    for (const auto& t : recordingFileTypes)
        if (text == QLatin1String(t.name))
            return t.type;
    return std::nullopt;
}

} // namespace senvo
