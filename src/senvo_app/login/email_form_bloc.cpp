/*
 * Runs the e-mail sign-in and registration forms. Each form copies its texts, tests them for
 * emptiness and hands submit() a backend call together with a function that turns exception text
 * into an error. submit() sets the shared loading flag and error, and the feeds wired in the
 * constructor pass their changes on to QML as signals. The view enters through submitSignIn() or
 * submitSignUp(), which wrap the coroutines as tasks it can wait on.
 */
#include "email_form_bloc.h"

#include "login_bloc.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/property_feed.h"

#include <QPointer>

namespace senvo {

EmailFormBloc::EmailFormBloc(LoginBloc& loginBloc, QObject* parent)
    : larko::BlocBase(parent)
    , loginBloc_(loginBloc) {
    // errorText is computed from `error`, so QML reads it again only if a change of `error` emits
    // errorTextChanged.
    errorTextFeed_ = larko::notifyOnEach(error, this, &EmailFormBloc::errorTextChanged);
    obscurePasswordFeed_ =
        larko::notifyOnEach(obscurePassword, this, &EmailFormBloc::obscurePasswordChanged);
    isLoadingFeed_ = larko::notifyOnEach(isLoading, this, &EmailFormBloc::isLoadingChanged);
}

QCoro::Task<> EmailFormBloc::submit(bool filled, std::function<QCoro::Task<LoginResult>()> call,
                                    std::function<LoginError(const QString&)> describeFailure) {
    // The flag is set before the first suspension, so a second click during the call ends here and
    // sends nothing.
    if (isLoading.value())
        co_return;
    if (!filled) {
        error.add(EmptyEmailOrPasswordLoginError{});
        co_return;
    }
    // Clears the previous attempt's message so that it does not stay visible while the new call
    // runs.
    error.add(std::nullopt);
    isLoading.add(true);

    // A successful sign-in replaces the login app, which deletes this form while the call is
    // still running: only touch it again if it is still there.
    QPointer<EmailFormBloc> self(this);
    // Kept in the coroutine frame, not in the form, because the form may be gone when the call
    // returns.
    std::optional<LoginError> failure;
    try {
        const LoginResult result = co_await call();
        if (const auto* failed = std::get_if<FailedLoginResult>(&result))
            failure = failed->error;
    } catch (...) {
        failure = describeFailure(larko::UncaughtErrors::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    if (failure)
        error.add(*failure);
    // Lowered after the error is published: a view reacting to the end of loading already finds
    // the new errorText.
    isLoading.add(false);
}

SignInEmailBloc::SignInEmailBloc(LoginBloc& loginBloc, QObject* parent)
    : EmailFormBloc(loginBloc, parent) {}

SignInEmailBloc* SignInEmailBloc::of(const QObject* context) {
    return larko::MultiBlocProvider::of<SignInEmailBloc>(context);
}

QCoro::Task<> SignInEmailBloc::signIn() {
    // Texts are taken as typed: no trimming.
    const QString email = emailController.text();
    const QString password = passwordController.text();
    // Created apart from the co_await: g++ 12 destroys temporaries of a co_await expression twice.
    auto submission = submit(
        !email.isEmpty() && !password.isEmpty(),
        [this, email, password] { return loginBloc_.signInWithEmail(email, password); },
        [](const QString& text) {
            // With the text "timeout" the form shows "Unbekannter Fehler: timeout (Code:
            // UnknownLoginError)".
            return UnknownLoginError{QStringLiteral("UnknownLoginError"), text};
        });
    co_await std::move(submission);
}

QCoro::QmlTask SignInEmailBloc::submitSignIn() {
    return larko::toQmlTask(signIn(), QStringLiteral("SignInEmailBloc.signIn"));
}

SignUpEmailBloc::SignUpEmailBloc(LoginBloc& loginBloc, QObject* parent)
    : EmailFormBloc(loginBloc, parent) {}

SignUpEmailBloc* SignUpEmailBloc::of(const QObject* context) {
    return larko::MultiBlocProvider::of<SignUpEmailBloc>(context);
}

QCoro::Task<> SignUpEmailBloc::signUp() {
    const QString email = emailController.text();
    const QString name = nameController.text();
    const QString password = passwordController.text();
    auto submission = submit(
        !email.isEmpty() && !password.isEmpty() && !name.isEmpty(),
        [this, email, name, password] { return loginBloc_.signUpWithEmail(email, name, password); },
        // This form puts the failure's text in the code; the message is fixed.
        [](const QString& text) {
            // With the text "timeout" the form shows "Unbekannter Fehler: An unknown error
            // occurred. (Code: timeout)".
            return UnknownLoginError{text, QStringLiteral("An unknown error occurred.")};
        });
    co_await std::move(submission);
}

QCoro::QmlTask SignUpEmailBloc::submitSignUp() {
    return larko::toQmlTask(signUp(), QStringLiteral("SignUpEmailBloc.signUp"));
}

} // namespace senvo
