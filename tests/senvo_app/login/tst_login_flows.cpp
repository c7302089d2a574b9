#include "fakes/memory_key_value_store.h"
#include "support/devserver_fixture.h"
#include "support/toasts.h"
#include "support/wait_for.h"

#include "core/login_core.h"
#include "larko_components/toast/toast_center.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "login/email_form_bloc.h"
#include "login/login_bloc.h"
#include "login/user_bloc.h"
#include "src/auth/senvo_backend_bloc.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace senvo;
using senvo::testing::DevServerFixture;
using senvo::testing::failureOf;
using senvo::testing::Fault;
using senvo::testing::runTask;
using senvo::testing::toastTitles;

namespace {

// Plays the system browser: records every URL the client asks it to open and, unless told
// otherwise, loads it, following the redirects as a browser would.
class Browser : public QObject {
    Q_OBJECT
public:
    // One finished load, failed ones included. When no HTTP answer arrived, as with a refused
    // connection, `status` stays 0 and `error` tells what happened.
    struct Page {
        QUrl url;
        int status = 0;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };
    QList<QUrl> opened;
    QList<Page> pages;
    // Set to false, the URL is still recorded in `opened` but not loaded, so a test can choose
    // when and in which order to visit it.
    bool follow = true;

    // Returns before the load is done: the page is appended when the reply finishes, so tests need
    // a waiting check on `pages`. The URL kept is the reply's final one, after redirects.
    void visit(const QUrl& url) {
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            pages << Page{reply->url(),
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                          reply->readAll(), reply->error()};
            // The reply is still emitting `finished` here, so it may only be deleted once control
            // is back in the event loop.
            reply->deleteLater();
        });
    }

public slots:
    // QDesktopServices calls this by the name given in initTestCase, so it has to remain a slot of
    // that name taking one QUrl.
    void openUrl(const QUrl& url) {
        opened << url;
        if (follow)
            visit(url);
    }

private:
    QNetworkAccessManager network;
};

// A forced answer for the next request to `path` (nothing forced for a path no test calls).
Fault scripted(const QString& path, std::optional<int> status = std::nullopt,
               std::optional<QByteArray> body = {}) {
    Fault fault;
    fault.path = path;
    fault.status = status;
    // An unset body and an empty one are different things: passing `QByteArray()` gives an
    // optional that holds zero bytes, which is how the rows for an answer without body are made,
    // while `/none` leaves it unset.
    fault.body = std::move(body);
    return fault;
}

} // namespace

class LoginFlowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServerFixture> server;
    // Declared ahead of the credentials, backend and core that are built on it, one upon the
    // other, so that it is destroyed after them.
    MemoryKeyValueStore store;
    std::unique_ptr<CredentialsBloc> credentials;
    std::unique_ptr<SenvoBackendBloc> backend;
    std::unique_ptr<LoginCore> core;
    Browser browser;
    QStringList states; // "none", "out" or "in:<token>", as published
    // One entry per reported error, as "origin: description".
    QStringList uncaught;
    larko::Subscription stateFeed;

    LoginBloc& login() { return *core->loginBloc(); }

    // Reads the raw store instead of asking the client, so a test sees what was really written.
    // Empty when the key is absent.
    std::optional<AuthSession> storedSession() const {
        const QString key = QString::fromLatin1(CredentialsBloc::sessionKey);
        return store.values.contains(key)
                   ? std::optional(AuthSession::decode(store.values.value(key)))
                   : std::nullopt;
    }

    // The callback URL the client sent with its latest single sign-on request.
    QString callbackOfLastSsoRequest() {
        // At least one such request must have been sent since init cleared the list, as `last()`
        // needs a non-empty one. A request the server rejected counts too.
        const auto requests = server->requestsTo(QStringLiteral("/auth/v1/sign_in_sso"));
        return QString::fromStdString(nlohmann::json::parse(requests.last().body.toStdString())
                                          .at("success_url")
                                          .get<std::string>());
    }

