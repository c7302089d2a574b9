/*
 * Builds and holds the objects the app needs whether or not anyone is signed in. buildAppCore is a
 * coroutine that works in dependency order: settings first, then the credential stores and the
 * session restored from them, then the window state, the storage folder and the objects the views
 * bind to. A failed move of the legacy session is only logged, while an exception from restoring
 * the backend or creating the folder leaves the caller without a core.
 */
#include "core/app_core.h"

#include "larko_utils/log/log.h"
#include "larko_utils/store/preferences_key_value_store.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_db/src/db/credentials_store/credentials_bloc.h"
#include "senvo_db/src/db/credentials_store/legacy_session.h"
#include "senvo_db/src/db/credentials_store/secure_key_value_store.h"
#include "senvo_db/src/db/storage/storage_provider_bloc.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"
#include "senvo_server/src/auth/senvo_auth_client.h"
#include "senvo_server/src/auth/senvo_backend_bloc.h"

#include <QDir>
#include <QStandardPaths>

namespace senvo {

namespace {
constexpr auto settingsPrefix = "senvo_app_settings_v1";
// Serves the secure store and the legacy preferences store alike; changing it would hide entries
// filed under the old prefix.
constexpr auto credentialsPrefix = "senvo_app_credentials_v1";
// The name the session is filed under in the system's credential store.
constexpr auto credentialsService = "Senvo";
} // namespace

AppCore::AppCore(AppPlatform p)
    : platform(std::move(p)) {}
AppCore::~AppCore() = default;

void AppCore::setUpdates(AutoUpdaterMenuChannel* updates) {
    // A repeated pointer emits nothing, so bound views read the property again only on a real
    // change.
    if (updates == updates_)
        return;
    updates_ = updates;
    emit updatesChanged();
}

larko::BlocDefiners AppCore::blocDefiners() const {
    // These are raw pointers to blocs the core owns, so read them only after buildAppCore has
    // filled the members and while the core lives.
    return {larko::BlocDefiner::of(appSettingsBloc.get()),
            larko::BlocDefiner::of(backendBloc.get()),
            larko::BlocDefiner::of(storageProviderBloc.get()),
            larko::BlocDefiner::of(permissionBloc.get())};
}

const SessionHolder& AppCore::sessionHolder() const {
    return backendBloc->authClient().sessionSubject();
}

QCoro::Task<QString> getIOSafeLibraryPath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        throw std::runtime_error("The system reports no application-support folder");
    // mkpath also succeeds when the folder already exists, so a second start does not throw here.
    if (!QDir().mkpath(path))
        throw std::runtime_error("Cannot create the application-support folder " +
                                 path.toStdString());
    co_return path;
}

QCoro::Task<std::unique_ptr<AppCore>> buildAppCore(AppPlatform platform) {
    auto core = std::make_unique<AppCore>(std::move(platform));

    // Defaults are published at once; the stored settings load without holding start-up.
    core->settingsStore =
        std::make_unique<larko::PreferencesKeyValueStore>(QString::fromLatin1(settingsPrefix));
    core->appSettingsBloc = std::make_unique<AppSettingsBloc>(*core->settingsStore);
    core->outboxStore =
        std::make_unique<larko::PreferencesKeyValueStore>(QStringLiteral("senvo_outbox_v1"));

    core->credentialsStore = std::make_unique<SecureKeyValueStore>(
        QString::fromLatin1(credentialsService), QString::fromLatin1(credentialsPrefix));
    core->legacyCredentialsStore =
        std::make_unique<larko::PreferencesKeyValueStore>(QString::fromLatin1(credentialsPrefix));
    try {
        co_await moveLegacySession(*core->credentialsStore, *core->legacyCredentialsStore);
    } catch (const std::exception& e) {
        // The old entry stays where it is and is tried again at the next start.
        larko::logLine(QStringLiteral("Legacy session not moved: ") + QString::fromUtf8(e.what()));
    }

    // Restores the stored session, so the session holder has its first value before any view.
    core->credentialsBloc = std::make_unique<CredentialsBloc>(*core->credentialsStore);
    core->backendBloc = co_await SenvoBackendBloc::create(*core->credentialsBloc);

    // The window floats unless the settings say otherwise; later records apply changes only.
    const auto& settings = core->appSettingsBloc->appSettings.value();
    // Holds the last state applied to the window, shared with the listener below. If it is true
    // and a record arrives that changes only another setting, the comparison finds true again and
    // the window is left alone; a record with false updates the flag and the window once.
    auto floating = std::make_shared<bool>(settings ? settings->floating : true);
    core->platform.window.setWindowFloating(*floating);
    // The listener keeps the plain address because it stays the same when the unique_ptr is moved
    // out to the caller. floatingSubscription is declared after the blocs and so is destroyed
    // before them.
    AppCore* raw = core.get();
    core->floatingSubscription = core->appSettingsBloc->appSettings.listen(
        [raw, floating](const std::optional<AppSettings>& s) {
            if (s && s->floating != *floating) {
                *floating = s->floating;
                raw->platform.window.setWindowFloating(*floating);
            }
        });

    core->applicationSupportPath = co_await getIOSafeLibraryPath();
    // Needs the path from the step above, which must therefore be complete before the storage is
    // created.
    core->storageProviderBloc = StorageProviderBloc::create(core->applicationSupportPath);
    core->permissionBloc = std::make_unique<PermissionBloc>();
    core->look = std::make_unique<AppLook>(*core->appSettingsBloc, core->platform.window);
    core->windowActionsObject = std::make_unique<WindowActions>(core->platform.window);
    core->logHistory = std::make_unique<larko::LogHistoryModel>(larko::LogHistory::shared());
    core->startAtLoginSettingObject =
        std::make_unique<StartAtLoginSetting>(core->platform.startAtLogin);
    core->pasteRulesSettingObject = std::make_unique<PasteRulesSetting>(*core->appSettingsBloc);
    co_return core;
}

} // namespace senvo
