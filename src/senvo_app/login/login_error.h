#pragma once

#include <QString>

#include <variant>

namespace senvo {

// Why a sign-in or registration did not succeed, as the forms show it.
struct UnknownLoginError {
    QString code;
    QString message;
    bool operator==(const UnknownLoginError&) const = default;
};
struct PasswordTooShortLoginError {
    bool operator==(const PasswordTooShortLoginError&) const = default;
};
struct EmptyEmailOrPasswordLoginError {
    bool operator==(const EmptyEmailOrPasswordLoginError&) const = default;
};
struct InvalidCredentialsLoginError {
    bool operator==(const InvalidCredentialsLoginError&) const = default;
};

using LoginError = std::variant<UnknownLoginError, PasswordTooShortLoginError,
                                EmptyEmailOrPasswordLoginError, InvalidCredentialsLoginError>;

// The German text shown under the form.
QString loginErrorToString(const LoginError& error);

// Maps the backend's error body (the raw response text of a failed status) to a LoginError.
LoginError loginErrorFromResponseText(const QString& errorText);

struct SuccessfulLoginResult {
    bool operator==(const SuccessfulLoginResult&) const = default;
};
struct FailedLoginResult {
    LoginError error;
    bool operator==(const FailedLoginResult&) const = default;
};
using LoginResult = std::variant<SuccessfulLoginResult, FailedLoginResult>;

} // namespace senvo
