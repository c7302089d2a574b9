/*
 * Runs a small HTTP server inside the test process: the constructor routes one path and starts
 * listening, and dsn() gives the address to report to.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QString>

#include <vector>

namespace senvo::testing {

// The error-report endpoint on the loopback interface; records every envelope it gets. With
// `hold` it takes a report and never answers.
struct ReportEndpoint {
    struct Received {
        QByteArray auth;
        QByteArray contentType;
        QByteArray body;
    };
    QHttpServer server;
    quint16 port = 0;
    std::vector<Received> received;
    int status = 200;
    bool hold = false;

    ReportEndpoint() {
        server.route("/api/42/envelope/",
                     [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                         received.push_back({request.value("X-Sentry-Auth"),
                                             request.value("Content-Type"), request.body()});
                         // `hold` and `status` are read per request, so a test can change them
                         // between reports; a held report is already in `received`.
                         if (!hold)
                             responder.write(QByteArray("{}"), "application/json",
                                             static_cast<QHttpServerResponder::StatusCode>(status));
                     });
        // Port 0 lets the system pick a free port, which dsn() then needs.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    // The 42 must match the one in the route above.
    QString dsn() const { return QStringLiteral("http://publickey1@127.0.0.1:%1/42").arg(port); }
};

} // namespace senvo::testing
