#include "start_at_login_setting.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/start_at_login/start_at_login.h"

namespace senvo {

StartAtLoginSetting::StartAtLoginSetting(StartAtLogin& platform, QObject* parent)
    : QObject(parent)
    , platform_(platform) {}

void StartAtLoginSetting::refresh() {
    try {
        show(platform_.isEnabled());
    } catch (const std::exception& e) {
        // An entry that cannot be read does not start the client either.
        larko::logLine(QStringLiteral("Start at login unknown: ") + QString::fromUtf8(e.what()));
        show(false);
    }
}

void StartAtLoginSetting::setEnabled(bool on) {
    try {
        platform_.setEnabled(on);
        larko::logLine(on ? QStringLiteral("Start at login switched on")
                          : QStringLiteral("Start at login switched off"));
    } catch (const std::exception& e) {
        larko::logLine(QStringLiteral("Start at login not changed: ") +
                       QString::fromUtf8(e.what()));
        larko::ToastBuilder::showAutoCloseToast(
            QString::fromUtf8(failureTitle), QString::fromUtf8(e.what()), larko::ToastType::error);
    }
    refresh();
}

void StartAtLoginSetting::show(bool enabled) {
    enabled_ = enabled;
    // Also when unchanged: a switch the user flipped turns back to what the platform holds.
    emit enabledChanged();
}

} // namespace senvo
