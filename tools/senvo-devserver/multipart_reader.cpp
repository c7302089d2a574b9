/*
 * Splits a multipart/form-data body into its parts, keeping each part's bytes as they are. The
 * boundary comes from the Content-Type value; one index then moves through the body from delimiter
 * to delimiter, reading headers up to the blank line and data up to the next delimiter. Broken
 * framing or a part without a name gives nullopt, dropping the parts already read.
 */
#include "multipart_reader.h"

#include <QRegularExpression>

namespace {

std::optional<QByteArray> boundaryOf(const QByteArray& contentType) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*multipart/form-data\s*;.*boundary=("[^"]+"|[^;\s]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(QString::fromLatin1(contentType));
    if (!m.hasMatch())
        return std::nullopt;
    QString boundary = m.captured(1);
    if (boundary.startsWith(QLatin1Char('"')))
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary.toLatin1();
}

// The parameter must follow the start or a semicolon; otherwise a search for name would also match
// inside filename="a.wav". Only quoted values are found.
std::optional<QString> parameter(const QByteArray& disposition, const char* name) {
    const QRegularExpression pattern(
        QStringLiteral(R"re((?:^|;)\s*%1="([^"]*)")re").arg(QLatin1String(name)));
    const auto m = pattern.match(QString::fromUtf8(disposition));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

} // namespace

std::optional<QList<FormPart>> readMultipartForm(const QByteArray& contentType,
                                                 const QByteArray& body) {
    const auto boundary = boundaryOf(contentType);
    if (!boundary)
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    if (!body.startsWith(delimiter))
        return std::nullopt;
    QList<FormPart> parts;
    // At the top of each pass this index stands just past a delimiter, where "--" ends the form
    // and a line break starts another part.
    qsizetype at = delimiter.size();
    while (true) {
        if (body.mid(at, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        FormPart part;
        for (const QByteArray& line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = parameter(value, "name").value_or(QString());
                part.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        if (part.name.isEmpty())
            return std::nullopt;
        const qsizetype dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, not to the data. With
        // boundary "b" the index moves on by 2 + 3 bytes, and an empty part has next equal to
        // dataStart.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(std::move(part));
        at = next + 2 + delimiter.size();
    }
}
