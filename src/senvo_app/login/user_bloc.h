#pragma once

#include "api/wire_models.h"
#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"
#include "src/auth/auth_session.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <qqmlintegration.h>

#include <optional>
#include <vector>

namespace senvo {

class SenvoBackendBloc;

// The user's settings kept by the backend.
struct UserSettings {
    Q_GADGET
    QML_VALUE_TYPE(userSettings)
    Q_PROPERTY(bool useRecordingsForTraining MEMBER useRecordingsForTraining CONSTANT)

public:
    bool useRecordingsForTraining = false;
    bool operator==(const UserSettings&) const = default;
};

// The signed-in user as the account page and the settings show them.
class UserProfile {
    Q_GADGET
    QML_VALUE_TYPE(userProfile)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(bool emailVerified READ emailVerified CONSTANT)

public:
    UserProfile() = default;
    explicit UserProfile(AuthUser user)
        : user_(std::move(user)) {}

    QString id() const { return user_.id; }
    QString name() const { return user_.name; }
    QString email() const { return user_.email; }
    bool emailVerified() const { return user_.emailVerified; }
    bool operator==(const UserProfile&) const = default;

private:
    AuthUser user_;
};

// The current session without its token: what the account page shows.
class SessionInfo {
    Q_GADGET
    QML_VALUE_TYPE(sessionInfo)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QDateTime expiresAt READ expiresAt CONSTANT)
    // "2030-01-01 10:00:00.000Z": milliseconds, three more digits when there are microseconds,
    // and Z for a UTC time.
    Q_PROPERTY(QString expiresAtText READ expiresAtText CONSTANT)

public:
    SessionInfo() = default;
    explicit SessionInfo(const AuthSession& session);

    QString id() const { return id_; }
    QDateTime expiresAt() const { return expiresAt_; }
    QString expiresAtText() const;
    bool operator==(const SessionInfo&) const = default;

private:
    QString id_;
    QDateTime expiresAt_;
    int extraMicroseconds_ = 0;
};

// The signed-in user and their backend settings, loaded when the signed-in app starts.
class UserBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the signed-in app's root")
    // False until the first load has delivered the user.
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(senvo::UserProfile user READ currentUser NOTIFY userChanged)
    Q_PROPERTY(bool hasUserSettings READ hasUserSettings NOTIFY userSettingsChanged)
    Q_PROPERTY(senvo::UserSettings userSettings READ currentUserSettings NOTIFY userSettingsChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(senvo::SessionInfo session READ currentSession NOTIFY sessionChanged)

public:
    // Starts loading at once, without waiting; a failed load reaches the uncaught-error handler.
    explicit UserBloc(SenvoBackendBloc& backend, QObject* parent = nullptr);

    static UserBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<UserBloc>(context);
    }

    larko::DataSubject<std::optional<AuthUser>> user{std::nullopt};
    larko::DataSubject<std::optional<UserSettings>> userSettings{std::nullopt};

    // Publishes the user, then the settings; a failing step ends the refresh with its error and
    // leaves what was published before.
    [[nodiscard]] QCoro::Task<> refreshData();
    // Sends the training consent to the backend and, once it took it, reloads the user data.
    // Throws when the backend refuses the change.
    [[nodiscard]] QCoro::Task<> updateUseRecordingsForTraining(bool use);

    // For the views; each resolves with the operation's outcome.
    Q_INVOKABLE QCoro::QmlTask refresh();
    // The account page's refresh: reloads and then says so in a short toast (none on failure).
    Q_INVOKABLE QCoro::QmlTask refreshWithConfirmation();
    Q_INVOKABLE QCoro::QmlTask setUseRecordingsForTraining(bool use);
    // Signs out: the signed-in app, this controller included, is replaced by the login app.
    Q_INVOKABLE QCoro::QmlTask signOut();

    bool hasUser() const { return user.value().has_value(); }
    UserProfile currentUser() const {
        return user.value() ? UserProfile(*user.value()) : UserProfile();
    }
    bool hasUserSettings() const { return userSettings.value().has_value(); }
    UserSettings currentUserSettings() const {
        return userSettings.value().value_or(UserSettings());
    }
    bool hasSession() const;
    SessionInfo currentSession() const;

signals:
    void userChanged();
    void userSettingsChanged();
    void sessionChanged();

private:
    [[nodiscard]] QCoro::Task<> refreshAndConfirm();

    SenvoBackendBloc& backend_;
    std::vector<larko::Subscription> propertyFeeds_;
};

} // namespace senvo
