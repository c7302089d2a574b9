#pragma once

#include "app_loader.h"
#include "startup.h"

#include "senvo_db/src/db/app_settings/app_settings.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

namespace senvo {
class AppSettingsBloc;
class AuthenticatedCore;
class DesktopWindowUtils;
class PlatformNativeTools;
} // namespace senvo

namespace senvo::testing {

class DevServerFixture;
class SsoBrowser;

// The shown (visible) items of that object name below `root`, in tree order.
QList<QQuickItem*> shownItems(QQuickItem* root, const QString& name);

// The client as main runs it, in its own window on the test's X server, signed in by single
// sign-on against a devserver of its own. Needs run-with.sh --display --keyring. Every step that
// fails throws with the reason.
class SignedInClient {
public:
    SignedInClient();
    ~SignedInClient();
    SignedInClient(const SignedInClient&) = delete;
    SignedInClient& operator=(const SignedInClient&) = delete;

    // Loads the window and runs the start-up up to the login app; `beforeSignIn` (settings of
    // the signed-out client) runs next; then signs in and waits for the home page.
    void start(const AppSettingsChanges& beforeSignIn = {});
    // Only the first part of start: the window and the start-up up to the login app.
    void startSignedOut();
    // Waits for the signed-in app and its home page (after a sign-in by any way).
    void waitForHomePage();
    // Ends the client as quitting does (the session stays stored) and starts it again against
    // the same devserver, up to the home page of the stored session.
    void restart();

    QQuickWindow& window() const { return *window_; }
    QQmlApplicationEngine& engine() const { return *engine_; }
    DevServerFixture& server() const { return *server_; }
    RunningClient& client() { return *client_; }
    AuthenticatedCore& core() const;
    AppSettingsBloc& settings() const;
    void changeSettings(const AppSettingsChanges& changes);

    // The shown (visible) items of that object name, in tree order, popups included.
    QList<QQuickItem*> allShown(const QString& name) const;
    QQuickItem* shown(const QString& name) const { return allShown(name).value(0); }
    // Rows place their children when the window is polished before a frame; a grab polishes
    // and draws at once, so the items' positions are the ones shown.
    void layOut() const;

    // Changes the theme and waits until the window's look follows it.
    void setTheme(AppThemeMode mode);
    // Saves what the window shows as artifacts/<fileName> at the repository's root.
    void saveScreenshot(const QString& fileName) const;

private:
    void loadWindowAndStart();
    void close();

    std::unique_ptr<DevServerFixture> server_;
    std::unique_ptr<SsoBrowser> browser_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<PlatformNativeTools> native_;
    std::unique_ptr<DesktopWindowUtils> windowUtils_;
    std::optional<RunningClient> client_;
};

} // namespace senvo::testing
