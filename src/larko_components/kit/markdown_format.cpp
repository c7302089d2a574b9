/*
 * Turns markdown into HTML by way of a text document: it parses the text, recolours the links,
 * exports the result and removes the style of the body tag.
 */
#include "markdown_format.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace larko {

QString MarkdownFormat::toRichText(const QString& markdown, const QColor& linkColor) {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);

    // Positions are collected first because changing formats can split or join fragments under the
    // running iterators.
    std::vector<std::pair<int, int>> links; // position, length
    for (auto block = document.begin(); block != document.end(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const auto fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isAnchor())
                links.emplace_back(fragment.position(), fragment.length());
        }
    }
    // Only the foreground is set, so merging keeps the link target and any bold or italic style.
    QTextCharFormat linkFormat;
    linkFormat.setForeground(linkColor);
    for (const auto& [position, length] : links) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(linkFormat);
    }

    // The body's style would fix the document's default font and size over the view's own.
    static const QRegularExpression bodyStyle(QStringLiteral("<body style=\"[^\"]*\">"));
    // Styles inside the body stay, the link colour among them.
    return document.toHtml().replace(bodyStyle, QStringLiteral("<body>"));
}

} // namespace larko
