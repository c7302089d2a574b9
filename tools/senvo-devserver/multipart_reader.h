#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One part of a multipart/form-data body as the client sent it.
struct FormPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body by the boundary of its Content-Type header. Returns nothing
// for a body that is not well-formed (missing boundary, unterminated part, part without name).
std::optional<QList<FormPart>> readMultipartForm(const QByteArray& contentType,
                                                 const QByteArray& body);
