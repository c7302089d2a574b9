#include "senvo_auth_client.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"

namespace senvo {

QCoro::Task<std::unique_ptr<SenvoAuthClient>>
SenvoAuthClient::initialize(CredentialsBloc& credentials) {
    std::optional<AuthSession> restored = co_await restore(credentials);
    co_return std::unique_ptr<SenvoAuthClient>(
        new SenvoAuthClient(credentials, std::move(restored)));
}

SenvoAuthClient::SenvoAuthClient(CredentialsBloc& credentials, std::optional<AuthSession> restored)
    : credentials_(credentials)
    , sessionSubject_(SessionState(larko::selected(std::move(restored)))) {
    // Every session that is ever published has its token kept out of log lines.
    tokenRedaction_ = sessionSubject_.listen([](const SessionState& state) {
        if (state && state->value)
            larko::LogRedaction::registerSecret(state->value->token);
    });
}

QCoro::Task<std::optional<AuthSession>> SenvoAuthClient::restore(CredentialsBloc& credentials) {
    std::optional<QString> stored;
    try {
        stored = co_await credentials.readValue();
    } catch (const std::exception& e) {
        // Without a usable credential store (none installed, locked) the client still starts,
        // signed out; signing in then reports that the session cannot be stored.
        larko::logLine(QStringLiteral("Stored session could not be read, starting signed out: ") +
                       QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    if (!stored)
        co_return std::nullopt;
    AuthSession session;
    try {
        session = AuthSession::decode(*stored);
    } catch (const std::exception& e) {
        // A damaged entry must not keep the client from starting: treat it as signed out. The
        // entry is left for the next sign-in to overwrite; its content is not logged.
        larko::logLine(QStringLiteral("Stored session unreadable, starting signed out: ") +
                       QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    larko::LogRedaction::registerSecret(session.token);
    if (session.isExpired()) {
        larko::ToastBuilder::showAutoCloseToast(QString::fromUtf8(expiredTitle),
                                                QString::fromUtf8(expiredSubtitle),
                                                larko::ToastType::info);
        co_return std::nullopt;
    }
    co_return session;
}

std::optional<AuthSession> SenvoAuthClient::currentSession() const {
    const SessionState& state = sessionSubject_.value();
    if (!state)
        return std::nullopt;
    return state->value;
}

QCoro::Task<> SenvoAuthClient::signInWithSession(AuthSession session) {
    sessionSubject_.add(SessionState(larko::selected(std::optional<AuthSession>(session))));
    try {
        co_await credentials_.writeValue(session.encode());
    } catch (...) {
        const QString text = larko::UncaughtErrors::describe(std::current_exception());
        larko::logLine(QStringLiteral("Error saving session: ") + text);
        larko::ToastBuilder::showSimpleToast(text, std::nullopt, larko::ToastType::info);
        throw;
    }
}

QCoro::Task<> SenvoAuthClient::signOut() {
    sessionSubject_.add(SessionState(larko::selected(std::optional<AuthSession>())));
    co_await credentials_.removeValue();
}

QCoro::Task<std::optional<AuthResponse>> SenvoAuthClient::refreshSession() {
    co_return std::nullopt;
}

} // namespace senvo
