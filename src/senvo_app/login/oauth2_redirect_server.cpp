#include "oauth2_redirect_server.h"

#include "redirect_request.h"

#include "larko_utils/log/log.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <stdexcept>

namespace senvo {

class OAuth2RedirectServer::Http : public QAbstractHttpServer {
public:
    explicit Http(OAuth2RedirectServer* owner)
        : owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const QPointer<QTcpSocket> guarded(socket);
        if (!owner_ || owner_->http_ != this) {
            // A request on a connection of a server being closed: drop it rather than answer late.
            if (guarded)
                guarded->abort();
            return true;
        }
        const RedirectRequestOutcome outcome =
            handleRedirectRequest(request.url().path(), request.query());
        // Writing to a connection the client has left crashes the HTTP server: check first.
        // Every answer is written here and now; none is held back for later.
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
            makeResponder(request, guarded.data())
                .write(outcome.body, outcome.contentType.constData(),
                       static_cast<QHttpServerResponder::StatusCode>(outcome.status));
        owner_->handled(outcome);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        handleRequest(request, socket);
    }

private:
    QPointer<OAuth2RedirectServer> owner_;
};

OAuth2RedirectServer::OAuth2RedirectServer(QObject* parent)
    : QObject(parent) {}

OAuth2RedirectServer::~OAuth2RedirectServer() {
    // Dropped with an attempt still waiting (a new attempt, the login screen going away).
    beginClose();
}

QCoro::Task<QUrl> OAuth2RedirectServer::start() {
    if (http_)
        throw std::logic_error("Server already running");
    auto* http = new Http(this);
    const quint16 port = http->listen(QHostAddress(QHostAddress::LocalHost), 0);
    if (port == 0) {
        delete http;
        throw std::runtime_error("Cannot listen on 127.0.0.1 for the sign-on redirect");
    }
    http_ = http;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QHostAddress(QHostAddress::LocalHost).toString());
    url.setPort(port);
    url.setPath(QString::fromLatin1(redirectCallbackPath));
    co_return url;
}

QCoro::Task<> OAuth2RedirectServer::stop() {
    QPointer<Http> closing = beginClose();
    // Deletion is deferred to the event loop (a request handler may be on the stack).
    while (closing)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

QPointer<OAuth2RedirectServer::Http> OAuth2RedirectServer::beginClose() {
    ++generation_;
    QPointer<Http> closing = std::exchange(http_, nullptr);
    if (!closing)
        return closing;
    for (QTcpServer* listener : closing->servers())
        listener->close();
    // An answer just written (the error page) still sits in its socket's buffer: send it first.
    for (QTcpSocket* connection : closing->findChildren<QTcpSocket*>())
        connection->flush();
    // Accepted connections are children of the listener: deleting drops them, keep-alive ones too.
    closing->deleteLater();
    return closing;
}

void OAuth2RedirectServer::onCompletion(CompletionHandler handler) {
    handler_ = std::move(handler);
    if (outcome_ && handler_)
        handler_(*outcome_);
}

void OAuth2RedirectServer::handled(const RedirectRequestOutcome& outcome) {
    switch (outcome.effect) {
    case RedirectRequestOutcome::Effect::None:
        break;
    case RedirectRequestOutcome::Effect::Fail:
        complete(std::make_exception_ptr(std::runtime_error(outcome.failure.toStdString())));
        break;
    case RedirectRequestOutcome::Effect::Complete:
        QTimer::singleShot(completionDelay, Qt::PreciseTimer, this,
                           [this, generation = generation_, session = *outcome.session] {
                               if (generation == generation_)
                                   complete(session);
                           });
        break;
    }
}

void OAuth2RedirectServer::complete(Completion completion) {
    if (completed_)
        return;
    completed_ = true;
    beginClose();
    larko::logLine(std::holds_alternative<AuthSession>(completion)
                       ? QStringLiteral("Single sign-on redirect received")
                       : QStringLiteral("Single sign-on redirect ended without a session"));
    outcome_ = std::move(completion);
    // The handler may release this server: call it from copies and touch nothing afterwards.
    if (handler_) {
        const CompletionHandler handler = handler_;
        const Completion outcome = *outcome_;
        handler(outcome);
    }
}

} // namespace senvo
