#pragma once

#include "api/senvo_backend_api.h"
#include "auth_session.h"

#include <functional>
#include <optional>

namespace senvo {

// Puts "Authorization: Bearer <token>" on every JSON request except those of the sign-in flows.
// A request without a usable session fails before anything is sent.
class AuthorizationTokenRequestInterceptor : public RequestInterceptor {
public:
    using SessionProvider = std::function<std::optional<AuthSession>()>;
    using SessionRefresher = std::function<QCoro::Task<std::optional<AuthSession>>()>;

    static constexpr auto noSessionMessage = "No AuthSession provided";

    AuthorizationTokenRequestInterceptor(SessionProvider currentSessionProvider,
                                         SessionRefresher sessionRefresher)
        : currentSessionProvider_(std::move(currentSessionProvider))
        , sessionRefresher_(std::move(sessionRefresher)) {}

    [[nodiscard]] QCoro::Task<HttpRequest> intercept(HttpRequest request) override;

    // Paths that carry no token: whoever calls them has none yet.
    static bool isExempt(const QUrl& url);

private:
    SessionProvider currentSessionProvider_;
    SessionRefresher sessionRefresher_;
};

// The failure of a request that had no usable session; nothing was sent.
class MissingSessionError : public std::runtime_error {
public:
    MissingSessionError()
        : std::runtime_error(AuthorizationTokenRequestInterceptor::noSessionMessage) {}
};

} // namespace senvo
