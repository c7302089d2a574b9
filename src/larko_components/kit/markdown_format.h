#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace larko {

// Markdown as rich text for a text view. Qt's markdown reader paints links in the
// application palette's link colour, a dark blue that cannot be read on the dark theme; here
// links get the colour the caller asks for.
class MarkdownFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // GitHub-flavoured markdown as HTML for Text.RichText, with every link in `linkColor`.
    // The text's font and colour stay the view's: the HTML sets neither for the whole text.
    Q_INVOKABLE static QString toRichText(const QString& markdown, const QColor& linkColor);
};

} // namespace larko
