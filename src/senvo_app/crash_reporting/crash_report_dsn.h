#pragma once

#include <QString>
#include <QUrl>

namespace senvo {

// Where crash reports go, from a DSN of the form
// "<scheme>://<public key>@<host>[:<port>][/<path>]/<project id>".
struct CrashReportDsn {
    QUrl envelopeUrl; // <scheme>://<host>[:<port>][/<path>]/api/<project id>/envelope/
    QString publicKey;
    QString projectId;

    // Throws std::invalid_argument naming what is wrong (never the key itself).
    static CrashReportDsn parse(const QString& dsn);
};

} // namespace senvo
