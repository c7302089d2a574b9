/*
 * Converts between ISO 8601 text and a QDateTime with its leftover microseconds. Parsing matches
 * one pattern, checks the ranges of the captured fields, then applies the zone. Formatting and
 * epoch conversion take the same pair of values back, so the two halves must be passed on
 * together.
 */
#include "iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <stdexcept>

namespace senvo {

namespace {

std::invalid_argument invalid(const QString& text) {
    return std::invalid_argument(("Invalid ISO 8601 date-time: \"" + text + "\"").toStdString());
}

} // namespace

IsoDateTime parseIsoDateTime(const QString& text) {
    // The nested groups let a time stop after the hour or the minute, and a fraction needs seconds
    // before it. The pattern checks digits only; ranges are checked afterwards.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)?)"
        R"(\s*(?:(Z|z)|([+-])(\d\d)(?::?(\d\d))?)?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        throw invalid(text);

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Digits beyond the microsecond are dropped.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    // Padding to six digits makes ".5" 500000. ".1234567" gives 123456: 123 ms go into the time
    // and 456 is returned beside it.
    const int micros = fraction.toInt();
    const QTime time(hour, minute, second, micros / 1000);
    if (!date.isValid() || !time.isValid())
        throw invalid(text);

    const bool utc = !m.captured(8).isEmpty();
    const bool offset = !m.captured(9).isEmpty();
    QDateTime result;
    if (utc || offset) {
        result = QDateTime(date, time, Qt::UTC);
        if (offset) {
            const int hours = m.captured(10).toInt();
            const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
            if (hours > 23 || minutes > 59)
                throw invalid(text);
            const qint64 seconds = (hours * 60 + minutes) * 60;
            // 10:00+02:00 is 08:00 UTC.
            result = result.addSecs(m.captured(9) == QLatin1String("+") ? -seconds : seconds);
        }
    } else {
        result = QDateTime(date, time, Qt::LocalTime);
    }
    if (!result.isValid())
        throw invalid(text);
    return {result, micros % 1000};
}

QString formatIsoDateTime(const QDateTime& dateTime, int extraMicroseconds) {
    const bool local = dateTime.timeSpec() == Qt::LocalTime;
    const QDateTime value = local ? dateTime : dateTime.toUTC();
    QString text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The three digits directly follow the milliseconds, so they need leading zeros: .123 with 7
    // extra becomes .123007.
    if (extraMicroseconds != 0)
        text += QStringLiteral("%1").arg(extraMicroseconds, 3, 10, QLatin1Char('0'));
    if (!local)
        text += QLatin1Char('Z');
    return text;
}

qint64 toEpochMicroseconds(const QDateTime& dateTime, int extraMicroseconds) {
    return dateTime.toMSecsSinceEpoch() * 1000 + extraMicroseconds;
}

} // namespace senvo
