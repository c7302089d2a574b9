#include "user_bloc.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/data_subject/property_feed.h"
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
    propertyFeeds_.push_back(larko::notifyOnEach(user, this, &UserBloc::userChanged));
    propertyFeeds_.push_back(
        larko::notifyOnEach(userSettings, this, &UserBloc::userSettingsChanged));
    propertyFeeds_.push_back(larko::notifyOnEach(backend_.authClient().sessionSubject(), this,
                                                 &UserBloc::sessionChanged));
    larko::runDetached(refreshData(), QStringLiteral("UserBloc.refreshData"));
}

bool UserBloc::hasSession() const {
    return backend_.authClient().currentSession().has_value();
}

SessionInfo UserBloc::currentSession() const {
    const auto session = backend_.authClient().currentSession();
    return session ? SessionInfo(*session) : SessionInfo();
}

// No view shows a failed refresh or sign-out: the values shown before stay, and a sign-out
// that could not remove the stored session has signed out regardless.
QCoro::QmlTask UserBloc::refresh() {
    return larko::toQmlTask(refreshData(), QStringLiteral("UserBloc.refreshData"),
                            larko::FailureRoute::uncaught);
}

QCoro::QmlTask UserBloc::refreshWithConfirmation() {
    return larko::toQmlTask(refreshAndConfirm(), QStringLiteral("UserBloc.refreshData"),
                            larko::FailureRoute::uncaught);
}

// The toast comes from here rather than the page, so that it is shown even when the page was
// left meanwhile.
QCoro::Task<> UserBloc::refreshAndConfirm() {
    auto refreshing = refreshData();
    co_await std::move(refreshing);
    larko::ToastBuilder::showAutoCloseToast(QStringLiteral("Account data refreshed"), std::nullopt,
                                            larko::ToastType::info, std::chrono::seconds(1));
}

QCoro::QmlTask UserBloc::setUseRecordingsForTraining(bool use) {
    return larko::toQmlTask(updateUseRecordingsForTraining(use),
                            QStringLiteral("UserBloc.updateUseRecordingsForTraining"));
}

QCoro::QmlTask UserBloc::signOut() {
    // The auth client outlives this controller, which goes with the signed-in app.
    return larko::toQmlTask(backend_.authClient().signOut(), QStringLiteral("Signing out"),
                            larko::FailureRoute::uncaught);
}

QCoro::Task<> UserBloc::updateUseRecordingsForTraining(bool use) {
    QPointer<UserBloc> self(this);
    const auto response =
        co_await backend_.api().userV1UpdateUserSettingsPost({.useRecordingsForTraining = use});
    // The switch must not claim a change the backend refused.
    if (!response.isSuccessful())
        throw std::runtime_error("Updating the user settings failed with status " +
                                 std::to_string(response.statusCode) + ": " +
                                 response.error.toStdString());
    if (!self)
        co_return;
    auto refreshing = refreshData();
    co_await std::move(refreshing);
}

SessionInfo::SessionInfo(const AuthSession& session)
    : id_(session.id)
    , expiresAt_(session.expiresAt)
    , extraMicroseconds_(session.expiresAtExtraMicroseconds) {}

QString SessionInfo::expiresAtText() const {
    if (!expiresAt_.isValid())
        return {};
    QString text = expiresAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (extraMicroseconds_ != 0)
        text += QStringLiteral("%1").arg(extraMicroseconds_, 3, 10, QLatin1Char('0'));
    if (expiresAt_.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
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
