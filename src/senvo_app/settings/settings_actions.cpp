/*
 * Passes the training consent from QML to the assigned user bloc and reports the outcome as a
 * toast.
 */
#include "settings_actions.h"

#include "larko_components/toast/toast_runner.h"
#include "larko_utils/async/detached.h"

namespace senvo {

SettingsActions::SettingsActions(QObject* parent)
    : QObject(parent) {}

void SettingsActions::setUserBloc(UserBloc* bloc) {
    if (bloc == userBloc_)
        return;
    // Otherwise the old bloc's later destruction would clear the pointer to its successor.
    QObject::disconnect(userBlocGone_);
    userBloc_ = bloc;
    if (bloc)
        userBlocGone_ = connect(bloc, &QObject::destroyed, this, [this] { setUserBloc(nullptr); });
    emit userBlocChanged();
}

void SettingsActions::setUseRecordingsForTraining(bool use) {
    // Without a bloc nothing is sent and no toast appears.
    if (!userBloc_)
        return;
    larko::runDetached(larko::ToastRunner::runFutureWithToast(
                           userBloc_->updateUseRecordingsForTraining(use), toastAutoClose),
                       QStringLiteral("Updating the training consent"));
}

} // namespace senvo
