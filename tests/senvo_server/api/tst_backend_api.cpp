/*
 * Runs the generated backend client against a local development server and checks both what the
 * client returns and what the server received. One server and one signed-up account serve the
 * whole run, while faults, recorded requests, the session and the log history are reset before
 * each test. makeApi builds a client whose token hook reads the session from the test object, so a
 * test controls authorization by changing that member. Tests script a fault on the server to get a
 * certain answer, run the call to its end with runTask, and then look at the response, the
 * recorded requests or the log. Changes to the account on the server are not reset and carry over
 * to later tests.
 */
#include "api/senvo_api_error.h"
#include "api/senvo_backend_api.h"
#include "larko_utils/log/log.h"
#include "src/auth/authorization_token_request_interceptor.h"
#include "support/devserver_fixture.h"
#include "support/wait_for.h"

#include <QTest>

using namespace senvo;
using senvo::testing::runTask;

namespace {

// A hook that runs before the token hook and sets its own header.
class PresetAuthorization : public RequestInterceptor {
public:
    [[nodiscard]] QCoro::Task<HttpRequest> intercept(HttpRequest request) override {
        // A value the server never issued, so it can be told apart from the account's token in the
        // recorded request.
        request.setHeader("Authorization", "Bearer preset-by-caller");
        co_return request;
    }
};

// A negative number of seconds gives a session that has already expired; the expired row passes
// -1.
AuthSession sessionFor(const senvo::testing::IssuedSession& issued, int expiresInSeconds = 3600) {
    return {issued.sessionId, issued.token,
            QDateTime::currentDateTimeUtc().addSecs(expiresInSeconds)};
}

} // namespace

class BackendApiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<senvo::testing::DevServerFixture> server;
    // The lambda in makeApi reads it when the hook asks, so a change also affects an api that
    // already exists.
    std::optional<AuthSession> session; // what the token hook sees
    // Counts how often the token hook asked for a new session.
    int refreshes = 0;
    senvo::testing::IssuedSession account;

    // The token hook is added behind the given hooks, so that it sees the headers they have set.
    // Its lambdas hold this, so the api must not outlive the test object.
    std::unique_ptr<SenvoBackendApi> makeApi(SenvoBackendApi::Interceptors before = {}) {
        before.push_back(std::make_shared<AuthorizationTokenRequestInterceptor>(
            [this] { return session; },
            [this]() -> QCoro::Task<std::optional<AuthSession>> {
                // The refresh never delivers a session, so a request that needs one has to fail
                // after it.
                ++refreshes;
                co_return std::nullopt;
            }));
        return SenvoBackendApi::create(server->baseUrl(), before);
    }

