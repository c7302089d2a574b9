/*
 * Drives the real client inside a test process: it starts a devserver, points the client at it,
 * loads the window and waits for each stage to appear. Starting goes from window to native tools
 * to running client, and close takes them down in an order that respects what each one uses. The
 * server and browser outlive a restart, so the stored session still finds the same backend.
 * Accessors that reach into the running client need a successful start first.
 */
#include "signed_in_client.h"

#include "core/app_core.h"
#include "core/authenticated_core.h"
#include "core/login_core.h"
#include "login/login_bloc.h"
#include "qml_plugins.h"

#include "support/devserver_fixture.h"
#include "support/screens.h"
#include "support/sso_browser.h"
#include "support/wait_for.h"

#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_native_tools/native/platform_native_tools.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace senvo::testing {

namespace {

// qWaitFor keeps processing events between checks, so the client goes on working while the test
// waits. A timeout becomes an exception that names what was missing.
void waitUntil(const std::function<bool()>& condition, int timeoutMs, const char* what) {
    if (!QTest::qWaitFor(condition, timeoutMs))
        throw std::runtime_error(std::string("timed out waiting for ") + what);
}

// A hidden item ends the search for its whole subtree. A match is added before its children are
// visited, which gives tree order.
void collectShown(QQuickItem* root, const QString& name, QList<QQuickItem*>& found) {
    if (!root || !root->isVisible())
        return;
    if (root->objectName() == name)
        found << root;
    for (auto* child : root->childItems())
        collectShown(child, name, found);
}

} // namespace

QList<QQuickItem*> shownItems(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    collectShown(root, name, found);
    return found;
}

SignedInClient::SignedInClient()
    : server_(std::make_unique<DevServerFixture>()) {
    // The variable applies to the whole process and must be set before the client starts; the
    // server already runs, so its port is known.
    qputenv("SENVO_BACKEND_URL", server_->baseUrl().toString().toUtf8());
    browser_ = std::make_unique<SsoBrowser>();
}

// The server is a member and is destroyed after this body, so it still answers while the client
// shuts down.
SignedInClient::~SignedInClient() {
    browser_.reset();
    close();
}

void SignedInClient::close() {
    // The views go before the roots they point into, and the roots, also those dropped with
    // deleteLater, before the native tools they use.
    if (engine_) {
        engine_->clearComponentCache();
        for (auto* root : engine_->rootObjects())
            delete root;
    }
    client_.reset();
    // Carries out pending deleteLater calls now instead of in a later event loop turn, when the
    // engine and the native tools would be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine_.reset();
    windowUtils_.reset();
    native_.reset();
}

void SignedInClient::start(const AppSettingsChanges& beforeSignIn) {
    startSignedOut();
    changeSettings(beforeSignIn);
    runTask(client_->loader->loginCore()->loginBloc()->signInWithSSO());
    waitForHomePage();
}

void SignedInClient::waitForHomePage() {
    // Choosing the signed-in app and showing its page are awaited separately, so a timeout tells
    // which of the two failed.
    waitUntil([this] { return client_->loader->choice() == AppLoader::Choice::Authenticated; },
              20000, "the signed-in app");
    waitUntil([this] { return shown(QStringLiteral("homePage")) != nullptr; }, 10000,
              "the home page");
}

void SignedInClient::restart() {
    close();
    loadWindowAndStart();
    waitForHomePage();
}

void SignedInClient::startSignedOut() {
    loadWindowAndStart();
    waitUntil([this] { return client_->loader->choice() == AppLoader::Choice::Login; }, 10000,
              "the login app");
}

void SignedInClient::loadWindowAndStart() {
    engine_ = std::make_unique<QQmlApplicationEngine>();
    window_ = loadClientWindow(*engine_);
    if (!window_)
        throw std::runtime_error("the client's window did not load");
    if (!QTest::qWaitForWindowExposed(window_))
        throw std::runtime_error("the client's window was never shown");
    native_ = std::make_unique<PlatformNativeTools>();
    windowUtils_ = PlatformNativeTools::createDesktopWindowUtils(window_);
    // The client receives references to both tool objects, so they are created before it and must
    // outlive it.
    client_.emplace(runTask(startClient(*window_, desktopPlatform(*windowUtils_, *native_))));
}

AuthenticatedCore& SignedInClient::core() const {
    return *client_->loader->authenticatedCore();
}

AppSettingsBloc& SignedInClient::settings() const {
    return *client_->appCore->appSettingsBloc;
}

void SignedInClient::changeSettings(const AppSettingsChanges& changes) {
    runTask(settings().updateAppSettingsBuilder(
        [&](const AppSettings& s) { return s.copyWith(changes); }));
}

QList<QQuickItem*> SignedInClient::allShown(const QString& name) const {
    return shownItems(window_->contentItem(), name);
}

void SignedInClient::layOut() const {
    (void)window_->grabWindow();
}

void SignedInClient::setTheme(AppThemeMode mode) {
    changeSettings({.themeMode = mode});
    const auto wanted =
        mode == AppThemeMode::dark ? larko::Brightness::dark : larko::Brightness::light;
    // Saving the setting does not prove the look has changed yet, so the brightness itself is
    // polled.
    waitUntil([&] { return client_->appCore->look->brightness() == wanted; }, 5000,
              "the window to follow the theme");
}

void SignedInClient::saveScreenshot(const QString& fileName) const {
    if (!testing::saveScreenshot(*window_, QStringLiteral(SENVO_ARTIFACTS_DIR), fileName))
        throw std::runtime_error("cannot save the screenshot " + fileName.toStdString());
    qInfo("Screenshot: %s", qPrintable(fileName));
}

} // namespace senvo::testing
