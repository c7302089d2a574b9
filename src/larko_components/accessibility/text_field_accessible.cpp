/*
 * Describes text inputs that carry a label property to assistive technology through Qt's
 * accessibility framework. Once installed, the factory accepts Quick items that have the property
 * and returns null for other objects, leaving them to other factories. The interface object keeps
 * no copy of the field's state: it reads the item's properties when asked, and writes only the
 * cursor position and the focus back. Value, text and length all come from the displayed text, so
 * a masked field gives out its mask characters.
 */
#include "larko_components/accessibility/text_field_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace larko {
namespace {

// The presence of this property selects an input and its value becomes the name. Renaming it in
// QML alone makes the factory pass the field by without any error.
constexpr char labelProperty[] = "accessibleTextLabel";

class TextFieldAccessible : public QAccessibleObject,
                            public QAccessibleTextInterface,
                            public QAccessibleActionInterface {
public:
    explicit TextFieldAccessible(QQuickItem* input)
        : QAccessibleObject(input) {}

    QWindow* window() const override { return input()->window(); }

    // The nearest enclosing element that lists this one among its children, as Qt's own tree
    // has it; the window for an input directly on the window's content.
    QAccessibleInterface* parent() const override {
        QQuickWindow* window = input()->window();
        // Ancestors without an interface, or whose interface does not list this field, are
        // skipped. Clients walk the tree both ways, so a parent that does not know the child would
        // give them a broken tree.
        for (QQuickItem* item = input()->parentItem(); item; item = item->parentItem()) {
            if (window && item == window->contentItem())
                break;
            QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(item);
            if (candidate && candidate->indexOfChild(this) >= 0)
                return candidate;
        }
        // A field that is in no window has no parent to report.
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return input()->property(labelProperty).toString();
        case QAccessible::Description:
            return input()->property("placeholderText").toString();
        case QAccessible::Value:
            return shown();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.focused = input()->hasActiveFocus();
        state.editable = true;
        state.passwordEdit = masked();
        state.disabled = !input()->isEnabled();
        // An item outside any window counts as invisible, in line with the empty rectangle that
        // rect() gives for it.
        state.invisible = !input()->isVisible() || !input()->window();
        return state;
    }
    // Clients expect screen coordinates, so the bounds go from item to scene and from there to the
    // screen. Mapping the whole rectangle also takes scaling by ancestors into the size.
    QRect rect() const override {
        QQuickWindow* window = input()->window();
        if (!window || !input()->isVisible())
            return {};
        const QRectF scene = input()->mapRectToScene(input()->boundingRect());
        return QRect(window->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }
    // The result is an untyped pointer and the base classes lie at different addresses within the
    // object, so each cast must name the exact interface asked for; returning plain this would
    // give Qt a wrong pointer.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    // Text: what the screen shows.
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return input()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override {
        input()->setProperty("cursorPosition", position);
    }
    // There is at most one selection, so only index 0 can give a range. Any other index, or no
    // selection, leaves both ends at 0.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = input()->property("selectionStart").toInt();
            *end = input()->property("selectionEnd").toInt();
        }
    }
    // Equal ends mean that nothing is selected.
    int selectionCount() const override {
        return input()->property("selectionStart") != input()->property("selectionEnd") ? 1 : 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // Positions of single characters are not offered: the empty rectangle here and the -1 below
    // say so.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports an empty run at the offset, without formatting.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // Action: a client may move the focus into the field.
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& name) override {
        if (name == setFocusAction())
            input()->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast is unchecked because the factory creates this object only for a QQuickItem. The
    // item must still exist when this is called.
    QQuickItem* input() const { return static_cast<QQuickItem*>(object()); }
    // TextInput.Normal is 0; every other echo mode hides the text.
    bool masked() const { return input()->property("echoMode").toInt() != 0; }
    QString shown() const { return input()->property("displayText").toString(); }
};

// An undeclared property reads as an invalid QVariant, while a declared but empty label is valid,
// so such a field is still taken and has an empty name.
QAccessibleInterface* textFieldFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !item->property(labelProperty).isValid())
        return nullptr;
    return new TextFieldAccessible(item);
}

} // namespace

// Qt consults the factory installed last first, so the order of installation decides which one
// describes an input.
void installTextFieldAccessibility() {
    // Qt keeps a factory once, however often it is installed.
    QAccessible::installFactory(textFieldFactory);
}

} // namespace larko
