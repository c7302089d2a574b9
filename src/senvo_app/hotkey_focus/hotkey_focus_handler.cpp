/*
 * Turns key events of the focused window into start and stop requests on a dictation target.
 * Presses and releases pass through keyDown and keyUp, which keep held_ as the part of hotkeys_
 * that is down and compare the two lists after each change. target_ is the bloc or whatever
 * setDictationTarget put in its place; both pointers are unowned.
 */
#include "hotkey_focus/hotkey_focus_handler.h"

#include "blocs/dictation_bloc.h"
#include "blocs/dictation_target.h"
#include "larko_utils/async/detached.h"
#include "utils/logical_key_listener.h"

#include <algorithm>

namespace senvo {

HotkeyFocusHandler::HotkeyFocusHandler(QObject* parent)
    : QObject(parent) {}

void HotkeyFocusHandler::setDictationBloc(DictationBloc* bloc) {
    if (bloc_ == bloc)
        return;
    // Without this, the end of the previous bloc would clear the pointers to the new one.
    disconnect(blocGone_);
    bloc_ = bloc;
    target_ = bloc;
    if (bloc)
        blocGone_ = connect(bloc, &QObject::destroyed, this, [this] {
            bloc_ = nullptr;
            target_ = nullptr;
            emit dictationBlocChanged();
        });
    emit dictationBlocChanged();
}

void HotkeyFocusHandler::setDictationTarget(DictationTarget* target) {
    // Comes first because it drops the connection to the old bloc and may null target_, which is
    // then set.
    setDictationBloc(nullptr);
    target_ = target;
}

QList<qint64> HotkeyFocusHandler::hotkeyIds() const {
    QList<qint64> ids;
    for (const auto& key : hotkeys_)
        ids << key.keyId;
    return ids;
}

void HotkeyFocusHandler::setHotkeyIds(const QList<qint64>& ids) {
    std::vector<LogicalKey> keys;
    for (const auto id : ids)
        keys.push_back(LogicalKey{id});
    setHotkeys(std::move(keys));
}

QVariantList HotkeyFocusHandler::hotkeyList() const {
    QVariantList ids;
    for (const auto& key : hotkeys_)
        ids << QVariant::fromValue(key.keyId);
    return ids;
}

void HotkeyFocusHandler::setHotkeyList(const QVariantList& ids) {
    QList<qint64> keyIds;
    for (const auto& id : ids)
        keyIds << id.toLongLong();
    setHotkeyIds(keyIds);
}

void HotkeyFocusHandler::setHotkeys(std::vector<LogicalKey> hotkeys) {
    // Cleared before the comparison, so assigning the same list also forgets the held keys, though
    // no signal follows.
    held_.clear();
    if (hotkeys == hotkeys_)
        return;
    hotkeys_ = std::move(hotkeys);
    emit hotkeysChanged();
}

bool HotkeyFocusHandler::isHotkeyKey(LogicalKey key) const {
    return std::find(hotkeys_.begin(), hotkeys_.end(), key) != hotkeys_.end();
}

// True for an empty hotkey, but keyDown and keyUp never get here with one: isHotkeyKey has turned
// the key away by then.
bool HotkeyFocusHandler::allHeld() const {
    return std::all_of(hotkeys_.begin(), hotkeys_.end(), [this](LogicalKey key) {
        return std::find(held_.begin(), held_.end(), key) != held_.end();
    });
}

bool HotkeyFocusHandler::keyDown(LogicalKey key) {
    if (!isHotkeyKey(key))
        return false;
    // A second key-down of a held key adds no duplicate, so order and size of held_ stay as they
    // are.
    if (std::find(held_.begin(), held_.end(), key) == held_.end())
        held_.push_back(key);
    if (allHeld() && target_)
        larko::runDetached(target_->startRecording(), QStringLiteral("Hotkey in the window"));
    return true;
}

bool HotkeyFocusHandler::keyUp(LogicalKey key) {
    if (!isHotkeyKey(key))
        return false;
    held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end());
    // With a hotkey of two keys, releasing the first asks for a stop and releasing the second asks
    // again; so does releasing one key of a combination that was never complete.
    if (!allHeld() && target_)
        larko::runDetached(target_->stopRecording(true), QStringLiteral("Hotkey in the window"));
    return true;
}

void HotkeyFocusHandler::handlePressed(LogicalKeyEvent* event) {
    if (event && !event->isAutoRepeat() && keyDown(event->key()))
        event->setAccepted(true);
}

void HotkeyFocusHandler::handleReleased(LogicalKeyEvent* event) {
    if (event && !event->isAutoRepeat() && keyUp(event->key()))
        event->setAccepted(true);
}

} // namespace senvo
