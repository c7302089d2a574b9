#include "core/authenticated_core.h"

#include "blocs/dictation_bloc.h"
#include "blocs/hid_bloc.h"
#include "blocs/hotkey_bloc.h"
#include "blocs/navigation_bloc.h"
#include "core/app_core.h"
#include "login/user_bloc.h"

#include "senvo_db/src/db/app/recordings_dao.h"
#include "senvo_db/src/db/storage/storage_provider_bloc.h"
#include "senvo_native_tools/native/senvo_native_tools.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"
#include "senvo_server/src/gateway/backend_manual_gateway.h"

namespace senvo {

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
    core->backend = appCore.backendBloc.get();
    // Loads the user and the user's settings without holding the build.
    core->userBloc = std::make_unique<UserBloc>(*appCore.backendBloc);
    // Sizes the window for the home page before the signed-in app is shown.
    core->navigationBloc =
        std::make_unique<NavigationBloc>(*appCore.appSettingsBloc, appCore.platform.window);
    // Every signed-in run starts with an empty history and its own app session.
    core->storage = co_await prepareSignedInStorage(*appCore.storageProviderBloc);
    // Newest first: the history lists are laid out bottom to top, row 0 at the bottom.
    core->recordings = std::make_unique<RecordingsModel>(
        core->storage.database->recordingsDao().streamRecordings(),
        RecordingsModel::Order::newestFirst);
    core->recordingActions = std::make_unique<RecordingActions>(
        core->storage.database->recordingsDao(), core->storage.recordingFileStore);
    core->dictationBloc = std::make_unique<DictationBloc>(
        *appCore.appSettingsBloc, DictationRecordingController::Parts{
                                      .database = core->storage.database,
                                      .appSession = core->storage.appSession,
                                      .recordingFileStore = core->storage.recordingFileStore,
                                      .transcripts = std::make_shared<BackendManualGateway>(
                                          appCore.backendBloc->manualGateway()),
                                      .autoPaste = appCore.platform.nativeTools.autoPaste(),
                                      .createAudioRecorder = appCore.platform.createAudioRecorder,
                                      .clock = std::make_shared<SteadyClock>(),
                                  });
    core->soundCues = std::make_unique<SoundCues>(
        *appCore.appSettingsBloc,
        core->dictationBloc->controller().dictationController().recorder().captureEvents(),
        appCore.platform.soundCues);
    auto& nativeTools = appCore.platform.nativeTools;
    core->hotkeyBloc = std::make_unique<HotkeyBloc>(*core->dictationBloc, *appCore.appSettingsBloc,
                                                    *core->navigationBloc, nativeTools.hotkeys());
    core->hotkeyBloc->initBloc();
    core->hidBloc = std::make_unique<HidBloc>(*core->dictationBloc, *core->navigationBloc,
                                              nativeTools.usbHid());
    core->recordingDetailsBloc = std::make_unique<RecordingDetailsBloc>(
        core->storage.database, *appCore.backendBloc, core->storage.recordingFileStore);
    co_return core;
}

} // namespace senvo
