#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

namespace larko {

// Raised for a relative path that would leave the store's base folder ("..", an absolute path).
class PathOutsideStoreError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct CommonFileStoreOptions {
    QString basePath; // absolute path of the store's base folder
};

// A file store rooted at one base folder: every path it takes is relative to that folder and
// may not leave it. Holds no state besides the base folder and caches nothing. Failures are
// exceptions carrying the file system's reason and the absolute path.
class IOFileStore {
public:
    explicit IOFileStore(const CommonFileStoreOptions& options);

    const QString& basePath() const { return basePath_; }

    // The absolute path of `relativePath` inside the base folder. Throws PathOutsideStoreError.
    QString resolve(const QString& relativePath) const;

    // All bytes of the file; fails when it does not exist or cannot be read.
    [[nodiscard]] QCoro::Task<QByteArray> readFileBinary(QString path) const;
    // Fails when the file does not exist or cannot be deleted.
    [[nodiscard]] QCoro::Task<> deleteFile(QString path) const;
    // Deletes the folder with everything in it; fails when it does not exist.
    [[nodiscard]] QCoro::Task<> deleteFolder(QString path) const;
    // Creates the folder and its missing parents; an existing folder is no error. The base folder
    // and every folder below it end up owner-only (OwnerOnly), existing ones included.
    [[nodiscard]] QCoro::Task<> createFolderRecursively(QString path) const;

private:
    QString basePath_;
};

// The single factory of file stores; on the desktop always the IOFileStore.
std::shared_ptr<IOFileStore> getCommonFileStore(const CommonFileStoreOptions& options);

} // namespace larko
