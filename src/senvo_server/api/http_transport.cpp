#include "http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>
#include <stdexcept>

namespace senvo {

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& [key, existing] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    headers.append({name, value});
}

QString loggableUrl(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

HttpTimeLimits HttpTimeLimits::forUpload(qsizetype bodyBytes) const {
    constexpr qint64 uplinkBytesPerSecond = 8 * 1024;
    return {total + std::chrono::milliseconds(qint64(bodyBytes) * 1000 / uplinkBytesPerSecond),
            stall};
}

QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager& network, HttpRequest request,
                                          HttpTimeLimits limits) {
    QNetworkRequest wire(request.url);
    for (const auto& [name, value] : request.headers)
        wire.setRawHeader(name, value);
    // Qt aborts a transfer that moves no bytes for this long.
    wire.setTransferTimeout(int(limits.stall.count()));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.sendCustomRequest(wire, request.method, request.body),
        [](QNetworkReply* r) { r->deleteLater(); });
    bool overTime = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&overTime, r = reply.get()] {
        overTime = true;
        r->abort();
    });
    deadline.start(limits.total);
    co_await reply.get();
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto seconds = [](std::chrono::milliseconds limit) {
        return QString::number(double(limit.count()) / 1000.0);
    };
    if (overTime)
        throw std::runtime_error(("Request to " + loggableUrl(request.url) + " timed out after " +
                                  seconds(limits.total) + " s")
                                     .toStdString());
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        throw std::runtime_error(("Request to " + loggableUrl(request.url) +
                                  " timed out: nothing moved for " + seconds(limits.stall) + " s")
                                     .toStdString());
    if (!status.isValid())
        throw std::runtime_error(
            ("Request to " + loggableUrl(request.url) + " failed: " + reply->errorString())
                .toStdString());
    co_return HttpResponse{
        status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
        reply->readAll()};
}

} // namespace senvo
