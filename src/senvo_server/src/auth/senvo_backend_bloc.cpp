/*
 * Builds the backend access in order of dependency: base URL, auth client with its restored
 * session, interceptor, API client. The interceptor reaches the auth client through callbacks, so
 * it asks for the session anew on each request.
 */
#include "senvo_backend_bloc.h"

#include "authorization_token_request_interceptor.h"
#include "src/models/backend_base_url.h"

namespace senvo {

QCoro::Task<std::unique_ptr<SenvoBackendBloc>>
SenvoBackendBloc::create(CredentialsBloc& credentials, std::optional<QUrl> baseUrl) {
    const QUrl url = baseUrl ? validatedBackendBaseUrl(baseUrl->toString()) : backendBaseUrl();
    std::unique_ptr<SenvoAuthClient> authClient = co_await SenvoAuthClient::initialize(credentials);

    // This pointer stays valid when authClient is moved below, because only the ownership moves.
    // The client must outlive every call of the callbacks.
    SenvoAuthClient* client = authClient.get();
    auto interceptor = std::make_shared<AuthorizationTokenRequestInterceptor>(
        [client] { return client->currentSession(); },
        [client]() -> QCoro::Task<std::optional<AuthSession>> {
            const std::optional<AuthResponse> refreshed = co_await client->refreshSession();
            co_return refreshed ? refreshed->session : std::nullopt;
        });
    auto api = SenvoBackendApi::create(url, {interceptor});
    co_return std::unique_ptr<SenvoBackendBloc>(
        new SenvoBackendBloc(std::move(authClient), std::move(api)));
}

} // namespace senvo
