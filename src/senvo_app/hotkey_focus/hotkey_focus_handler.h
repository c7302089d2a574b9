#pragma once

#include "blocs/dictation_bloc.h"
#include "senvo_db/src/models/logical_key.h"
#include "utils/logical_key_listener.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

#include <vector>

namespace senvo {

class DictationTarget;

// The hotkey of the settings while the client's own window has the keyboard focus: a key-down
// of a hotkey key adds it to the held keys and starts the dictation once all are held; its
// key-up removes it and asks for a key-up stop. Keys outside the hotkey, and key repeats, are
// not handled and go on to the rest of the window. Starts and stops are not awaited; the
// dictation itself ignores a start while one runs and a stop while none does, which matters
// because the global hook reports the same keys while the window is focused.
class HotkeyFocusHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(senvo::DictationBloc* dictationBloc READ dictationBloc WRITE setDictationBloc NOTIFY
                   dictationBlocChanged)
    // The logical-key ids of the settings' hotkey (numbers; appSettings.hotkeys). A new list
    // forgets the held keys.
    Q_PROPERTY(QVariantList hotkeys READ hotkeyList WRITE setHotkeyList NOTIFY hotkeysChanged)

public:
    explicit HotkeyFocusHandler(QObject* parent = nullptr);

    DictationBloc* dictationBloc() const { return bloc_; }
    void setDictationBloc(DictationBloc* bloc);
    // What starts and stops are asked of; the dictation bloc when one is set.
    void setDictationTarget(DictationTarget* target);

    QList<qint64> hotkeyIds() const;
    void setHotkeyIds(const QList<qint64>& ids);
    QVariantList hotkeyList() const;
    void setHotkeyList(const QVariantList& ids);
    void setHotkeys(std::vector<LogicalKey> hotkeys);

    // Whether the event was handled (true) or goes on to the rest of the window (false).
    bool keyDown(LogicalKey key);
    bool keyUp(LogicalKey key);

    // From LogicalKeyListener: accepts the events it handles.
    Q_INVOKABLE void handlePressed(senvo::LogicalKeyEvent* event);
    Q_INVOKABLE void handleReleased(senvo::LogicalKeyEvent* event);

signals:
    void dictationBlocChanged();
    void hotkeysChanged();

private:
    bool isHotkeyKey(LogicalKey key) const;
    bool allHeld() const;

    DictationBloc* bloc_ = nullptr;
    DictationTarget* target_ = nullptr;
    QMetaObject::Connection blocGone_;
    std::vector<LogicalKey> hotkeys_;
    // Insertion-ordered: the hotkey keys held now.
    std::vector<LogicalKey> held_;
};

} // namespace senvo