private slots:
    void initTestCase() {
        server = std::make_unique<senvo::testing::DevServerFixture>();
        // Signed up once only: a second sign-up with this address is answered with 409, which a
        // later test relies on.
        account = server->signUp("ann@example.org", "correct-horse", "Ann");
    }
    // Qt Test calls this before every test function and before every row of a data-driven one. The
    // log history is shared by the process, so without clearing it a test could find lines of an
    // earlier one.
    void init() {
        server->clearFaults();
        server->clearRequests();
        session = sessionFor(account);
        refreshes = 0;
        larko::LogHistory::shared().clear();
    }

    void jsonOperationsSpeakTheContract() {
        const auto api = makeApi();
        const auto signIn =
            runTask(api->authV1SignInEmailPost({"ann@example.org", "correct-horse"}));
        QCOMPARE(signIn.statusCode, 200);
        QCOMPARE(signIn.body->user.email, QString("ann@example.org"));
        QVERIFY(signIn.body->expiresAt > QDateTime::currentDateTimeUtc());

        const auto user = runTask(api->authV1UserGet());
        QCOMPARE(user.body->user.name, QString("Ann"));
        // Reading the flag before and after the update shows that the change was stored. The first
        // read needs the account's setting to be still untouched.
        QVERIFY(!runTask(api->userV1GetUserSettingsGet()).body->useRecordingsForTraining);
        QCOMPARE(runTask(api->userV1UpdateUserSettingsPost({true})).statusCode, 200);
        QVERIFY(runTask(api->userV1GetUserSettingsGet()).body->useRecordingsForTraining);
        const auto feedback = runTask(api->mainV1SubmitFeedbackPost({"bug", 4, "Sehr gut"}));
        QCOMPARE(feedback.body->feedback.rating, 4.0);
        const auto sso =
            runTask(api->authV1SignInSsoPost({"vel", "http://127.0.0.1:4711/callback"}));
        // The redirect has to lead back to the server under test, whose base URL is known only at
        // run time.
        QVERIFY(sso.body->data.redirectUrl.startsWith(server->baseUrl().toString()));
        QCOMPARE(runTask(api->authV1RequestPasswordResetPost({"ann@example.org"})).body,
                 std::optional<bool>(true));

        // Byte-level: paths, methods, bodies in key order, content type, token only where due.
        const auto log = server->requests();
        // QCOMPARE leaves the function on failure, so the loop below never indexes past the eight
        // expected entries.
        QCOMPARE(log.size(), 8);
        const QList<QPair<QByteArray, QString>> expected{
            {"POST", "/auth/v1/sign_in_email"},    {"GET", "/auth/v1/user"},
            {"GET", "/user/v1/get_user_settings"}, {"POST", "/user/v1/update_user_settings"},
            {"GET", "/user/v1/get_user_settings"}, {"POST", "/main/v1/submit_feedback"},
            {"POST", "/auth/v1/sign_in_sso"},      {"POST", "/auth/v1/request_password_reset"}};
        for (int i = 0; i < log.size(); ++i) {
            QCOMPARE(log[i].method, expected[i].first);
            QCOMPARE(log[i].path, expected[i].second);
            // The expected header follows from the same rule the hook uses: the two sign-in calls
            // and the password reset go without a token, the other five carry it.
            // exemptionIsBySubstring checks the rule itself against fixed answers.
            const bool exempt = AuthorizationTokenRequestInterceptor::isExempt(QUrl(log[i].path));
            QCOMPARE(log[i].header("Authorization"),
                     exempt ? QByteArray() : "Bearer " + account.token.toUtf8());
        }
        // Compared as bytes, so the order of the keys and the missing spaces count too.
        QCOMPARE(log[0].body,
                 QByteArray(R"({"email":"ann@example.org","password":"correct-horse"})"));
        QCOMPARE(log[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(log[3].body, QByteArray(R"({"use_recordings_for_training":true})"));
        QCOMPARE(log[5].body, QByteArray(R"({"category":"bug","rating":4,"feedback":"Sehr gut"})"));
        // The literal is written with escaped slashes and replace turns them into plain ones, so
        // the body has to contain the URL unescaped.
        QCOMPARE(log[6].body, QByteArray("{\"provider_id\":\"vel\",\"success_url\":\"http:\\/\\/"
                                         "127.0.0.1:4711\\/callback\"}")
                                  .replace("\\/", "/"));
        QVERIFY(log[1].body.isEmpty());
    }

    void rejectedSignInsCarryTheRawErrorBody_data() {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password")
            << false << "wrong-horse" << 401 << "INVALID_EMAIL_OR_PASSWORD";
        // The address in this row is taken as well, yet the expected code is about the password:
        // the server has to report the length first.
        QTest::newRow("short password") << true << "short" << 400 << "PASSWORD_TOO_SHORT";
        // The password is long enough here, so that only the address can be the reason.
        QTest::newRow("taken e-mail") << true << "long-enough" << 409 << "USER_ALREADY_EXISTS";
    }
    void rejectedSignInsCarryTheRawErrorBody() {
        QFETCH(bool, signUp);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, code);
        const auto api = makeApi();
        // A generic lambda, so that it takes the response of either call. A failing QCOMPARE
        // returns only from the lambda, which does no harm as nothing follows the call.
        const auto check = [&](const auto& response) {
            QCOMPARE(response.statusCode, status);
            QVERIFY(!response.body);
            // The response carries the error as unparsed text; SenvoApiError takes the code out of
            // it.
            QCOMPARE(SenvoApiError::parse(response.error).errorCode, code);
        };
        if (signUp)
            check(runTask(api->authV1SignUpEmailPost({"Ann", "ann@example.org", password})));
        else
            check(runTask(api->authV1SignInEmailPost({"ann@example.org", password})));
    }

    void passwordResetBodies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome"); // 0: no body, 1: true, 2: fails
        QTest::newRow("204 empty") << 204 << QByteArray() << 0;
        QTest::newRow("200 true") << 200 << QByteArray("true") << 1;
        // Valid JSON of another type must fail: neither an object nor the number 1 may pass as
        // true.
        QTest::newRow("200 object") << 200 << QByteArray(R"({"ok":true})") << 2;
        QTest::newRow("200 number") << 200 << QByteArray("1") << 2;
    }
    void passwordResetBodies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        // Replaces the server's own answer for this path with the status and body of the row.
        server->script({.path = "/auth/v1/request_password_reset", .status = status, .body = body});
        const auto api = makeApi();
        // These rows must throw even though the status is 200; a response without a body would not
        // be enough.
        if (outcome == 2) {
            QVERIFY_THROWS_EXCEPTION(std::exception,
                                     runTask(api->authV1RequestPasswordResetPost({"a@b.de"})));
            return;
        }
        const auto response = runTask(api->authV1RequestPasswordResetPost({"a@b.de"}));
        QVERIFY(response.isSuccessful());
        // Only outcomes 0 and 1 get here. An empty 204 is a success without a value, while the
        // text true gives one.
        QCOMPARE(response.body.has_value(), outcome == 1);
    }

    void unreadableSuccessBodiesFail_data() {
        QTest::addColumn<senvo::testing::Fault>("fault");
        // The JSON is well formed, but the user's id is a number and the other fields are missing,
        // so the failure comes from reading the type.
        QTest::newRow("wrong type") << senvo::testing::Fault{
            .path = "/auth/v1/user", .status = 200, .body = R"({"user":{"id":1}})"};
        QTest::newRow("malformed")
            << senvo::testing::Fault{.path = "/auth/v1/user", .bodyKind = "malformed"};
        // Asks the server for a body of 8 MiB, that is 8388608 bytes.
        QTest::newRow("huge") << senvo::testing::Fault{
            .path = "/auth/v1/user", .bodyKind = "huge", .hugeBytes = 8 * 1024 * 1024};
        QTest::newRow("dropped") << senvo::testing::Fault{
            .path = "/auth/v1/user", .drop = true, .times = -1};
    }
    void unreadableSuccessBodiesFail() {
        QFETCH(senvo::testing::Fault, fault);
        server->script(fault);
        const auto api = makeApi();
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(api->authV1UserGet()));
        // The faults have to go before the second call, which uses the same api object and needs
        // the server's normal answer.
        server->clearFaults();
        QCOMPARE(runTask(api->authV1UserGet()).statusCode, 200); // the client is still usable
    }

    // A failed status is not an exception: the call returns normally, and the caller has to look
    // at the status or the missing body.
    void failedStatusHasNoBodyButTheRawText() {
        server->script({.path = "/user/v1/get_user_settings",
                        .status = 503,
                        .reason = "Wartung",
                        .body = "back soon"});
        // The temporary api lives until the end of the full expression, and runTask has finished
        // by then.
        const auto response = runTask(makeApi()->userV1GetUserSettingsGet());
        QCOMPARE(response.statusCode, 503);
        QCOMPARE(response.reasonPhrase, QByteArray("Wartung"));
        QVERIFY(!response.body);
        QCOMPARE(response.error, QString("back soon"));
    }

    void withoutUsableSessionNothingIsSent_data() {
        QTest::addColumn<int>("expiresIn"); // 0: no session
        QTest::newRow("no session") << 0;
        QTest::newRow("expired") << -1;
    }
    void withoutUsableSessionNothingIsSent() {
        QFETCH(int, expiresIn);
        // 0 stands for no session at all, while -1 puts the expiry one second into the past.
        session = expiresIn == 0 ? std::nullopt : std::optional(sessionFor(account, expiresIn));
        const auto api = makeApi();
        try {
            runTask(api->authV1UserGet());
            // Reached only if the call returned. Another kind of exception is not caught here and
            // so fails the test as well.
            QFAIL("sent without session");
        } catch (const MissingSessionError& e) {
            QCOMPARE(QString(e.what()), QString("No AuthSession provided"));
        }
        // The hook tries one refresh, gets nothing and gives up without trying again.
        QCOMPARE(refreshes, 1);
        QVERIFY(
            larko::LogHistory::shared().lines().contains("Session is null or expired, refreshing"));
        // The error has to come before the request leaves the client, so the server has recorded
        // nothing.
        QVERIFY(server->requests().isEmpty());
    }

    void exemptRequestsCarryNoToken() {
        session.reset(); // the sign-in flows run without session and must not fail for it
        const auto api = makeApi();
        QCOMPARE(
            runTask(api->authV1SignInEmailPost({"ann@example.org", "correct-horse"})).statusCode,
            200);
        QCOMPARE(runTask(api->authV1RequestPasswordResetPost({"ann@example.org"})).statusCode, 200);
        for (const auto& request : server->requests())
            QVERIFY(!request.hasHeader("Authorization"));
        // Exempt requests must not even ask for a refresh, although there is no session.
        QCOMPARE(refreshes, 0);
    }

    void exemptionIsBySubstring_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exempt");
        QTest::newRow("sign in") << "/auth/v1/sign_in_email" << true;
        QTest::newRow("suffix") << "/other/v2/request_password_reset" << true;
        // The name may stand anywhere in the path, even with more text behind it.
        QTest::newRow("inside") << "/x/sign_up_email_v2" << true;
        QTest::newRow("sso") << "/auth/v1/sign_in_sso" << true;
        QTest::newRow("user") << "/auth/v1/user" << false;
        QTest::newRow("query does not count") << "/auth/v1/user?sign_in_email" << false;
    }
    void exemptionIsBySubstring() {
        QFETCH(QString, path);
        QFETCH(bool, exempt);
        // QUrl splits off the query: for /auth/v1/user?sign_in_email the path is just
        // /auth/v1/user, so the request is not exempt.
        QCOMPARE(AuthorizationTokenRequestInterceptor::isExempt(QUrl("http://127.0.0.1" + path)),
                 exempt);
    }

    void existingAuthorizationIsKept() {
        // Without a session the call could only fail if the token hook did not stop at the header
        // that is already there.
        session.reset();
        const auto api = makeApi({std::make_shared<PresetAuthorization>()});
        QCOMPARE(runTask(api->authV1UserGet()).statusCode, 401); // the devserver does not know it
        // value(0) gives an empty entry if nothing was recorded, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(server->requests().value(0).header("Authorization"),
                 QByteArray("Bearer preset-by-caller"));
        QCOMPARE(refreshes, 0);
    }

    void readerIsRegisteredOnceAndNeverReplaced() {
        const auto api = makeApi();
        auto& decoder = api->converter().decoder();
        // A new api starts without a reader for this type, so the registration below is the first
        // one.
        QVERIFY(!decoder.hasReader(typeid(UserV1GetUserSettingsGet::Response)));
        // A reader registered first stays: this one inverts the flag so that its use shows.
        QVERIFY(decoder.registerReader(
            typeid(UserV1GetUserSettingsGet::Response), [](const Json& json) -> std::any {
                auto r = UserV1GetUserSettingsGet::Response::fromJson(json);
                r.useRecordingsForTraining = !r.useRecordingsForTraining;
                return r;
            }));
        const bool stored =
            !runTask(api->userV1GetUserSettingsGet()).body->useRecordingsForTraining;
        QCOMPARE(runTask(api->userV1GetUserSettingsGet()).body->useRecordingsForTraining, !stored);

        // Readers are added on first use: the type is unknown until its operation has run once.
        QVERIFY(!decoder.hasReader(typeid(AuthV1UserGet::Response)));
        runTask(api->authV1UserGet());
        QVERIFY(decoder.hasReader(typeid(AuthV1UserGet::Response)));
    }

    void tokenStaysOutOfEveryLog() {
        // Has to come before the token is logged, since the history can only hide secrets it has
        // been told about.
        larko::LogRedaction::registerSecret(account.token); // as the auth client does on publishing
        const auto api = makeApi();
        runTask(api->authV1UserGet());
        // Logs the token on purpose, so that the history has something to hide even if the call
        // itself logged no header.
        larko::logLine("request headers: Authorization: Bearer " + account.token);
        QVERIFY(!larko::LogHistory::shared().lines().join('\n').contains(account.token));
        QVERIFY(!server->output().contains(account.token.toUtf8()));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BackendApiTest)
#include "tst_backend_api.moc"
