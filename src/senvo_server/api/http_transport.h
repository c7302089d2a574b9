#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroTask>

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

// Sends the request once: no time-out, no retry. Fails only when no answer arrives (connection
// refused or dropped, TLS failure); a status outside 200-299 is an answer, not a failure.
[[nodiscard]] QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager& network,
                                                        HttpRequest request);

// The URL for log lines: no query, no user info.
QString loggableUrl(const QUrl& url);

} // namespace senvo
