/*
 * Each operation turns its relative path into an absolute one through resolve, checks what the
 * file system holds there, and then reads, deletes or creates. Failures leave through fail as
 * exceptions that name the operation, the path and the reason. The operations are coroutines in
 * form only: none of them awaits anything, so the file work runs in one piece and blocks the
 * thread it runs on.
 */
#include "io_file_store.h"

#include "owner_only.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larko {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

} // namespace

IOFileStore::IOFileStore(const CommonFileStoreOptions& options)
    : basePath_(options.basePath) {}

QString IOFileStore::resolve(const QString& relativePath) const {
    // The ids that name files are UUIDs today, but the store must never be a way out of its
    // folder, whatever a caller hands in.
    if (QDir::isAbsolutePath(relativePath) || relativePath.startsWith(QLatin1Char('/')) ||
        relativePath.startsWith(QLatin1Char('\\')))
        throw PathOutsideStoreError("Absolute path given to a file store: " +
                                    relativePath.toStdString());
    // Backslashes become slashes before the cleaning, so that "a\..\..\b" is folded like
    // "a/../../b" into "../b" and the next check sees it on every platform.
    const QString cleaned =
        QDir::cleanPath(QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // Cleaning has folded the inner steps, so a ".." that still leads outside stands at the front.
    // "a/../b" has become "b" and passes, and so does a plain name such as "..notes".
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        throw PathOutsideStoreError("Path leaves the file store's folder: " +
                                    relativePath.toStdString());
    if (cleaned.isEmpty() || cleaned == QLatin1String("."))
        return QDir::cleanPath(basePath_);
    return QDir::cleanPath(basePath_ + QLatin1Char('/') + cleaned);
}

QCoro::Task<QByteArray> IOFileStore::readFileBinary(QString path) const {
    const QString absolute = resolve(path);
    QFile file(absolute);
    // isFile is also false for a folder, so a folder's path ends here with the same message.
    if (!QFileInfo(absolute).isFile())
        fail(QStringLiteral("Cannot read"), absolute, QStringLiteral("no such file"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read"), absolute, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own; without this check a read that broke off would
    // pass for a short or empty file.
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read"), absolute, file.errorString());
    co_return bytes;
}

QCoro::Task<> IOFileStore::deleteFile(QString path) const {
    const QString absolute = resolve(path);
    if (!QFileInfo(absolute).isFile())
        fail(QStringLiteral("Cannot delete"), absolute, QStringLiteral("no such file"));
    QFile file(absolute);
    if (!file.remove())
        fail(QStringLiteral("Cannot delete"), absolute, file.errorString());
    co_return;
}

QCoro::Task<> IOFileStore::deleteFolder(QString path) const {
    const QString absolute = resolve(path);
    QFileInfo info(absolute);
    if (!info.isDir())
        fail(QStringLiteral("Cannot delete folder"), absolute, QStringLiteral("no such folder"));
    // removeRecursively carries on past entries it cannot remove, so after this failure the folder
    // may already be partly emptied.
    if (!QDir(absolute).removeRecursively())
        fail(QStringLiteral("Cannot delete folder"), absolute,
             QStringLiteral("some entries could not be removed"));
    co_return;
}

QCoro::Task<> IOFileStore::createFolderRecursively(QString path) const {
    const QString absolute = resolve(path);
    // The base folder and every folder below it are the owner's only: the stores hold
    // dictations. Folders above the base are created as usual.
    QString folder = QDir::cleanPath(basePath_);
    OwnerOnly::createFolder(folder);
    // Both paths are cleaned, so the base is a prefix and the extra one skips the slash: with base
    // "/data/s" and path "a/b", mid(8) of "/data/s/a/b" gives "a/b". For the base folder itself
    // the rest is empty and the loop does nothing.
    const QString below = absolute.mid(folder.size() + 1);
    // One level at a time, from the top: given only the deepest path, createFolder would make the
    // missing parents with ordinary permissions.
    for (const QString& name : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + name;
        OwnerOnly::createFolder(folder);
    }
    co_return;
}

std::shared_ptr<IOFileStore> getCommonFileStore(const CommonFileStoreOptions& options) {
    return std::make_shared<IOFileStore>(options);
}

} // namespace larko
