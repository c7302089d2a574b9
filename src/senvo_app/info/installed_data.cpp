/*
 * Works out where a data file may lie, starting from the binary's folder, and picks the first
 * place that has it.
 */
#include "installed_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace senvo {

QStringList dataFileCandidates(const QString& binaryDir, const QString& relativePath) {
    const QDir bin(binaryDir);
    const QString installed =
        QStringLiteral("../%1/%2").arg(QLatin1String(installedDataFolder), relativePath);
    // For /opt/senvo/bin and assets/tos.md this gives /opt/senvo/bin/assets/tos.md, then
    // /opt/senvo/share/senvo/assets/tos.md; cleanPath resolves the "..".
    return {QDir::cleanPath(bin.filePath(relativePath)), QDir::cleanPath(bin.filePath(installed))};
}

QString findDataFile(const QString& binaryDir, const QString& relativePath) {
    const QStringList candidates = dataFileCandidates(binaryDir, relativePath);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Gives the caller a path to name when opening it fails.
    return candidates.front();
}

QString findDataFile(const QString& relativePath) {
    return findDataFile(QCoreApplication::applicationDirPath(), relativePath);
}

} // namespace senvo
