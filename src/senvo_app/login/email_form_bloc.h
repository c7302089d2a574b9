#pragma once

#include "login_error.h"
#include "text_controller.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/data_subject/data_subject.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

namespace senvo {

class LoginBloc;

// What the e-mail sign-in and registration forms share: the e-mail and password texts, the
// password's visibility, the error under the form and the loading guard.
class EmailFormBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(senvo::TextController* emailController READ emailControllerPtr CONSTANT)
    Q_PROPERTY(senvo::TextController* passwordController READ passwordControllerPtr CONSTANT)
    Q_PROPERTY(bool obscurePassword READ isPasswordObscured NOTIFY obscurePasswordChanged)
    Q_PROPERTY(bool isLoading READ isBusy NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    TextController emailController{TextController::Kind::plain};
    TextController passwordController{TextController::Kind::secret};
    larko::DataSubject<bool> obscurePassword{true};
    larko::DataSubject<std::optional<LoginError>> error{std::nullopt};
    larko::DataSubject<bool> isLoading{false};

    // The error's German text, empty without one.
    QString errorText() const {
        return error.value() ? loginErrorToString(*error.value()) : QString();
    }
    Q_INVOKABLE void toggleObscurePassword() { obscurePassword.add(!obscurePassword.value()); }

    bool isPasswordObscured() const { return obscurePassword.value(); }
    bool isBusy() const { return isLoading.value(); }

signals:
    void errorTextChanged();
    void obscurePasswordChanged();
    void isLoadingChanged();

protected:
    explicit EmailFormBloc(LoginBloc& loginBloc, QObject* parent = nullptr);

    // One submission: ignored while one runs; `filled` false shows the empty-field error;
    // otherwise runs `call`, showing a failed result's error or, when the call throws, the
    // error `describeFailure` builds from the exception's text.
    [[nodiscard]] QCoro::Task<> submit(bool filled, std::function<QCoro::Task<LoginResult>()> call,
                                       std::function<LoginError(const QString&)> describeFailure);

    LoginBloc& loginBloc_;

private:
    TextController* emailControllerPtr() { return &emailController; }
    TextController* passwordControllerPtr() { return &passwordController; }
    larko::Subscription errorTextFeed_;
    larko::Subscription obscurePasswordFeed_;
    larko::Subscription isLoadingFeed_;
};

// The base is named with its namespace: the QML type registration only finds it so.
class SignInEmailBloc : public senvo::EmailFormBloc {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
public:
    explicit SignInEmailBloc(LoginBloc& loginBloc, QObject* parent = nullptr);
    static SignInEmailBloc* of(const QObject* context);

    [[nodiscard]] QCoro::Task<> signIn();
    // For the view: resolves when the attempt has ended (its error, if any, is `errorText`).
    Q_INVOKABLE QCoro::QmlTask submitSignIn();
};

class SignUpEmailBloc : public senvo::EmailFormBloc {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
    Q_PROPERTY(senvo::TextController* nameController READ nameControllerPtr CONSTANT)
public:
    explicit SignUpEmailBloc(LoginBloc& loginBloc, QObject* parent = nullptr);
    static SignUpEmailBloc* of(const QObject* context);

    TextController nameController{TextController::Kind::plain};

    [[nodiscard]] QCoro::Task<> signUp();
    Q_INVOKABLE QCoro::QmlTask submitSignUp();

private:
    TextController* nameControllerPtr() { return &nameController; }
};

} // namespace senvo
