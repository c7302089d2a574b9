#pragma once

#include "blocs/dictation_bloc.h"
#include "blocs/hid_bloc.h"
#include "blocs/hotkey_bloc.h"
#include "blocs/navigation_bloc.h"
#include "blocs/outbox_bloc.h"
#include "details/recording_details_bloc.h"
#include "history/pending_dictation_actions.h"
#include "history/recording_actions.h"
#include "larko_utils/bloc/bloc_definer.h"
#include "login/feedback_bloc.h"
#include "login/user_bloc.h"
#include "models/recordings_model.h"
#include "senvo_db/src/db/storage/signed_in_storage.h"
#include "sound_cues/sound_cues.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace senvo {

class AppCore;
class SenvoBackendBloc;

// The signed-in composition root, built anew each time the signed-in state is entered. When the
// user signs out it is dropped and destroyed with its controllers, which end their
// subscriptions (hotkeys, devices, database watches) as they go.
class AuthenticatedCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildAuthenticatedCore")
    Q_PROPERTY(QList<larko::BlocDefiner> blocDefiners READ blocDefiners CONSTANT)
    // What the signed-in views use, typed; each lives as long as this root.
    Q_PROPERTY(senvo::NavigationBloc* navigationBloc READ navigation CONSTANT)
    Q_PROPERTY(senvo::DictationBloc* dictationBloc READ dictation CONSTANT)
    Q_PROPERTY(senvo::HotkeyBloc* hotkeyBloc READ hotkey CONSTANT)
    Q_PROPERTY(senvo::HidBloc* hidBloc READ hid CONSTANT)
    Q_PROPERTY(senvo::UserBloc* userBloc READ user CONSTANT)
    // This run's dictations, newest first, following the database, with the outbox's dictations
    // not stored yet among them.
    Q_PROPERTY(senvo::RecordingsModel* recordings READ recordingsModel CONSTANT)
    // Copy and delete of one recording, for the history's tiles.
    Q_PROPERTY(senvo::RecordingActions* recordingActions READ actions CONSTANT)
    // Play, send now and delete of a dictation not stored yet, for the same tiles.
    Q_PROPERTY(senvo::PendingDictationActions* pendingActions READ pending CONSTANT)
    // The recording the details page shows.
    Q_PROPERTY(senvo::RecordingDetailsBloc* recordingDetailsBloc READ recordingDetails CONSTANT)
    // The signed-in account's dictations not stored yet.
    Q_PROPERTY(senvo::OutboxBloc* outboxBloc READ outbox CONSTANT)

public:
    AuthenticatedCore();
    ~AuthenticatedCore() override;
    larko::BlocDefiners blocDefiners() const;
    NavigationBloc* navigation() const { return navigationBloc.get(); }
    DictationBloc* dictation() const { return dictationBloc.get(); }
    HotkeyBloc* hotkey() const { return hotkeyBloc.get(); }
    HidBloc* hid() const { return hidBloc.get(); }
    UserBloc* user() const { return userBloc.get(); }
    RecordingsModel* recordingsModel() const { return recordings.get(); }
    RecordingActions* actions() const { return recordingActions.get(); }
    PendingDictationActions* pending() const { return pendingActions.get(); }
    RecordingDetailsBloc* recordingDetails() const { return recordingDetailsBloc.get(); }
    OutboxBloc* outbox() const { return outboxBloc.get(); }

    // The form of one visit to the feedback page; `page` owns it, so it goes when the page goes.
    Q_INVOKABLE senvo::FeedbackBloc* createFeedbackBloc(QObject* page) const;

    // The app's backend root, which outlives this root.
    SenvoBackendBloc* backend = nullptr;

    std::unique_ptr<UserBloc> userBloc;
    std::unique_ptr<NavigationBloc> navigationBloc;
    // This run's database, app session and recording files.
    SignedInStorage storage;
    std::unique_ptr<RecordingActions> recordingActions;
    // The signed-in account's dictations not stored yet; opened once the account is known.
    std::unique_ptr<OutboxBloc> outboxBloc;
    // Declared after the storage and the outbox it follows, so it goes first.
    std::unique_ptr<RecordingsModel> recordings;
    // Opens the outbox when the user has loaded and remembers whose session this is.
    larko::Subscription outboxAccountSubscription;
    // Declared after the storage it records into and the outbox it keeps in, so it goes first.
    std::unique_ptr<DictationBloc> dictationBloc;
    // Follows the dictation's capture, declared after it so it goes first.
    std::unique_ptr<SoundCues> soundCues;
    // The triggers, declared after the dictation and the navigation they use, so they go first
    // and close the native key hook and the HID listeners.
    std::unique_ptr<HotkeyBloc> hotkeyBloc;
    std::unique_ptr<HidBloc> hidBloc;
    // Declared after the storage it reads and writes, so it goes first.
    std::unique_ptr<RecordingDetailsBloc> recordingDetailsBloc;
    // Declared after the outbox and the dictation it acts through, so it goes first.
    std::unique_ptr<PendingDictationActions> pendingActions;
};

[[nodiscard]] QCoro::Task<std::unique_ptr<AuthenticatedCore>>
buildAuthenticatedCore(AppCore& appCore);

// The folder that holds every account's outbox, beside (not inside) the recordings folder that
// each signed-in start empties.
QString outboxBaseFolder(const QString& applicationSupportPath);

} // namespace senvo
