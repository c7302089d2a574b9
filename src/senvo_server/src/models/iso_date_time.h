#pragma once

#include <QDateTime>
#include <QString>

namespace senvo {

// A date-time read from ISO 8601 text. QDateTime keeps milliseconds only; the microseconds
// within the millisecond are carried beside it so that expiry checks and stored texts stay exact.
struct IsoDateTime {
    QDateTime dateTime;
    int extraMicroseconds = 0; // 0..999

    bool operator==(const IsoDateTime&) const = default;
};

// Reads a date or date-time in ISO 8601 (extended or basic form, "T" or a space, optional
// seconds, optional fraction, optional "Z" or numeric offset). Text with a zone designator gives
// a UTC time, text without one a local time. Throws std::invalid_argument for anything else.
IsoDateTime parseIsoDateTime(const QString& text);

// "2030-01-01T10:00:00.000Z": milliseconds always, three more digits only when the microseconds
// are not zero; "Z" for a UTC time, nothing for a local time. Other zone specs are written in UTC.
QString formatIsoDateTime(const QDateTime& dateTime, int extraMicroseconds = 0);

// Microseconds since the epoch of a date-time and its extra microseconds.
qint64 toEpochMicroseconds(const QDateTime& dateTime, int extraMicroseconds = 0);

} // namespace senvo
