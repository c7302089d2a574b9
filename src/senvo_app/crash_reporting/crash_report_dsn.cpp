/*
 * Splits a DSN URL into the public key, the project id and the address envelopes are posted to,
 * throwing at the first part found missing.
 */
#include "crash_report_dsn.h"

#include <stdexcept>

namespace senvo {

CrashReportDsn CrashReportDsn::parse(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        throw std::invalid_argument("Crash-report DSN must be an http or https URL");
    if (url.userName().isEmpty())
        throw std::invalid_argument("Crash-report DSN has no public key");
    if (url.host().isEmpty())
        throw std::invalid_argument("Crash-report DSN has no host");
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    const QString projectId = path.mid(lastSlash + 1);
    if (projectId.isEmpty())
        throw std::invalid_argument("Crash-report DSN has no project id");

    CrashReportDsn dsn;
    dsn.publicKey = url.userName();
    dsn.projectId = projectId;
    dsn.envelopeUrl.setScheme(url.scheme());
    dsn.envelopeUrl.setHost(url.host());
    // port() is -1 when the DSN names none, and setPort(-1) leaves it out again.
    dsn.envelopeUrl.setPort(url.port());
    dsn.envelopeUrl.setPath(path.left(lastSlash) + QStringLiteral("/api/") + projectId +
                            QStringLiteral("/envelope/"));
    return dsn;
}

} // namespace senvo
