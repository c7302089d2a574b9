/*
 * Builds a multipart/form-data body in memory and parses the media type that a file part declares.
 * beginPart opens each part, addText or addFile completes it, and finish returns the body with its
 * closing delimiter. The boundary is drawn once per form, so the content type and the body must
 * come from the same object.
 */
#include "multipart_form.h"

#include <QRegularExpression>
#include <QUuid>

#include <stdexcept>

namespace senvo {

namespace {

// RFC 9110 token characters.
const QString tokenPattern = QStringLiteral(R"([!#$%&'*+.^_`|~0-9A-Za-z-]+)");

// Names inside Content-Disposition are quoted; quote, CR and LF are percent-encoded as browsers do.
QByteArray quoted(const QString& text) {
    // A raw quote would end the name early and a raw line break would end the header line: a"b
    // becomes "a%22b".
    QByteArray bytes = text.toUtf8();
    bytes.replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
    return '"' + bytes + '"';
}

} // namespace

MediaType MediaType::parse(const QString& text) {
    static const QRegularExpression head(QStringLiteral("^(%1)/(%1)").arg(tokenPattern));
    static const QRegularExpression parameter(
        QStringLiteral(R"([ \t]*;[ \t]*(%1)=(%1|"(?:[^"\\\r\n]|\\.)*"))").arg(tokenPattern));
    const auto m = head.match(text);
    if (!m.hasMatch())
        throw std::invalid_argument(("Invalid media type: \"" + text + "\"").toStdString());
    MediaType result{m.captured(1).toLower(), m.captured(2).toLower(), {}};
    qsizetype at = m.capturedEnd();
    while (at < text.size()) {
        // Anchoring at the offset allows no gaps: in "audio/webm; codecs=opus" the head ends at 10
        // and one match takes the rest. Leftover text, such as a lone trailing semicolon, is
        // rejected.
        const auto p = parameter.match(text, at, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
        if (!p.hasMatch())
            throw std::invalid_argument(("Invalid media type: \"" + text + "\"").toStdString());
        // The value keeps its case and any quotes, so toHeaderValue can write it back without
        // quoting it again.
        result.parameters.append({p.captured(1).toLower(), p.captured(2)});
        at = p.capturedEnd();
    }
    return result;
}

QByteArray MediaType::toHeaderValue() const {
    QByteArray value = (type + QLatin1Char('/') + subtype).toUtf8();
    for (const auto& [name, parameterValue] : parameters)
        value += "; " + name.toUtf8() + '=' + parameterValue.toUtf8();
    return value;
}

MultipartForm::MultipartForm()
    : boundary_("senvo-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {}

void MultipartForm::beginPart(const QString& name, const std::optional<QString>& fileName) {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=" + quoted(name);
    if (fileName)
        body_ += "; filename=" + quoted(*fileName);
    // Ends the disposition line but not the header block; the caller still has to write the empty
    // line before the content.
    body_ += "\r\n";
}

void MultipartForm::addText(const QString& name, const QString& value) {
    beginPart(name, std::nullopt);
    // The first line break makes the empty line that ends the headers; the last belongs to the
    // next delimiter, not to the value.
    body_ += "\r\n" + value.toUtf8() + "\r\n";
}

void MultipartForm::addFile(const QString& name, const QString& fileName, const MediaType& type,
                            const QByteArray& bytes) {
    beginPart(name, fileName);
    body_ += "Content-Type: " + type.toHeaderValue() + "\r\n\r\n";
    body_ += bytes;
    body_ += "\r\n";
}

QByteArray MultipartForm::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

QByteArray MultipartForm::finish() const {
    // The closing line goes onto a copy, so body_ stays open and a second call gives the same
    // bytes.
    return body_ + "--" + boundary_ + "--\r\n";
}

} // namespace senvo
