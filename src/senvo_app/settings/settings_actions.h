#pragma once

#include "login/user_bloc.h"

#include <QMetaObject>
#include <QObject>
#include <qqmlintegration.h>

#include <chrono>

namespace senvo {

// Changes of the settings screen that report their outcome as a toast. The outcome outlives the
// view that asked for it: the toast is shown even when the page has gone meanwhile.
class SettingsActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(senvo::UserBloc* userBloc READ userBloc WRITE setUserBloc NOTIFY userBlocChanged)

public:
    static constexpr std::chrono::milliseconds toastAutoClose{1000};

    explicit SettingsActions(QObject* parent = nullptr);

    UserBloc* userBloc() const { return userBloc_; }
    void setUserBloc(UserBloc* bloc);

    // Sends the training consent to the backend, then reloads the user data so that the switch
    // shows what the backend stored; the toast says whether it worked. Not awaited.
    Q_INVOKABLE void setUseRecordingsForTraining(bool use);

signals:
    void userBlocChanged();

private:
    UserBloc* userBloc_ = nullptr;
    QMetaObject::Connection userBlocGone_;
};

} // namespace senvo
