/*
 * Maps a recording reference to a path under one folder and passes the file work on to the shared
 * file store. Reading, deleting and resolving build the path with relativePath, so they agree on
 * the file.
 */
#include "recording_file_store.h"

#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"

namespace senvo {

QString RecordingFileStore::relativePath(const RecordingFileReference& reference) {
    return QLatin1String(recordingsFolder) + QLatin1Char('/') + reference.recordingId.value +
           QLatin1Char('.') + extension(reference.fileType);
}

QCoro::Task<QString> RecordingFileStore::getRecordingPath(RecordingFileReference reference) const {
    co_return fileStore_->resolve(relativePath(reference));
}

QCoro::Task<QByteArray> RecordingFileStore::readFileBinary(RecordingFileReference reference) const {
    co_return co_await fileStore_->readFileBinary(relativePath(reference));
}

// A failure passes on to the caller here, unlike in deleteAllFiles.
QCoro::Task<> RecordingFileStore::deleteRecording(RecordingFileReference reference) const {
    co_await fileStore_->deleteFile(relativePath(reference));
}

QCoro::Task<> RecordingFileStore::deleteAllFiles() const {
    // The wait is inside the try, so an exception from the deletion is caught when the task
    // resumes, then logged, and the caller carries on.
    try {
        co_await fileStore_->deleteFolder(QLatin1String(recordingsFolder));
    } catch (...) {
        // A missing folder is the normal first start; anything else is worth a line, not a failure.
        larko::logLine(QStringLiteral("Deleting the recording files skipped: ") +
                       larko::UncaughtErrors::describe(std::current_exception()));
    }
}

// Needed again after deleteAllFiles, which removes the folder itself.
QCoro::Task<> RecordingFileStore::createDirectory() const {
    co_await fileStore_->createFolderRecursively(QLatin1String(recordingsFolder));
}

} // namespace senvo
