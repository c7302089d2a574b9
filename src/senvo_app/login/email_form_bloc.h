#pragma once

#include "login_error.h"
#include "text_controller.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/data_subject/data_subject.h"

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
    Q_PROPERTY(larko::ObservableValue* obscurePassword READ obscurePasswordValue CONSTANT)
    Q_PROPERTY(larko::ObservableValue* isLoading READ isLoadingValue CONSTANT)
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

signals:
    void errorTextChanged();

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
    larko::ObservableValue* obscurePasswordValue() const { return obscurePassword.observable(); }
    larko::ObservableValue* isLoadingValue() const { return isLoading.observable(); }

    larko::Subscription errorTextFeed_;
};

class SignInEmailBloc : public EmailFormBloc {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
public:
    explicit SignInEmailBloc(LoginBloc& loginBloc, QObject* parent = nullptr);
    static SignInEmailBloc* of(const QObject* context);

    [[nodiscard]] QCoro::Task<> signIn();
    // For the view, which does not wait.
    Q_INVOKABLE void submitSignIn();
};

class SignUpEmailBloc : public EmailFormBloc {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildLoginCore")
    Q_PROPERTY(senvo::TextController* nameController READ nameControllerPtr CONSTANT)
public:
    explicit SignUpEmailBloc(LoginBloc& loginBloc, QObject* parent = nullptr);
    static SignUpEmailBloc* of(const QObject* context);

    TextController nameController{TextController::Kind::plain};

    [[nodiscard]] QCoro::Task<> signUp();
    Q_INVOKABLE void submitSignUp();

private:
    TextController* nameControllerPtr() { return &nameController; }
};

} // namespace senvo
