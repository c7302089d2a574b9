#pragma once

#include "senvo_db/src/models/logical_key.h"

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <qqmlintegration.h>

namespace senvo {

// One key press or release as a logical key, handed to the handlers of LogicalKeyListener. A
// handler that acts on the key sets `accepted`; otherwise the key goes on to the items around.
class LogicalKeyEvent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Delivered by LogicalKeyListener")
    Q_PROPERTY(qint64 keyId READ keyId CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool isAutoRepeat READ isAutoRepeat CONSTANT)
    Q_PROPERTY(bool accepted READ isAccepted WRITE setAccepted NOTIFY acceptedChanged)

public:
    LogicalKeyEvent(LogicalKey key, bool isAutoRepeat, QObject* parent = nullptr);

    LogicalKey key() const { return key_; }
    qint64 keyId() const { return key_.keyId; }
    QString label() const;
    bool isAutoRepeat() const { return isAutoRepeat_; }
    bool isAccepted() const { return accepted_; }
    void setAccepted(bool accepted);

signals:
    void acceptedChanged();

private:
    LogicalKey key_;
    bool isAutoRepeat_;
    bool accepted_ = false;
};

// Takes the window's key events while it has the active focus and reports each key of the
// hotkey table as a logical key, sides included. Keys outside the table, and keys whose handler
// leaves the event unaccepted, are passed on to the parent items.
class LogicalKeyListener : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LogicalKeyListener(QQuickItem* parent = nullptr);

signals:
    void pressed(senvo::LogicalKeyEvent* event);
    void released(senvo::LogicalKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void deliver(QKeyEvent* event, void (LogicalKeyListener::*signal)(LogicalKeyEvent*));
};

} // namespace senvo
