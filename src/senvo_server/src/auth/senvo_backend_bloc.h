#pragma once

#include "api/senvo_backend_api.h"
#include "larko_utils/bloc/bloc_base.h"
#include "senvo_auth_client.h"
#include "src/db/credentials_store/credentials_bloc.h"
#include "src/gateway/backend_manual_gateway.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace senvo {

// The access root of the backend: the auth client, the JSON client whose hook puts the token on
// every request, and the uploads over both.
class SenvoBackendBloc : public larko::BlocBase {
    Q_OBJECT
public:
    // Restores the stored session before returning, so the session subject has its first value
    // before any view exists. `baseUrl` defaults to the build setting or its development override.
    [[nodiscard]] static QCoro::Task<std::unique_ptr<SenvoBackendBloc>>
    create(CredentialsBloc& credentials, std::optional<QUrl> baseUrl = std::nullopt);

    SenvoAuthClient& authClient() { return *authClient_; }
    SenvoBackendApi& api() { return *api_; }
    // A new gateway on every access; it keeps no state.
    BackendManualGateway manualGateway() { return BackendManualGateway(*api_, *authClient_); }

private:
    SenvoBackendBloc(std::unique_ptr<SenvoAuthClient> authClient,
                     std::unique_ptr<SenvoBackendApi> api)
        : authClient_(std::move(authClient))
        , api_(std::move(api)) {}

    std::unique_ptr<SenvoAuthClient> authClient_;
    std::unique_ptr<SenvoBackendApi> api_;
};

} // namespace senvo
