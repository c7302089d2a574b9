#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

class QNetworkAccessManager;

namespace senvo {

// One HTTP request as the request hooks see and change it.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Header names are compared without regard to case.
    bool hasHeader(const QByteArray& name) const;
    QByteArray header(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
};

// Any answer the server gave, whatever its status.
struct HttpResponse {
    int statusCode = 0;
    QByteArray reasonPhrase;
    QByteArray body;
};

// How long a request may take before it is given up: a backend that accepts the connection
// and never answers must not leave the caller waiting for ever.
struct HttpTimeLimits {
    // From sending to the whole answer.
    std::chrono::milliseconds total{60'000};
    // Without a byte moving in either direction.
    std::chrono::milliseconds stall{30'000};

    // An upload's total limit grows with its body, at the rate of a slow uplink (8 KiB/s), so
    // a long dictation on a poor connection still gets through.
    HttpTimeLimits forUpload(qsizetype bodyBytes) const;
};

// Sends the request once, without retry. Fails when no answer arrives (connection refused or
// dropped, TLS failure) or a limit runs out ("… timed out after …"); a status outside 200-299 is
// an answer, not a failure.
[[nodiscard]] QCoro::Task<HttpResponse>
sendHttpRequest(QNetworkAccessManager& network, HttpRequest request, HttpTimeLimits limits = {});

// The URL for log lines: no query, no user info.
QString loggableUrl(const QUrl& url);

} // namespace senvo
