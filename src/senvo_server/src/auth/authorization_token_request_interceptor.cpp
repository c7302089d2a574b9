/*
 * Decides for each request whether a bearer token is needed and takes it from the two callbacks
 * given at construction. The current session is tried first, then the refresher, and
 * MissingSessionError ends the attempt.
 */
#include "authorization_token_request_interceptor.h"

#include "larko_utils/log/log.h"

namespace senvo {

bool AuthorizationTokenRequestInterceptor::isExempt(const QUrl& url) {
    const QString path = url.path();
    for (const char* exempt :
         {"sign_in_email", "sign_up_email", "sign_in_sso", "request_password_reset"})
        if (path.contains(QLatin1String(exempt)))
            return true;
    return false;
}

QCoro::Task<HttpRequest> AuthorizationTokenRequestInterceptor::intercept(HttpRequest request) {
    if (isExempt(request.url) || request.hasHeader("Authorization"))
        co_return request;

    std::optional<AuthSession> session = currentSessionProvider_();
    if (!session || session->isExpired()) {
        larko::logLine(QStringLiteral("Session is null or expired, refreshing"));
        // The result replaces an expired session even when it is empty, so the old token is not
        // used.
        session = co_await sessionRefresher_();
    }
    if (!session)
        throw MissingSessionError();
    request.setHeader("Authorization", "Bearer " + session->token.toUtf8());
    co_return request;
}

} // namespace senvo
