#pragma once

#include "larko_utils/bloc/bloc_definer.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class AppCore;
class DictationBloc;
class HidBloc;
class HotkeyBloc;
class NavigationBloc;
class UserBloc;

// The signed-in composition root, built anew each time the signed-in state is entered. When the
// user signs out it is dropped and destroyed with its controllers, which end their
// subscriptions (hotkeys, devices, database watches) as they go.
class AuthenticatedCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildAuthenticatedCore")
    Q_PROPERTY(QList<larko::BlocDefiner> blocDefiners READ blocDefiners CONSTANT)

public:
    AuthenticatedCore();
    ~AuthenticatedCore() override;
    larko::BlocDefiners blocDefiners() const;

    std::unique_ptr<UserBloc> userBloc;
    std::unique_ptr<NavigationBloc> navigationBloc;
    // This run's database, app session and recording files.
    SignedInStorage storage;
    // Declared after the storage it records into, so it goes first.
    std::unique_ptr<DictationBloc> dictationBloc;
    // The triggers, declared after the dictation and the navigation they use, so they go first
    // and close the native key hook and the HID listeners.
    std::unique_ptr<HotkeyBloc> hotkeyBloc;
    std::unique_ptr<HidBloc> hidBloc;
};

[[nodiscard]] QCoro::Task<std::unique_ptr<AuthenticatedCore>>
buildAuthenticatedCore(AppCore& appCore);

} // namespace senvo
