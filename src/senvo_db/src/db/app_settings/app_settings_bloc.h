#pragma once

#include "app_settings.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/store/key_value_store.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

namespace senvo {

// Owns the current settings and persists every change. The default record is published at
// construction; the stored one is loaded without waiting and replaces it. A stored text that
// cannot be read leaves the defaults in force and the text untouched, and is reported to the
// uncaught-error handler.
class AppSettingsBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app-wide root")
    Q_PROPERTY(senvo::AppSettings appSettings READ currentAppSettings NOTIFY appSettingsChanged)

public:
    static constexpr auto storeKey = "app_settings";

    explicit AppSettingsBloc(larko::KeyValueStore& settingsStore, QObject* parent = nullptr);

    // Never holds nothing after construction.
    larko::DataSubject<std::optional<AppSettings>> appSettings;

    // Publishes the record, then stores it; a failed write fails the caller (the record stays
    // published).
    [[nodiscard]] QCoro::Task<> updateAppSettings(AppSettings settings);
    // Applies `update` to the current record and goes through updateAppSettings.
    [[nodiscard]] QCoro::Task<>
    updateAppSettingsBuilder(std::function<AppSettings(const AppSettings&)> update);

    // The record in force (the defaults until the stored one is loaded).
    AppSettings currentAppSettings() const {
        return appSettings.value().value_or(AppSettings::defaults());
    }

    // One change each, from the settings screen; each resolves once the record is stored.
    Q_INVOKABLE QCoro::QmlTask setThemeMode(senvo::AppThemeModeNs::AppThemeMode themeMode);
    Q_INVOKABLE QCoro::QmlTask setHomePageType(senvo::HomePageTypeNs::HomePageType homePageType);
    Q_INVOKABLE QCoro::QmlTask setFloating(bool floating);
    Q_INVOKABLE QCoro::QmlTask setTranslucent(bool translucent);
    Q_INVOKABLE QCoro::QmlTask setHotkeys(const QList<qint64>& keyIds);
    // An empty id chooses the system's default microphone.
    Q_INVOKABLE QCoro::QmlTask setInputDeviceId(const QString& deviceId);
    Q_INVOKABLE QCoro::QmlTask acceptAppTerms();
    Q_INVOKABLE QCoro::QmlTask setSoundCues(bool on);
    Q_INVOKABLE QCoro::QmlTask setPasteOnlyIntoStartWindow(bool on);

signals:
    void appSettingsChanged();

private:
    [[nodiscard]] QCoro::Task<> load();
    QCoro::QmlTask change(AppSettingsChanges changes);

    larko::KeyValueStore& store_;
    bool updatedBeforeLoad_ = false;
    bool loaded_ = false;
    larko::Subscription appSettingsFeed_;
};

} // namespace senvo
