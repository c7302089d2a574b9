/*
 * Translates Qt key events into logical keys and offers them to signal handlers. Presses and
 * releases share one path, deliver, and differ only in the signal it emits.
 */
#include "utils/logical_key_listener.h"

#include "utils/key_event_mapping.h"
#include "utils/window_key_events.h"

#include <QKeyEvent>

namespace senvo {

LogicalKeyEvent::LogicalKeyEvent(LogicalKey key, bool isAutoRepeat, QObject* parent)
    : QObject(parent)
    , key_(key)
    , isAutoRepeat_(isAutoRepeat) {}

QString LogicalKeyEvent::label() const {
    return keyLabel(key_);
}

void LogicalKeyEvent::setAccepted(bool accepted) {
    if (accepted_ == accepted)
        return;
    accepted_ = accepted;
    emit acceptedChanged();
}

LogicalKeyListener::LogicalKeyListener(QQuickItem* parent)
    : QQuickItem(parent) {}

void LogicalKeyListener::keyPressEvent(QKeyEvent* event) {
    deliver(event, &LogicalKeyListener::pressed);
}

void LogicalKeyListener::keyReleaseEvent(QKeyEvent* event) {
    deliver(event, &LogicalKeyListener::released);
}

void LogicalKeyListener::deliver(QKeyEvent* event,
                                 void (LogicalKeyListener::*signal)(LogicalKeyEvent*)) {
    const auto key = logicalKeyFromKeyEvent(*event);
    if (!key) {
        event->ignore();
        return;
    }
    // The event lives on the stack, so a handler must set accepted during the emit and must not
    // keep the pointer.
    LogicalKeyEvent logicalEvent(*key, event->isAutoRepeat());
    emit(this->*signal)(&logicalEvent);
    // With no handler connected, accepted is still false and the key goes on to the parent.
    event->setAccepted(logicalEvent.isAccepted());
}

} // namespace senvo
