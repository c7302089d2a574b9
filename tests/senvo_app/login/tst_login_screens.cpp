// The login, account and feedback screens in the client's real window against the devserver,
// with an empty keyring at the first start: the keys and clicks come through the X server
// (XTest), what is stored is read back from the keyring, and what was sent from the devserver's
// request log.
#include "app_loader.h"
#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "core/login_core.h"
#include "crash_reporting/crash_reporting.h"
#include "signed_in_client.h"
#include "startup.h"

#include "support/devserver_fixture.h"
#include "support/report_endpoint.h"
#include "support/toasts.h"
#include "support/wait_for.h"
#include "support/window_size.h"

#include "larko_components/toast/toast_center.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "larko_utils/store/key_value_store.h"
#include "login/email_form_bloc.h"
#include "login/login_bloc.h"
#include "login/user_bloc.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_server/src/auth/auth_session.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"
#include "senvo_server/src/models/iso_date_time.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

// Xlib last: its macros break Qt headers included after it.
#include "x11_pointer.h"
#include "x11_test_display.h"
#include "x11_window_observer.h"

using namespace senvo;
using senvo::testing::DevServerFixture;
using senvo::testing::Fault;
using senvo::testing::runTask;
using senvo::testing::toastTitles;

namespace {

// The passwords typed in this test; the CTest definition fails the test when any of them shows
// up in its output, and each test below checks the log history.
const QString knownPassword = QStringLiteral("Geheim-Passwort-4711");
const QString wrongPassword = QStringLiteral("Falsches-Passwort-0815");

// A session id as a hostile backend might send it.
const QString markupSessionId = QStringLiteral("<b>sitzung</b>&amp;<img src=x>");

const QString invalidCredentials = QStringLiteral("Deine E-Mail oder dein Passwort ist ungültig.");

// A flow that fails after it started, as a detached task does.
[[nodiscard]] QCoro::Task<> failSoon(QString message) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error(message.toStdString());
}

} // namespace

class LoginScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::SignedInClient> client;
    X11WindowObserver x11;
    X11TestDisplay input;
    X11Pointer pointer{input};
    int accountCount = 0;

    QQuickWindow& window() { return client->window(); }
    DevServerFixture& server() { return client->server(); }
    AppCore& appCore() { return *client->client().appCore; }
    AppLoader& loader() { return *client->client().loader; }
    LoginCore& loginCore() { return *loader().loginCore(); }
    QQuickItem* shown(const QString& name) { return client->shown(name); }

    // Starts the client as a user does, up to the login app, with the window focused.
    void startClient() {
        client.reset();
        client = std::make_unique<testing::SignedInClient>();
        client->startSignedOut();
        focusWindow();
    }

    // What a window manager does when the user clicks the window (this X server has none).
    void focusWindow() {
        XSetInputFocus(input.get(), window().winId(), RevertToParent, CurrentTime);
        XSync(input.get(), False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), &window());
    }

    void click(QQuickItem* item) {
        QVERIFY(item);
        client->layOut();
        pointer.clickCentre(item);
        pointer.park();
    }

    void key(KeySym keysym) { input.tap(keysym); }

    // Types printable ASCII as a keyboard would, shifting where the keymap needs it.
    void type(const QString& text) {
        // The text itself stays out of the message: it may be a password.
        QVERIFY2(input.type(text), "a character has no key");
        pointer.settle();
    }

    // The text input inside a kit text field of that object name.
    QQuickItem* fieldInput(const QString& fieldName) {
        QQuickItem* field = shown(fieldName);
        return field ? field->findChild<QQuickItem*>(QStringLiteral("styledTextfieldInput"))
                     : nullptr;
    }
    QString alertText() {
        QQuickItem* alert = shown(QStringLiteral("loginErrorAlert"));
        return alert ? alert->property("subtitle").toString() : QString();
    }
    // Whether a label of the tile shows exactly that text, as plain text.
    bool showsAsPlainText(const QString& tileName, const QString& text) {
        QQuickItem* tile = shown(tileName);
        if (!tile)
            return false;
        for (auto* label : tile->findChildren<QQuickItem*>())
            if (label->property("text").toString() == text &&
                label->property("textFormat").isValid())
                return label->property("textFormat").toInt() == Qt::PlainText;
        return false;
    }
    QString trailingText(const QString& tileName) {
        QQuickItem* tile = shown(tileName);
        return tile ? tile->property("trailingText").toString() : QString();
    }

    std::optional<QString> storedSessionText() {
        return runTask(appCore().credentialsStore->getString(
            QString::fromLatin1(CredentialsBloc::sessionKey)));
    }

    // Opens the page afresh, as the welcome page's buttons do.
    void goToLoginPage(LoginState state, const QString& pageName) {
        loginCore().loginBloc()->changeState(LoginState::overview);
        loginCore().loginBloc()->changeState(state);
        QTRY_VERIFY(shown(pageName));
        client->layOut();
    }

    void clearForms() {
        for (EmailFormBloc* form : std::initializer_list<EmailFormBloc*>{
                 loginCore().signInEmailBloc(), loginCore().signUpEmailBloc()}) {
            form->emailController.setText({});
            form->passwordController.setText({});
            form->error.add(std::nullopt);
        }
        loginCore().signUpEmailBloc()->nameController.setText({});
    }

    // A new account on the devserver.
    QString newAccount(const QString& name = QStringLiteral("Test User")) {
        const QString email = QStringLiteral("anna%1@senvo.test").arg(++accountCount);
        server().signUp(email, knownPassword, name);
        server().clearRequests();
        return email;
    }

    void saveScreenshot(const QString& name) {
        client->layOut();
        QTest::qWait(150);
        client->saveScreenshot(QStringLiteral("login-%1.png").arg(name));
    }
    // The page as it stands in both themes, as login-<name>-light.png and -dark.png.
    void screenshotsInBothThemes(const QString& name) {
        client->setTheme(AppThemeMode::light);
        saveScreenshot(name + QStringLiteral("-light"));
        client->setTheme(AppThemeMode::dark);
        saveScreenshot(name + QStringLiteral("-dark"));
        client->setTheme(AppThemeMode::light);
    }

    // The submit button lies below the fold of the feedback page.
    void scrollToEnd(bool end = true) {
        QQuickItem* scroller = shown("feedbackScroller");
        QVERIFY(scroller);
        const qreal bottom = scroller->property("contentHeight").toReal() - scroller->height();
        scroller->setProperty("contentY", end ? std::max(0.0, bottom) : 0.0);
        client->layOut();
    }

    void verifyNoPasswordLogged() {
        const QString history = larko::LogHistory::shared().lines().join('\n');
        QVERIFY(!history.contains(knownPassword));
        QVERIFY(!history.contains(wrongPassword));
    }

    // Signs in through the page as a user does: the e-mail field has the focus, Tab leads to
    // the password, Enter signs in (pressed `enters` times in a row).
    void typeSignIn(const QString& email, const QString& password, int enters = 1) {
        goToLoginPage(LoginState::signInEmail, QStringLiteral("signInEmailPage"));
        QTRY_VERIFY(fieldInput("signInEmailField") &&
                    fieldInput("signInEmailField")->hasActiveFocus());
        type(email);
        key(XK_Tab);
        QTRY_VERIFY(fieldInput("signInPasswordField")->hasActiveFocus());
        type(password);
        // Back to back, as an impatient finger does: the client reads them in one go.
        for (int i = 0; i < enters; ++i)
            key(XK_Return);
        pointer.settle();
    }

