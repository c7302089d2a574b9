#pragma once

#include "app_loader.h"
#include "apps/app_look.h"
#include "apps/window_actions.h"
#include "auto_updater/auto_updater.h"
#include "blocs/permission_bloc.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "settings/paste_rules_setting.h"
#include "settings/start_at_login_setting.h"

#include "larko_utils/bloc/bloc_definer.h"
#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/log/log_history_model.h"
#include "senvo_native_tools/audio_recorder/platform_audio_recorder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <memory>

namespace larko {
class KeyValueStore;
}

namespace senvo {

class CredentialsBloc;
class DesktopWindowUtils;
class SenvoBackendBloc;
class SenvoNativeTools;
class SoundCuePlayer;
class StartAtLogin;
class StorageProviderBloc;

// The platform pieces the app-wide root is built on; main supplies the real ones, tests theirs.
struct AppPlatform {
    DesktopWindowUtils& window;
    // Pasting, the global keyboard hook and USB HID devices.
    SenvoNativeTools& nativeTools;
    // Makes the platform's audio recorder; each dictation controller makes its own.
    PlatformAudioRecorderFactory createAudioRecorder;
    // The platform's record of starting with the user's session.
    StartAtLogin& startAtLogin;
    // The dictation's start and stop sounds.
    SoundCuePlayer& soundCues;
};

// The app-wide composition root: lives for the whole process and owns, in this order, the
// controllers every app needs. Built by buildAppCore.
class AppCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by buildAppCore")
    Q_PROPERTY(QList<larko::BlocDefiner> blocDefiners READ blocDefiners CONSTANT)
    // What the views use, typed; each lives as long as the process.
    Q_PROPERTY(senvo::AppSettingsBloc* appSettingsBloc READ settings CONSTANT)
    Q_PROPERTY(senvo::AppLook* look READ appLook CONSTANT)
    // Minimise, close and drag the client's window.
    Q_PROPERTY(senvo::WindowActions* window READ windowActions CONSTANT)
    // The process's log lines for the log viewer.
    Q_PROPERTY(larko::LogHistoryModel* logHistory READ logHistoryModel CONSTANT)
    // Starting with the user's session, as the platform keeps it.
    Q_PROPERTY(senvo::StartAtLoginSetting* startAtLogin READ startAtLoginSetting CONSTANT)
    // The user's own paste rules and the built-in ones.
    Q_PROPERTY(senvo::PasteRulesSetting* pasteRules READ pasteRulesSetting CONSTANT)
    // The check for updates the user asks for; null where start-up made no update checker.
    Q_PROPERTY(senvo::AutoUpdaterMenuChannel* updates READ updates NOTIFY updatesChanged)

public:
    explicit AppCore(AppPlatform platform);
    ~AppCore() override;

    larko::BlocDefiners blocDefiners() const;
    // Whether anyone is signed in, as the backend's session keeper knows it.
    const SessionHolder& sessionHolder() const;
    AppSettingsBloc* settings() const { return appSettingsBloc.get(); }
    AppLook* appLook() const { return look.get(); }
    WindowActions* windowActions() const { return windowActionsObject.get(); }
    larko::LogHistoryModel* logHistoryModel() const { return logHistory.get(); }
    StartAtLoginSetting* startAtLoginSetting() const { return startAtLoginSettingObject.get(); }
    PasteRulesSetting* pasteRulesSetting() const { return pasteRulesSettingObject.get(); }
    AutoUpdaterMenuChannel* updates() const { return updates_; }
    // Start-up hands it in after building this root; it must outlive the views.
    void setUpdates(AutoUpdaterMenuChannel* updates);

    AppPlatform platform;
    std::unique_ptr<larko::KeyValueStore> settingsStore;
    // Which account the stored session belongs to, for finding its outbox offline.
    std::unique_ptr<larko::KeyValueStore> outboxStore;
    std::unique_ptr<AppSettingsBloc> appSettingsBloc;
    std::unique_ptr<larko::KeyValueStore> credentialsStore;
    std::unique_ptr<larko::KeyValueStore> legacyCredentialsStore;
    std::unique_ptr<CredentialsBloc> credentialsBloc;
    std::unique_ptr<SenvoBackendBloc> backendBloc;
    // The current user's application-support folder, the root of all file stores.
    QString applicationSupportPath;
    std::unique_ptr<StorageProviderBloc> storageProviderBloc;
    std::unique_ptr<PermissionBloc> permissionBloc;
    // Brightness and locale of every app, from the settings and the system.
    std::unique_ptr<AppLook> look;
    std::unique_ptr<WindowActions> windowActionsObject;
    std::unique_ptr<larko::LogHistoryModel> logHistory;
    std::unique_ptr<StartAtLoginSetting> startAtLoginSettingObject;
    std::unique_ptr<PasteRulesSetting> pasteRulesSettingObject;
    // Applies the settings' `floating` to the window whenever it changes.
    larko::Subscription floatingSubscription;

signals:
    void updatesChanged();

private:
    AutoUpdaterMenuChannel* updates_ = nullptr;
};

// Builds the app-wide root in its fixed order (see the steps in the definition).
[[nodiscard]] QCoro::Task<std::unique_ptr<AppCore>> buildAppCore(AppPlatform platform);

// The current user's application-support folder (created if missing).
[[nodiscard]] QCoro::Task<QString> getIOSafeLibraryPath();

} // namespace senvo