private slots:
    void initTestCase() {
        server = std::make_unique<DevServerFixture>();
        // Covers the http scheme only, which is enough for the development server's URLs. The
        // handler is a plain pointer to a member, hence the unset in cleanupTestCase.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "openUrl");
        larko::UncaughtErrors::setHandler([this](const QString& origin, std::exception_ptr error) {
            uncaught << origin + QStringLiteral(": ") + larko::UncaughtErrors::describe(error);
        });
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    // Runs before each test and each data row. Server, store, browser and toast centre outlive a
    // test, so leftovers are removed first; otherwise request counts, stored sessions and toasts
    // of one test would show up in the next. The store has to be empty before the backend is
    // created on it, since the tests expect to start signed out.
    void init() {
        server->clearFaults();
        server->clearRequests();
        store.values.clear();
        store.failWritesWith.reset();
        browser.opened.clear();
        browser.pages.clear();
        browser.follow = true;
        uncaught.clear();
        states.clear();
        larko::ToastCenter::shared().dismissAll();
        credentials = std::make_unique<CredentialsBloc>(store);
        backend = runTask(SenvoBackendBloc::create(*credentials, server->baseUrl()));
        core = buildLoginCore(*backend);
        // Attached once the backend is ready. With an empty store the feed begins with "out", the
        // first entry the tests expect.
        stateFeed = backend->authClient().sessionSubject().listen(
            [this](const SenvoAuthClient::SessionState& s) {
                // Two levels of optional: the outer one empty means "none", the outer one set with
                // no session inside means "out". The outer test must come first, because the
                // second one dereferences `s`. A normal sign-in reads "out", "none", "in:<token>".
                states << (!s          ? QStringLiteral("none")
                           : !s->value ? QStringLiteral("out")
                                       : "in:" + s->value->token);
            });
    }
    void cleanup() {
        // Reverse order of construction: the feed is cancelled before its source goes, and the
        // core is dropped before the backend it was built on. The credentials stay until the next
        // init replaces them, when no backend uses them any more.
        stateFeed.cancel();
        core.reset();
        backend.reset();
    }

    void buildsTheThreeControllersInOrder() {
        const auto definers = core->blocDefiners();
        // Checked before the indexing below; a failed QCOMPARE returns from the test, so a shorter
        // list is never read past its end.
        QCOMPARE(definers.size(), 3);
        QCOMPARE(definers[0].typeName(), "senvo::LoginBloc");
        QCOMPARE(definers[1].typeName(), "senvo::SignInEmailBloc");
        QCOMPARE(definers[2].typeName(), "senvo::SignUpEmailBloc");
        QCOMPARE(login().state.value(), LoginState::overview);
    }

    void emailSignIn_data() {
        QTest::addColumn<QString>("email"); // "<user>": a freshly registered user's address
        QTest::addColumn<QString>("password");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("errorText"); // empty: signed in
        // 0 means that the form refuses the input itself and nothing reaches the server.
        QTest::addColumn<int>("requestsSent");
        const Fault none = scripted("/none");
        const QString empty = "-Mail und Passwort dürfen nicht leer sein.";
        const QString invalid = "Deine E-Mail oder dein Passwort ist ungültig.";
        QTest::newRow("success") << "<user>"
                                 << "correct-horse" << none << "" << 1;
        QTest::newRow("wrong password") << "<user>"
                                        << "wrong-horse" << none << invalid << 1;
        QTest::newRow("empty e-mail") << ""
                                      << "correct-horse" << none << empty << 0;
        QTest::newRow("empty password") << "<user>"
                                        << "" << none << empty << 0;
        // A single space counts as filled in: it passes the form's check, costs one request and
        // comes back as invalid credentials, unlike the empty address, which sends none.
        QTest::newRow("blank e-mail is not trimmed") << " "
                                                     << "correct-horse" << none << invalid << 1;
        // A body that cannot be parsed becomes the message itself, under the code UNKNOWN_ERROR.
        QTest::newRow("error body not json")
            << "<user>"
            << "correct-horse" << scripted("/auth/v1/sign_in_email", 502, QByteArray("Bad Gateway"))
            << "Unbekannter Fehler: Bad Gateway (Code: UNKNOWN_ERROR)" << 1;
        // Status 200 is not enough for success: with an empty body the sign-in still ends as an
        // error.
        QTest::newRow("answer without body")
            << "<user>"
            << "correct-horse" << scripted("/auth/v1/sign_in_email", 200, QByteArray())
            << "Unbekannter Fehler: The backend's answer has no body (Code: UnknownLoginError)"
            << 1;
    }
    void emailSignIn() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(Fault, fault);
        QFETCH(QString, errorText);
        QFETCH(int, requestsSent);
        if (email == "<user>") {
            email =
                QStringLiteral("anna-%1@senvo.test").arg(QTest::currentDataTag()).replace(' ', '-');
            server->signUp(email, "correct-horse");
            server->clearRequests();
        }
        // Scripted after the user is registered, so the forced answer is left for the form's own
        // request.
        server->script(fault);

        SignInEmailBloc& form = *core->signInEmailBloc();
        form.emailController.setText(email);
        form.passwordController.setText(password);
        runTask(form.signIn());

        QCOMPARE(server->requestsTo("/auth/v1/sign_in_email").size(), requestsSent);
        QCOMPARE(form.isLoading.value(), false);
        if (errorText.isEmpty()) {
            QVERIFY(storedSession());
            // Three states in this order: signed out, then "none" while the session is handed
            // over, then the session whose token is also in the store. The check above keeps the
            // dereference valid.
            QCOMPARE(states, QStringList({"out", "none", "in:" + storedSession()->token}));
            QVERIFY(!form.error.value());
        } else {
            QCOMPARE(form.errorText(), errorText);
            // A failed attempt never passes through "none": the one state is still the initial
            // "out".
            QCOMPARE(states, QStringList{"out"});
            QVERIFY(!storedSession());
        }
    }

    void emailSignUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("errorText");
        const Fault none = scripted("/none");
        QTest::newRow("success") << "Berta"
                                 << "long-enough" << none << "";
        // "short" has 5 characters where 8 are required; "long-enough" has 11.
        QTest::newRow("password too short")
            << "Berta"
            << "short" << none
            << "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein.";
        // A missing name is answered with the same text as a missing address or password.
        QTest::newRow("name missing")
            << ""
            << "long-enough" << none << "-Mail und Passwort dürfen nicht leer sein.";
        // Here the reason ends up in the code position behind a general message, whereas sign-in
        // puts the same reason in the message and uses the code UnknownLoginError.
        QTest::newRow("answer without body")
            << "Berta"
            << "long-enough" << scripted("/auth/v1/sign_up_email", 201, QByteArray())
            << "Unbekannter Fehler: An unknown error occurred. (Code: The backend's answer has no "
               "body)";
    }
    void emailSignUp() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(Fault, fault);
        QFETCH(QString, errorText);
        server->script(fault);
        SignUpEmailBloc& form = *core->signUpEmailBloc();
        form.emailController.setText(
            QStringLiteral("berta-%1@senvo.test").arg(QTest::currentDataTag()).replace(' ', '-'));
        form.nameController.setText(name);
        form.passwordController.setText(password);
        runTask(form.signUp());
        if (errorText.isEmpty()) {
            // Only the first two states are compared; that a session followed is shown by the
            // store.
            QCOMPARE(states.mid(0, 2), QStringList({"out", "none"}));
            QVERIFY(storedSession());
        } else {
            QCOMPARE(form.errorText(), errorText);
            QVERIFY(!storedSession());
        }
    }

    // A backend that sends microseconds gets them back in the stored session, as the single
    // sign-on's redirect does.
    void emailSessionKeepsTheMicroseconds_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("sign-in") << "/auth/v1/sign_in_email";
        QTest::newRow("registration") << "/auth/v1/sign_up_email";
    }
    void emailSessionKeepsTheMicroseconds() {
        QFETCH(QString, path);
        // The forced answer has a fraction of six digits. QDateTime resolves milliseconds only, so
        // a session whose expiry went through it alone would come back as .123 and not .123456.
        server->script(scripted(
            path, 200,
            QByteArray(
                R"({"session_id":"s-micro","token":"t-micro",)"
                R"("expires_at":"2030-01-01T10:00:00.123456Z","user":{"id":"u",)"
                R"("email":"m@senvo.test","emailVerified":true,"name":"M",)"
                R"("createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z"}})")));
        const LoginResult result =
            path.endsWith("sign_in_email")
                ? runTask(login().signInWithEmail("m@senvo.test", "long-enough"))
                : runTask(login().signUpWithEmail("m@senvo.test", "M", "long-enough"));
        QVERIFY(std::holds_alternative<SuccessfulLoginResult>(result));
        QVERIFY(storedSession());
        // Compares the stored text as a whole, so key names, key order and the lack of spaces
        // count as well. The answer's `session_id` is stored as `id`.
        QCOMPARE(store.values.value(QString::fromLatin1(CredentialsBloc::sessionKey)),
                 QString(R"({"id":"s-micro","token":"t-micro",)"
                         R"("expires_at":"2030-01-01T10:00:00.123456Z"})"));
    }

    void secondSubmitWhileLoadingIsIgnored() {
        server->script(
            scripted("/auth/v1/sign_in_email", 401,
                     QByteArray(R"({"error":"INVALID_EMAIL_OR_PASSWORD","message":"x"})")));
        SignInEmailBloc& form = *core->signInEmailBloc();
        form.emailController.setText("c@senvo.test");
        form.passwordController.setText("whatever-it-is");
        // Started but not awaited: the call runs far enough to set the loading flag before it
        // returns, which the next line relies on.
        auto first = form.signIn();
        QVERIFY(form.isLoading.value());
        // Ends while the first submit is still pending and sends nothing, so the server sees one
        // request in total.
        runTask(form.signIn());
        runTask(std::move(first));
        QCOMPARE(server->requestsTo("/auth/v1/sign_in_email").size(), 1);
        QVERIFY(!form.isLoading.value());
    }

    void failedStoreReturnsToTheLoginApp() {
        server->signUp("dora@senvo.test");
        // Set after the registration and before the sign-in, so the backend accepts the user and
        // only saving the session fails.
        store.failWritesWith = "The keyring is locked";
        const LoginResult result =
            runTask(login().signInWithEmail("dora@senvo.test", "correct-horse"));
        // The result speaks for the backend's answer alone. The failed write shows up elsewhere,
        // as a toast and as a return from "none" to "out".
        QVERIFY(std::holds_alternative<SuccessfulLoginResult>(result));
        QCOMPARE(states.first(), "out");
        // `mid(1, 1)` gives an empty list when there is no second state, so the comparison fails
        // cleanly where indexing would run past the end.
        QCOMPARE(states.mid(1, 1), QStringList{"none"});
        QCOMPARE(states.last(), "out");
        QVERIFY(toastTitles().contains("The keyring is locked"));
    }

    void typedPasswordNeverReachesTheLog() {
        larko::LogHistory::shared().clear();
        // Putting the text into the field is enough for it to be kept out of the log; no submit is
        // needed. Only the password is replaced, so "typed: " survives in the logged line.
        core->signInEmailBloc()->passwordController.setText("Sehr-geheim-42");
        larko::logLine("typed: Sehr-geheim-42");
        QCOMPARE(larko::LogHistory::shared().lines().last(), "typed: [redacted]");
    }

    void passwordReset_data() {
        QTest::addColumn<Fault>("fault");
        // Empty when the request is expected to end without a failure. Both a 200 and a 204 with
        // no body count as success.
        QTest::addColumn<QString>("failure");
        QTest::newRow("200 true") << scripted("/none") << "";
        QTest::newRow("204 empty")
            << scripted("/auth/v1/request_password_reset", 204, QByteArray()) << "";
        // The failure text has the raw body appended, not the `message` inside it.
        QTest::newRow("500")
            << scripted("/auth/v1/request_password_reset", 500,
                        QByteArray(R"({"error":"MAIL_DOWN","message":"x"})"))
            << R"(Password reset email failed: {"error":"MAIL_DOWN","message":"x"})";
    }
    void passwordReset() {
        QFETCH(Fault, fault);
        QFETCH(QString, failure);
        server->script(fault);
        QCOMPARE(failureOf(login().requestPasswordReset("erna@senvo.test")), failure);
        QCOMPARE(server->requestsTo("/auth/v1/request_password_reset").size(), 1);
    }

    void singleSignOnSignsIn() {
        // This ends once the browser has been asked to open the page. The session arrives later,
        // through the redirect, hence the waiting check on the store.
        runTask(login().signInWithSSO());
        QCOMPARE(browser.opened.size(), 1);
        QTRY_VERIFY(storedSession().has_value());
        QCOMPARE(states, QStringList({"out", "none", "in:" + storedSession()->token}));
        QCOMPARE(browser.pages.size(), 1);
        QVERIFY(browser.pages.front().body.contains("<h2>Login successful</h2>"));
        // The local server that takes the redirect is gone once the sign-in is complete.
        QVERIFY(!login().redirectServer());
        const auto request = server->requestsTo("/auth/v1/sign_in_sso").front();
        const auto body = nlohmann::json::parse(request.body.toStdString());
        QCOMPARE(QString::fromStdString(body.at("provider_id").get<std::string>()), "vel");
        QVERIFY(uncaught.isEmpty());
    }

    void rejectedSingleSignOnStopsTheServer() {
        server->script(scripted("/auth/v1/sign_in_sso", 503, QByteArray("maintenance")));
        QCOMPARE(failureOf(login().signInWithSSO()), "SSO sign-in failed: maintenance");
        QVERIFY(toastTitles().contains("SSO sign-in failed: maintenance"));
        QVERIFY(!login().redirectServer());
        // The callback address was sent with the request, so it is known although the attempt was
        // rejected. The query is complete, so a server still listening there would have something
        // to accept; the refused connection proves the port is closed.
        browser.visit(QUrl(callbackOfLastSsoRequest() +
                           "?session_id=a&token=b&expires_at=2030-01-01T00:00:00Z"));
        QTRY_COMPARE(browser.pages.size(), 1);
        QCOMPARE(browser.pages.front().error, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(states, QStringList{"out"});
    }

    // A second attempt replaces the redirect server of the first, under a new callback address.
    // Following the first page then ends in a refused connection, and the second one signs in as
    // usual.
    void onlyTheLatestAttemptCompletes() {
        browser.follow = false;
        runTask(login().signInWithSSO());
        const QString firstCallback = callbackOfLastSsoRequest();
        runTask(login().signInWithSSO());
        QCOMPARE(browser.opened.size(), 2);
        QVERIFY(callbackOfLastSsoRequest() != firstCallback);

        browser.visit(browser.opened[0]);
        QTRY_COMPARE(browser.pages.size(), 1);
        QCOMPARE(browser.pages[0].error, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(states, QStringList{"out"});

        browser.visit(browser.opened[1]);
        QTRY_VERIFY(storedSession().has_value());
        // "none" appears once per hand-over, so counting it shows that exactly one attempt went
        // through.
        QCOMPARE(states.count("none"), 1);
    }

    void errorRedirectLeavesTheLoginPage() {
        // Chosen because it differs from the initial `overview`: a flow that reset the page would
        // be noticed at the end.
        login().changeState(LoginState::signInEmail);
        server->failNextSingleSignOn("access_denied");
        runTask(login().signInWithSSO());
        QTRY_COMPARE(browser.pages.size(), 1);
        QCOMPARE(browser.pages[0].body, "<h2>Login failed</h2><p>access_denied</p>");
        // Waits, because the browser may have its page before the client has reported the error.
        QTRY_COMPARE(uncaught, QStringList{"signInWithSSO: OAuth2 error: access_denied"});
        QCOMPARE(states, QStringList{"out"});
        QCOMPARE(login().state.value(), LoginState::signInEmail);
    }

    void incompleteRedirectKeepsWaiting() {
        browser.follow = false;
        runTask(login().signInWithSSO());
        // `expires_at` is left out, so the redirect server answers 400 and goes on listening. The
        // complete redirect that follows on the same attempt still signs in.
        browser.visit(QUrl(callbackOfLastSsoRequest() + "?session_id=a&token=b"));
        QTRY_COMPARE(browser.pages.size(), 1);
        QCOMPARE(browser.pages[0].status, 400);
        QCOMPARE(browser.pages[0].body, "Missing code or state");

        browser.visit(browser.opened[0]);
        QTRY_VERIFY(storedSession().has_value());
        QCOMPARE(states.count("none"), 1);
    }

    void twoRedirectsWithinTheWaitHandOverOnce() {
        browser.follow = false;
        runTask(login().signInWithSSO());
        browser.visit(browser.opened[0]);
        // Both redirects are complete and belong to the same attempt. Which of them wins is left
        // open; what counts is that one session is handed over.
        browser.visit(QUrl(callbackOfLastSsoRequest() +
                           "?session_id=b&token=token-b&expires_at=2030-01-01T00:00:00Z"));
        QTRY_VERIFY(storedSession().has_value());
        // Waits twice the server's completion delay, so that a second hand-over would have had
        // time to appear. The states then are still just "out", "none" and "in:<token>".
        QTest::qWait(int(OAuth2RedirectServer::completionDelay.count()) * 2);
        QCOMPARE(states.count("none"), 1);
        QCOMPARE(states.size(), 3);
    }

    void userBlocLoadsUserThenSettings() {
        const auto issued = server->signUp("fritz@senvo.test");
        runTask(backend->authClient().signInWithSession(
            {issued.sessionId, issued.token, QDateTime::currentDateTimeUtc().addDays(1)}));
        // Construction alone starts the loading. The user is loaded before the settings, so
        // waiting for the settings is enough to read both.
        UserBloc user(*backend);
        QTRY_VERIFY(user.userSettings.value().has_value());
        QCOMPARE(user.user.value()->email, "fritz@senvo.test");
        QCOMPARE(user.userSettings.value()->useRecordingsForTraining, false);
        QVERIFY(uncaught.isEmpty());

        // Scripted once the first bloc has finished loading, so the failure hits the second one.
        // Its user is already published by then and stays, while the settings remain empty.
        server->script(scripted("/user/v1/get_user_settings", 500, QByteArray("down")));
        UserBloc second(*backend);
        QTRY_COMPARE(uncaught.size(), 1);
        QCOMPARE(uncaught[0],
                 "UserBloc.refreshData: Loading the user settings failed with status 500: down");
        QCOMPARE(second.user.value()->email, "fritz@senvo.test");
        QVERIFY(!second.userSettings.value());
    }

    // The views only wait for these to end: their failures are reported as uncaught (and so
    // reach crash reporting), while what the user sees stays as the flows leave it.
    void failuresNoViewHandlesAreReportedAsUncaught() {
        // The dropped request has no answer to quote, so only the origin at the start of the
        // report is compared.
        server->script({.path = "/auth/v1/sign_in_sso", .drop = true});
        auto sso = login().startSignInWithSSO();
        QTRY_COMPARE(uncaught.size(), 1);
        QVERIFY2(uncaught[0].startsWith("LoginBloc.signInWithSSO: "), qPrintable(uncaught[0]));
        QVERIFY(!login().redirectServer());

        const auto issued = server->signUp("greta@senvo.test");
        runTask(backend->authClient().signInWithSession(
            {issued.sessionId, issued.token, QDateTime::currentDateTimeUtc().addDays(1)}));
        UserBloc user(*backend);
        QTRY_VERIFY(user.userSettings.value().has_value());
        server->script(scripted("/auth/v1/user", 500, QByteArray("down")));
        // Forced to fail after a successful load: the user loaded earlier stays visible and no
        // confirmation toast appears. `uncaught` is not cleared between the steps, so its size
        // grows from 1 to 3 and each step relies on the one before.
        auto refresh = user.refreshWithConfirmation();
        QTRY_COMPARE(uncaught.size(), 2);
        QCOMPARE(uncaught[1],
                 "UserBloc.refreshData: Loading the user failed with status 500: down");
        QCOMPARE(user.user.value()->email, "greta@senvo.test");
        QVERIFY(!toastTitles().contains("Account data refreshed"));

        store.failWritesWith = "The keyring is locked";
        auto signOut = user.signOut();
        QTRY_COMPARE(uncaught.size(), 3);
        QCOMPARE(uncaught[2], "Signing out: The keyring is locked");
        // The user ends up signed out even though the store refused the write; the failure is only
        // reported.
        QCOMPARE(states.last(), "out");
    }

    void userBlocWithoutSessionPublishesNothing() {
        UserBloc user(*backend);
        QTRY_COMPARE(uncaught, QStringList{"UserBloc.refreshData: No AuthSession provided"});
        QVERIFY(!user.user.value());
        // The missing session is noticed before the network is used, so no request for the user is
        // sent.
        QVERIFY(server->requestsTo("/auth/v1/user").isEmpty());
    }
};

// Needs the variant with a GUI application object, because QDesktopServices belongs to Qt GUI.
QTEST_MAIN(LoginFlowsTest)
#include "tst_login_flows.moc"
