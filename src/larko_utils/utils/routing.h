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
};

} // namespace larko
