#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace larko {

// Version and build number of the running application, from its application version
// "<version>+<build number>" (set by main from the build settings).
class PackageInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)

public:
    using QObject::QObject;

    static QString versionOf(const QString& applicationVersion) {
        return applicationVersion.section(QLatin1Char('+'), 0, 0);
    }
    static QString buildNumberOf(const QString& applicationVersion) {
        return applicationVersion.section(QLatin1Char('+'), 1);
    }

    QString version() const { return versionOf(QCoreApplication::applicationVersion()); }
    QString buildNumber() const { return buildNumberOf(QCoreApplication::applicationVersion()); }
};

} // namespace larko
