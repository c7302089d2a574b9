#pragma once

#include <QObject>
#include <QVariant>
#include <qqmlintegration.h>

namespace larko {

// The QML face of a DataSubject: its current value as a property whose change signal fires on
// every publication, equal values included, so bindings redraw exactly when the subject speaks.
class ObservableValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Obtained from a controller's subject")
    Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

public:
    using QObject::QObject;

    QVariant value() const { return value_; }
    void publish(QVariant value) {
        value_ = std::move(value);
        emit valueChanged();
    }

signals:
    void valueChanged();

private:
    QVariant value_;
};

} // namespace larko