private slots:
    void initTestCase() {
        QVERIFY(x11.get());
        QVERIFY(input.get());
        larko::LogHistory::shared().clear();
    }
    void cleanupTestCase() {
        verifyNoPasswordLogged();
        client.reset();
    }
    void init() { larko::ToastCenter::shared().dismissAll(); }

    // The first start offers only the acceptance; once accepted the three ways in show, and
    // from the next start on at once.
    void firstStartAsksToAcceptTheTerms() {
        startClient();
        QTRY_VERIFY(shown("loginOverviewPage"));
        QCOMPARE(appCore().appSettingsBloc->appSettings.value()->acceptedAppTerms, false);
        QVERIFY(shown("acceptTermsButton"));
        QVERIFY(shown("acceptTermsText"));
        for (const char* name : {"ssoSignInButton", "emailSignInButton", "signUpButton"})
            QVERIFY2(!shown(name), name);
        const QString text = shown("informationText")->property("text").toString();
        QVERIFY(text.startsWith("Senvo ist eine auf künstlicher Intelligenz basierende "));
        QVERIFY(
            text.contains("unterstützen soll.\n\nDas zugrundeliegende KI-Modell wird im eigenen "
                          "Rechenzentrum des Morvenklinikums betrieben.\n" +
                          QString(30, ' ') + "\nUm die Spracherkennung weiter zu verbessern"));
        QVERIFY(text.endsWith("Modelloptimierung einzureichen. \nDie Einreichung zur Korrektur ist "
                              "vollständig freiwillig und standardmäßig deaktiviert."));
        screenshotsInBothThemes("welcome-terms");

        click(shown("acceptTermsButton"));
        QTRY_VERIFY(shown("emailSignInButton"));
        QVERIFY(shown("ssoSignInButton"));
        QVERIFY(shown("signUpButton"));
        QVERIFY(!shown("acceptTermsButton"));
        QCOMPARE(appCore().appSettingsBloc->appSettings.value()->acceptedAppTerms, true);
        screenshotsInBothThemes("welcome");

        startClient();
        QTRY_VERIFY(shown("loginOverviewPage"));
        QVERIFY(shown("emailSignInButton"));
        QVERIFY(!shown("acceptTermsButton"));
    }

    void welcomeButtonsLeadToTheForms() {
        QTRY_VERIFY(shown("loginOverviewPage"));
        click(shown("emailSignInButton"));
        QTRY_VERIFY(shown("signInEmailPage"));
        QTRY_VERIFY(fieldInput("signInEmailField")->hasActiveFocus());
        goToLoginPage(LoginState::overview, "loginOverviewPage");
        click(shown("signUpButton"));
        QTRY_VERIFY(shown("signUpEmailPage"));
        QTRY_VERIFY(fieldInput("signUpNameField")->hasActiveFocus());
        // The frame's back action returns to the welcome page.
        click(shown("pageHeaderBack"));
        QTRY_VERIFY(shown("loginOverviewPage"));
    }

    // Every field and button of the forms has a name for assistive technology, and the
    // password fields say they are one and show the dots, never the password.
    void formsAreNamedForAssistiveTechnology_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("names"); // in Tab order
        QTest::newRow("sign-in") << int(LoginState::signInEmail) << "signInEmailPage"
                                 << QStringList{"Email", "Passwort", "Passwort anzeigen",
                                                "Anmelden", "Password vergessen?"};
        QTest::newRow("registration") << int(LoginState::signUpEmail) << "signUpEmailPage"
                                      << QStringList{"Dein Name",
                                                     "Email",
                                                     "Passwort",
                                                     "Passwort anzeigen",
                                                     "Nutzungsbedingungen",
                                                     "Datenschutzerklärung",
                                                     "Registrieren"};
    }
    void formsAreNamedForAssistiveTechnology() {
        QFETCH(int, state);
        QFETCH(QString, page);
        QFETCH(QStringList, names);
        clearForms();
        goToLoginPage(LoginState(state), page);
        QTRY_VERIFY(window().activeFocusItem() &&
                    window().activeFocusItem()->objectName() == "styledTextfieldInput");
        QStringList visited;
        for (int i = 0; i < names.size(); ++i) {
            QQuickItem* focused = window().activeFocusItem();
            QVERIFY(focused);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
            QVERIFY(accessible);
            const bool password = accessible->state().passwordEdit;
            visited << accessible->text(QAccessible::Name);
            if (visited.last().isEmpty())
                qWarning() << "unnamed:" << focused << focused->parentItem();
            QCOMPARE(password, visited.last() == "Passwort");
            if (password) {
                key(XK_a);
                pointer.settle();
                QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("•"));
                QVERIFY(accessible->textInterface());
                QCOMPARE(accessible->textInterface()->text(0, 1), QStringLiteral("•"));
                key(XK_BackSpace);
                pointer.settle();
            }
            key(XK_Tab);
            pointer.settle();
        }
        QCOMPARE(visited, names);
    }

    // Enter on an empty form, then the backend's rejections: each shows its alert under the
    // form, and nothing is stored.
    void signInErrorsShowTheirAlert_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("alert"); // a prefix of the alert's text
        QTest::addColumn<int>("requests");
        QTest::newRow("empty password")
            << "" << Fault{} << "-Mail und Passwort dürfen nicht leer sein." << 0;
        QTest::newRow("wrong password") << wrongPassword << Fault{} << invalidCredentials << 1;
        QTest::newRow("backend unreachable")
            << knownPassword
            // Every time: the network stack sends a request again once after a dropped
            // connection.
            << Fault{.path = "/auth/v1/sign_in_email", .drop = true, .times = -1}
            << "Unbekannter Fehler: " << 1;
    }
    void signInErrorsShowTheirAlert() {
        QFETCH(QString, password);
        QFETCH(Fault, fault);
        QFETCH(QString, alert);
        QFETCH(int, requests);
        const QString email = newAccount();
        clearForms();
        if (!fault.path.isEmpty())
            server().script(fault);
        typeSignIn(email, password);
        QTRY_VERIFY(!alertText().isEmpty());
        QVERIFY2(alertText().startsWith(alert), qPrintable(alertText()));
        QCOMPARE(shown("loginErrorAlert")->property("title").toString(),
                 "Ein Fehler ist aufgetreten");
        // At least: the network stack sends a request again once after a dropped connection.
        QVERIFY(server().requestsTo("/auth/v1/sign_in_email").size() >= requests);
        QCOMPARE(loader().choice(), AppLoader::Choice::Login);
        QCOMPARE(storedSessionText(), std::nullopt);
        server().clearFaults();
        if (QByteArray(QTest::currentDataTag()) == "wrong password")
            screenshotsInBothThemes("sign-in-error");
    }

    // While a sign-in runs the button shows its progress and neither Enter nor a click sends
    // a second request.
    void secondSubmitWhileSigningInSendsNothing() {
        const QString email = newAccount();
        clearForms();
        server().script(Fault{.path = "/auth/v1/sign_in_email",
                              .status = 401,
                              .body = R"({"error":"INVALID_EMAIL_OR_PASSWORD","message":"no"})",
                              .delayMs = 1500});
        typeSignIn(email, wrongPassword);
        key(XK_Return);
        QTRY_VERIFY(loginCore().signInEmailBloc()->isLoading.value());
        QTRY_VERIFY(shown("busyIndicator"));
        QCOMPARE(shown("signInButton")->property("enabled").toBool(), false);
        click(shown("signInButton"));
        key(XK_Return);
        QTRY_COMPARE(alertText(), invalidCredentials);
        QCOMPARE(server().requestsTo("/auth/v1/sign_in_email").size(), 1);
        QVERIFY(!shown("busyIndicator"));
        server().clearFaults();
    }

    // A pasted 100,000 characters and control characters do not hang the window; what the field
    // took is sent, and the backend rejects the address with its alert.
    void hugePasteIsSentAsTyped() {
        clearForms();
        server().clearRequests();
        goToLoginPage(LoginState::signInEmail, "signInEmailPage");
        QTRY_VERIFY(fieldInput("signInEmailField")->hasActiveFocus());
        const QString huge =
            QString(100000, QLatin1Char('x')) + QStringLiteral("\t\x01@senvo.test");
        QGuiApplication::clipboard()->setText(huge);
        QElapsedTimer pasting;
        pasting.start();
        input.key(XK_Control_L, true);
        input.tap(XK_v);
        input.key(XK_Control_L, false);
        // Sent as the field took it: a one-line field holds at most 32,767 characters.
        QTRY_VERIFY(loginCore().signInEmailBloc()->emailController.text().size() >= 32767);
        const QString pasted = loginCore().signInEmailBloc()->emailController.text();
        key(XK_Tab);
        type(wrongPassword);
        key(XK_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!alertText().isEmpty(), 15000);
        QVERIFY2(pasting.elapsed() < 15000, "the window hung");
        // Once, or twice when the network stack sent it again after the backend dropped it.
        const auto sent = server().requestsTo("/auth/v1/sign_in_email");
        QVERIFY(!sent.isEmpty());
        const auto body = nlohmann::json::parse(sent.last().body.toStdString());
        QCOMPARE(QString::fromStdString(body.at("email").get<std::string>()), pasted);
        QVERIFY(alertText() == invalidCredentials || alertText().startsWith("Unbekannter Fehler"));
    }

    // The forgot-password modal starts with the form's address, sends it, and ends with
    // "Fertig"; a failed request shows the failure in the modal instead of endless progress.
    void forgotPassword_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("fails");
        QTest::newRow("sent") << Fault{} << false;
        QTest::newRow("rejected") << Fault{.path = "/auth/v1/request_password_reset",
                                           .status = 500,
                                           .body = R"({"error":"MAIL_DOWN","message":"x"})"}
                                  << true;
    }
    void forgotPassword() {
        QFETCH(Fault, fault);
        QFETCH(bool, fails);
        clearForms();
        server().clearRequests();
        if (!fault.path.isEmpty())
            server().script(fault);
        loginCore().signInEmailBloc()->emailController.setText("vergessen@senvo.test");
        goToLoginPage(LoginState::signInEmail, "signInEmailPage");
        click(shown("forgotPasswordChip"));
        QTRY_VERIFY(shown("forgotPasswordEmailField"));
        QTRY_VERIFY(fieldInput("forgotPasswordEmailField") &&
                    fieldInput("forgotPasswordEmailField")->hasActiveFocus());
        QCOMPARE(fieldInput("forgotPasswordEmailField")->property("text").toString(),
                 "vergessen@senvo.test");
        type("x");
        QTest::qWait(500); // the sheet has slid in
        click(shown("forgotPasswordSendButton"));
        QTRY_VERIFY(shown("forgotPasswordDoneButton"));
        QCOMPARE(bool(shown("forgotPasswordFailure")), fails);
        if (fails)
            QVERIFY(shown("forgotPasswordFailure")
                        ->property("subtitle")
                        .toString()
                        .startsWith("Password reset email failed: "));
        const auto sent = server().requestsTo("/auth/v1/request_password_reset");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(
                     nlohmann::json::parse(sent.front().body.toStdString()).at("email")),
                 "vergessen@senvo.test" + QStringLiteral("x"));
        click(shown("forgotPasswordDoneButton"));
        QTRY_VERIFY(!shown("forgotPasswordDoneButton"));
        server().clearFaults();
    }

    // Registration: a too-short password and an address already taken show their alerts; a
    // new address signs in. Enter does not register.
    void registration() {
        const QString taken = newAccount();
        clearForms();
        goToLoginPage(LoginState::signUpEmail, "signUpEmailPage");
        QTRY_VERIFY(fieldInput("signUpNameField")->hasActiveFocus());
        type("Berta");
        key(XK_Tab);
        type("berta@senvo.test");
        key(XK_Tab);
        type("kurz");
        key(XK_Return);
        QTest::qWait(300);
        QCOMPARE(server().requestsTo("/auth/v1/sign_up_email").size(), 0);
        click(shown("signUpSubmitButton"));
        QTRY_COMPARE(alertText(),
                     "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein.");
        screenshotsInBothThemes("registration");

        loginCore().signUpEmailBloc()->emailController.setText(taken);
        loginCore().signUpEmailBloc()->passwordController.setText(knownPassword);
        click(shown("signUpSubmitButton"));
        QTRY_VERIFY(!alertText().startsWith("Dein Passwort"));
        QTRY_VERIFY(!alertText().isEmpty());
        QCOMPARE(loader().choice(), AppLoader::Choice::Login);

        loginCore().signUpEmailBloc()->emailController.setText("berta@senvo.test");
        click(shown("signUpSubmitButton"));
        client->waitForHomePage();
        QVERIFY(storedSessionText().has_value());
        // Back to a signed-out client for the next test.
        runTask(appCore().backendBloc->authClient().signOut());
        QTRY_COMPARE(loader().choice(), AppLoader::Choice::Login);
    }

    // Typed in, signed in with a double Enter: one request in the devserver's log, the signed-in
    // app replaces the login app in the signed-in size, and the keyring holds the session in its
    // stored form. The answer is the devserver's own for this account, with markup in its
    // session id (the account page must show it as text).
    void signInByTyping() {
        const QString email = newAccount(QStringLiteral("<b>Anna</b> & Co"));
        const auto issued = server().call(
            "POST", QStringLiteral("/auth/v1/sign_in_email"),
            QByteArray::fromStdString(nlohmann::json{{"email", email.toStdString()},
                                                     {"password", knownPassword.toStdString()}}
                                          .dump()),
            {{"Content-Type", "application/json"}});
        QCOMPARE(issued.status, 200);
        auto answer = nlohmann::ordered_json::parse(issued.body.toStdString());
        answer["session_id"] = markupSessionId.toStdString();
        server().clearRequests();
        server().script(Fault{.path = QStringLiteral("/auth/v1/sign_in_email"),
                              .status = 200,
                              .body = QByteArray::fromStdString(answer.dump())});
        clearForms();
        typeSignIn(email, knownPassword, 2);
        client->waitForHomePage();
        QVERIFY(!shown("loginApp"));
        QTRY_COMPARE(x11.size(window().winId()),
                     testing::deviceSize(window(), NavigationBloc::pageSize.width(),
                                         NavigationBloc::pageSize.height()));
        const auto stored = storedSessionText();
        QVERIFY(stored);
        QVERIFY2(QRegularExpression(R"(^\{"id":"[^"]+","token":"[^"]+","expires_at":")"
                                    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z"\}$)")
                     .match(*stored)
                     .hasMatch(),
                 qPrintable(*stored));
        QCOMPARE(server().requestsTo("/auth/v1/sign_in_email").size(), 1);
        QCOMPARE(AuthSession::decode(*stored).id, markupSessionId);
        server().clearFaults();
    }

    // The account page shows the devserver's user and the stored session, as plain text.
    void accountPageShowsUserAndSession() {
        QVERIFY(loader().authenticatedCore());
        QTRY_VERIFY(loader().authenticatedCore()->userBloc->user.value().has_value());
        loader().authenticatedCore()->navigation()->changePage(NavigationPage::Account);
        QTRY_VERIFY(shown("accountPage"));
        QTRY_COMPARE(trailingText("accountNameTile"), "<b>Anna</b> & Co");
        QCOMPARE(trailingText("accountEmailTile"),
                 QStringLiteral("anna%1@senvo.test").arg(accountCount));
        const AuthSession session = AuthSession::decode(*storedSessionText());
        QCOMPARE(session.id, markupSessionId);
        QCOMPARE(trailingText("accountSessionIdTile"), session.id);
        QString expiry = formatIsoDateTime(session.expiresAt, session.expiresAtExtraMicroseconds);
        QCOMPARE(trailingText("accountSessionExpiryTile"), expiry.replace('T', ' '));
        // Markup in the name and the session id stays text.
        QVERIFY(showsAsPlainText("accountNameTile", "<b>Anna</b> & Co"));
        QVERIFY(showsAsPlainText("accountSessionIdTile", markupSessionId));
        screenshotsInBothThemes("account");

        click(shown("accountRefreshButton"));
        QTRY_VERIFY(toastTitles().contains("Account data refreshed"));
        QVERIFY(server().requestsTo("/auth/v1/user").size() >= 2);
    }

    // A crash report of this signed-in client carries no password, not even where the failure's
    // text quotes the typed password: the client's reporter, pointed at a loopback endpoint,
    // reports an error that reached the uncaught-error handler.
    void crashReportCarriesNoPassword() {
        testing::ReportEndpoint endpoint;
        QTemporaryDir markers;
        CrashReportingOptions options;
        options.dsn = endpoint.dsn();
        options.releaseInfo = {QStringLiteral("senvo@0.0.0+0"), QStringLiteral("0"),
                               QStringLiteral("test")};
        options.markerFolder = markers.path();
        RunningClient& running = client->client();
        running.crashReporter = std::make_unique<CrashReporter>(*running.network, options);
        startCrashReporting(*running.crashReporter);

        larko::runDetached(failSoon(QStringLiteral("Sign-in form (%1, %2) left in a bad state")
                                        .arg(QStringLiteral("anna%1@senvo.test").arg(accountCount),
                                             knownPassword)),
                           QStringLiteral("sign-in"));
        QTRY_COMPARE(endpoint.received.size(), 1u);
        const QByteArray report = endpoint.received.front().body;
        QVERIFY2(report.contains("Sign-in form ("), report.constData()); // the report made here
        QVERIFY(!report.contains(knownPassword.toUtf8()));
        // Off again, as a build without a crash-report address runs.
        running.crashReporter.reset();
        verifyNoPasswordLogged();
    }

    // The feedback the devserver received: the category's value name, the rating and the text
    // untrimmed; the page goes back after the toast.
    void feedbackIsSentAsEntered() {
        NavigationBloc& navigation = *loader().authenticatedCore()->navigation();
        navigation.changePage(NavigationPage::Home);
        navigation.changePage(NavigationPage::Feedback);
        QTRY_VERIFY(shown("feedbackPage"));
        QQuickItem* submit = shown("feedbackSubmitButton");
        QCOMPARE(submit->property("enabled").toBool(), false);
        const auto chips = client->allShown("feedbackCategoryChip");
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[1]->property("selected").toBool(), true); // "Allgemeines Feedback"
        auto ratingsOn = [this] {
            QList<bool> on;
            for (auto* button : client->allShown("ratingButton"))
                on << button->property("lit").toBool();
            return on;
        };
        QCOMPARE(ratingsOn(), QList<bool>({true, true, true, true, true}));
        QCOMPARE(client->allShown("ratingButton")[2]->property("tooltip").toString(), "3 Sterne");
        QCOMPARE(client->allShown("ratingButton")[0]->property("tooltip").toString(), "1 Stern");

        scrollToEnd();
        click(fieldInput("feedbackTextField"));
        QTRY_VERIFY(fieldInput("feedbackTextField")->hasActiveFocus());
        type("   ");
        QCOMPARE(submit->property("enabled").toBool(), false); // blank
        type("Sehr gut  ");
        QTRY_COMPARE(submit->property("enabled").toBool(), true);
        scrollToEnd(false);
        click(chips[2]);
        QTRY_COMPARE(chips[2]->property("selected").toBool(), true);
        click(client->allShown("ratingButton")[2]);
        QTRY_COMPARE(ratingsOn(), QList<bool>({true, true, true, false, false}));
        screenshotsInBothThemes("feedback");

        server().clearRequests();
        server().script(Fault{.path = "/main/v1/submit_feedback", .delayMs = 800});
        scrollToEnd();
        click(submit);
        QTRY_COMPARE(submit->property("label").toString(), "Wird gesendet...");
        QCOMPARE(submit->property("enabled").toBool(), false);
        QTRY_VERIFY(toastTitles().contains("Feedback erfolgreich gesendet. Danke!"));
        QTRY_VERIFY(!shown("feedbackPage"));
        QCOMPARE(navigation.page(), NavigationPage::Home);
        const auto sent = server().requestsTo("/main/v1/submit_feedback");
        QCOMPARE(sent.size(), 1);
        const auto body = nlohmann::json::parse(sent.front().body.toStdString());
        QCOMPARE(body.at("category").get<std::string>(), "featureRequest");
        QCOMPARE(body.at("rating").get<int>(), 3);
        QCOMPARE(body.at("feedback").get<std::string>(), "   Sehr gut  ");
    }

    // Any answer counts as sent; only a request that did not complete shows the error.
    void feedbackOutcomes_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("toast");
        QTest::newRow("500") << Fault{.path = "/main/v1/submit_feedback",
                                      .status = 500,
                                      .body = QByteArray("oops")}
                             << "Feedback erfolgreich gesendet. Danke!";
        QTest::newRow("unreachable")
            << Fault{.path = "/main/v1/submit_feedback", .drop = true, .times = -1}
            << "Fehler beim Senden des Feedbacks.";
    }
    void feedbackOutcomes() {
        QFETCH(Fault, fault);
        QFETCH(QString, toast);
        NavigationBloc& navigation = *loader().authenticatedCore()->navigation();
        navigation.changePage(NavigationPage::Feedback);
        QTRY_VERIFY(shown("feedbackPage"));
        // A fresh form on every visit.
        QCOMPARE(client->allShown("feedbackCategoryChip")[1]->property("selected").toBool(), true);
        scrollToEnd();
        click(fieldInput("feedbackTextField"));
        type("Hallo");
        server().script(fault);
        scrollToEnd();
        click(shown("feedbackSubmitButton"));
        QTRY_VERIFY(toastTitles().contains(toast));
        QTRY_VERIFY(!shown("feedbackPage"));
        server().clearFaults();
    }

    // Signing out with dictations not sent yet asks first. They stay in the account's outbox
    // and are sent once the same account has signed in again.
    void signOutWithUnsentDictationsAsksFirst() {
        OutboxBloc& outbox = *loader().authenticatedCore()->outbox();
        QTRY_VERIFY(outbox.isOpen());
        server().script(Fault{.path = "/main/v1/transcribe",
                              .status = 503,
                              .reason = "Service Unavailable",
                              .times = -1});
        QTemporaryDir recordings;
        for (int i = 0; i < 2; ++i) {
            const RecordingId id = RecordingId::generate();
            const QString path = recordings.filePath(id.value + QStringLiteral(".flac"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(testing::makeFlac(1.0));
            file.close();
            QVERIFY(runTask(outbox.keep(id, path, QDateTime::currentDateTimeUtc())));
            runTask(outbox.ownFlowFailed(
                id, std::make_exception_ptr(TranscriptStatusError(503, "Service Unavailable"))));
        }
        QCOMPARE(outbox.pendingCount(), 2);
        const auto sentBefore = server().requestsTo("/main/v1/transcribe").size();
        loader().authenticatedCore()->navigation()->changePage(NavigationPage::Account);
        QTRY_VERIFY(shown("signOutButton"));

        const auto askedFor = [this] {
            click(shown("signOutButton"));
            QTRY_VERIFY(shown("confirmModalButton"));
            const QString question = QStringLiteral(
                "2 Diktate sind noch nicht übertragen. Sie bleiben auf diesem Gerät gespeichert "
                "und werden nach deiner nächsten Anmeldung gesendet.");
            QList<QQuickItem*> items{window().contentItem()};
            bool found = false;
            while (!items.isEmpty() && !found) {
                QQuickItem* item = items.takeFirst();
                found = item->isVisible() && item->property("text").toString() == question;
                items += item->childItems();
            }
            QVERIFY2(found, "the question counts the dictations");
        };
        askedFor();
        click(shown("cancelModalButton"));
        QTRY_VERIFY(!shown("confirmModalButton"));
        QCOMPARE(loader().choice(), AppLoader::Choice::Authenticated);

        askedFor();
        click(shown("confirmModalButton"));
        QTRY_COMPARE(loader().choice(), AppLoader::Choice::Login);
        // Both stay on this device (earlier tests' accounts have folders of their own there).
        const QString base = outboxBaseFolder(appCore().applicationSupportPath);
        QStringList kept;
        for (const QString& account : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            kept += QDir(base + QLatin1Char('/') + account)
                        .entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(kept.size(), 2);

        // The same account signs in again: both are sent and stored.
        server().clearFaults();
        clearForms();
        typeSignIn(QStringLiteral("anna%1@senvo.test").arg(accountCount), knownPassword);
        client->waitForHomePage();
        QTRY_COMPARE_WITH_TIMEOUT(server().requestsTo("/main/v1/transcribe").size(), sentBefore + 2,
                                  10000);
        QTRY_COMPARE(loader().authenticatedCore()->outbox()->pendingCount(), 0);
    }

    // "Abmelden" returns to the login app and removes the session from the keyring; the next
    // start is signed out.
    void signOutForgetsTheSession() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError")));
        NavigationBloc& navigation = *loader().authenticatedCore()->navigation();
        navigation.changePage(NavigationPage::Account);
        QTRY_VERIFY(shown("signOutButton"));
        QVERIFY(storedSessionText().has_value());
        click(shown("signOutButton"));
        QTRY_COMPARE(loader().choice(), AppLoader::Choice::Login);
        QTRY_VERIFY(shown("loginOverviewPage"));
        QTRY_COMPARE(storedSessionText(), std::nullopt);

        startClient();
        QTRY_VERIFY(shown("loginOverviewPage"));
        QCOMPARE(loader().choice(), AppLoader::Choice::Login);
        verifyNoPasswordLogged();
    }

    // Single sign-on end to end through the test browser; a rejected request shows its toast
    // and the welcome page stays.
    void singleSignOn() {
        server().script(
            Fault{.path = "/auth/v1/sign_in_sso", .status = 500, .body = QByteArray("SSO down")});
        click(shown("ssoSignInButton"));
        QTRY_VERIFY(toastTitles().contains("SSO sign-in failed: SSO down"));
        QVERIFY(shown("loginOverviewPage"));
        QCOMPARE(loader().choice(), AppLoader::Choice::Login);

        click(shown("ssoSignInButton"));
        client->waitForHomePage();
        QVERIFY(storedSessionText().has_value());
    }
};

int main(int argc, char** argv) {
    prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();
    LoginScreensTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_login_screens.moc"
