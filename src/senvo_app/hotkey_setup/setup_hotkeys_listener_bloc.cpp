/*
 * Collects key presses into a hotkey candidate while listening is on and publishes each valid
 * state of it. Window events are sorted into down, up or repeat, handleRawKeyEvent gathers the
 * downs in pressedKeys_, and updateKeyCombination copies them to the hotkeys subject. Qt signals
 * come from the two feeds on the subjects, so the methods here only add values and emit nothing
 * themselves.
 */
#include "setup_hotkeys_listener_bloc.h"

#include "larko_utils/data_subject/property_feed.h"
#include "utils/hotkey_parser.h"

#include <algorithm>

namespace senvo {

namespace {

bool isValidHotkeyKey(LogicalKey key) {
    return isModifierKey(key) || isLetterOrNumberKey(key);
}

// A modifier alone passes, as does Ctrl with K; K alone does not, nor does Ctrl with F1.
bool isValidHotkeyCombination(const std::vector<LogicalKey>& keys) {
    if (keys.empty())
        return false;
    if (std::none_of(keys.begin(), keys.end(), isModifierKey))
        return false;
    return std::all_of(keys.begin(), keys.end(), [](LogicalKey key) {
        return isModifierKey(key) || isLetterOrNumberKey(key);
    });
}

} // namespace

// The subjects are declared before the feeds in the class, so they are already constructed when
// the feeds are made from them.
SetupHotkeysListenerBloc::SetupHotkeysListenerBloc(QObject* parent)
    : larko::BlocBase(parent)
    , listeningFeed_(
          larko::notifyOnEach(isListening, this, &SetupHotkeysListenerBloc::isListeningChanged))
    , hotkeysFeed_(larko::notifyOnEach(hotkeys, this, &SetupHotkeysListenerBloc::hotkeysChanged)) {}

std::unique_ptr<SetupHotkeysListenerBloc>
SetupHotkeysListenerBloc::create(std::vector<LogicalKey> hotkeys) {
    auto bloc = std::make_unique<SetupHotkeysListenerBloc>();
    bloc->hotkeys.add(std::move(hotkeys));
    return bloc;
}

void SetupHotkeysListenerBloc::startListening() {
    // Drops only the unfinished candidate; the published hotkey stays until a new valid one
    // replaces it.
    pressedKeys_.clear();
    isListening.add(true);
}

void SetupHotkeysListenerBloc::stopListening() {
    pressedKeys_.clear();
    isListening.add(false);
}

void SetupHotkeysListenerBloc::resetToDefault() {
    pressedKeys_.clear();
    hotkeys.add({LogicalKey{LogicalKey::metaRightId}});
    isListening.add(false);
}

void SetupHotkeysListenerBloc::handleRawKeyEvent(KeyEventKind kind, LogicalKey key) {
    if (!isListening.value())
        return;
    if (kind == KeyEventKind::down) {
        // After Ctrl and K, pressing J empties the list and leaves J alone, which is not valid, so
        // Ctrl + K stays published until a modifier follows. The clearing comes before the key is
        // checked, so an unsupported third key empties the list too.
        if (pressedKeys_.size() >= 2)
            pressedKeys_.clear();
        const bool known =
            std::find(pressedKeys_.begin(), pressedKeys_.end(), key) != pressedKeys_.end();
        if (isValidHotkeyKey(key) && !known)
            pressedKeys_.push_back(key);
    }
    updateKeyCombination();
}

void SetupHotkeysListenerBloc::updateKeyCombination() {
    // Pressing Ctrl, then K publishes twice: first Ctrl alone, then both.
    if (isValidHotkeyCombination(pressedKeys_))
        hotkeys.add(pressedKeys_);
}

void SetupHotkeysListenerBloc::handlePressed(LogicalKeyEvent* event) {
    if (event)
        handleRawKeyEvent(event->isAutoRepeat() ? KeyEventKind::repeat : KeyEventKind::down,
                          event->key());
}

void SetupHotkeysListenerBloc::handleReleased(LogicalKeyEvent* event) {
    // Qt sends a release before every repeated press; those are part of the repeat.
    if (event && !event->isAutoRepeat())
        handleRawKeyEvent(KeyEventKind::up, event->key());
}

QVariantList SetupHotkeysListenerBloc::hotkeyList() const {
    QVariantList ids;
    for (const LogicalKey& key : hotkeys.value())
        ids << QVariant::fromValue(key.keyId);
    return ids;
}

void SetupHotkeysListenerBloc::setHotkeyList(const QVariantList& ids) {
    std::vector<LogicalKey> keys;
    for (const QVariant& id : ids)
        keys.push_back(LogicalKey{id.toLongLong()});
    // Otherwise the next press would join keys recorded before this hotkey was set.
    pressedKeys_.clear();
    hotkeys.add(std::move(keys));
}

QString SetupHotkeysListenerBloc::hotkeyText() const {
    return parseHotkey(hotkeys.value());
}

} // namespace senvo
