#pragma once

#include "core/authenticated_core.h"
#include "core/login_core.h"

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/utils/selected_value.h"
#include "senvo_server/src/auth/auth_session.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace senvo {

class DesktopWindowUtils;

// Nothing: not known yet. A SelectedValue without session: signed out. With one: signed in.
using AuthState = std::optional<larko::SelectedValue<std::optional<AuthSession>>>;
using SessionHolder = larko::DataSubject<AuthState>;

// Follows the session holder and decides which app the window shows: the loading app while
// nothing is known (and while a signed-in root is being built), the login app with a fresh
// LoginCore when signed out, the signed-in app once its AuthenticatedCore is built. When the
// session changes again during a build, the build is discarded on completion and the latest
// session decides.
class AppLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the client's start-up")
    Q_PROPERTY(Choice choice READ choice NOTIFY choiceChanged)
    Q_PROPERTY(senvo::LoginCore* loginCore READ loginCore NOTIFY choiceChanged)
    Q_PROPERTY(
        senvo::AuthenticatedCore* authenticatedCore READ authenticatedCore NOTIFY choiceChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    // Capitalised so that QML can name them.
    enum class Choice { Loading, Login, Authenticated };
    Q_ENUM(Choice)

    static constexpr double loginWindowWidth = 450;
    static constexpr double loginWindowHeight = 600;

    struct Builders {
        std::function<std::unique_ptr<LoginCore>()> loginCore;
        std::function<QCoro::Task<std::unique_ptr<AuthenticatedCore>>()> authenticatedCore;
    };

    AppLoader(const SessionHolder& sessionHolder, Builders builders, DesktopWindowUtils& window,
              QObject* parent = nullptr);
    ~AppLoader() override;

    Choice choice() const { return choice_; }
    LoginCore* loginCore() const { return loginCore_.get(); }
    AuthenticatedCore* authenticatedCore() const { return authenticatedCore_.get(); }

    // Set by the view when the loader is on screen; a choice made before is applied then.
    bool shown() const { return shown_; }
    void setShown(bool shown);

signals:
    void choiceChanged();
    void shownChanged();

private:
    void onAuthState(const AuthState& state);
    [[nodiscard]] QCoro::Task<> buildSignedIn(quint64 generation);
    void show(Choice choice, std::unique_ptr<LoginCore> login,
              std::unique_ptr<AuthenticatedCore> authenticated);

    Builders builders_;
    DesktopWindowUtils& window_;
    Choice choice_ = Choice::Loading;
    std::unique_ptr<LoginCore> loginCore_;
    std::unique_ptr<AuthenticatedCore> authenticatedCore_;
    bool shown_ = false;
    // Counts session changes; a build only lands if no change came after it started.
    quint64 generation_ = 0;
    larko::Subscription subscription_;
};

} // namespace senvo
