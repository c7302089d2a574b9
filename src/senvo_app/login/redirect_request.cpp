/*
 * Turns one browser request, given as path and query, into an HTTP answer plus the effect it has
 * on the waiting sign-in attempt. Checks run in a fixed order: path, reported error, required
 * parameters, expiry. A wrong path or a missing parameter leaves the attempt waiting, while a
 * reported error or an unreadable expiry ends it as failed. No state is kept between requests.
 */
#include "redirect_request.h"

#include "src/models/iso_date_time.h"

namespace senvo {

namespace {

constexpr auto htmlType = "text/html; charset=utf-8";
constexpr auto textType = "text/plain; charset=utf-8";

// Tells an absent key (nullopt) from one present without a value (empty string), so "error=" still
// counts as an error. Percent escapes are decoded: "%3A" arrives as ":".
std::optional<QString> queryValue(const QUrlQuery& query, const QString& key) {
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QByteArray failurePage(const QString& text) {
    // Escaping is needed because the text can come straight from the query: "<b>" is displayed
    // literally as "&lt;b&gt;" instead of becoming markup.
    return QByteArrayLiteral("<h2>Login failed</h2><p>") + text.toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("</p>");
}

} // namespace

QByteArray redirectSuccessPage() {
    return QByteArrayLiteral("<!DOCTYPE html>\n"
                             "<html>\n"
                             "  <body style=\"font-family: sans-serif\">\n"
                             "    <h2>Login successful</h2>\n"
                             "    <p>You can close this window.</p>\n"
                             "    <script>window.close();</script>\n"
                             "  </body>\n"
                             "</html>\n");
}

RedirectRequestOutcome handleRedirectRequest(const QString& path, const QUrlQuery& query) {
    using Effect = RedirectRequestOutcome::Effect;
    if (path != QLatin1String(redirectCallbackPath))
        return {404, textType, QByteArrayLiteral("Not Found"), Effect::None, {}, {}};

    // Tested before the session parameters, so an error wins even when a full session comes with
    // it.
    if (const auto error = queryValue(query, QStringLiteral("error")))
        return {200,
                htmlType,
                failurePage(*error),
                Effect::Fail,
                QStringLiteral("OAuth2 error: ") + *error,
                {}};

    const auto sessionId = queryValue(query, QStringLiteral("session_id"));
    const auto token = queryValue(query, QStringLiteral("token"));
    const auto expiresAt = queryValue(query, QStringLiteral("expires_at"));
    if (!sessionId || !token || !expiresAt)
        return {400, textType, QByteArrayLiteral("Missing code or state"), Effect::None, {}, {}};

    // Read the expiry before answering: a redirect whose session cannot be used must not tell
    // the user that the sign-in worked, and must end the attempt instead of leaving it waiting.
    IsoDateTime expiry;
    try {
        expiry = parseIsoDateTime(*expiresAt);
    } catch (const std::exception&) {
        const QString failure =
            QStringLiteral("OAuth2 error: the redirect's expires_at is not an ISO 8601 date-time");
        return {200,
                htmlType,
                failurePage(QStringLiteral("The sign-in answer was incomplete. Please try again.")),
                Effect::Fail,
                failure,
                {}};
    }
    // The extra microseconds travel separately because QDateTime resolves only to milliseconds.
    return {200,
            htmlType,
            redirectSuccessPage(),
            Effect::Complete,
            {},
            AuthSession{*sessionId, *token, expiry.dateTime, expiry.extraMicroseconds}};
}

} // namespace senvo
