/*
 * Builds the objects of one signed-in run on top of the app-wide core. Storage comes first, then
 * the outbox that keeps dictations until they are delivered, then the dictation bloc that uses
 * both, and last the hotkey, HID and sound parts that depend on the dictation bloc. The outbox is
 * opened per account, either from an account recalled for the stored session or when the user
 * arrives from the backend. Much here refers to AppCore's members by reference or raw pointer, so
 * the AppCore must outlive the result.
 */
#include "core/authenticated_core.h"

#include "blocs/dictation_bloc.h"
#include "blocs/hid_bloc.h"
#include "blocs/hotkey_bloc.h"
#include "blocs/navigation_bloc.h"
#include "core/app_core.h"
#include "login/user_bloc.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/outbox/outbox_account.h"
#include "senvo_db/src/db/storage/storage_provider_bloc.h"
#include "senvo_native_tools/native/senvo_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

#include <QDir>
#include <QNetworkInformation>
#include <QPointer>

namespace senvo {

namespace {

// Opens the account's outbox unless one is open; a failure (the disk) leaves the dictations
// without one, as before there was any.
[[nodiscard]] QCoro::Task<> openAccountOutbox(QPointer<OutboxBloc> outbox, QString base,
                                              QString accountId) {
    // Two paths lead here, the recalled account and the loaded user. Whichever opens the outbox
    // first wins, and a later call returns at once; the QPointer covers a detached call that
    // starts after the bloc is gone.
    if (!outbox || outbox->isOpen())
        co_return;
    std::shared_ptr<Outbox> opened;
    try {
        // Each account has its own folder below the base, so one account's waiting dictations do
        // not mix with another's.
        opened = std::make_shared<Outbox>(Outbox::accountFolder(base, accountId));
    } catch (const std::exception& error) {
        larko::logLine(QStringLiteral("The outbox cannot be opened: ") +
                       QString::fromUtf8(error.what()));
        co_return;
    }
    auto opening = outbox->open(std::move(opened));
    co_await std::move(opening);
}

// The system's word that the network is back ends the outbox's wait at once.
void wakeWhenTheNetworkReturns(OutboxBloc& outbox) {
    // Without a loaded backend QNetworkInformation::instance() is null, so there is nothing to
    // connect to and the outbox gets no wake-up from here.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    // The outbox is the connection's context object, so the connection ends with it and the
    // captured reference is not used afterwards.
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                     &outbox, [&outbox](QNetworkInformation::Reachability reachability) {
                         // Only Online counts: a change to Local or Site reachability does not
                         // promise a way to the backend.
                         if (reachability == QNetworkInformation::Reachability::Online)
                             outbox.wake();
                     });
}

} // namespace

// For a support folder of /data/senvo this gives /data/senvo/outbox. The path is only composed
// here, not created.
QString outboxBaseFolder(const QString& applicationSupportPath) {
    return QDir(applicationSupportPath).filePath(QStringLiteral("outbox"));
}

AuthenticatedCore::AuthenticatedCore() = default;
AuthenticatedCore::~AuthenticatedCore() = default;

larko::BlocDefiners AuthenticatedCore::blocDefiners() const {
    return {larko::BlocDefiner::of(navigationBloc.get()),
            larko::BlocDefiner::of(dictationBloc.get()),
            larko::BlocDefiner::of(hotkeyBloc.get()),
            larko::BlocDefiner::of(hidBloc.get()),
            larko::BlocDefiner::of(userBloc.get()),
            larko::BlocDefiner::of(recordingDetailsBloc.get())};
}

FeedbackBloc* AuthenticatedCore::createFeedbackBloc(QObject* page) const {
    return new FeedbackBloc(*backend, page);
}

