#include "login_bloc.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/data_subject/property_feed.h"
#include "larko_utils/log/log.h"
#include "larko_utils/utils/routing.h"
#include "src/auth/senvo_backend_bloc.h"

#include <QPointer>

#include <stdexcept>

namespace senvo {

namespace {

// Tasks are created in their own statement and then awaited: g++ 12 destroys class-type
// temporaries of a co_await expression twice.

using SessionState = SenvoAuthClient::SessionState;

// Free of the LoginBloc on purpose: publishing "none" drops the login root, and with it the
// bloc, while this flow is still running.
[[nodiscard]] QCoro::Task<> handOver(SenvoAuthClient& auth, AuthSession session) {
    auth.sessionSubject().add(SessionState(std::nullopt));
    try {
        auto storing = auth.signInWithSession(std::move(session));
        co_await std::move(storing);
    } catch (...) {
        // The auth client has logged and shown the failure; back to a fresh login app.
        auth.sessionSubject().add(SessionState(larko::selected(std::optional<AuthSession>())));
    }
}

// Holds the server until its close has finished.
[[nodiscard]] QCoro::Task<> stopServer(std::shared_ptr<OAuth2RedirectServer> server) {
    co_await server->stop();
}

template <typename GrantResponse>
[[nodiscard]] QCoro::Task<LoginResult> finishEmailSignIn(SenvoAuthClient& auth,
                                                         const GrantResponse& response) {
    if (!response.isSuccessful())
        co_return FailedLoginResult{loginErrorFromResponseText(response.error)};
    if (!response.body)
        throw std::runtime_error("The backend's answer has no body");
    const auto& grant = *response.body;
    auto handingOver = handOver(auth, AuthSession{grant.sessionId, grant.token, grant.expiresAt,
                                                  grant.expiresAtExtraMicroseconds});
    co_await std::move(handingOver);
    co_return SuccessfulLoginResult{};
}

// The browser is started from a URL the backend sent: only web addresses are opened, never a
// local file or another program's scheme.
bool isWebUrl(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

LoginBloc::LoginBloc(SenvoBackendBloc& backend, QObject* parent)
    : larko::BlocBase(parent)
    , backend_(backend) {
    stateFeed_ = larko::notifyOnEach(state, this, &LoginBloc::stateChanged);
}

QCoro::QmlTask LoginBloc::startSignInWithSSO() {
    // The welcome page only waits for the end: a rejection has shown its toast here, and every
    // failure is reported as one of a flow nobody handles.
    return larko::toQmlTask(signInWithSSO(), QStringLiteral("LoginBloc.signInWithSSO"),
                            larko::FailureRoute::uncaught);
}

QCoro::QmlTask LoginBloc::sendPasswordReset(const QString& email) {
    return larko::toQmlTask(requestPasswordReset(email),
                            QStringLiteral("LoginBloc.requestPasswordReset"));
}

LoginBloc::~LoginBloc() = default;

QCoro::Task<LoginResult> LoginBloc::signInWithEmail(QString email, QString password) {
    SenvoAuthClient& auth = backend_.authClient();
    auto request = backend_.api().authV1SignInEmailPost({std::move(email), std::move(password)});
    const auto response = co_await std::move(request);
    co_return co_await finishEmailSignIn(auth, response);
}

QCoro::Task<LoginResult> LoginBloc::signUpWithEmail(QString email, QString name, QString password) {
    SenvoAuthClient& auth = backend_.authClient();
    auto request = backend_.api().authV1SignUpEmailPost(
        {std::move(name), std::move(email), std::move(password)});
    const auto response = co_await std::move(request);
    co_return co_await finishEmailSignIn(auth, response);
}

QCoro::Task<> LoginBloc::requestPasswordReset(QString email) {
    auto request = backend_.api().authV1RequestPasswordResetPost({std::move(email)});
    const auto response = co_await std::move(request);
    if (!response.isSuccessful())
        throw std::runtime_error("Password reset email failed: " + response.error.toStdString());
}

void LoginBloc::forgetRedirectServer(const std::shared_ptr<OAuth2RedirectServer>& server) {
    if (redirectServer_ == server)
        redirectServer_.reset();
}

QCoro::Task<> LoginBloc::signInWithSSO() {
    QPointer<LoginBloc> self(this);
    SenvoAuthClient& auth = backend_.authClient();
    SenvoBackendApi& api = backend_.api();

    if (auto previous = std::exchange(redirectServer_, nullptr))
        co_await previous->stop();
    if (!self)
        co_return;

    auto server = std::make_shared<OAuth2RedirectServer>();
    redirectServer_ = server;
    std::weak_ptr<OAuth2RedirectServer> weakServer = server;
    server->onCompletion([self, weakServer,
                          authClient = &auth](const OAuth2RedirectServer::Completion& completion) {
        if (const auto* failure = std::get_if<std::exception_ptr>(&completion)) {
            larko::UncaughtErrors::report(QStringLiteral("signInWithSSO"), *failure);
            return;
        }
        if (auto completed = weakServer.lock()) {
            larko::runDetached(stopServer(completed), QStringLiteral("OAuth2RedirectServer.stop"));
            if (self)
                self->forgetRedirectServer(completed);
        }
        larko::runDetached(handOver(*authClient, std::get<AuthSession>(completion)),
                           QStringLiteral("signInWithSSO"));
    });

    // From here on a failure must not leave the server bound and waiting for a redirect that
    // will never come.
    auto abandon = [&] {
        larko::runDetached(stopServer(server), QStringLiteral("OAuth2RedirectServer.stop"));
        if (self)
            self->forgetRedirectServer(server);
    };
    try {
        const QUrl callback = co_await server->start();
        auto request = api.authV1SignInSsoPost(
            {QString::fromLatin1(ssoProviderId), callback.toString(QUrl::FullyEncoded)});
        const auto response = co_await std::move(request);
        if (!response.isSuccessful()) {
            const QString message = QString::fromLatin1(ssoFailedPrefix) + response.error;
            larko::ToastBuilder::showSimpleToast(message, std::nullopt, larko::ToastType::error);
            throw std::runtime_error(message.toStdString());
        }
        if (!response.body)
            throw std::runtime_error(
                "The backend answered the single sign-on request without a body");
        const QUrl redirect(response.body->data.redirectUrl, QUrl::StrictMode);
        if (!isWebUrl(redirect))
            throw std::runtime_error("The single sign-on page is not a web address");
        if (!larko::Routing::launchUrl(redirect.toString(QUrl::FullyEncoded)))
            throw std::runtime_error("The browser could not be opened for single sign-on");
        larko::logLine(QStringLiteral("Single sign-on page opened in the browser"));
    } catch (...) {
        abandon();
        throw;
    }
}

} // namespace senvo
