#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace senvo {

// A media type such as "audio/flac" or "text/plain; charset=utf-8" (RFC 9110 syntax).
struct MediaType {
    QString type;
    QString subtype;
    QList<QPair<QString, QString>> parameters;

    // Throws std::invalid_argument for a text that is not a media type.
    static MediaType parse(const QString& text);
    QByteArray toHeaderValue() const;
};

// A multipart/form-data body (RFC 7578), built part by part in the order the parts are added.
class MultipartForm {
public:
    MultipartForm();

    void addText(const QString& name, const QString& value);
    void addFile(const QString& name, const QString& fileName, const MediaType& type,
                 const QByteArray& bytes);

    QByteArray contentType() const; // multipart/form-data; boundary=…
    QByteArray finish() const;      // the whole body with the closing boundary

private:
    void beginPart(const QString& name, const std::optional<QString>& fileName);
    QByteArray boundary_;
    QByteArray body_;
};

} // namespace senvo