QCoro::Task<std::unique_ptr<AuthenticatedCore>> buildAuthenticatedCore(AppCore& appCore) {
    auto core = std::make_unique<AuthenticatedCore>();
    // Borrowed, not owned: the backend bloc belongs to AppCore. createFeedbackBloc relies on it.
    core->backend = appCore.backendBloc.get();
    // Loads the user and the user's settings without holding the build.
    core->userBloc = std::make_unique<UserBloc>(*appCore.backendBloc);
    // Sizes the window for the home page before the signed-in app is shown.
    core->navigationBloc =
        std::make_unique<NavigationBloc>(*appCore.appSettingsBloc, appCore.platform.window);
    // Every signed-in run starts with an empty history and its own app session.
    core->storage = co_await prepareSignedInStorage(*appCore.storageProviderBloc);
    // The database and file store exist only once the storage has been awaited, so everything that
    // takes them is built from here on.
    core->recordingActions = std::make_unique<RecordingActions>(
        core->storage.database->recordingsDao(), core->storage.recordingFileStore);
    // One gateway is shared by the outbox and the dictation controller, which hold it together
    // through the shared_ptr.
    const auto transcripts =
        std::make_shared<BackendManualGateway>(appCore.backendBloc->manualGateway());
    core->outboxBloc = std::make_unique<OutboxBloc>(OutboxBloc::Parts{
        .database = core->storage.database,
        .appSession = core->storage.appSession,
        .transcripts = transcripts,
        .limits =
            [settings = appCore.appSettingsBloc.get()] {
                // Read from the settings at each call, so changed limits apply without rebuilding
                // the outbox.
                const AppSettings current = settings->currentAppSettings();
                return OutboxLimits{current.outboxMaxDictations, current.outboxMaxBytes};
            },
    });
    wakeWhenTheNetworkReturns(*core->outboxBloc);
    // A start while the backend could not be reached has no user to show in the header or the
    // account page; the first dictation stored since proves the backend is back, so load it then.
    QObject::connect(core->outboxBloc.get(), &OutboxBloc::delivered, core->userBloc.get(),
                     [user = core->userBloc.get()] {
                         // Once a user is present, further deliveries load nothing.
                         if (!user->hasUser())
                             larko::runDetached(user->refreshData(),
                                                QStringLiteral("Loading the user again"));
                     });
    // Newest first: the history lists are laid out bottom to top, row 0 at the bottom.
    core->recordings = std::make_unique<RecordingsModel>(
        core->storage.database->recordingsDao().streamRecordings(),
        core->outboxBloc->pending.stream(), RecordingsModel::Order::newestFirst);
    // The account is known at once when this session was seen before; otherwise once the user
    // has loaded from the backend.
    const QString outboxBase = outboxBaseFolder(appCore.applicationSupportPath);
    const std::optional<AuthSession> session = appCore.backendBloc->authClient().currentSession();
    // Recalling lets the outbox open before the user has loaded, so a start without the backend
    // still reaches the waiting dictations. With no session or no remembered account, opening is
    // left to the listener below.
    if (session) {
        auto recalling = recallOutboxAccount(*appCore.outboxStore, session->id);
        if (const std::optional<QString> account = co_await std::move(recalling)) {
            auto opening = openAccountOutbox(core->outboxBloc.get(), outboxBase, *account);
            co_await std::move(opening);
        }
    }
    larko::KeyValueStore* outboxStore = appCore.outboxStore.get();
    // Runs for each user value, not just the first. The session id is the one from build time and
    // is captured by value; it is empty when there was no session, and then the account is not
    // remembered, since there would be no session to file it under.
    core->outboxAccountSubscription = core->userBloc->user.listen(
        [outbox = QPointer<OutboxBloc>(core->outboxBloc.get()), outboxBase, outboxStore,
         sessionId = session ? session->id : QString()](const std::optional<AuthUser>& user) {
            // Until the user has loaded there is no account id, and without one no folder can be
            // chosen.
            if (!user || user->id.isEmpty())
                return;
            larko::runDetached(openAccountOutbox(outbox, outboxBase, user->id),
                               QStringLiteral("Opening the outbox"));
            if (!sessionId.isEmpty())
                larko::runDetached(rememberOutboxAccount(*outboxStore, sessionId, user->id),
                                   QStringLiteral("Remembering the outbox's account"));
        });
    // Takes the outbox as a raw pointer, so the outbox bloc must be built before this and stay
    // alive while dictations use it.
    core->dictationBloc = std::make_unique<DictationBloc>(
        *appCore.appSettingsBloc, DictationRecordingController::Parts{
                                      .database = core->storage.database,
                                      .appSession = core->storage.appSession,
                                      .recordingFileStore = core->storage.recordingFileStore,
                                      .transcripts = transcripts,
                                      .autoPaste = appCore.platform.nativeTools.autoPaste(),
                                      .createAudioRecorder = appCore.platform.createAudioRecorder,
                                      .clock = std::make_shared<SteadyClock>(),
                                      .outbox = core->outboxBloc.get(),
                                  });
    // Listens to the capture events of the dictation controller's own recorder, which is reached
    // through the dictation bloc and so requires it to exist already.
    core->soundCues = std::make_unique<SoundCues>(
        *appCore.appSettingsBloc,
        core->dictationBloc->controller().dictationController().recorder().captureEvents(),
        appCore.platform.soundCues);
    auto& nativeTools = appCore.platform.nativeTools;
    // Hotkeys act on the dictation and navigation blocs, so both come first, and initBloc runs
    // only after construction is complete.
    core->hotkeyBloc = std::make_unique<HotkeyBloc>(*core->dictationBloc, *appCore.appSettingsBloc,
                                                    *core->navigationBloc, nativeTools.hotkeys());
    core->hotkeyBloc->initBloc();
    core->hidBloc = std::make_unique<HidBloc>(*core->dictationBloc, *core->navigationBloc,
                                              nativeTools.usbHid());
    core->recordingDetailsBloc = std::make_unique<RecordingDetailsBloc>(
        core->storage.database, *appCore.backendBloc, core->storage.recordingFileStore);
    // The retry goes through the dictation controller instead of the outbox directly. A request
    // that comes after the dictation bloc is gone does nothing, and the retry runs detached, so
    // the caller does not wait for the sending.
    core->pendingActions = std::make_unique<PendingDictationActions>(
        *core->outboxBloc,
        [dictation = QPointer<DictationBloc>(core->dictationBloc.get())](RecordingId id) {
            if (dictation)
                larko::runDetached(dictation->controller().retryFailedDictation(std::move(id)),
                                   QStringLiteral("Sending a pending dictation now"));
        });
    co_return core;
}

} // namespace senvo
