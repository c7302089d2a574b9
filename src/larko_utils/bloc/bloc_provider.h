#pragma once

#include "bloc_definer.h"

#include <QQuickItem>
#include <qqmlintegration.h>

#include <stdexcept>

namespace larko {

// Raised when a view looks for a controller that no provider above it holds.
class ProviderNotFoundError : public std::runtime_error {
public:
    explicit ProviderNotFoundError(const QByteArray& typeName);
    static QString message(const QByteArray& typeName);
};

// A view-tree entry holding controllers for everything below it. One provider may hold several
// definers (a MultiBlocProvider): the first definer counts as the outermost, the last as the one
// directly around the content, exactly as if each were nested in its own provider.
// The provider sizes its children to itself, so content simply fills it.
class MultiBlocProvider : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QList<larko::BlocDefiner> definers READ definers WRITE setDefiners NOTIFY definersChanged)

public:
    explicit MultiBlocProvider(QQuickItem* parent = nullptr);

    const BlocDefiners& definers() const { return definers_; }
    void setDefiners(const BlocDefiners& definers);

    // The instance of exactly this type held here (innermost definer first), or null.
    QObject* find(const QByteArray& typeName) const;

    // The controller of exactly `typeName` held by the nearest provider enclosing `context`.
    // The lookup does not subscribe to later changes. Throws ProviderNotFoundError.
    static QObject* lookup(const QObject* context, const QByteArray& typeName);

    template <typename T> static T* of(const QObject* context) {
        return static_cast<T*>(lookup(context, T::staticMetaObject.className()));
    }

signals:
    // Sent only when a held instance is a different object than before.
    void definersChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void fillChildren();
    BlocDefiners definers_;
};

// A provider of one controller, provided as the instance's own class.
class BlocProvider : public MultiBlocProvider {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* bloc READ bloc WRITE setBloc NOTIFY definersChanged)

public:
    using MultiBlocProvider::MultiBlocProvider;
    QObject* bloc() const;
    void setBloc(QObject* bloc);

    template <typename T> static T* of(const QObject* context) {
        return MultiBlocProvider::of<T>(context);
    }
};

} // namespace larko
