#include "blocs/hotkey_bloc.h"

#include "blocs/dictation_target.h"
#include "blocs/navigation_bloc.h"
#include "utils/hotkey_parser.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/data_subject/property_feed.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

namespace senvo {

HotkeyBloc::HotkeyBloc(DictationTarget& dictation, AppSettingsBloc& appSettingsBloc,
                       NavigationBloc& navigationBloc, HotkeyService& hotkeys, QObject* parent)
    : larko::BlocBase(parent)
    , dictation_(dictation)
    , appSettingsBloc_(appSettingsBloc)
    , navigationBloc_(navigationBloc)
    , hotkeys_(hotkeys)
    , hotkeyTextFeed_(
          larko::notifyOnEach(appSettingsBloc.appSettings, this, &HotkeyBloc::hotkeyTextChanged)) {}

// The subscriptions end with the members; cancelling the combination's listener closes the
// native key listener, so a dropped signed-in core leaves no hook behind.
HotkeyBloc::~HotkeyBloc() = default;

void HotkeyBloc::initBloc() {
    settingsSubscription_ =
        appSettingsBloc_.appSettings.listen([this](const std::optional<AppSettings>& settings) {
            if (!settings)
                return;
            // Any change re-registers, also one that left the hotkey as it was.
            if (!settings->hotkeys.empty())
                registerHotkeys(settings->hotkeys);
            else
                larko::runDetached(hotkeys_.clearAll(), QStringLiteral("clearing the hotkeys"));
        });
}

void HotkeyBloc::registerHotkeys(const std::vector<LogicalKey>& hotkeys) {
    // The native side handles the clear before the cancellation and the new listener below.
    larko::runDetached(hotkeys_.clearAll(), QStringLiteral("clearing the hotkeys"));
    hotkeySubscription_.cancel();
    combiner_.reset();

    std::vector<std::int64_t> ids;
    ids.reserve(hotkeys.size());
    for (const auto& key : hotkeys)
        ids.push_back(key.keyId);
    combiner_ = std::make_unique<HotkeyCombinerListener>(hotkeys_, ids);
    hotkeySubscription_ =
        combiner_->stream().listen([this](HotkeyEventType event) { onHotkeyEvent(event); });
}

QString HotkeyBloc::hotkeyText() const {
    return parseHotkey(appSettingsBloc_.currentAppSettings().hotkeys);
}

void HotkeyBloc::onHotkeyEvent(HotkeyEventType event) {
    // Quiet on every other page, including while the settings record a new hotkey.
    if (!navigationBloc_.navigationState.value().allowsDictationTriggers())
        return;
    if (event == HotkeyEventType::down)
        larko::runDetached(dictation_.startRecording(), QStringLiteral("hotkey start"));
    else
        larko::runDetached(dictation_.stopRecording(true), QStringLiteral("hotkey stop"));
}

} // namespace senvo
