#pragma once

#include "login_error.h"
#include "oauth2_redirect_server.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class SenvoAuthClient;
class SenvoBackendBloc;

namespace LoginStateNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(LoginState)
// The pages of the login app, in this order: welcome, sign-in, registration, settings.
enum class LoginState { overview, signInEmail, signUpEmail, settings };
Q_ENUM_NS(LoginState)
} // namespace LoginStateNs
using LoginStateNs::LoginState;

// Turns an e-mail sign-in, a registration or a single sign-on into a session and hands it to the
// auth client, whose state change replaces the login app.
class LoginBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
    Q_PROPERTY(senvo::LoginStateNs::LoginState state READ currentState NOTIFY stateChanged)

public:
    // The provider the sign-on flow names at the backend.
    static constexpr auto ssoProviderId = "vel";
    static constexpr auto ssoFailedPrefix = "SSO sign-in failed: ";

    explicit LoginBloc(SenvoBackendBloc& backend, QObject* parent = nullptr);
    ~LoginBloc() override;

    static LoginBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<LoginBloc>(context);
    }

    larko::DataSubject<LoginState> state{LoginState::overview};
    LoginState currentState() const { return state.value(); }

    Q_INVOKABLE void changeState(senvo::LoginStateNs::LoginState next) { state.add(next); }

    [[nodiscard]] QCoro::Task<LoginResult> signInWithEmail(QString email, QString password);
    [[nodiscard]] QCoro::Task<LoginResult> signUpWithEmail(QString email, QString name,
                                                           QString password);
    // Returns once the browser was asked to open the provider's page; the sign-in completes
    // later, when the redirect reaches the loopback server.
    [[nodiscard]] QCoro::Task<> signInWithSSO();
    // Throws "Password reset email failed: …" when the backend rejects the request.
    [[nodiscard]] QCoro::Task<> requestPasswordReset(QString email);

    // For the views: each resolves when the request has ended, with its failure if any.
    Q_INVOKABLE QCoro::QmlTask startSignInWithSSO();
    Q_INVOKABLE QCoro::QmlTask sendPasswordReset(const QString& email);

    // The server of the running single sign-on attempt, if any.
    const std::shared_ptr<OAuth2RedirectServer>& redirectServer() const { return redirectServer_; }

signals:
    void stateChanged();

private:
    void forgetRedirectServer(const std::shared_ptr<OAuth2RedirectServer>& server);

    SenvoBackendBloc& backend_;
    std::shared_ptr<OAuth2RedirectServer> redirectServer_;
    larko::Subscription stateFeed_;
};

} // namespace senvo
