/*
 * Turns the backend's error text into a LoginError and a LoginError into the German sentence for
 * the form, with unrecognised codes carried through as UnknownLoginError.
 */
#include "login_error.h"

#include "api/senvo_api_error.h"

namespace senvo {

namespace {
// Merges the lambdas into one visitor. std::visit needs a match for every alternative, so a new
// LoginError type without a lambda here does not compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
} // namespace

QString loginErrorToString(const LoginError& error) {
    return std::visit(
        Overloaded{
            [](const UnknownLoginError& e) -> QString {
                return QStringLiteral("Unbekannter Fehler: ") + e.message +
                       QStringLiteral(" (Code: ") + e.code + QLatin1Char(')');
            },
            [](const PasswordTooShortLoginError&) -> QString {
                return QStringLiteral(
                    "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein.");
            },
            // Users know this exact wording, leading "-Mail" included; keep it unchanged.
            [](const EmptyEmailOrPasswordLoginError&) -> QString {
                return QStringLiteral("-Mail und Passwort dürfen nicht leer sein.");
            },
            [](const InvalidCredentialsLoginError&) -> QString {
                return QStringLiteral("Deine E-Mail oder dein Passwort ist ungültig.");
            },
        },
        error);
}

LoginError loginErrorFromResponseText(const QString& errorText) {
    const SenvoApiError parsed = SenvoApiError::parse(errorText);
    // Codes are compared exactly, including case. The empty-field error never comes from here, as
    // the form raises it before any request.
    if (parsed.errorCode == QLatin1String("INVALID_EMAIL_OR_PASSWORD"))
        return InvalidCredentialsLoginError{};
    if (parsed.errorCode == QLatin1String("PASSWORD_TOO_SHORT"))
        return PasswordTooShortLoginError{};
    // Keeps code and message, so the user can still quote them from the form.
    return UnknownLoginError{parsed.errorCode, parsed.message};
}

} // namespace senvo
