#include "app_settings_bloc.h"

#include "larko_utils/async/detached.h"

#include <QPointer>

namespace senvo {

AppSettingsBloc::AppSettingsBloc(larko::KeyValueStore& settingsStore, QObject* parent)
    : larko::BlocBase(parent)
    , appSettings(std::nullopt)
    , store_(settingsStore) {
    appSettings.add(AppSettings::defaults());
    larko::runDetached(load(), QStringLiteral("AppSettingsBloc.load"));
}

QCoro::Task<> AppSettingsBloc::load() {
    const QPointer<AppSettingsBloc> alive(this);
    const auto text = co_await store_.getString(QString::fromLatin1(storeKey));
    // A controller dropped while its store was still answering has nobody to tell.
    if (!alive)
        co_return;
    const AppSettings stored = text ? AppSettings::fromJsonText(*text) : AppSettings::defaults();
    loaded_ = true;
    // A change the user made while the load was under way is newer than what was stored.
    if (updatedBeforeLoad_)
        co_return;
    appSettings.add(stored);
}

QCoro::Task<> AppSettingsBloc::updateAppSettings(AppSettings settings) {
    if (!loaded_)
        updatedBeforeLoad_ = true;
    appSettings.add(settings);
    co_await store_.setString(QString::fromLatin1(storeKey), settings.toJsonText());
}

QCoro::Task<>
AppSettingsBloc::updateAppSettingsBuilder(std::function<AppSettings(const AppSettings&)> update) {
    const auto& current = appSettings.value();
    if (!current)
        co_return;
    auto task = updateAppSettings(update(*current));
    co_await std::move(task);
}

} // namespace senvo
