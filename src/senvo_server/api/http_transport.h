#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

class QSocketNotifier;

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

// The URL for log lines: no query, no user info.
QString loggableUrl(const QUrl& url);

// HTTP/1.1 over libcurl on the Qt event loop of the thread that owns it: its sockets are
// watched by socket notifiers and its timers are Qt timers, so nothing blocks and every answer
// arrives on that thread. Connections are kept alive and reused between requests (one pool per
// transport), with TCP_NODELAY so the last segment of an upload is never held back, TLS with
// peer and host verification, chunked answers, and redirects (at most 10; 307 and 308 keep the
// method and body; never from https to http; the Authorization header only to the first origin).
class HttpTransport : public QObject {
public:
    HttpTransport();
    // Requests still in flight fail with "… cancelled".
    ~HttpTransport() override;
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Sends the request once, without retry of its own (libcurl sends it once more only when a
    // reused connection turns out to have been closed before anything came back). Fails when no
    // answer arrives (connection refused or dropped, TLS failure) or a limit runs out ("… timed
    // out after …"); a status outside 200-299 is an answer, not a failure.
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request, HttpTimeLimits limits = {});

    // Opens a connection to the origin of `url`, TLS handshake included, or checks that the kept
    // one is still alive, with a HEAD request for "/", so that the next request starts on a ready
    // connection. Returns at once; a failure is only logged (the next request then connects as
    // usual). Does nothing while an earlier warm-up is still running.
    void warmUp(const QUrl& url);

    // The certificate authorities to trust, a PEM file, in place of the system's bundle: for a
    // backend with a certificate of its own authority (the tests' devserver). Verification of
    // the peer and its host name stays on. Applies to requests started afterwards.
    void setCertificateAuthorities(const QString& pemFile) { certificateAuthorities_ = pemFile; }

    struct Transfer;

private:
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    std::shared_ptr<Transfer> start(HttpRequest request, HttpTimeLimits limits,
                                    bool isWarmUp = false);
    void finish(Transfer& transfer, std::optional<QString> failure);
    void watchSocket(qintptr socket, int what);
    void onSocketReady(qintptr socket, int event);
    void onCurlTimer();
    void collectFinished();

    friend struct CurlCallbacks;

    void* multi_ = nullptr; // CURLM
    QTimer curlTimer_;
    QHash<qintptr, SocketWatch> sockets_;
    std::unordered_map<void*, std::shared_ptr<Transfer>> transfers_; // by CURL handle
    QString certificateAuthorities_;
    bool warmingUp_ = false;
};

} // namespace senvo
