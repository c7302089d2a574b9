/*
 * Turns each session change into one of three apps and owns the root object behind it. onAuthState
 * shows the loading and login apps at once, whereas a signed-in root is built asynchronously and
 * reaches show only if its generation is still the latest. Replaced or outdated roots are handed
 * to Qt's event loop for deletion.
 */
#include "app_loader.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QPointer>

namespace senvo {

namespace {

// A dropped root goes once the views that still point into it are gone.
template <typename Core> void dropLater(std::unique_ptr<Core> core) {
    if (core)
        core.release()->deleteLater();
}

} // namespace

AppLoader::AppLoader(const SessionHolder& sessionHolder, Builders builders,
                     DesktopWindowUtils& window, QObject* parent)
    : QObject(parent)
    , builders_(std::move(builders))
    , window_(window) {
    subscription_ = sessionHolder.listen([this](const AuthState& state) { onAuthState(state); });
}

AppLoader::~AppLoader() {
    // The listener captures this, so it is cancelled before the roots are given away.
    subscription_.cancel();
    dropLater(std::move(loginCore_));
    dropLater(std::move(authenticatedCore_));
}

void AppLoader::setShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    emit shownChanged();
    // Covers a login choice made before the view appeared; show covers the opposite order.
    if (shown_ && choice_ == Choice::Login)
        window_.resize(loginWindowWidth, loginWindowHeight);
}

void AppLoader::onAuthState(const AuthState& state) {
    // Signing out counts as well: if a sign-in starts build 1 and a sign-out raises the counter to
    // 2, build 1 finds a mismatch when it completes and is dropped.
    const quint64 generation = ++generation_;
    if (!state) {
        show(Choice::Loading, nullptr, nullptr);
    } else if (!state->value) {
        show(Choice::Login, builders_.loginCore(), nullptr);
    } else {
        larko::runDetached(buildSignedIn(generation), QStringLiteral("buildAuthenticatedCore"));
    }
}

QCoro::Task<> AppLoader::buildSignedIn(quint64 generation) {
    // The loader may be destroyed while the build is awaited, so self must be tested before
    // generation_ or any other member is touched.
    QPointer<AppLoader> self(this);
    // A failed build leaves the app shown before and reaches the uncaught-error handler.
    auto core = co_await builders_.authenticatedCore();
    if (!self || generation != generation_) {
        dropLater(std::move(core));
        co_return;
    }
    show(Choice::Authenticated, nullptr, std::move(core));
}

void AppLoader::show(Choice choice, std::unique_ptr<LoginCore> login,
                     std::unique_ptr<AuthenticatedCore> authenticated) {
    // The old roots stay alive in locals until choiceChanged has been emitted, so views can switch
    // to the new pointers first.
    auto oldLogin = std::exchange(loginCore_, std::move(login));
    auto oldAuthenticated = std::exchange(authenticatedCore_, std::move(authenticated));
    choice_ = choice;
    // Indexed by the value of Choice, so the names must keep the order of that enum.
    static constexpr const char* names[] = {"loading", "login", "signed-in"};
    larko::logLine(
        QStringLiteral("Showing the %1 app").arg(QLatin1String(names[static_cast<int>(choice)])));
    emit choiceChanged();
    dropLater(std::move(oldLogin));
    dropLater(std::move(oldAuthenticated));
    if (shown_ && choice_ == Choice::Login)
        window_.resize(loginWindowWidth, loginWindowHeight);
}

} // namespace senvo
