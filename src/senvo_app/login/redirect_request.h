#pragma once

#include "src/auth/auth_session.h"

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace senvo {

// What the sign-on redirect server answers to one browser request, and what that request means
// for the waiting attempt. Kept free of the server so every request form can be tested directly.
struct RedirectRequestOutcome {
    enum class Effect {
        None,     // the attempt keeps waiting
        Fail,     // the attempt ends with `failure`
        Complete, // the attempt ends with `session` (after the short grace wait)
    };

    int status = 200;
    QByteArray contentType;
    QByteArray body;
    Effect effect = Effect::None;
    QString failure;
    std::optional<AuthSession> session;
};

inline constexpr auto redirectCallbackPath = "/callback";

// The page the browser shows after a successful redirect; its script closes the tab.
QByteArray redirectSuccessPage();

// Never throws: every path and query, however malformed, gives an answer.
RedirectRequestOutcome handleRedirectRequest(const QString& path, const QUrlQuery& query);

} // namespace senvo
