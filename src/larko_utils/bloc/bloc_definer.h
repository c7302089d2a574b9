#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <type_traits>

namespace larko {

class BlocBase;

// A controller instance together with the type it is provided as. The type is fixed by the
// composition root (the static type it names), not by the instance's most derived class.
class BlocDefiner {
    Q_GADGET
    QML_VALUE_TYPE(blocDefiner)
    Q_PROPERTY(QString typeName READ typeNameText CONSTANT)
    Q_PROPERTY(QObject* instance READ instance CONSTANT)

public:
    BlocDefiner() = default;

    template <typename T> static BlocDefiner of(T* bloc) {
        static_assert(std::is_base_of_v<BlocBase, T>, "only controllers are provided");
        return BlocDefiner(T::staticMetaObject.className(), bloc);
    }

    // Provided as the instance's own class (a provider declared in QML with just an instance).
    static BlocDefiner ofInstance(QObject* bloc) {
        return BlocDefiner(bloc ? QByteArray(bloc->metaObject()->className()) : QByteArray(), bloc);
    }

    const QByteArray& typeName() const { return typeName_; }
    QString typeNameText() const { return QString::fromLatin1(typeName_); }
    QObject* instance() const { return instance_; }

    bool operator==(const BlocDefiner& other) const {
        return typeName_ == other.typeName_ && instance_ == other.instance_;
    }

private:
    BlocDefiner(QByteArray typeName, QObject* instance)
        : typeName_(std::move(typeName))
        , instance_(instance) {}
    QByteArray typeName_;
    QPointer<QObject> instance_;
};

using BlocDefiners = QList<BlocDefiner>;

} // namespace larko
