/*
 * Replaces secrets, dictated text and e-mail addresses in a report text by placeholders, in four
 * passes that build on each other.
 */
#include "report_scrubber.h"

#include "larko_utils/log/log.h"

#include <QRegularExpression>

namespace senvo {

QString scrubReportText(QString text) {
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer)\s+[A-Za-z0-9\-._~+/]+=*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Field names of secrets and of dictated text, in JSON, query or "name: value" form.
    static const QRegularExpression field(
        QStringLiteral(
            R"((["']?\b(?:[a-z_]*token|password|passwd|pwd|secret|api_?key|authorization|cookie|)"
            R"(text|[a-z_]*transcript(?:ion)?|corrected_?text)\b["']?\s*[:=]\s*))"
            R"(("(?:[^"\\]|\\.)*"|'[^']*'|[^\s,;&}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression email(
        QStringLiteral(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})"));

    text = larko::LogRedaction::redact(std::move(text));
    // Must come before the field pass, whose unquoted values end at a space. "Authorization:
    // Bearer abc" becomes "Authorization: Bearer [redacted]" here and "Authorization: [redacted]
    // [redacted]" next; the other way round, "abc" would remain.
    text.replace(bearer, QStringLiteral("\\1 [redacted]"));
    text.replace(field, QStringLiteral("\\1[redacted]"));
    text.replace(email, QStringLiteral("[email]"));
    return text;
}

} // namespace senvo
