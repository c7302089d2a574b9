#pragma once

#include "app_settings.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/store/key_value_store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace senvo {

// Owns the current settings and persists every change. The default record is published at
// construction; the stored one is loaded without waiting and replaces it. A stored text that
// cannot be read leaves the defaults in force and the text untouched, and is reported to the
// uncaught-error handler.
class AppSettingsBloc : public larko::BlocBase {
    Q_OBJECT
    Q_PROPERTY(larko::ObservableValue* appSettings READ appSettingsObservable CONSTANT)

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

    larko::ObservableValue* appSettingsObservable() const { return appSettings.observable(); }

private:
    [[nodiscard]] QCoro::Task<> load();

    larko::KeyValueStore& store_;
    bool updatedBeforeLoad_ = false;
    bool loaded_ = false;
};

} // namespace senvo
