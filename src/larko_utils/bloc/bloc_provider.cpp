#include "bloc_provider.h"

namespace larko {

namespace {

// The next enclosing object in the view tree. A popup's content is reparented into the window's
// overlay, so from a popup item the walk continues where the popup was declared (its QObject
// parent), keeping controllers reachable inside modals.
const QObject* enclosing(const QObject* node) {
    if (auto* item = qobject_cast<const QQuickItem*>(node)) {
        const QObject* owner = item->parent();
        if (owner && !qobject_cast<const QQuickItem*>(owner) && owner->inherits("QQuickPopup"))
            return owner;
        if (item->parentItem())
            return item->parentItem();
        return owner;
    }
    return node->parent();
}

} // namespace

ProviderNotFoundError::ProviderNotFoundError(const QByteArray& typeName)
    : std::runtime_error(message(typeName).toStdString()) {}

QString ProviderNotFoundError::message(const QByteArray& typeName) {
    // Controllers are provided under their C++ class name; the message names the class alone.
    auto type = QString::fromLatin1(typeName);
    if (const qsizetype scope = type.lastIndexOf(QLatin1String("::")); scope >= 0)
        type = type.mid(scope + 2);
    return QStringLiteral("BlocProvider.of() could not find the controller %1: no "
                          "BlocProvider<%1> was created among the ancestors of the calling view.")
        .arg(type);
}

MultiBlocProvider::MultiBlocProvider(QQuickItem* parent)
    : QQuickItem(parent) {}

void MultiBlocProvider::setDefiners(const BlocDefiners& definers) {
    if (definers == definers_)
        return;
    definers_ = definers;
    emit definersChanged();
}

QObject* MultiBlocProvider::find(const QByteArray& typeName) const {
    for (auto it = definers_.crbegin(); it != definers_.crend(); ++it)
        if (it->typeName() == typeName)
            return it->instance();
    return nullptr;
}

QObject* MultiBlocProvider::lookup(const QObject* context, const QByteArray& typeName) {
    for (const QObject* node = context; node; node = enclosing(node))
        if (auto* provider = qobject_cast<const MultiBlocProvider*>(node))
            if (auto* found = provider->find(typeName))
                return found;
    throw ProviderNotFoundError(typeName);
}

void MultiBlocProvider::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    fillChildren();
}

void MultiBlocProvider::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange)
        fillChildren();
}

void MultiBlocProvider::fillChildren() {
    for (auto* child : childItems()) {
        child->setPosition({0, 0});
        child->setSize(size());
    }
}

QObject* BlocProvider::bloc() const {
    return definers().isEmpty() ? nullptr : definers().constFirst().instance();
}

void BlocProvider::setBloc(QObject* bloc) {
    if (!bloc) {
        setDefiners({});
        return;
    }
    setDefiners({BlocDefiner::ofInstance(bloc)});
}

} // namespace larko
