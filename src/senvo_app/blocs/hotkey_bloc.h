#pragma once

#include "blocs/hotkey_combiner_listener.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/subscription.h"
#include "senvo_db/src/models/logical_key.h"

#include <QObject>
#include <qqmlintegration.h>

#include <memory>
#include <vector>

namespace senvo {

class AppSettingsBloc;
class DictationTarget;
class HotkeyService;
class NavigationBloc;

// Dictation by the system-wide hotkey: registers the hotkey of the settings with the native key
// hook and turns its combined down and up into a start and a key-up stop of the dictation, on
// the home and history pages only. Destroying it ends the key listener.
class HotkeyBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the signed-in core")
    // The settings' hotkey as the user reads it ("Win (Rechts)"), following the settings.
    Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY hotkeyTextChanged)

public:
    // Only stores its collaborators and follows the settings for hotkeyText; initBloc starts the
    // work.
    HotkeyBloc(DictationTarget& dictation, AppSettingsBloc& appSettingsBloc,
               NavigationBloc& navigationBloc, HotkeyService& hotkeys, QObject* parent = nullptr);
    ~HotkeyBloc() override;

    static HotkeyBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<HotkeyBloc>(context);
    }

    // Follows the settings: every record re-registers its hotkey (an empty one clears the native
    // listeners instead).
    void initBloc();

    // Replaces the current registration: the native side drops its listeners, the previous
    // combination stops listening, and a new one listens to `hotkeys`. Nothing is awaited.
    void registerHotkeys(const std::vector<LogicalKey>& hotkeys);

    QString hotkeyText() const;

signals:
    void hotkeyTextChanged();

private:
    void onHotkeyEvent(HotkeyEventType event);

    DictationTarget& dictation_;
    AppSettingsBloc& appSettingsBloc_;
    NavigationBloc& navigationBloc_;
    HotkeyService& hotkeys_;
    // Declared in this order so that the settings stop first and the combination's listener
    // is cancelled before the combination itself goes.
    std::unique_ptr<HotkeyCombinerListener> combiner_;
    larko::Subscription hotkeySubscription_;
    larko::Subscription settingsSubscription_;
    larko::Subscription hotkeyTextFeed_;
};

} // namespace senvo
