#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace senvo {

// An editable text of a form, bound to a text field. A secret one (a password) keeps its current
// text registered with the log redaction, so it never appears in a log line.
class TextController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its form controller")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    enum class Kind { plain, secret };
    explicit TextController(Kind kind = Kind::plain, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

signals:
    void textChanged();

private:
    Kind kind_;
    QString text_;
};

} // namespace senvo
