#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>

namespace senvo {

// A dictation's local id; new ids are random UUIDs of version 4 in lower-case canonical form.
struct RecordingId {
    QString value;

    static RecordingId generate() { return {QUuid::createUuid().toString(QUuid::WithoutBraces)}; }

    bool operator==(const RecordingId&) const = default;
    QString toString() const { return QStringLiteral("RecordingId{id: %1}").arg(value); }
};

// The id the backend knows a recording by (at first the recording's own id text).
struct CloudRecordingId {
    QString value;

    bool operator==(const CloudRecordingId&) const = default;
    QString toString() const { return QStringLiteral("CloudRecordingId{id: %1}").arg(value); }
};

// One signed-in run of the client: a row of app_sessions.
struct AppSessionId {
    std::int64_t value = 0;

    bool operator==(const AppSessionId&) const = default;
    QString toString() const { return QStringLiteral("AppSessionId{id: %1}").arg(value); }
};

} // namespace senvo

template <> struct std::hash<senvo::RecordingId> {
    std::size_t operator()(const senvo::RecordingId& id) const noexcept { return qHash(id.value); }
};
template <> struct std::hash<senvo::CloudRecordingId> {
    std::size_t operator()(const senvo::CloudRecordingId& id) const noexcept {
        return qHash(id.value);
    }
};
template <> struct std::hash<senvo::AppSessionId> {
    std::size_t operator()(const senvo::AppSessionId& id) const noexcept {
        return std::hash<std::int64_t>{}(id.value);
    }
};
