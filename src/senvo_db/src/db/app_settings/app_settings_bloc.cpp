/*
 * Publishes the current settings and keeps the stored text in step with them. Construction
 * publishes the defaults and starts load, which replaces them once the store answers, unless an
 * update came first. Each setter puts one field into AppSettingsChanges and sends it through
 * change and updateAppSettingsBuilder to updateAppSettings, which publishes before it writes.
 */
#include "app_settings_bloc.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/async/qml_outcome.h"
#include "larko_utils/data_subject/property_feed.h"

#include <QPointer>

namespace senvo {

AppSettingsBloc::AppSettingsBloc(larko::KeyValueStore& settingsStore, QObject* parent)
    : larko::BlocBase(parent)
    , appSettings(std::nullopt)
    , store_(settingsStore) {
    // The subject starts out empty, and updateAppSettingsBuilder drops a change while it is empty,
    // so the defaults have to go in first.
    appSettings.add(AppSettings::defaults());
    appSettingsFeed_ = larko::notifyOnEach(appSettings, this, &AppSettingsBloc::appSettingsChanged);
    larko::runDetached(load(), QStringLiteral("AppSettingsBloc.load"));
}

QCoro::Task<> AppSettingsBloc::load() {
    // Turns null when this object is destroyed. It lives in the coroutine, so it can be tested
    // after the wait without touching a member.
    const QPointer<AppSettingsBloc> alive(this);
    const auto text = co_await store_.getString(QString::fromLatin1(storeKey));
    // A controller dropped while its store was still answering has nobody to tell.
    if (!alive)
        co_return;
    // An unreadable text throws here, before loaded_ is set and before anything is published.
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
    // Publishing comes before the wait for the store, so a second change made during the write
    // builds on this record and does not lose the first.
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

// The views show the published change at once and nothing of a failed write.
QCoro::QmlTask AppSettingsBloc::change(AppSettingsChanges changes) {
    return larko::toQmlTask(
        updateAppSettingsBuilder([changes = std::move(changes)](const AppSettings& current) {
            return current.copyWith(changes);
        }),
        QStringLiteral("Changing the settings"), larko::FailureRoute::uncaught);
}

QCoro::QmlTask AppSettingsBloc::setThemeMode(AppThemeMode themeMode) {
    return change({.themeMode = themeMode});
}

QCoro::QmlTask AppSettingsBloc::setHomePageType(HomePageType homePageType) {
    return change({.homePageType = homePageType});
}

QCoro::QmlTask AppSettingsBloc::setFloating(bool floating) {
    return change({.floating = floating});
}

QCoro::QmlTask AppSettingsBloc::setTranslucent(bool translucent) {
    return change({.translucent = translucent});
}

QCoro::QmlTask AppSettingsBloc::setHotkeys(const QList<qint64>& keyIds) {
    std::vector<LogicalKey> keys;
    keys.reserve(static_cast<std::size_t>(keyIds.size()));
    for (const qint64 id : keyIds)
        keys.push_back(LogicalKey{id});
    return change({.hotkeys = std::move(keys)});
}

QCoro::QmlTask AppSettingsBloc::setInputDeviceId(const QString& deviceId) {
    // The empty id is wrapped in a SelectedValue, so copyWith sees a change and clears the device.
    // An empty outer optional would leave the old device in place.
    return change({.inputDeviceId = larko::SelectedValue<std::optional<QString>>{
                       deviceId.isEmpty() ? std::nullopt : std::optional<QString>(deviceId)}});
}

QCoro::QmlTask AppSettingsBloc::acceptAppTerms() {
    return change({.acceptedAppTerms = true});
}

QCoro::QmlTask AppSettingsBloc::setSoundCues(bool on) {
    return change({.soundCues = on});
}

QCoro::QmlTask AppSettingsBloc::setPasteOnlyIntoStartWindow(bool on) {
    return change({.pasteOnlyIntoStartWindow = on});
}

} // namespace senvo
