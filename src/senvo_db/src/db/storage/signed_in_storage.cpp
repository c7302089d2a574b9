/*
 * Builds a clean set of storage step by step, each awaited before the next.
 */
#include "signed_in_storage.h"

#include "db/app/app_sessions_dao.h"
#include "db/app/recordings_dao.h"

namespace senvo {

// The provider is used again after the first wait, so it must outlive the task.
[[nodiscard]] QCoro::Task<SignedInStorage>
prepareSignedInStorage(const StorageProviderBloc& storage) {
    SignedInStorage result;
    result.database = std::make_shared<AppDatabase>(
        storage.getDatabaseConnection(QString::fromLatin1(SignedInStorage::databaseName)));
    co_await result.database->recordingsDao().deleteAllRecordings();
    result.appSession = co_await result.database->appSessionsDao().insertAppSession();
    result.recordingFileStore = std::make_shared<RecordingFileStore>(
        storage.getFileStore(QString::fromLatin1(SignedInStorage::recordingFileStoreFolder)));
    co_await result.recordingFileStore->deleteAllFiles();
    // Must follow the deletion, which would otherwise remove the new folder.
    co_await result.recordingFileStore->createDirectory();
    co_return result;
}

} // namespace senvo
