#pragma once

#include "auth_session.h"

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/utils/selected_value.h"
#include "src/db/credentials_store/credentials_bloc.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace senvo {

// What a session refresh yields. The backend has no refresh operation, so there never is one.
struct AuthResponse {
    std::optional<AuthSession> session;
};

// Holds the current session: restores it at start-up, stores it after a sign-in, clears it at
// sign-out. Its subject decides which app the root view shows.
class SenvoAuthClient {
public:
    // Nothing: a sign-in is being completed. A SelectedValue without session: signed out.
    // A SelectedValue with a session: signed in.
    using SessionState = std::optional<larko::SelectedValue<std::optional<AuthSession>>>;

    static constexpr auto expiredTitle = "Session abgelaufen";
    static constexpr auto expiredSubtitle = "Bitte melden Sie sich erneut an.";

    [[nodiscard]] static QCoro::Task<std::unique_ptr<SenvoAuthClient>>
    initialize(CredentialsBloc& credentials);

    // Also an expired session; none while signing in or signed out.
    std::optional<AuthSession> currentSession() const;

    larko::DataSubject<SessionState>& sessionSubject() { return sessionSubject_; }
    const larko::DataSubject<SessionState>& sessionSubject() const { return sessionSubject_; }

    // Publishes first (the root view starts building the signed-in app), then stores. A failed
    // store is logged, shown and rethrown; the published state stays for the caller to undo.
    [[nodiscard]] QCoro::Task<> signInWithSession(AuthSession session);
    [[nodiscard]] QCoro::Task<> signOut();
    [[nodiscard]] QCoro::Task<std::optional<AuthResponse>> refreshSession();

private:
    SenvoAuthClient(CredentialsBloc& credentials, std::optional<AuthSession> restored);
    [[nodiscard]] static QCoro::Task<std::optional<AuthSession>>
    restore(CredentialsBloc& credentials);

    CredentialsBloc& credentials_;
    larko::DataSubject<SessionState> sessionSubject_;
    larko::Subscription tokenRedaction_;
};

} // namespace senvo
