#pragma once

#include "src/auth/auth_session.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <variant>

namespace senvo {

struct RedirectRequestOutcome;

// A one-shot HTTP server on 127.0.0.1 that receives the browser's single sign-on redirect.
// Requests are answered as they arrive (several may be open at once); the first complete or
// failed redirect ends the attempt, which is reported exactly once through the completion.
class OAuth2RedirectServer : public QObject {
    Q_OBJECT
public:
    // A session, or the failure that ended the attempt.
    using Completion = std::variant<AuthSession, std::exception_ptr>;
    using CompletionHandler = std::function<void(const Completion&)>;

    // Lets the browser receive the success page before the server drops its connections.
    static constexpr std::chrono::milliseconds completionDelay{500};

    explicit OAuth2RedirectServer(QObject* parent = nullptr);
    ~OAuth2RedirectServer() override;

    // Binds to 127.0.0.1 on a port the system picks and returns "http://127.0.0.1:<port>/callback".
    // Throws std::logic_error("Server already running") while bound.
    [[nodiscard]] QCoro::Task<QUrl> start();

    // Closes the server forcibly (open connections are dropped). A pending completion is
    // abandoned and never delivered. Does nothing when not bound.
    [[nodiscard]] QCoro::Task<> stop();

    bool isBound() const { return !http_.isNull(); }

    // The handler runs once, when the attempt ends (at once if it already has).
    void onCompletion(CompletionHandler handler);

private:
    class Http;
    friend class Http;

    // What the answered request means for the attempt.
    void handled(const RedirectRequestOutcome& outcome);
    void complete(Completion completion);
    // Stops accepting, schedules the server's deletion (which drops its connections) and
    // returns it so that a caller may wait for it to go.
    QPointer<Http> beginClose();

    QPointer<Http> http_;
    // Changes on every close; a delayed completion from before a close is void.
    quint64 generation_ = 0;
    bool completed_ = false;
    std::optional<Completion> outcome_;
    CompletionHandler handler_;
};

} // namespace senvo
