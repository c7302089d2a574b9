/*
 * Checks three conversions of the login code: an error to its German text, the body of a server
 * answer to an error, and the path and query of a redirect to an outcome with status, page and
 * effect. Qt runs a test slot once for each row added by the slot of the same name ending in
 * _data. The functions are called directly, without a socket or a running server, so the slots
 * share no state and need no order.
 */
#include "login/login_error.h"
#include "login/redirect_request.h"

#include <QTest>

using namespace senvo;
using Effect = RedirectRequestOutcome::Effect;

// Test rows keep their values in a QVariant, so addColumn and QFETCH need both types registered.
// The macro has to stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(senvo::LoginError)
Q_DECLARE_METATYPE(senvo::RedirectRequestOutcome::Effect)

class LoginTextsTest : public QObject {
    Q_OBJECT

private slots:
    void errorTexts_data() {
        QTest::addColumn<LoginError>("error");
        QTest::addColumn<QString>("text");
        // The first field is the code and the second the message, but the text shows the message
        // first and the code in brackets.
        QTest::newRow("unknown") << LoginError(UnknownLoginError{"USER_BANNED", "Banned"})
                                 << "Unbekannter Fehler: Banned (Code: USER_BANNED)";
        QTest::newRow("too short")
            << LoginError(PasswordTooShortLoginError{})
            << "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein.";
        QTest::newRow("empty") << LoginError(EmptyEmailOrPasswordLoginError{})
                               << "-Mail und Passwort dürfen nicht leer sein.";
        QTest::newRow("invalid") << LoginError(InvalidCredentialsLoginError{})
                                 << "Deine E-Mail oder dein Passwort ist ungültig.";
    }
    void errorTexts() {
        QFETCH(LoginError, error);
        QFETCH(QString, text);
        QCOMPARE(loginErrorToString(error), text);
    }

    void errorsFromResponseText_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<LoginError>("error");
        QTest::newRow("invalid credentials")
            << R"({"error":"INVALID_EMAIL_OR_PASSWORD","message":"nope"})"
            << LoginError(InvalidCredentialsLoginError{});
        QTest::newRow("too short") << R"({"error":"PASSWORD_TOO_SHORT","message":"short"})"
                                   << LoginError(PasswordTooShortLoginError{});
        // A code without an error type of its own keeps both code and message, while the two known
        // codes above drop the message.
        QTest::newRow("other code")
            << R"({"error":"USER_ALREADY_EXISTS","message":"taken"})"
            << LoginError(UnknownLoginError{"USER_ALREADY_EXISTS", "taken"});
        QTest::newRow("not json") << "Bad Gateway"
                                  << LoginError(UnknownLoginError{"UNKNOWN_ERROR", "Bad Gateway"});
        // Valid JSON whose code is the number 7 is treated like text that is not JSON: the message
        // becomes the whole body, not just "x".
        QTest::newRow("code not a string")
            << R"({"error":7,"message":"x"})"
            << LoginError(UnknownLoginError{"UNKNOWN_ERROR", R"({"error":7,"message":"x"})"});
        QTest::newRow("empty") << "" << LoginError(UnknownLoginError{"UNKNOWN_ERROR", ""});
    }
    void errorsFromResponseText() {
        QFETCH(QString, body);
        QFETCH(LoginError, error);
        QVERIFY(loginErrorFromResponseText(body) == error);
    }

    void redirectAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Effect>("effect");
        QTest::newRow("site icon") << "/favicon.ico"
                                   << "" << 404 << QByteArray("Not Found") << Effect::None;
        // The query is complete, so only the path can cause the 404: it has to match as a whole,
        // not just begin with "/callback".
        QTest::newRow("callback prefix only")
            << "/callbacks"
            << "session_id=a&token=b&expires_at=2030-01-01T00:00:00Z" << 404
            << QByteArray("Not Found") << Effect::None;
        // A missing field gives 400 and no effect, so the login attempt is neither completed nor
        // failed by it.
        QTest::newRow("no expires_at")
            << "/callback"
            << "session_id=a&token=b" << 400 << QByteArray("Missing code or state") << Effect::None;
        QTest::newRow("nothing") << "/callback"
                                 << "" << 400 << QByteArray("Missing code or state")
                                 << Effect::None;
        QTest::newRow("error wins over a session")
            << "/callback"
            << "error=denied&session_id=a&token=b&expires_at=2030-01-01T00:00:00Z" << 200
            << QByteArray("<h2>Login failed</h2><p>denied</p>") << Effect::Fail;
        // The value is decoded first (%3C to <, %26 to &) and then escaped for the page, so the
        // browser shows the text instead of running it.
        QTest::newRow("error is escaped")
            << "/callback"
            << "error=%3Cscript%3Ealert(1)%3C/script%3E%26" << 200
            << QByteArray("<h2>Login failed</h2><p>&lt;script&gt;alert(1)&lt;/script&gt;&amp;</p>")
            << Effect::Fail;
        // Here expires_at is present but is no date. Unlike a missing one, this ends the attempt
        // with Fail and a readable page under status 200.
        QTest::newRow("unreadable expiry")
            << "/callback"
            << "session_id=a&token=b&expires_at=tomorrow" << 200
            << QByteArray("<h2>Login failed</h2><p>The sign-in answer was incomplete. "
                          "Please try again.</p>")
            << Effect::Fail;
    }
    void redirectAnswers() {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Effect, effect);
        const RedirectRequestOutcome outcome = handleRedirectRequest(path, QUrlQuery(query));
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.body, body);
        QCOMPARE(outcome.effect, effect);
        // No row here may yield a session, not even the one that has a full session beside its
        // error.
        QCOMPARE(outcome.session.has_value(), false);
        if (status == 200)
            QCOMPARE(outcome.contentType, QByteArray("text/html; charset=utf-8"));
    }

    // The values arrive decoded: "s%201" becomes "s 1" and "t%2Bk" becomes "t+k". The expiry of
    // 10:00 at +02:00 is the same instant as 08:00 UTC, which is how it is compared below.
    void completeRedirect() {
        const RedirectRequestOutcome outcome = handleRedirectRequest(
            "/callback",
            QUrlQuery("session_id=s%201&token=t%2Bk&expires_at=2030-01-01T10:00:00%2B02:00"));
        QCOMPARE(outcome.effect, Effect::Complete);
        QCOMPARE(outcome.body,
                 QByteArray("<!DOCTYPE html>\n<html>\n  <body style=\"font-family: sans-serif\">\n"
                            "    <h2>Login successful</h2>\n    <p>You can close this window.</p>\n"
                            "    <script>window.close();</script>\n  </body>\n</html>\n"));
        // QVERIFY leaves the slot when there is no session, so the lines below never dereference
        // an empty one.
        QVERIFY(outcome.session);
        QCOMPARE(outcome.session->id, "s 1");
        QCOMPARE(outcome.session->token, "t+k");
        QCOMPARE(outcome.session->expiresAt, QDateTime(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC));
    }

    void errorFailureText() {
        const auto outcome = handleRedirectRequest("/callback", QUrlQuery("error=access_denied"));
        QCOMPARE(outcome.failure, "OAuth2 error: access_denied");
    }
};

// A QCoreApplication is enough here, so the tests run without a display. The .moc include below is
// needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(LoginTextsTest)
#include "tst_login_texts.moc"
