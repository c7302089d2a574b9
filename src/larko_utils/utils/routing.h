#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace larko {

class Routing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Parses the text as a URI and asks the system's default handler to open it. Tests replace
    // the handler with QDesktopServices::setUrlHandler.
    Q_INVOKABLE static bool launchUrl(const QString& text);
    // A link in a document: opened like launchUrl only for web pages (http, https) and mail
    // addresses (mailto). Any other target (javascript:, file:, a relative path) is refused
    // with a log line and false, so a document cannot start programs or open local files.
    Q_INVOKABLE static bool launchDocumentLink(const QString& text);
};

} // namespace larko
