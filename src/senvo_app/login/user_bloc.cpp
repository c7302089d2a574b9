#include "user_bloc.h"

#include "larko_utils/async/detached.h"
#include "src/auth/senvo_backend_bloc.h"

#include <QPointer>

#include <stdexcept>

namespace senvo {

namespace {

template <typename T> const T& requireBody(const Response<T>& response, const char* what) {
    if (!response.body)
        throw std::runtime_error(std::string(what) + " failed with status " +
                                 std::to_string(response.statusCode) + ": " +
                                 response.error.toStdString());
    return *response.body;
}

} // namespace

UserBloc::UserBloc(SenvoBackendBloc& backend, QObject* parent)
    : larko::BlocBase(parent)
    , backend_(backend) {
    larko::runDetached(refreshData(), QStringLiteral("UserBloc.refreshData"));
}

QCoro::Task<> UserBloc::refreshData() {
    // Signing out drops the signed-in root, and this bloc with it, while a request may still run.
    QPointer<UserBloc> self(this);
    SenvoBackendApi& api = backend_.api();

    const auto userResponse = co_await api.authV1UserGet();
    const AuthUser& loaded = requireBody(userResponse, "Loading the user").user;
    if (!self)
        co_return;
    user.add(loaded);

    const auto settingsResponse = co_await api.userV1GetUserSettingsGet();
    const bool useRecordingsForTraining =
        requireBody(settingsResponse, "Loading the user settings").useRecordingsForTraining;
    if (!self)
        co_return;
    userSettings.add(UserSettings{useRecordingsForTraining});
}

} // namespace senvo
